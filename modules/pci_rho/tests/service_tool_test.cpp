// QloxPciB and the outside world of its boards: the power-resume hook that
// sets the boards up again after the machine slept, and the frame copies to
// the EEPROM service tool, whose stand-in runs as a program of its own.
#include <cstdio>
#include <string>
#include <vector>

#include "modules/pci_rho/tests/rho_fixture.h"
#include "platform/testing/power_events.h"
#include "platform/top_level_windows.h"
#include "platform/window_messages.h"
#include "simulated/camera_head/frame_memory.h"
#include "tests/romkeeper/tool_copies.h"
#include "tests/support/child_program.h"

namespace rho_test {
namespace {

using kdx::sim::RhoBoard;

constexpr uint32_t kModeRegister = 8, kResetRegister = 24, kControlRegister = 28;

class QloxPciBOutside : public QloxPciB {
protected:
    kdx::test::TempFolder runtime_{"qloxpcib-runtime"};
    kdx::test::ToolWindowFolder toolWindows_{runtime_.Path()};
};

TEST_F(QloxPciBOutside, AResumeSetsTheBoardsUpAgainBeforeTheProgramSeesIt) {
    RhoBoard& board = Plug(Config(1));
    Load();
    Call(DP_SET_PROPERTY, 1, CP_RESOLUTION, 256 << 16 | 128);
    ASSERT_EQ(Call(DP_GET_PROPERTY, 1, CP_RESOLUTION), 256 << 16 | 128);
    const uint32_t mode = board.BoardRegister(kModeRegister);
    const uint32_t control = board.BoardRegister(kControlRegister);
    ASSERT_NE(mode, 0u);

    // The program's main window, on this (the loading) thread: it notes
    // what the board held when the resume reached it.
    std::vector<std::string> seen;
    auto sink = std::make_shared<kdx::RecordingMessageSink>();
    sink->SetSendHandler([&](HWND, UINT msg, WPARAM wParam, LPARAM) -> LRESULT {
        if (msg == WM_POWERBROADCAST)
            seen.push_back(std::to_string(wParam) + " mode " + std::to_string(board.BoardRegister(kModeRegister)));
        return 1;
    });
    kdx::WindowBinding window(sink);
    kdx::TopLevelWindow top(window.Hwnd(), "KDX");

    kdx::testing::InjectSuspend();
    board.LosePower();
    board.ClearWrites();
    kdx::testing::InjectResume();
    EXPECT_EQ(seen, (std::vector<std::string>{"4 mode " + std::to_string(mode), "7 mode " + std::to_string(mode)}));
    EXPECT_EQ(board.BoardRegister(kModeRegister), mode);
    EXPECT_EQ(board.BoardRegister(kControlRegister), control);
    EXPECT_EQ(BoardWrites(0, kResetRegister), std::vector<uint32_t>{0});
    // The camera is live again: its frames read.
    std::vector<uint8_t> frame(256 * 128 * 3);
    EXPECT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(frame.data())), 1);

    // Unloaded, the module's hook is gone with it.
    Unload();
    board.ClearWrites();
    kdx::testing::InjectResume();
    EXPECT_TRUE(board.Writes().empty());
}

TEST_F(QloxPciBOutside, TheServiceToolGetsEachFullFrameTransferred) {
    Plug(Config(1, true));   // colour: 3 bytes a pixel
    Plug(Config(2, false));  // monochrome
    Load();
    kdx::test::ChildProgram tool(KDX_ROMKEEPER_STANDIN, {"RhoPCI_RomKeeper"});
    ASSERT_TRUE(tool.WaitForLine("ready"));

    std::vector<uint8_t> frame(512 * 512 * 3 + 16, 0xEE);
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(frame.data())), 1);
    ASSERT_TRUE(tool.WaitForLine(kdx::test::ToolCopyLine(1, frame.data(), 0xC0000)));
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 2, 0, 0, P(frame.data())), 1);
    ASSERT_TRUE(tool.WaitForLine(kdx::test::ToolCopyLine(2, frame.data(), 0x40000)));
    // Message 37 is message 5; device 0 is sent as 0.
    ASSERT_EQ(Call(37, 0, 0, 0, P(frame.data())), 1);
    ASSERT_TRUE(tool.WaitForLine(kdx::test::ToolCopyLine(0, frame.data(), 0xC0000)));

    // Nothing for other sizes, the raw mosaic, the raw dump, 16-bit frames
    // or a missing buffer.
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 2, 0, 1, P(frame.data())), 1);
    ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 2, 0, 0, P(frame.data())), 1);
    ASSERT_EQ(Call(1007, 2, 1), 1);
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 2, 0, 0, P(frame.data())), 1);
    ASSERT_EQ(Call(1007, 2, 0), 1);
    EXPECT_EQ(Call(DP_TRANSFER_FRAME, 2, 0, 0, 0), -1);
    Call(DP_SET_PROPERTY, 2, CP_RESOLUTION, 256 << 16 | 128);
    ASSERT_EQ(Call(DP_GET_PROPERTY, 2, CP_RESOLUTION), 256 << 16 | 128);
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 2, 0, 0, P(frame.data())), 1);
    // A failed transfer still sends what the caller's buffer holds.
    Board(0).StallDma(true);
    std::fill(frame.begin(), frame.end(), 0x5A);
    EXPECT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(frame.data())), -1);
    ASSERT_TRUE(tool.WaitForLine(kdx::test::ToolCopyLine(1, frame.data(), 0xC0000)));
    Board(0).StallDma(false);

    EXPECT_EQ(tool.Stop(), 0);
    tool.WaitForLine("");
    EXPECT_EQ(kdx::test::ToolCopyCount(tool.Output()), 4u) << tool.Output();
}

TEST_F(QloxPciBOutside, WithoutTheToolOneWindowSearchAndTheFrameAsBefore) {
    Plug(Config(1, false));
    Load();
    std::vector<std::string> searches;
    kdx::SetWindowSearchObserver([&](const std::string& title, HWND found) {
        searches.push_back(title + (found ? " found" : " none"));
    });
    std::vector<uint8_t> frame(512 * 512, 0xEE);
    EXPECT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(frame.data())), 1);
    EXPECT_EQ(frame[5 * 512 + 100], kdx::sim::FramePatternPixel(100, 5, 0) >> 2);
    Board().StallDma(true);
    EXPECT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(frame.data())), -1);
    Board().StallDma(false);
    kdx::SetWindowSearchObserver(nullptr);
    EXPECT_EQ(searches, (std::vector<std::string>{"RhoPCI_RomKeeper none", "RhoPCI_RomKeeper none"}));
}

}  // namespace
}  // namespace rho_test
