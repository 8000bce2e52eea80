// QloxPciD recording memory, partitions and camera mode: arming, starting,
// triggering and ending a recording in each trigger mode against the
// simulated board (frames written only when the test runs them), where
// the recording is kept, and the partition block list.
#include "tau_fixture.h"

namespace tau_test {
namespace {

// Mode() can also answer 8, a recording still before its trigger, which the tests compare as a
// plain number.
constexpr int kStop = 0, kLive = 1, kReady = 2, kRecord = 4;

class Recording : public QloxPciD {
protected:
    void SetUp() override {
        QloxPciD::SetUp();
        Plug();
        // This has to follow Plug(), which creates the board, and comes before Load() so that the
        // module finds the board already under manual control.
        Board().UseManualFrameClock(true);
        Load();
    }
    int Mode() { return Get(CP_CAMERA_MODE); }
    int SetMode(int mode) { return Set(CP_CAMERA_MODE, mode); }
    // Whether a recorded frame as it reaches the caller (the raw mosaic)
    // is the board's frame of that sequence number.
    ::testing::AssertionResult IsFrame(int frame, uint32_t sequence) {
        std::vector<uint8_t> image(1280 * 1024, 0);
        if (Call(DP_TRANSFER_FRAME, 1, frame, 1, P(image.data())) != 1) return ::testing::AssertionFailure();
        // Four pixels stand for the image: the first two and the start of the second row cover
        // neighbours in the mosaic, and the last one shows that the transfer reached the end.
        for (uint32_t at : {0u, 1u, 1280u, 1280u * 1024 - 1})
            if (image[at] != kdx::sim::TauColourSensorPixel(at % 1280, at / 1280, sequence))
                return ::testing::AssertionFailure() << "frame " << frame << " is not sequence " << sequence;
        return ::testing::AssertionSuccess();
    }
    int SetBlocks(std::vector<int32_t> blocks) {
        return Call(DP_SET_PARTITION_BLOCK_LIST, 1, static_cast<intptr_t>(blocks.size()), P(blocks.data()));
    }
};

TEST_F(Recording, StartTriggerInSecondPartitionKeepsTheFramesRecorded) {
    ASSERT_EQ(SetBlocks({16, 32}), 1);
    ASSERT_EQ(Set(CP_PARTITION, 2), 1);
    // A block holds 64 full frames, so 32 blocks give 2048. The 16 blocks of partition 1 put the
    // start at 16 x 0x800000 = 0x8000000; register 40 takes that start and register 44 the
    // partition's last address.
    EXPECT_EQ(Get(CP_MAX_FRAME), 2048);
    Board().ClearWrites();
    EXPECT_EQ(SetMode(kReady), 1);
    EXPECT_EQ(LastWrite(40), 0x8000000u);
    EXPECT_EQ(LastWrite(44), 2048u * kFullStride + 0x8000000u - 1);
    EXPECT_EQ(LastWrite(0), 1u);
    EXPECT_EQ(Mode(), kReady);
    EXPECT_EQ(SetMode(kRecord), 1);
    EXPECT_EQ(Mode(), kRecord);
    Board().RunFrames(100);
    EXPECT_EQ(SetMode(kLive), 1);  // stops the recording
    EXPECT_EQ(SetMode(kStop), 1);
    EXPECT_EQ(Mode(), kStop);
    EXPECT_EQ(Get(CP_MAX_FRAME), 100);
    EXPECT_TRUE(IsFrame(1, 1));
    EXPECT_TRUE(IsFrame(100, 100));
}

TEST_F(Recording, StartTriggerEndsByItselfWhenTheMemoryIsFull) {
    EXPECT_EQ(SetMode(kReady), 1);
    EXPECT_EQ(LastWrite(44), 3072u * kFullStride - 1);
    EXPECT_EQ(SetMode(kRecord), 1);
    // One slot is still free after 3071 frames, so the recording goes on; the next frame fills it
    // and ends the recording.
    Board().RunFrames(3071);
    EXPECT_EQ(Mode(), kRecord);
    Board().RunFrames(1);
    EXPECT_EQ(Mode(), kLive);
    EXPECT_EQ(LastWrite(0), 0u);
    EXPECT_EQ(SetMode(kStop), 1);
    EXPECT_EQ(Get(CP_MAX_FRAME), 3072);
    EXPECT_TRUE(IsFrame(3072, 3072));
}

TEST_F(Recording, CentreTriggerIsKeptAsManualWithTheFramesAfterTheTrigger) {
    ASSERT_EQ(Set(CP_TRIGGER_MODE, 0x1000000), 1);
    Board().ClearWrites();
    EXPECT_EQ(SetMode(kReady), 1);
    EXPECT_TRUE(BoardWrites(0).empty());  // the recording starts with the first trigger call
    EXPECT_EQ(SetMode(kRecord), 1);
    // Register 36 holds the length recorded after the trigger, half of the 3072 frames, less one
    // address unit.
    EXPECT_EQ(LastWrite(36), 1536u * kFullStride - 1);
    EXPECT_EQ(Mode(), 8);  // recording before the trigger
    Board().RunFrames(50);
    EXPECT_EQ(SetMode(kRecord), 1);  // the trigger
    EXPECT_EQ(Mode(), kRecord);
    Board().RunFrames(1536);
    EXPECT_EQ(Mode(), kLive);
    EXPECT_EQ(SetMode(kStop), 1);
    // These are the 50 frames before the trigger and the 1536 after it. Numbers count from the
    // trigger, so frame 1 is the first after it and frame 0 the last before.
    EXPECT_EQ(Get(CP_MAX_FRAME), 1586);
    EXPECT_EQ(Get(CP_TRIGGER_MODE), 0x4000000 | 1536);
    EXPECT_TRUE(IsFrame(1, 51));
    EXPECT_TRUE(IsFrame(0, 50));
}

TEST_F(Recording, CentreRecordingStoppedBeforeTheTriggerBecomesAnEndRecording) {
    ASSERT_EQ(Set(CP_TRIGGER_MODE, 0x1000000), 1);
    SetMode(kReady);
    SetMode(kRecord);
    Board().RunFrames(20);
    EXPECT_EQ(SetMode(kLive), 1);
    EXPECT_EQ(SetMode(kStop), 1);
    EXPECT_EQ(Get(CP_TRIGGER_MODE), 0x2000000);
    EXPECT_EQ(Get(CP_MAX_FRAME), 19);
    EXPECT_TRUE(IsFrame(1, 19));
}

TEST_F(Recording, EndTriggerStopsAtTheTriggerFrame) {
    ASSERT_EQ(Set(CP_TRIGGER_MODE, 0x2000000), 1);
    SetMode(kReady);
    EXPECT_EQ(SetMode(kRecord), 1);
    EXPECT_EQ(Mode(), 8);
    Board().RunFrames(30);
    EXPECT_EQ(SetMode(kRecord), 1);
    Board().RunFrames(1);
    // The first read after the last frame still answers 8 and the second one kLive, so the order
    // and number of these reads matter.
    EXPECT_EQ(Mode(), 8);
    EXPECT_EQ(Mode(), kLive);
    SetMode(kStop);
    EXPECT_EQ(Get(CP_MAX_FRAME), 31);
    EXPECT_TRUE(IsFrame(1, 31));
    // Frame 1 is the newest here, so the 31 frames run from -29 to 1.
    EXPECT_TRUE(IsFrame(-29, 1));
}

TEST_F(Recording, RandomRecordingWaitsBetweenEventsAndStopsWithItsFrames) {
    ASSERT_EQ(Set(CP_TRIGGER_MODE, 0x3000002), 1);
    EXPECT_EQ(Get(CP_TRIGGER_MODE), 0x3000002);
    EXPECT_EQ(SetMode(kReady), 1);
    EXPECT_EQ(SetMode(kRecord), 1);
    // The mode 0x3000002 asks for two frames per event, after which the camera is armed again; the
    // frames of both events are numbered on from 1.
    Board().RunFrames(2);
    EXPECT_EQ(Mode(), kReady);  // waiting for the next event
    EXPECT_EQ(SetMode(kRecord), 1);
    Board().RunFrames(2);
    EXPECT_EQ(SetMode(kLive), 1);
    SetMode(kStop);
    EXPECT_EQ(Get(CP_MAX_FRAME), 4);
    EXPECT_TRUE(IsFrame(4, 4));
}

TEST_F(Recording, RecordedFramesAreCountedFromTheTriggerRoundTheRing) {
    // Partition 2 of one block starts at 0x800000 and holds 64 frames; a
    // centre recording goes round it and leaves its trigger in slot 36.
    ASSERT_EQ(SetBlocks({1, 1}), 1);
    ASSERT_EQ(Set(CP_PARTITION, 2), 1);
    ASSERT_EQ(Set(CP_TRIGGER_MODE, 0x1000000), 1);
    SetMode(kReady);
    SetMode(kRecord);
    // After 100 frames the 64-slot ring has gone round once and 36 slots further. Half the ring,
    // 32 frames, follows the trigger. Frame 1 is sequence 101 in slot 36, frame 28 fills the last
    // slot, 63, and frame 29 wraps to slot 0.
    Board().RunFrames(100);
    SetMode(kRecord);
    Board().RunFrames(32);
    EXPECT_EQ(Mode(), kLive);
    SetMode(kStop);
    EXPECT_EQ(Get(CP_MAX_FRAME), 64);
    const struct {
        int frame;
        uint32_t sequence;
    } cases[] = {{1, 101}, {28, 128}, {29, 129}, {-35, 129}, {-36, 127}};
    for (const auto& c : cases) EXPECT_TRUE(IsFrame(c.frame, c.sequence));
}

TEST_F(Recording, ModeChangesThatDoNotFitTheStateAreRefused) {
    EXPECT_EQ(SetMode(kRecord), -1);  // not armed
    EXPECT_EQ(SetMode(3), -1);
    EXPECT_EQ(SetMode(kStop), 1);
    EXPECT_EQ(SetMode(kReady), -1);  // stopped
    EXPECT_EQ(SetMode(kLive), 1);
    EXPECT_EQ(Mode(), kLive);
}

TEST_F(Recording, PartitionBlockListIsCheckedBeforeAnythingChanges) {
    // These 56 blocks exceed the 48 on the board. The nine single blocks below would fit in memory
    // but are too many partitions. The list read back afterwards is still one partition of 48.
    EXPECT_EQ(SetBlocks({16, 40}), -1);
    EXPECT_EQ(SetBlocks({16, 0}), -1);
    EXPECT_EQ(SetBlocks({}), -1);
    EXPECT_EQ(SetBlocks({1, 1, 1, 1, 1, 1, 1, 1, 1}), -1);
    int32_t blocks[8] = {};
    EXPECT_EQ(Call(DP_GET_PARTITION_BLOCK_LIST, 1, P(blocks)), 1);
    EXPECT_EQ(blocks[0], 48);
    EXPECT_EQ(SetBlocks({16, 16, 16}), 1);
    EXPECT_EQ(Set(CP_PARTITION, 3), 1);
    EXPECT_EQ(SetBlocks({16, 32}), 1);
    EXPECT_EQ(Get(CP_PARTITION_BLOCK_INFO), 2);
    // Partition 3 does not exist in the shorter list, so the selection moved to the last one.
    EXPECT_EQ(Get(CP_PARTITION), 2);
    EXPECT_EQ(Set(CP_PARTITION, 5), 1);  // refused inside, answered by the resolution
    EXPECT_EQ(Get(CP_PARTITION), 2);
    EXPECT_EQ(Get(CP_MAX_FRAME), 2048);
}

}  // namespace
}  // namespace tau_test
