// What a test of the built viewer reads from /proc to know that a viewer
// over network cameras is live: its main thread waits for events and the
// cameras' pictures come in over the network namespace's loopback.
#pragma once

#include <sys/types.h>

#include <fstream>
#include <sstream>
#include <string>

namespace kdx::viewer::test {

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
