// The simulated hardware host: loaded by the device registry when
// $KDX_HARDWARE names a hardware file, it registers the simulated devices
// the file lists. A bad file is reported and brings up no device at all.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/device_registry.h"
#include "simulated/hardware/hardware_file.h"
#include "simulated/ieee1394/ieee1394_camera.h"
#include "simulated/ieee1394/legacy_camera.h"
#include "simulated/optical_board/plugged_board.h"
#include "simulated/pci/plugged_rho_board.h"
#include "simulated/pci/rho_hardware_section.h"
#include "simulated/pci_sig/plugged_sig_board.h"
#include "simulated/pci_sig/sig_hardware_section.h"
#include "simulated/pci2/pci2_hardware_section.h"
#include "simulated/pci_first/plugged_first_board.h"
#include "simulated/pci_tau/plugged_tau_board.h"
#include "simulated/pci_tau/tau_hardware_section.h"

namespace {

// Plugs each configured board in and keeps it; the count brought up.
template <class Config, class Plug, class Plugged>
int PlugBoards(const std::vector<Config>& configs, Plug plug, const char* kind,
               std::vector<std::shared_ptr<Plugged>>& kept) {
    int count = 0;
    for (const auto& config : configs) {
        std::string why;
        auto board = plug(config, why);
        if (!board) {
            std::fprintf(stderr, "kdx: %s board not brought up: %s\n", kind, why.c_str());
            continue;
        }
        kept.push_back(std::move(board));
        ++count;
    }
    return count;
}

// A refused file: told on the standard error and to the caller, no device.
int Refuse(const std::string& error, char* why, size_t whySize) {
    std::fprintf(stderr, "kdx: hardware file refused, no simulated devices: %s\n", error.c_str());
    if (why && whySize > 0) std::snprintf(why, whySize, "%s", error.c_str());
    return -1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int KdxAttachHardware(const char* path, char* why,
                                                                      size_t whySize) {
    std::string error;
    auto hw = kdx::sim::LoadHardwareFile(path ? path : "", error);
    std::vector<kdx::sim::RhoBoardConfig> rhoBoards;
    if (hw && hw->document && !kdx::sim::ParseRhoSection(*hw->document, rhoBoards, error)) hw.reset();
    std::vector<kdx::sim::SigBoardConfig> sigBoards;
    if (hw && hw->document && !kdx::sim::ParseSigSection(*hw->document, sigBoards, error)) hw.reset();
    std::vector<kdx::sim::TauBoardConfig> tauBoards;
    if (hw && hw->document && !kdx::sim::ParseTauSection(*hw->document, tauBoards, error)) hw.reset();
    std::vector<kdx::sim::Pci2BoardConfig> pci2Boards;
    if (hw && hw->document && !kdx::sim::ParsePci2Section(*hw->document, pci2Boards, error)) hw.reset();
    if (!hw) return Refuse(error, why, whySize);
    // The first PCI boards' section is read before anything is brought up,
    // so a bad entry there refuses the whole file too.
    std::vector<kdx::sim::FirstCameraIdentity> firstConfigs;
    if (hw->document && !kdx::sim::ParseFirstPciSection(*hw->document, firstConfigs, error))
        return Refuse(error, why, whySize);
    int count = 0;
    for (const auto& entry : hw->ieee1394) {
        if (kdx::sim::IsLegacyIdentity(entry.identity)) {
            kdx::sim::LegacyCameraConfig legacy;
            legacy.kind = entry.identity;
            legacy.firmware = entry.legacyFirmware;
            legacy.serial = entry.legacySerial;
            legacy.model = entry.legacyModel;
            legacy.frameCount = entry.head.memoryFrames;
            legacy.width = entry.head.width;
            // Kind 101 reports half its image height.
            legacy.height = entry.identity == 101 ? std::max<uint32_t>(1, entry.head.height / 2) : entry.head.height;
            auto camera = std::make_shared<kdx::sim::LegacyIeee1394Camera>(legacy);
            if (!kdx::sim::RegisterLegacyIeee1394Camera(camera).empty()) ++count;
            continue;
        }
        kdx::sim::Ieee1394CameraConfig config;
        config.identity = entry.identity;
        config.head = entry.head;
        config.legacyFirmware = entry.legacyFirmware;
        config.legacySerial = entry.legacySerial;
        if (!kdx::sim::RegisterIeee1394Camera(std::make_shared<kdx::sim::Ieee1394Camera>(config)).empty()) ++count;
    }
    // The boards with a driver of their own: each plugged into the machine
    // with its driver loaded and started on it. They stay for the life of
    // the process.
    static std::vector<std::shared_ptr<kdx::sim::PluggedOpticalBoard>> optical;
    static std::vector<std::shared_ptr<kdx::sim::PluggedRhoBoard>> rho;
    static std::vector<std::shared_ptr<kdx::sim::PluggedSigBoard>> sig;
    static std::vector<std::shared_ptr<kdx::sim::PluggedTauBoard>> tau;
    static std::vector<std::shared_ptr<kdx::sim::PluggedPci2Board>> pci2;
    count += PlugBoards(hw->optical, kdx::sim::PlugOpticalBoard, "optical-link", optical);
    count += PlugBoards(rhoBoards, kdx::sim::PlugRhoBoard, "RhoPCI", rho);
    count += PlugBoards(sigBoards, kdx::sim::PlugSigBoard, "SigPCI", sig);
    count += PlugBoards(tauBoards, kdx::sim::PlugTauBoard, "TauPCI", tau);
    count += PlugBoards(pci2Boards, kdx::sim::PlugPci2Board, "second-revision PCI", pci2);
    // First PCI boards: plugged in, then their virtual device driver loaded
    // once over all of them.
    static std::vector<std::unique_ptr<kdx::sim::PluggedFirstBoard>> firstBoards;
    for (const auto& config : firstConfigs) firstBoards.push_back(kdx::sim::PlugFirstPciBoard(config));
    if (!firstConfigs.empty()) {
        std::string why;
        if (kdx::sim::LoadFirstPciDriver(why))
            count += static_cast<int>(firstConfigs.size());
        else
            std::fprintf(stderr, "kdx: first PCI board driver not loaded: %s\n", why.c_str());
    }
    return count;
}
