// The fixture of the QloxPciC tests: simulated SigPCI boards plugged in
// (QXCDRV on each), the module loaded as a plug-in and driven through
// DriverProc, in virtual time, with the registry and the current folder in
// a temporary folder of the test's own.
#pragma once

#include <unistd.h>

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
#include "simulated/pci_sig/plugged_sig_board.h"
#include "tests/support/temp_folder.h"

namespace sig_test {

using kdx::sim::SigBoard;
using kdx::sim::SigBoardConfig;

constexpr int kReadId = 0x10001, kWriteId = 0x10002, kUploadTable = 0x10003, kReadStatus = 0x10004,
              kSetTableMode = 0x10006, kSetRawOutput = 0x10007, kReadReg8 = 0x10009, kWriteReg = 0x10010;

// A board with one 1-coded memory module and a monochrome head.
inline SigBoardConfig Config(uint32_t deviceId, bool colour = false) {
    // The device ID also goes into the first identity word, so boards with different IDs differ
    // there too: ID 3 gives 0x103.
    SigBoardConfig c;
    c.deviceId = deviceId;
    c.boardKind = colour ? 42 : 41;
    c.head.colour = colour;
    c.identity[0] = static_cast<uint16_t>(0x100 + deviceId);
    return c;
}

// A test plugs its boards, calls Load and then talks to the module through Call, Get and Set;
// Unload and Load may be repeated in between to imitate a restart. Environment variables, the
// current folder, the device registry and the clock belong to the whole process, so two of these
// tests cannot run side by side in one process.
class QloxPciC : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("KDX_HARDWARE");
        setenv("KDX_REGISTRY_DIR", (folder_ / "registry").c_str(), 1);
        std::filesystem::create_directories(folder_ / "work");
        // The old folder is noted before the change, as TearDown has to return to it; "work" must
        // exist by then, since current_path throws for a missing folder.
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_ / "work");
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
    }
    // SetUp again after a TearDown, keeping the folder and registry.
    void SetUpKeepingFolder() { SetUp(); }
    void TearDown() override {
        // The module goes first, while its boards are still plugged in. A second run in the same
        // test finds module_ null and boards_ empty and has nothing left to remove.
        Unload();
        for (auto& b : boards_) b->SurpriseRemove();
        boards_.clear();
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(false);
        std::filesystem::current_path(previous_);
        unsetenv("KDX_REGISTRY_DIR");
    }

    SigBoard& Plug(const SigBoardConfig& config) {
        std::string error;
        auto board = kdx::sim::PlugSigBoard(config, error);
        EXPECT_TRUE(board) << error;
        boards_.push_back(board);
        return board->Board();
    }
    // Needs an Unload before it when a module is loaded, because module_ is overwritten. Call goes
    // through proc_, so it works only between Load and Unload.
    void Load() {
        module_ = LoadLibraryA("QloxPciC.dll");
        ASSERT_NE(module_, nullptr) << kdx::ModuleLoadError();
        proc_ = reinterpret_cast<DRIVERPROC>(GetProcAddress(module_, kDriverProcName));
        ASSERT_NE(proc_, nullptr);
    }
    // Sends no DP_CLOSE; a test that wants the camera closed first does so itself. May be called
    // with nothing loaded.
    void Unload() {
        if (module_) FreeLibrary(module_);
        module_ = nullptr;
        proc_ = nullptr;
    }
    int Call(int msg, int device, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0) { return proc_(msg, device, a, b, c); }
    int Get(int id, int extra = 0, int device = 1) { return Call(DP_GET_PROPERTY, device, id, extra); }
    // The value travels before the index: Set(id, 7, 2) becomes proc_(DP_SET_PROPERTY, 1, id, 7,
    // 2). Devices count from 1 here, while Board counts from 0.
    int Set(int id, int value, int index = 0, int device = 1) { return Call(DP_SET_PROPERTY, device, id, value, index); }
    static intptr_t P(const void* p) { return reinterpret_cast<intptr_t>(p); }
    SigBoard& Board(size_t i = 0) { return boards_.at(i)->Board(); }
    // Keeps the order of the writes and leaves out those made to the board's other windows at the
    // same offset.
    std::vector<uint32_t> Writes(size_t board, uint32_t offset) {
        std::vector<uint32_t> values;
        for (const auto& w : Board(board).Writes())
            if (w.window == SigBoard::Window::Board && w.offset == offset) values.push_back(w.value);
        return values;
    }
    const std::filesystem::path& Folder() const { return folder_.Path(); }
    std::filesystem::path WorkFolder() const { return folder_ / "work"; }

    kdx::test::TempFolder folder_{"qloxpcic"};
    std::filesystem::path previous_;
    std::vector<std::shared_ptr<kdx::sim::PluggedSigBoard>> boards_;
    HMODULE module_ = nullptr;
    DRIVERPROC proc_ = nullptr;
};

}  // namespace sig_test
