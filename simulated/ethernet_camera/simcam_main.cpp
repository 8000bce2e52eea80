// kdx-simcam: serves simulated network cameras on loopback until stopped
// (SIGTERM, or SIGINT unless it was started with SIGINT ignored), so a
// program can talk to them over real sockets.
//
//   kdx-simcam                       the "ethernet" and "gige" sections of $KDX_HARDWARE
//   kdx-simcam --hardware FILE       the "ethernet" and "gige" sections of FILE
//   kdx-simcam --camera 127.0.0.2,version=1.1,kind=20,width=512 ...
//
// A --camera takes the keys of a hardware-file entry as key=value pairs
// after the address (--help lists them). Once every camera listens,
// "kdx-simcam: ready" is printed on standard output.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "simulated/ethernet_camera/ethernet_hardware.h"
#include "simulated/gige_camera/gige_head_camera.h"
#include "simulated/hardware/hardware_file.h"

namespace {

using kdx::sim::SimEthernetCameraConfig;

// "127.0.0.2,version=1.1,color=false" as a hardware-file entry.
bool ParseCameraArgument(const std::string& text, SimEthernetCameraConfig& camera, std::string& error) {
    nlohmann::json entry = nlohmann::json::object();
    std::stringstream parts(text);
    std::string part;
    bool first = true;
    while (std::getline(parts, part, ',')) {
        if (first) {
            entry["address"] = part;
            first = false;
            continue;
        }
        const size_t eq = part.find('=');
        if (eq == std::string::npos) {
            error = "\"" + part + "\" is no key=value pair";
            return false;
        }
        const std::string key = part.substr(0, eq);
        const std::string value = part.substr(eq + 1);
        if (value == "true" || value == "false") entry[key] = value == "true";
        else entry[key] = value;
    }
    return kdx::sim::ParseEthernetEntry(entry, camera, error);
}

const char kUsage[] = "usage: %s [--hardware FILE] [--camera ADDRESS[,key=value...]]...\n";

int Usage(const char* program) {
    std::fprintf(stderr, kUsage, program);
    return 2;
}

// The form and every key a --camera takes, with its default, from the
// table the entry's parser reads.
int Help(const char* program) {
    std::printf(kUsage, program);
    std::printf(
        "\nServes simulated network cameras on loopback until SIGTERM (or SIGINT, unless\n"
        "started with SIGINT ignored, as a shell starts a background job): the cameras of\n"
        "the \"ethernet\" and \"gige\" sections of FILE, or of $KDX_HARDWARE when neither\n"
        "option is given, and one Ethernet camera per --camera. A --camera gives the\n"
        "camera's address, then keys of a hardware-file \"ethernet\" entry, for example\n"
        "  --camera 127.0.0.3,version=1.1,kind=23,moving_live=true\n"
        "\nKeys of --camera (numbers in decimal or as 0x...):\n");
    for (const kdx::sim::EntryKeyHelp& key : kdx::sim::EthernetEntryKeyHelp()) {
        if (key.name == "address") {
            std::printf("  ADDRESS (first)   %s\n", key.meaning.c_str());
            continue;
        }
        std::printf("  %-17s %s; default %s\n", key.name.c_str(), key.meaning.c_str(), key.byDefault.c_str());
    }
    return 0;
}

// A shell without job control starts a background job with SIGINT ignored,
// so that Ctrl+C reaches only the program in the foreground; such a server
// keeps serving and is ended by SIGTERM (from the shell's trap, once the
// foreground program is done with the cameras).
bool SigintIgnoredAtStart() {
    struct sigaction current {};
    return sigaction(SIGINT, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<SimEthernetCameraConfig> configs;
    std::vector<kdx::sim::GigeEntry> gigeEntries;
    std::string hardwarePath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return Help(argv[0]);
        if ((arg == "--hardware" || arg == "--camera") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--hardware") {
                hardwarePath = value;
                continue;
            }
            SimEthernetCameraConfig camera;
            std::string error;
            if (!ParseCameraArgument(value, camera, error)) {
                std::fprintf(stderr, "kdx-simcam: --camera %s: %s\n", value.c_str(), error.c_str());
                return 2;
            }
            configs.push_back(camera);
        } else {
            return Usage(argv[0]);
        }
    }
    if (hardwarePath.empty() && configs.empty()) {
        const char* env = std::getenv("KDX_HARDWARE");
        if (!env || !*env) return Usage(argv[0]);
        hardwarePath = env;
    }
    if (!hardwarePath.empty()) {
        std::string error;
        auto hw = kdx::sim::LoadHardwareFile(hardwarePath, error);
        std::vector<SimEthernetCameraConfig> listed;
        if (!hw || !kdx::sim::ParseEthernetSection(*hw->document, listed, error)) {
            std::fprintf(stderr, "kdx-simcam: %s\n", error.c_str());
            return 2;
        }
        configs.insert(configs.end(), listed.begin(), listed.end());
        gigeEntries = hw->gige;
    }

    // The stop signals are taken by sigwait below, never by a handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    if (!SigintIgnoredAtStart()) sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::vector<std::unique_ptr<kdx::sim::SimEthernetCamera>> cameras;
    for (const auto& config : configs) {
        auto camera = std::make_unique<kdx::sim::SimEthernetCamera>(config);
        std::string error;
        if (!camera->Start(error)) {
            std::fprintf(stderr, "kdx-simcam: %s\n", error.c_str());
            return 1;
        }
        std::printf("kdx-simcam: camera %s, protocol version %s, kind %u\n",
                    kdx::sim::AddressText(config.address).c_str(), config.version11 ? "1.1" : "1",
                    config.head.rawKind);
        cameras.push_back(std::move(camera));
    }
    std::string gigeError;
    auto gigeCameras = kdx::sim::StartGigeHeadCameras(gigeEntries, gigeError);
    if (gigeCameras.size() != gigeEntries.size()) {
        std::fprintf(stderr, "kdx-simcam: %s\n", gigeError.c_str());
        return 1;
    }
    for (const auto& entry : gigeEntries)
        std::printf("kdx-simcam: Gigabit-Ethernet camera %s, answer %u, kind %u\n", entry.address.c_str(),
                    entry.answer, entry.head.rawKind);
    std::printf("kdx-simcam: ready\n");
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    for (auto& camera : cameras) camera->Stop();
    for (auto& camera : gigeCameras) camera->Stop();
    std::printf("kdx-simcam: stopped by %s\n", signal == SIGINT ? "SIGINT" : "SIGTERM");
    return 0;
}
