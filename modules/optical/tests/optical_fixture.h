// Loads QloxOpt as a plug-in over simulated optical-link boards the test
// plugs in (qoptdrv loaded and started on each), with virtual time and a
// private registry folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver_api/driver_proc.h"
#include "platform/clock.h"
#include "platform/device_io.h"
#include "platform/module_loader.h"
#include "platform/registry.h"
#include "simulated/optical_board/plugged_board.h"

namespace qloxopt_test {

using kdx::sim::HeadCommand;
using kdx::sim::HeadIdentity;
using kdx::sim::OpticalBoard;

// The defaults give a colour head of kind 20. Kinds other than 22 and 23 keep HeadIdentity's own
// size unless the test sets another.
inline HeadIdentity Head(uint32_t rawKind = 20, uint32_t firmware = 215, bool colour = true) {
    HeadIdentity h;
    h.rawKind = rawKind;
    h.firmware = firmware;
    h.colorSensor = colour;
    if (rawKind == 22 || rawKind == 23) h.width = h.height = 512;  // the small sensor
    return h;
}

// A test plugs its boards first, then calls Load, because the module looks for cameras while
// loading. Messages then go through Call, and Sent and Codes show what reached a board.
class OpticalTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kdx_qloxopt_XXXXXX";
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        registryDir_ = pattern;
        setenv("KDX_REGISTRY_DIR", registryDir_.c_str(), 1);
        // A hardware file named here would bring up boards of its own beside the plugged ones.
        unsetenv("KDX_HARDWARE");
        kdx::DeviceRegistry::Instance().Clear();
        // NowMs reads this same clock, so the pauses tests measure are virtual time.
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
    }
    void TearDown() override {
        // The module goes first, while its boards still exist and the registry folder can still
        // take its settings.
        Unload();
        for (auto& b : boards_) b->SurpriseRemove();
        boards_.clear();
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(false);
        std::error_code ec;
        std::filesystem::remove_all(registryDir_, ec);
    }

    // A board with cameras at the given link ids.
    OpticalBoard& Plug(const std::vector<std::pair<uint32_t, HeadIdentity>>& cameras) {
        kdx::sim::OpticalBoardConfig config;
        for (const auto& [link, head] : cameras) config.cameras.push_back({link, head});
        std::string error;
        auto board = kdx::sim::PlugOpticalBoard(config, error);
        EXPECT_TRUE(board) << error;
        // Plug order fixes the index that Board, Plugged, Sent and Codes take.
        boards_.push_back(board);
        return board->Board();
    }

    void Load(const char* name = "QloxOpt.dll") {
        module_ = LoadLibraryA(name);
        ASSERT_NE(module_, nullptr) << kdx::ModuleLoadError();
        proc_ = reinterpret_cast<DRIVERPROC>(GetProcAddress(module_, kDriverProcName));
        ASSERT_NE(proc_, nullptr);
    }
    void Unload() {
        // The null check lets a test unload early and TearDown call this again.
        if (module_) FreeLibrary(module_);
        module_ = nullptr;
        proc_ = nullptr;
    }
    int Call(int msg, int device, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0) { return proc_(msg, device, a, b, c); }
    int Get(int id, intptr_t value = 0, int device = 1) { return Call(DP_GET_PROPERTY, device, id, value); }
    // The device comes last, after `extra`: Set(id, 2, 0, 2) sends value 2 and extra 0 to device
    // 2.
    int Set(int id, intptr_t value, intptr_t extra = 0, int device = 1) {
        return Call(DP_SET_PROPERTY, device, id, value, extra);
    }
    static intptr_t P(void* p) { return reinterpret_cast<intptr_t>(p); }
    static uint64_t NowMs() { return kdx::Clock::Instance().NowMs(); }

    OpticalBoard& Board(size_t i = 0) { return boards_.at(i)->Board(); }
    kdx::sim::PluggedOpticalBoard& Plugged(size_t i = 0) { return *boards_.at(i); }

    // The commands the board sent, of one code.
    std::vector<OpticalBoard::SentCommand> Sent(uint16_t code, size_t board = 0) {
        // Holds matches from every camera on the board, in sending order and including those sent
        // during Load; linkId tells the cameras apart.
        std::vector<OpticalBoard::SentCommand> out;
        for (const auto& c : Board(board).Commands())
            if (c.command.code == code) out.push_back(c);
        return out;
    }
    std::vector<uint16_t> Codes(size_t board = 0) {
        // Entry i belongs to Commands()[i], so a size noted earlier from Commands() works as an
        // offset here.
        std::vector<uint16_t> out;
        for (const auto& c : Board(board).Commands()) out.push_back(c.command.code);
        return out;
    }

    std::vector<std::shared_ptr<kdx::sim::PluggedOpticalBoard>> boards_;
    HMODULE module_ = nullptr;
    DRIVERPROC proc_ = nullptr;
    std::string registryDir_;
};

}  // namespace qloxopt_test
