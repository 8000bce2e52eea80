// The fixture of the QloxPciD tests: simulated TauPCI boards plugged in
// (PCID2K on each), the module loaded as a plug-in and driven through
// DriverProc, in virtual time, with the registry and the current
// directory (defect list files) in a temporary folder.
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
#include "simulated/pci_tau/plugged_tau_board.h"
#include "tests/support/temp_folder.h"

namespace tau_test {

using kdx::sim::TauBoard;
using kdx::sim::TauBoardConfig;

constexpr int kReadId = 1001, kWriteId = 1002;
constexpr int32_t kColour = 0x1FF000B, kMono = 0xFF000B;
// A full frame in the board's address units, ten pixels to a unit: 1,310,720 / 10 = 131,072
// (0x20000), so 64 frames fill one block of 0x800000.
constexpr uint32_t kFullStride = 1280 * 1024 / 10;

// The device id also goes into identity[4], so boards with different small ids differ there too.
// Kind 12 is the colour head and 13 the monochrome one.
inline TauBoardConfig Config(uint32_t deviceId = 0, bool colour = true) {
    TauBoardConfig c;
    c.deviceId = deviceId;
    c.kind = colour ? 12 : 13;
    c.identity[4] = static_cast<uint16_t>(0x1000 + deviceId);
    return c;
}

// A test plugs in its boards, calls Load(), and then talks to the module through Get, Set and
// Call. Device numbers count from 1 but Board() indexes from 0, so with one board the defaults of
// both mean the same one.
class QloxPciD : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("KDX_HARDWARE");
        setenv("KDX_REGISTRY_DIR", (folder_.Path() / "registry").c_str(), 1);
        oldDir_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_.Path());
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
    }
    // The module is unloaded first, while its boards and the virtual clock are still in place. The
    // current directory belongs to the whole process, so it is restored for the tests that follow.
    void TearDown() override {
        Unload();
        for (auto& b : boards_) b->SurpriseRemove();
        boards_.clear();
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(false);
        std::filesystem::current_path(oldDir_);
        unsetenv("KDX_REGISTRY_DIR");
    }

    // The list boards_ shares ownership of the board, so the reference returned stays good until
    // TearDown clears the list.
    TauBoard& Plug(const TauBoardConfig& config = Config()) {
        std::string error;
        auto board = kdx::sim::PlugTauBoard(config, error);
        EXPECT_TRUE(board) << error;
        boards_.push_back(board);
        return board->Board();
    }
    void Load() {
        module_ = LoadLibraryA("QloxPciD.dll");
        ASSERT_NE(module_, nullptr) << kdx::ModuleLoadError();
        proc_ = reinterpret_cast<DRIVERPROC>(GetProcAddress(module_, kDriverProcName));
        ASSERT_NE(proc_, nullptr);
    }
    void Unload() {
        // The null check lets TearDown follow a test that did not load the module or has already
        // unloaded it.
        if (module_) FreeLibrary(module_);
        module_ = nullptr;
        proc_ = nullptr;
    }
    void Reload() {
        Unload();
        Load();
    }
    int Call(int msg, int device, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0) { return proc_(msg, device, a, b, c); }
    int Get(int id, int b = 0, int device = 1) { return Call(DP_GET_PROPERTY, device, id, b); }
    int Set(int id, int value, int c = 0, int device = 1) { return Call(DP_SET_PROPERTY, device, id, value, c); }
    static intptr_t P(const void* p) { return reinterpret_cast<intptr_t>(p); }
    TauBoard& Board(size_t i = 0) { return boards_.at(i)->Board(); }

    std::vector<uint32_t> BoardWrites(uint32_t offset, size_t board = 0) {
        std::vector<uint32_t> values;
        for (const auto& w : Board(board).Writes())
            if (w.window == TauBoard::Window::Board && w.offset == offset) values.push_back(w.value);
        return values;
    }
    // The marker 0xDEADBEEF means that the log holds no write to this register, for example since
    // ClearWrites, so it is not mistaken for a written zero.
    uint32_t LastWrite(uint32_t offset, size_t board = 0) {
        const auto v = BoardWrites(offset, board);
        return v.empty() ? 0xDEADBEEF : v.back();
    }
    // Lets the board record for this many frame periods (500 frames/s).
    static void Frames(uint32_t n) { kdx::Clock::Instance().AdvanceUs(uint64_t{n} * 2000 + 100); }

    kdx::test::TempFolder folder_{"qloxpcid"};
    std::filesystem::path oldDir_;
    std::vector<std::shared_ptr<kdx::sim::PluggedTauBoard>> boards_;
    HMODULE module_ = nullptr;
    DRIVERPROC proc_ = nullptr;
};

}  // namespace tau_test
