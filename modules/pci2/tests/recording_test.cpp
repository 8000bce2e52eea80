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

namespace pci2_test {
namespace {

TEST_F(QloxPci2, FirstOpenGivesThePartitionTheWholeMemory) {
    Plug(Config(0, 2));
    Load();
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_MAX_FRAME), 1088);
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_TRIGGER_MODE), TRIGGER_START);
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_RANDOM_TRIGGER_NUMBER), 1);
}

TEST_F(QloxPci2, PlaybackTakesTheFrameCountTheBoardRecorded) {
    Plug(Config(0, 1));
    Load();
    ASSERT_EQ(SetMode(CM_SET_RECORD_READY), 1);
    ASSERT_EQ(SetMode(CM_SET_RECORD), 1);
    // 100 ms and the 33 ms pause after the trigger write: 66 frames at 500 a second.
    kdx::Clock::Instance().AdvanceMs(100);
    ASSERT_EQ(SetMode(CM_SET_LIVE_ON), 1);
    ASSERT_EQ(SetMode(CM_SET_LIVE_OFF), 1);
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_MAX_FRAME), 66);
    ASSERT_EQ(SetMode(CM_SET_LIVE_ON), 1);
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_MAX_FRAME), 544) << "live keeps the partition's capacity";
}

// An end address beyond the partition (a board fault) cannot give the
// partition more frames than its memory holds.
TEST_F(QloxPci2, EndAddressOutsideThePartitionIsKeptInside) {
    struct Case {
        uint32_t end;
        int frames;
    };
    Pci2Board& board = Plug(Config(0, 2));
    Load();
    const int32_t two[] = {16, 16};
    ASSERT_EQ(Call(DP_SET_PARTITION_BLOCK_LIST, 1, 2, P(two)), 1);
    ASSERT_EQ(Call(DP_SET_PROPERTY, 1, CP_PARTITION, 2), 1);
    for (const Case& c : {Case{Address(40, 0), 544}, Case{0x7FFFFFFF, 544}, Case{Address(3, 0), 0},
                          Case{Address(16, 10 * kFrameUnits - 1), 10}}) {
        SCOPED_TRACE(c.end);
        board.ReportEndAddress(c.end);
        ASSERT_EQ(SetMode(CM_SET_LIVE_ON), 1);
        ASSERT_EQ(SetMode(CM_SET_RECORD_READY), 1);
        ASSERT_EQ(SetMode(CM_SET_RECORD), 1);
        kdx::Clock::Instance().AdvanceMs(2000);
        ASSERT_EQ(Mode(), CM_LIVE);
        ASSERT_EQ(SetMode(CM_SET_LIVE_OFF), 1);
        EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_MAX_FRAME), c.frames);
    }
}

TEST_F(QloxPci2, CenterTriggerRecordingMarksTheTriggerFrame) {
    Pci2Board& board = Plug(Config(0, 1));
    Load();
    ASSERT_EQ(Call(DP_SET_PROPERTY, 1, CP_TRIGGER_MODE, TRIGGER_CENTER), 1);
    EXPECT_EQ(board.Writes(28).back() & 0xF, 1u);
    board.ClearWrites();
    ASSERT_EQ(SetMode(CM_SET_RECORD_READY), 1);
    EXPECT_TRUE(board.Writes(0).empty()) << "record ready only marks the state";
    EXPECT_EQ(Mode(), CM_RECORD_READY);

    // Arming: the trigger lies after half the partition's 544 frames
    // (frame 271: block 7, frame 33 of the block).
    ASSERT_EQ(SetMode(CM_SET_RECORD), 1);
    const uint32_t trigger = Address(7, 34 * kFrameUnits - 1);
    EXPECT_EQ(board.Writes(36), (std::vector<uint32_t>{trigger}));
    EXPECT_EQ(board.Writes(40), (std::vector<uint32_t>{0}));
    EXPECT_EQ(board.Writes(0), (std::vector<uint32_t>{1}));
    EXPECT_EQ(Mode(), CM_ENDLESS_RECORDING);

    ASSERT_EQ(SetMode(CM_SET_RECORD), 1);  // the trigger
    EXPECT_EQ(board.Writes(20), (std::vector<uint32_t>{0}));
    EXPECT_EQ(Mode(), CM_RECORDING);
    kdx::Clock::Instance().AdvanceMs(544 * 2 + 10);
    EXPECT_EQ(Mode(), CM_LIVE);
    ASSERT_EQ(SetMode(CM_SET_LIVE_OFF), 1);
    // The recording is played back as a manual one with its frames after the trigger.
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_MAX_FRAME), 543);
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_TRIGGER_MODE), TRIGGER_MANUAL | 273);
}

TEST_F(QloxPci2, TriggerModeAndRandomCountFollowTheirLimits) {
    Pci2Board& board = Plug(Config(0, 1));
    Load();
    EXPECT_EQ(Call(DP_SET_PROPERTY, 1, CP_TRIGGER_MODE, TRIGGER_MANUAL | 9000), 1);
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_TRIGGER_MODE), TRIGGER_MANUAL | 543);
    EXPECT_EQ(Call(DP_SET_PROPERTY, 1, CP_TRIGGER_MODE, TRIGGER_TWO_STAGE_1_1), -1);
    EXPECT_EQ(Call(DP_SET_PROPERTY, 1, CP_TRIGGER_MODE, TRIGGER_RANDOM), 1);
    EXPECT_EQ(Call(DP_SET_PROPERTY, 1, CP_RANDOM_TRIGGER_NUMBER, 5000), 1);
    EXPECT_EQ(board.Writes(56).back(), 543u);
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_TRIGGER_MODE), TRIGGER_RANDOM | 544);
    EXPECT_EQ(Call(DP_SET_PROPERTY, 1, CP_RANDOM_TRIGGER_NUMBER, 0), 1);
    EXPECT_EQ(board.Writes(56).back(), 0u);
}

}  // namespace
}  // namespace pci2_test
