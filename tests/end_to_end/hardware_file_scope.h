// A test's simulated machine from a hardware file: the registry in a folder
// of the test's own, the file named in $KDX_HARDWARE with the device table
// read again on the next look-up, and the process clock in virtual time.
// All of it is undone at the end of the scope.
#pragma once

#include <cstdlib>
#include <filesystem>

#include "platform/clock.h"
#include "platform/device_registry.h"

namespace e2e_test {

class HardwareFileScope {
public:
    HardwareFileScope(const std::filesystem::path& registryFolder, const std::filesystem::path& hardwareFile) {
        setenv("KDX_REGISTRY_DIR", registryFolder.c_str(), 1);
        setenv("KDX_HARDWARE", hardwareFile.c_str(), 1);
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
    }
    ~HardwareFileScope() {
        kdx::Clock::Instance().UseVirtualTime(false);
        unsetenv("KDX_HARDWARE");
        kdx::DeviceRegistry::Instance().Clear();
    }
    HardwareFileScope(const HardwareFileScope&) = delete;
    HardwareFileScope& operator=(const HardwareFileScope&) = delete;
};

}  // namespace e2e_test
