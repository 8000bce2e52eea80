// The fixture of the QloxPci2 tests: simulated second-revision boards
// plugged in (QPCI2DRV on each), the module loaded as a plug-in and driven
// through DriverProc, in virtual time.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver_api/driver_proc.h"
#include "platform/clock.h"
#include "platform/device_io.h"
#include "platform/module_loader.h"
#include "simulated/pci2/pci2_board.h"
#include "tests/support/temp_folder.h"

namespace pci2_test {

using kdx::sim::Pci2Board;
using kdx::sim::Pci2BoardConfig;

constexpr int kReadId = 1001, kWriteId = 1002, kWriteAux = 0x10000, kReadAux = 0x10001, kClearAux = 0x10002;

// A board with this device id, memory size class and device version.
inline Pci2BoardConfig Config(uint32_t deviceId, uint16_t memoryUnit = 1, uint16_t version = 3) {
    Pci2BoardConfig c;
    c.deviceId = deviceId;
    c.identity[6] = static_cast<uint16_t>(memoryUnit << 8 | 4);
    c.identity[8] = version;
    return c;
}

class QloxPci2 : public ::testing::Test {
protected:
    // Each test has its own registry and current folder (the defect files).
    void SetUp() override {
        unsetenv("KDX_HARDWARE");
        setenv("KDX_REGISTRY_DIR", (folder_.Path() / "registry").c_str(), 1);
        oldDir_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_.Path());
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
    }
    void TearDown() override {
        Unload();
        for (auto& b : boards_) b->SurpriseRemove();
        boards_.clear();
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(false);
        std::filesystem::current_path(oldDir_);
        unsetenv("KDX_REGISTRY_DIR");
    }

    Pci2Board& Plug(const Pci2BoardConfig& config) {
        std::string error;
        auto board = kdx::sim::PlugPci2Board(config, error);
        EXPECT_TRUE(board) << error;
        boards_.push_back(board);
        return board->Board();
    }
    void Load() {
        module_ = LoadLibraryA("QloxPci2.dll");
        ASSERT_NE(module_, nullptr) << kdx::ModuleLoadError();
        proc_ = reinterpret_cast<DRIVERPROC>(GetProcAddress(module_, kDriverProcName));
        ASSERT_NE(proc_, nullptr);
    }
    void Unload() {
        if (module_) FreeLibrary(module_);
        module_ = nullptr;
        proc_ = nullptr;
    }
    int Call(int msg, int device, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0) { return proc_(msg, device, a, b, c); }
    static intptr_t P(const void* p) { return reinterpret_cast<intptr_t>(p); }
    int Get(int id, int device = 1, intptr_t b = 0) { return Call(DP_GET_PROPERTY, device, id, b); }
    int Set(int id, int value, intptr_t c = 0, int device = 1) { return Call(DP_SET_PROPERTY, device, id, value, c); }
    int Mode(int device = 1) { return Call(DP_GET_PROPERTY, device, CP_CAMERA_MODE); }
    int SetMode(int mode, int device = 1) { return Call(DP_SET_PROPERTY, device, CP_CAMERA_MODE, mode); }
    Pci2Board& Board(size_t i = 0) { return boards_.at(i)->Board(); }

    kdx::test::TempFolder folder_{"qloxpci2"};
    std::filesystem::path oldDir_;
    std::vector<std::shared_ptr<kdx::sim::PluggedPci2Board>> boards_;
    HMODULE module_ = nullptr;
    DRIVERPROC proc_ = nullptr;
};

// A recording memory address: block number and offset in two-pixel units.
constexpr uint32_t Address(uint32_t block, uint32_t offset) { return block << 22 | offset; }
constexpr uint32_t kFrameUnits = 512 * 480 / 2;

}  // namespace pci2_test
