// What a test of the built viewer over the network examples' two cameras
// needs: the settings the README's recipes write (the camera device in a
// registry of the test's own, the cameras' addresses in the working
// folder), and what it reads from /proc to know that the viewer is live:
// its main thread waits for events and the cameras' pictures come in over
// the network namespace's loopback.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kdx::viewer::test {

// The viewer's camera device `cameraDevice` (the registry's dword, in
// hexadecimal) in `registry`/HKEY_CURRENT_USER.reg, and the two cameras'
// addresses (127.0.0.2 and .3, a time-out of 3000 ms) in `working`/
// UseIpAddressList.dat, as the README's recipes write them.
inline void WriteNetworkViewerSettings(const std::filesystem::path& registry, const std::filesystem::path& working,
                                       const std::string& cameraDevice) {
    std::filesystem::create_directories(registry);
    std::ofstream(registry / "HKEY_CURRENT_USER.reg", std::ios::binary)
        << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Talvern\\KDX\\General\\Default]\n"
           "\"CameraDevice\"=dword:"
        << cameraDevice << "\n";
    std::ofstream(working / "UseIpAddressList.dat", std::ios::binary)
        << "AutoDetectIpAddress\t-1\t3000\t7F000000\nUseIpAddressList\t2\n127. 000. 000. 002\n127. 000. 000. 003\n";
}

// A counter of the network namespace's protocol statistics (a line of
// /proc/net/snmp: "Udp:" InDatagrams, "Tcp:" InSegs), or -1.
inline long long NetCounter(const std::string& protocol, const std::string& name) {
    std::ifstream in("/proc/net/snmp");
    std::string names, values;
    while (std::getline(in, names) && std::getline(in, values)) {
        if (names.rfind(protocol + ":", 0) != 0) continue;
        std::istringstream n(names), v(values);
        std::string key, value;
        while (n >> key && v >> value)
            if (key == name) return std::stoll(value);
    }
    return -1;
}

// Whether the process's main thread waits for events (in poll or ppoll):
// its start-up is over and it is not in an exchange with a camera.
inline bool WaitsForEvents(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string number;
    in >> number;
    return number == "7" || number == "271";
}

}  // namespace kdx::viewer::test
