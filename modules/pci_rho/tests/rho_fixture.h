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

// The first identity word follows the device id, so boards with different ids can be told apart:
// id 2 gives 0x102.
inline RhoBoardConfig Config(uint32_t deviceId, bool colour = true) {
    RhoBoardConfig c;
    c.deviceId = deviceId;
    c.head.colorSensor = colour;
    c.head.width = c.head.height = 512;
    c.identity[0] = static_cast<uint16_t>(0x100 + deviceId);
    return c;
}

// A test plugs its boards first and then calls Load; Call needs a loaded module. Devices are
// numbered from 1 but Board() counts from 0, so device 1 is Board(0).
class QloxPciB : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("KDX_HARDWARE");
        // Camera settings saved at close go to a registry of the test's own.
        registry_ = std::make_unique<kdx::test::TempFolder>("qloxpcib-registry");
        // Set before any Load, so the plug-in never sees the user's own registry. The folder stays
        // until TearDown and so outlasts an Unload and Load within a test.
        setenv("KDX_REGISTRY_DIR", registry_->Path().c_str(), 1);
        kdx::DeviceRegistry::Instance().Clear();
        // Time passes when a test advances it, so long recordings need no real waiting.
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
    }
    void TearDown() override {
        // The module goes first, while its boards still exist; the registry folder goes last,
        // after the variable that names it.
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
        // boards_ keeps the board alive, so the returned reference is good only until boards_ is
        // cleared.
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
        // The null check lets TearDown call this again after a test has unloaded the module
        // itself.
        if (module_) FreeLibrary(module_);
        module_ = nullptr;
        proc_ = nullptr;
    }
    int Call(int msg, int device, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0) { return proc_(msg, device, a, b, c); }
    static intptr_t P(const void* p) { return reinterpret_cast<intptr_t>(p); }
    // at() throws when no board has that index.
    RhoBoard& Board(size_t i = 0) { return boards_.at(i)->Board(); }

    // Records a frame with the camera turned by `orientation`, stops, and
    // puts the 512 x 512 frame `pixel(x, y)` (with `junk` in bits 10-15)
    // where frame 1 lies.
    void RecordFrame(int orientation, uint16_t (*pixel)(uint32_t x, uint32_t y), uint16_t junk = 0xA400) {
        constexpr uint32_t kSide = 512;
        ASSERT_EQ(Call(DP_SET_PROPERTY, 1, CP_CAMERA_MODE, 1), 1);
        // The orientation is set before recording starts and read back in mode 0 below, which
        // checks that the recording kept it.
        ASSERT_EQ(Call(DP_SET_PROPERTY, 1, CP_GEOMETRIC_CONVERT, orientation), 1);
        ASSERT_EQ(Call(DP_SET_PROPERTY, 1, CP_CAMERA_MODE, 2), 1);
        ASSERT_EQ(Call(DP_SET_PROPERTY, 1, CP_CAMERA_MODE, 4), 1);
        kdx::Clock::Instance().AdvanceMs(10000);
        ASSERT_EQ(Call(DP_GET_PROPERTY, 1, CP_CAMERA_MODE), 1) << "the recording ended";
        ASSERT_EQ(Call(DP_SET_PROPERTY, 1, CP_CAMERA_MODE, 0), 1);
        EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_GEOMETRIC_CONVERT), orientation);
        std::vector<uint8_t> bytes(size_t{kSide} * kSide * 2);
        for (size_t i = 0; i < size_t{kSide} * kSide; ++i) {
            // Index 513 is x = 1, y = 1. A pixel of 0x155 with the default junk becomes 0xA555,
            // stored low byte first as 55 A5.
            const uint16_t word = static_cast<uint16_t>(pixel(i % kSide, static_cast<uint32_t>(i / kSide)) | junk);
            bytes[2 * i] = static_cast<uint8_t>(word);
            bytes[2 * i + 1] = static_cast<uint8_t>(word >> 8);
        }
        // Written only after the recording has ended, so the recorded data cannot replace it.
        Board().WriteMemory(0, bytes);
    }

    // Returns the values written to one register in the order of writing, so front() is the first
    // and back() the latest. The list is empty if nothing was written there.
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
