// Recording through QloxPciC: partitions and their block lists, trigger
// modes, the camera state machine in the start, centre, manual and random
// modes, and recorded frames read back from board memory.
#include <vector>

#include "modules/pci_sig/tests/sig_fixture.h"
#include "simulated/camera_head/frame_memory.h"

namespace {

using namespace sig_test;

// 1024 x 1024 frames with module size code 1: 192 frames a block.
constexpr int kFramesPerBlock = 192;

// Fixture for one monochrome board. Tests set up partitions, rate and trigger, step the camera
// modes, and move the simulated clock forward to let frames accumulate. The modes are 0 stopped, 1
// idle, 2 ready, 4 recording and 8 waiting for a trigger.
class SigRecording : public QloxPciC {
protected:
    void Start(uint16_t word6 = 0x0011) {
        SigBoardConfig config = Config(0);
        config.identity[6] = word6;  // two modules of size code 1: 16 blocks
        Plug(config);
        Load();
    }
    int Mode() { return Get(CP_CAMERA_MODE); }
    // At 1000 fps a millisecond is one frame, so tests that set this rate pass frame counts as the
    // time.
    void Advance(uint64_t ms) { kdx::Clock::Instance().AdvanceUs(ms * 1000); }
    // The seed of the recorded frame a transfer of device frame `frame` shows.
    int FrameSeed(int frame) {
        // The buffer fits a full 1024 x 1024 frame, so this must not be used with a larger
        // transfer. The 10-bit sample sits in the top bits of the 16-bit pixel, hence the shift by
        // 6 and the & 1023 on the expected seeds.
        std::vector<uint16_t> out(1024 * 1024);
        EXPECT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, frame, 1, P(out.data())), 1);
        // Raw 16-bit of pixel (0, 0) with all switches off: the seed's sample.
        return out[0] >> 6;
    }
};

TEST_F(SigRecording, PartitionBlockLists) {
    Start();
    int32_t list[24] = {};
    EXPECT_EQ(Call(DP_GET_PARTITION_BLOCK_LIST, 1, P(list)), 1);
    EXPECT_EQ(list[0], 16);
    // A list must have no empty partition and must fit the 16 blocks: 10 + 7 is one too many, 4 +
    // 12 fits exactly. The 25-entry list comes after the accepted one, so the checks below also
    // show that a refusal keeps the stored list.
    struct Case {
        std::vector<int32_t> blocks;
        int result;
    } cases[] = {{{3, 0, 2}, -1}, {{10, 7}, -1}, {{}, -1}, {{4, 12}, 1}, {std::vector<int32_t>(25, 0), -1}};
    for (const Case& c : cases)
        EXPECT_EQ(Call(DP_SET_PARTITION_BLOCK_LIST, 1, static_cast<int>(c.blocks.size()), P(c.blocks.data())), c.result)
            << c.blocks.size();
    EXPECT_EQ(Get(CP_PARTITION_BLOCK_INFO), 2);
    EXPECT_EQ(Call(DP_GET_PARTITION_BLOCK_LIST, 1, P(list)), 2);
    EXPECT_EQ(list[1], 12);
    EXPECT_EQ(Set(CP_PARTITION, 2), 1);
    EXPECT_EQ(Get(CP_PARTITION), 2);
    EXPECT_EQ(Get(CP_MAX_FRAME), 12 * kFramesPerBlock);
    // Partitions are numbered from 1, so with two of them 3 is out of range.
    EXPECT_EQ(Set(CP_PARTITION, 3), -1);
    int32_t total = 0, total2 = 0, perBlock = 0;
    EXPECT_EQ(Call(DP_GET_PARTITION_INFO, 1, P(&total), P(&total2), P(&perBlock)), 1);
    EXPECT_EQ(total, 16);
    EXPECT_EQ(perBlock, kFramesPerBlock);
}

// The top byte of a code is the mode and the low 24 bits a frame count. The low four bits of
// register 28 get a control code that several modes share. The refused codes at the end must leave
// both the mode and the register of the row before them.
TEST_F(SigRecording, TriggerModes) {
    Start();
    struct Case {
        int code, result, get, controlCode;
    } cases[] = {
        {0, 1, 0, 0},
        {0x1000000, 1, 0x1000000, 1},
        {0x2000000, 1, 0x2000000, 1},
        {0x3000000, 1, 0x3000001, 3},
        {0x4000000, 1, 0x4000001, 1},   // count 0 counts as 1
        {0x4000064, 1, 0x4000064, 1},
        {0x7000005, 1, 0x7000005, 1},
        {0x8000002, 1, 0x8000002, 6},
        {0x5000000, -1, 0x8000002, 6},  // not served
        {0x9000000, -1, 0x8000002, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Set(CP_TRIGGER_MODE, c.code), c.result) << std::hex << c.code;
        EXPECT_EQ(Get(CP_TRIGGER_MODE), c.get) << std::hex << c.code;
        EXPECT_EQ(Board().Register(28) & 0xF, static_cast<uint32_t>(c.controlCode)) << std::hex << c.code;
    }
}

TEST_F(SigRecording, StartModeRecordsItsPartitionAndReadsItBack) {
    Start();
    const int32_t blocks[2] = {4, 12};
    ASSERT_EQ(Call(DP_SET_PARTITION_BLOCK_LIST, 1, 2, P(blocks)), 1);
    ASSERT_EQ(Set(CP_PARTITION, 2), 1);
    ASSERT_EQ(Set(CP_RECORD_RATE, 1000), 1);
    EXPECT_EQ(Set(CP_CAMERA_MODE, 4), -1) << "record needs ready first";
    EXPECT_EQ(Set(CP_CAMERA_MODE, 2), 1);
    EXPECT_EQ(Mode(), 2);
    EXPECT_EQ(Set(CP_CAMERA_MODE, 4), 1);
    EXPECT_EQ(Mode(), 4);
    // Partition 2 holds 12 x 192 = 2304 frames, which take 2304 ms at 1000 fps. The extra 10 ms
    // leave room for the start.
    Advance(12 * kFramesPerBlock + 10);
    EXPECT_EQ(Mode(), 1) << "the recording ended and was booked";
    EXPECT_EQ(Get(CP_MAX_FRAME), 12 * kFramesPerBlock);

    // FrameSeed needs the switches off, or the pixel would not be the raw sample.
    ASSERT_EQ(Set(CP_DEBUG_FLAGS, 0), 1);
    EXPECT_EQ(Set(CP_CAMERA_MODE, 0), 1);
    EXPECT_EQ(Mode(), 0);
    // Frame 1 of partition 2 lies after partition 1's four blocks: the
    // board shows frame index 4 x 192 with seed 4 x 192 + 1.
    EXPECT_EQ(FrameSeed(1), (4 * kFramesPerBlock + 1) & 1023);
    EXPECT_EQ(FrameSeed(5), (4 * kFramesPerBlock + 5) & 1023);
    EXPECT_EQ(Set(CP_TRIGGER_MODE, 0), -1) << "stopped";
    EXPECT_EQ(Set(CP_CAMERA_MODE, 1), 1);
    EXPECT_EQ(Mode(), 1);
}

TEST_F(SigRecording, CentreRecordingThatDidNotWrapBecomesManual) {
    Start();
    ASSERT_EQ(Set(CP_RECORD_RATE, 1000), 1);
    ASSERT_EQ(Set(CP_TRIGGER_MODE, 0x1000000), 1);
    EXPECT_EQ(Set(CP_CAMERA_MODE, 2), 1);
    EXPECT_EQ(Set(CP_CAMERA_MODE, 4), 1);
    Advance(100);
    EXPECT_EQ(Mode(), 8) << "waiting for the trigger";
    Board().ExternalTrigger();
    EXPECT_EQ(Mode(), 4) << "recording after the trigger";
    const int capacity = 16 * kFramesPerBlock;
    // After the trigger the camera records half the memory, 3072 / 2 = 1536 frames. With about 100
    // before it, the 3072-frame ring never fills.
    Advance(capacity / 2 + 10);
    EXPECT_EQ(Mode(), 1);
    EXPECT_EQ(Set(CP_CAMERA_MODE, 0), 1);
    EXPECT_EQ(Get(CP_TRIGGER_MODE) & 0xFF000000, 0x4000000) << "stored as a manual recording";
    // Triggered about frame 100 of the ring (the bus takes its time too),
    // then half the memory more.
    EXPECT_GE(Get(CP_MAX_FRAME), 100 + capacity / 2);
    EXPECT_LE(Get(CP_MAX_FRAME), 110 + capacity / 2);
    // The low 24 bits of the manual code keep the number of frames recorded after the trigger,
    // 1536.
    EXPECT_EQ(Get(CP_TRIGGER_MODE) & 0xFFFFFF, capacity / 2);
}

TEST_F(SigRecording, CentreRecordingThatWrappedStaysCentred) {
    Start(0x0001);  // 8 blocks
    ASSERT_EQ(Set(CP_RECORD_RATE, 1000), 1);
    ASSERT_EQ(Set(CP_TRIGGER_MODE, 0x1000000), 1);
    ASSERT_EQ(Set(CP_CAMERA_MODE, 2), 1);
    ASSERT_EQ(Set(CP_CAMERA_MODE, 4), 1);
    const int capacity = 8 * kFramesPerBlock;
    // Two full turns of the 1536-frame ring before the trigger make sure it has wrapped. The 1536
    // ms after it exceed the 768 frames still to come, so the whole memory ends up valid.
    Advance(capacity * 2);
    Board().ExternalTrigger();
    Advance(capacity);
    EXPECT_EQ(Mode(), 1);
    EXPECT_EQ(Set(CP_CAMERA_MODE, 0), 1);
    EXPECT_EQ(Get(CP_TRIGGER_MODE), 0x1000000);
    EXPECT_EQ(Get(CP_MAX_FRAME), capacity);
}

TEST_F(SigRecording, RandomModeEndsWhenTheMemoryIsFull) {
    Start(0x0001);
    ASSERT_EQ(Set(CP_TRIGGER_MODE, 0x3000000), 1);
    ASSERT_EQ(Set(CP_RANDOM_TRIGGER_NUMBER, 500), 1);
    EXPECT_EQ(Get(CP_RANDOM_TRIGGER_NUMBER), 500);
    ASSERT_EQ(Set(CP_CAMERA_MODE, 2), 1);
    int triggers = 0;
    // Each pass asks for one more burst. Three bursts fill 1500 of the 1536 frames, and the fourth
    // is cut off at the end, so the frame count is 1536 and not 2000. The limit of 10 stops the
    // loop if the memory never reports full.
    for (; triggers < 10 && Mode() != 1; ++triggers) ASSERT_EQ(Set(CP_CAMERA_MODE, 4), 1);
    EXPECT_EQ(triggers, 4) << "1536 frames take four bursts of 500";
    EXPECT_EQ(Get(CP_MAX_FRAME), 8 * kFramesPerBlock);
}

TEST_F(SigRecording, TwoStageInfoIsUnsetAfterANewBlockList) {
    Start();
    // Starting from 0 shows that the message really writes -1 as its unset mark. It answers 0 in
    // that case, while the random-centre-manual query answers -1.
    int32_t a = 0, b = 0, c = 0;
    const int32_t blocks[1] = {8};
    ASSERT_EQ(Call(DP_SET_PARTITION_BLOCK_LIST, 1, 1, P(blocks)), 1);
    EXPECT_EQ(Call(DP_GET_TWO_STAGE_TRIGGER_INFO, 1, P(&a), P(&b), P(&c)), 0);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
    int32_t event = 1, frames = 0;
    EXPECT_EQ(Call(DP_GET_RAND_CENTER_MANUAL_FRAMES, 1, P(&event), P(&frames)), -1);
}

}  // namespace
