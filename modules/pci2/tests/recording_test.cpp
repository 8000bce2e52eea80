// QloxPci2's recording states through CP_CAMERA_MODE: record ready writes
// the partition's memory window, record triggers the board, the poll
// follows the board to the end of the recording, and stop and live give
// the board its commands.
#include "modules/pci2/tests/pci2_fixture.h"

namespace pci2_test {
namespace {

TEST_F(QloxPci2, StartTriggerRecordingRunsToTheEndOfThePartition) {
    Pci2Board& board = Plug(Config(0, 1));
    Load();
    board.ClearWrites();
    ASSERT_EQ(SetMode(CM_SET_RECORD_READY), 1);
    // 544 frames: the last one is frame 33 of block 15.
    EXPECT_EQ(board.Writes(40), (std::vector<uint32_t>{0}));
    EXPECT_EQ(board.Writes(44), (std::vector<uint32_t>{Address(15, 33 * kFrameUnits + kFrameUnits - 1)}));
    EXPECT_EQ(board.Writes(0), (std::vector<uint32_t>{1}));
    EXPECT_EQ(Mode(), CM_RECORD_READY);

    ASSERT_EQ(SetMode(CM_SET_RECORD), 1);
    EXPECT_EQ(board.Writes(20), (std::vector<uint32_t>{0}));
    EXPECT_EQ(Mode(), CM_RECORDING);
    kdx::Clock::Instance().AdvanceMs(544 * 2 + 10);
    EXPECT_EQ(Mode(), CM_LIVE) << "the recording filled the partition";
    EXPECT_EQ(board.Writes(0).back(), 0u);

    board.ClearWrites();
    ASSERT_EQ(SetMode(CM_SET_LIVE_OFF), 1);
    EXPECT_EQ(board.Writes(0), (std::vector<uint32_t>{6}));
    EXPECT_EQ(Mode(), CM_NOT_LIVE);
    // Stopping again sends nothing.
    board.ClearWrites();
    ASSERT_EQ(SetMode(CM_SET_LIVE_OFF), 1);
    EXPECT_TRUE(board.Writes(0).empty());

    ASSERT_EQ(SetMode(CM_SET_LIVE_ON), 1);
    EXPECT_EQ(board.Writes(0), (std::vector<uint32_t>{0}));
    EXPECT_EQ(Mode(), CM_LIVE);
}

TEST_F(QloxPci2, LiveDuringARecordingEndsItOnTheBoard) {
    Pci2Board& board = Plug(Config(0, 1));
    Load();
    ASSERT_EQ(SetMode(CM_SET_RECORD_READY), 1);
    ASSERT_EQ(SetMode(CM_SET_RECORD), 1);
    kdx::Clock::Instance().AdvanceMs(100);
    board.ClearWrites();
    ASSERT_EQ(SetMode(CM_SET_LIVE_ON), 1);
    EXPECT_EQ(board.Writes(0), (std::vector<uint32_t>{5, 4, 4}));
    EXPECT_EQ(Mode(), CM_LIVE);
    // The gain level goes back into bits 17-20 of the mode word.
    EXPECT_EQ(board.Writes(28).back() & (0xFu << 17), 0u);
}

TEST_F(QloxPci2, ModeChangesFromTheWrongStateAreRefused) {
    Pci2Board& board = Plug(Config(0, 1));
    Load();
    board.ClearWrites();
    EXPECT_EQ(SetMode(CM_SET_RECORD), -1) << "record needs record ready";
    EXPECT_EQ(SetMode(3), -1);
    EXPECT_EQ(SetMode(0x100), -1);
    EXPECT_TRUE(board.Writes(0).empty());
    EXPECT_EQ(Mode(), CM_LIVE);

    ASSERT_EQ(SetMode(CM_SET_LIVE_OFF), 1);
    board.ClearWrites();
    EXPECT_EQ(SetMode(CM_SET_RECORD_READY), -1) << "record ready needs live";
    EXPECT_TRUE(board.Writes(0).empty());
    EXPECT_EQ(Mode(), CM_NOT_LIVE);
}

TEST_F(QloxPci2, BoardThatLeavesLiveOnItsOwnReadsStopped) {
    Pci2Board& board = Plug(Config(0, 1));
    Load();
    board.ForceStatusBits(1u << 6);
    EXPECT_EQ(Mode(), CM_NOT_LIVE);
    board.ForceStatusBits(0);
    EXPECT_EQ(SetMode(CM_SET_RECORD_READY), -1);
}

}  // namespace
}  // namespace pci2_test
