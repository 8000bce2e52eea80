// A process that only loads QloxPci, with the hardware file naming first PCI
// boards: the module opens its driver by name, on each Windows road, and
// finds both cameras with nothing else having looked for devices first.
// Each road runs in a fresh process of its own (the boards and the driver
// stay for the life of a process).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver_api/driver_proc.h"
#include "platform/clock.h"
#include "platform/module_loader.h"
#include "simulated/pci_first/first_pci_camera.h"
#include "tests/support/temp_folder.h"

namespace {

// What the module shows of the example's two boards; empty when all is as
// the hardware file says, else the first difference.
std::string OpenTheExampleBoards(const char* windowsVersion) {
    kdx::test::TempFolder registry("kdx-qloxpci-named");
    setenv("KDX_REGISTRY_DIR", registry.Path().c_str(), 1);
    setenv("KDX_HARDWARE", (std::filesystem::path(KDX_HARDWARE_EXAMPLES) / "pci_first.json").c_str(), 1);
    if (*windowsVersion) setenv("KDX_WINDOWS_VERSION", windowsVersion, 1);
    // The board reset waits 2.5 s a board: virtual time.
    kdx::Clock::Instance().UseVirtualTime(true, 5000);

    HMODULE module = LoadLibraryA("QloxPci");
    if (!module) return "QloxPci not loaded";
    auto proc = reinterpret_cast<DRIVERPROC>(GetProcAddress(module, kDriverProcName));
    if (!proc) return "no DriverProc";
    auto dp = [&](int msg, int device, intptr_t a = 0) { return proc(msg, device, a, 0, 0); };

    if (const int count = dp(DP_GET_DEVICE_COUNT, 0); count != 2) return "device count " + std::to_string(count);
    const char* names[] = {"QUILLOX-PCI 1KC", "QUILLOX-PCI 10K"};
    for (int device : {1, 2}) {
        if (dp(DP_OPEN, device) != 1) return "device " + std::to_string(device) + " does not open";
        char name[64] = {};
        dp(DP_GET_DEVICE_NAME, device, reinterpret_cast<intptr_t>(name));
        if (std::string(name) != names[device - 1])
            return "device " + std::to_string(device) + " is named " + name;
    }
    // The packed head's live frame is the scene its camera shows.
    std::vector<uint8_t> frame(512 * 480);
    if (proc(DP_TRANSFER_FRAME, 2, 0, 0, reinterpret_cast<intptr_t>(frame.data())) != 1) return "no frame";
    if (frame[5] != kdx::sim::FirstPciCamera::Sample(-1, 5, 0)) return "the frame is not the camera's";
    FreeLibrary(module);
    return "";
}

class FirstPciByName : public ::testing::TestWithParam<const char*> {};

TEST_P(FirstPciByName, OnlyTheModuleLoadedOpensBothCameras) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string problem = OpenTheExampleBoards(GetParam());
            std::fprintf(stderr, "%s\n", problem.empty() ? "both cameras open" : problem.c_str());
            std::fflush(stderr);
            _exit(problem.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "both cameras open");
}

INSTANTIATE_TEST_SUITE_P(Roads, FirstPciByName, ::testing::Values("", "nt4", "nt5"),
                         [](const auto& info) { return *info.param ? std::string(info.param) : std::string("w9x"); });

}  // namespace
