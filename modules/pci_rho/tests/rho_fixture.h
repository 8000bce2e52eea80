// The fixture of the QloxPciB tests: simulated RhoPCI boards plugged in
// (QXBDRV on each), the module loaded as a plug-in and driven through
// DriverProc, in virtual time.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver_api/driver_proc.h"
#include "platform/clock.h"
#include "platform/device_io.h"
#include "platform/module_loader.h"
#include "simulated/pci/plugged_rho_board.h"
#include "tests/support/temp_folder.h"

namespace rho_test {

using kdx::sim::RhoBoard;
using kdx::sim::RhoBoardConfig;

constexpr int kReadId = 1001, kWriteId = 1002, kUploadTable = 1003, kReadStatus = 1004, kSetTableMode = 1006,
              kSetRawOutput = 1007, kSetFlag = 1008, kReadReg8 = 1009;

inline RhoBoardConfig Config(uint32_t deviceId, bool colour = true) {
    RhoBoardConfig c;
    c.deviceId = deviceId;
    c.head.colorSensor = colour;
    c.head.width = c.head.height = 512;
    c.identity[0] = static_cast<uint16_t>(0x100 + deviceId);
    return c;
}

class QloxPciB : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("KDX_HARDWARE");
        // Camera settings saved at close go to a registry of the test's own.
        registry_ = std::make_unique<kdx::test::TempFolder>("qloxpcib-registry");
        setenv("KDX_REGISTRY_DIR", registry_->Path().c_str(), 1);
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
    }
    void TearDown() override {
        Unload();
        for (auto& b : boards_) b->SurpriseRemove();
        boards_.clear();
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(false);
        unsetenv("KDX_REGISTRY_DIR");
        registry_.reset();
    }

    RhoBoard& Plug(const RhoBoardConfig& config) {
        std::string error;
        auto board = kdx::sim::PlugRhoBoard(config, error);
        EXPECT_TRUE(board) << error;
        boards_.push_back(board);
        return board->Board();
    }
    void Load() {
        module_ = LoadLibraryA("QloxPciB.dll");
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
    RhoBoard& Board(size_t i = 0) { return boards_.at(i)->Board(); }

    std::vector<uint32_t> BoardWrites(size_t board, uint32_t offset) {
        std::vector<uint32_t> values;
        for (const auto& w : Board(board).Writes())
            if (w.window == RhoBoard::Window::Board && w.offset == offset) values.push_back(w.value);
        return values;
    }

    std::vector<std::shared_ptr<kdx::sim::PluggedRhoBoard>> boards_;
    std::unique_ptr<kdx::test::TempFolder> registry_;
    HMODULE module_ = nullptr;
    DRIVERPROC proc_ = nullptr;
};

}  // namespace rho_test
