// Simulated first PCI boards plugged in, their driver QXVD loaded over them,
// and QloxPci loaded as a plug-in and reached through its DriverProc, in
// virtual time (the board reset waits 2.5 s).
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver_api/driver_proc.h"
#include "platform/clock.h"
#include "platform/module_loader.h"
#include "simulated/pci_first/plugged_first_board.h"
#include "tests/support/temp_folder.h"

namespace early_test {

using kdx::sim::FirstCameraIdentity;
using kdx::sim::FirstRecord;

inline FirstCameraIdentity Mono() {
    FirstCameraIdentity id;
    id.head.memoryFrames = 250;
    id.head.colorSensor = false;
    id.hardwareType = 1;
    return id;
}

inline FirstCameraIdentity Colour() {
    FirstCameraIdentity id = Mono();
    id.head.colorSensor = true;
    id.hardwareType = 5;
    return id;
}

class EarlyBoards : public ::testing::Test {
protected:
    void SetUp() override {
        kdx::Clock::Instance().UseVirtualTime(true, 5000);
        setenv("KDX_REGISTRY_DIR", registry_.Path().c_str(), 1);
    }
    void TearDown() override {
        Unload();
        kdx::sim::UnloadFirstPciDriver();
        boards_.clear();
        unsetenv("KDX_WINDOWS_VERSION");
        unsetenv("KDX_REGISTRY_DIR");
        kdx::Clock::Instance().UseVirtualTime(false);
    }

    // Plugs the boards, loads the driver (when there are boards) and the module.
    void Start(const std::vector<FirstCameraIdentity>& cameras) {
        for (const auto& c : cameras) boards_.push_back(kdx::sim::PlugFirstPciBoard(c));
        std::string error;
        if (!cameras.empty()) {
            ASSERT_TRUE(kdx::sim::LoadFirstPciDriver(error)) << error;
        }
        LoadModule();
    }
    // Loads the module (again) over the boards plugged.
    void LoadModule() {
        module_ = LoadLibraryA("QloxPci");
        ASSERT_NE(module_, nullptr);
        proc_ = reinterpret_cast<DRIVERPROC>(GetProcAddress(module_, kDriverProcName));
        ASSERT_NE(proc_, nullptr);
    }
    void Unload() {
        if (module_) FreeLibrary(module_);
        module_ = nullptr;
        proc_ = nullptr;
    }

    int Dp(int msg, int device, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0) { return proc_(msg, device, a, b, c); }
    int Get(int id, int device = 1, int extra = 0) { return Dp(DP_GET_PROPERTY, device, id, extra); }
    int Set(int id, int value, int device = 1, int extra = 0) { return Dp(DP_SET_PROPERTY, device, id, value, extra); }

    kdx::sim::FirstPciCamera& Camera(size_t i = 0) { return boards_.at(i)->Camera(); }
    kdx::sim::FirstPciBoard& Board(size_t i = 0) { return boards_.at(i)->Board(); }

    // The command codes the camera took, in order.
    std::vector<int> Codes(size_t i = 0) {
        std::vector<int> codes;
        for (const auto& c : Camera(i).Log()) codes.push_back(c[0]);
        return codes;
    }
    static uint32_t Param(const FirstRecord& c) {
        return uint32_t{c[1]} << 24 | uint32_t{c[2]} << 16 | uint32_t{c[3]} << 8 | c[4];
    }

    kdx::test::TempFolder registry_;
    std::vector<std::unique_ptr<kdx::sim::PluggedFirstBoard>> boards_;
    HMODULE module_ = nullptr;
    DRIVERPROC proc_ = nullptr;
};

}  // namespace early_test
