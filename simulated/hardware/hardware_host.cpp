// The simulated hardware host: loaded by the device registry when
// $KDX_HARDWARE names a hardware file, it registers the simulated devices
// the file lists. A bad file is reported and brings up no device at all.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/device_registry.h"
#include "simulated/hardware/hardware_file.h"
#include "simulated/ieee1394/ieee1394_camera.h"

extern "C" __attribute__((visibility("default"))) int KdxAttachHardware(const char* path) {
    std::string error;
    auto hw = kdx::sim::LoadHardwareFile(path ? path : "", error);
    if (!hw) {
        std::fprintf(stderr, "kdx: hardware file refused, no simulated devices: %s\n", error.c_str());
        return -1;
    }
    int count = 0;
    for (const auto& entry : hw->ieee1394) {
        kdx::sim::Ieee1394CameraConfig config;
        config.identity = entry.identity;
        config.head = entry.head;
        config.legacyFirmware = entry.legacyFirmware;
        config.legacySerial = entry.legacySerial;
        if (!kdx::sim::RegisterIeee1394Camera(std::make_shared<kdx::sim::Ieee1394Camera>(config)).empty()) ++count;
    }
    return count;
}
