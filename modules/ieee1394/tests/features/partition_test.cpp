// Partition blocks and information, bus speed, head names and the sensor
// window position of Qlox1394, driven through DriverProc over a simulated
// IEEE 1394 camera.
#include <array>
#include <cstring>

#include "plugin_fixture.h"

namespace qlox_test {
namespace {

using PartitionHandlerTest = PluginTest;

TEST_F(PartitionHandlerTest, BlockCountsOutsideOneTo256AreRefused) {
    auto camera = Open(Camera(20, 215));
    auto& head = camera->Head();
    // The list has 300 entries, so 257 is refused even though the caller's memory would cover it,
    // while 100000 exceeds the list and has to be turned down from the count alone.
    std::vector<uint32_t> list(300, 1);
    for (int32_t count : {0, -1, 257, 100000}) {
        EXPECT_EQ(Call(DP_SET_PARTITION_BLOCK_LIST, 1, count, P(list.data())), -2) << count;
    }
    EXPECT_TRUE(head.Log().empty()) << "the camera never saw them";
    for (int32_t count : {1, 256}) {
        EXPECT_EQ(Call(DP_SET_PARTITION_BLOCK_LIST, 1, count, P(list.data())), 0) << count;
        // The count goes out with one command and is checked through code 30, whose second word is
        // also where the block list read finds its number of blocks.
        EXPECT_EQ(head.Value(30).second, static_cast<uint32_t>(count));
    }
}

TEST_F(PartitionHandlerTest, BlockListGivesFramesPerBlockForEveryBlock) {
    auto camera = Open(Camera(20, 215));
    auto& head = camera->Head();
    // The result is built from two replies: the first word of code 44 is the frames per block and
    // the second word of code 30 is the block count, here 4096 written three times.
    head.SetValue(44, 4096, 0);
    head.SetValue(30, 0, 3);
    // Two entries more than the 128 the call may fill, so that list[128] still holding 7 proves
    // the write stopped at the limit.
    std::array<uint32_t, 130> list;
    list.fill(7);
    EXPECT_EQ(Call(DP_GET_PARTITION_BLOCK_LIST, 1, P(list.data())), 3);
    EXPECT_EQ(list[0], 4096u);
    EXPECT_EQ(list[2], 4096u);
    EXPECT_EQ(list[3], 7u) << "only the camera's blocks are written";
    EXPECT_EQ(Codes(head.Log()), (std::vector<uint16_t>{44, 30}));

    // A block count beyond the caller's list is held to the list.
    head.SetValue(30, 0, 100000);
    EXPECT_EQ(Call(DP_GET_PARTITION_BLOCK_LIST, 1, P(list.data())), 128);
    EXPECT_EQ(list[127], 4096u);
    EXPECT_EQ(list[128], 7u);

    // Both replies are needed, so a rejection of either one makes the whole call fail instead of
    // returning a partial answer.
    for (uint16_t failing : {uint16_t{44}, uint16_t{30}}) {
        head.RejectCode(failing, 1);
        EXPECT_EQ(Call(DP_GET_PARTITION_BLOCK_LIST, 1, P(list.data())), -1) << failing;
    }
    EXPECT_EQ(Call(DP_GET_PARTITION_BLOCK_LIST, 1, 0), -1) << "no list to fill";
}

TEST_F(PartitionHandlerTest, SetBlockListSendsTheCountOnly) {
    auto camera = Open(Camera(33, 120, false));
    auto& head = camera->Head();
    // The three block sizes differ on purpose: the log below holds a single command with the value
    // 3, so none of 100, 200 or 300 reaches the camera.
    uint32_t list[3] = {100, 200, 300};
    EXPECT_EQ(Call(DP_SET_PARTITION_BLOCK_LIST, 1, 3, P(list)), 0);
    EXPECT_EQ(head.Log(), (std::vector<HeadCommand>{{126, 0, 3}}));
    head.RejectCode(126, 1);
    EXPECT_EQ(Call(DP_SET_PARTITION_BLOCK_LIST, 1, 3, P(list)), -1);
}

// The camera takes a partition from 1 to the number its memory is divided
// into (one while undivided) and refuses any other: the set fails and the
// camera stays in the partition it was in, as a fresh read shows.
TEST_F(PartitionHandlerTest, PartitionOutsideTheDividedMemoryIsRefused) {
    auto camera = Open(Camera(20, 215));
    auto& head = camera->Head();
    // The partition sits in the top byte of the second word of code 29, the same position the set
    // command 125 uses, so partition 4 travels as 0x04000000.
    const auto cameraPartition = [&head] { return head.Value(29).second >> 24; };
    struct Case {
        int32_t divided;  // blocks set with DP_SET_PARTITION_BLOCK_LIST, 0 for none
        int32_t partition;
        int32_t result;
        uint32_t after;  // the camera's partition afterwards
    };
    std::vector<uint32_t> list(256, 1);
    // The cases share one camera and build on each other, so their order matters. The undivided
    // ones must come first, and a refused case expects the partition left by the one before: after
    // {4, 2} succeeds, both 0 and 255 fail and leave 2. Setting four blocks again does not move
    // the partition either. 255 is the largest partition that fits the top byte.
    for (Case c : {Case{0, 1, 0, 1}, Case{0, 2, -1, 1}, Case{0, 0, -1, 1}, Case{4, 4, 0, 4}, Case{4, 5, -1, 4},
                   Case{4, 2, 0, 2}, Case{4, 0, -1, 2}, Case{4, 255, -1, 2}, Case{1, 1, 0, 1}, Case{1, 2, -1, 1},
                   Case{256, 255, 0, 255}}) {
        SCOPED_TRACE(testing::Message() << c.divided << " blocks, partition " << c.partition);
        if (c.divided > 0) {
            ASSERT_EQ(Call(DP_SET_PARTITION_BLOCK_LIST, 1, c.divided, P(list.data())), 0);
        }
        // Cleared after the block list was sent, so that the log compared below holds the
        // partition command alone.
        head.ClearLog();
        EXPECT_EQ(Call(DP_SET_PROPERTY, 1, CP_PARTITION, c.partition), c.result);
        // The command is expected for refused partitions too, which shows that the refusal is the
        // camera's answer and not a range check ahead of it.
        EXPECT_EQ(head.Log(), (std::vector<HeadCommand>{{125, 0, static_cast<uint32_t>(c.partition) << 24}}));
        EXPECT_EQ(cameraPartition(), c.after);
        EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_PARTITION), static_cast<int32_t>(c.after));
    }
}

TEST_F(PartitionHandlerTest, PartitionInfoFollowsFrameSizeAndPartitionFlag) {
    struct Case {
        uint32_t rawKind;
        uint8_t partitionFlag;
        uint32_t width, height;
        int32_t frames;
    };
    // The first and third cases have the same 512 x 512 frame but report 24576 and 2048 frames, so
    // the size alone does not decide the number.
    for (Case c : {Case{33, 1, 512, 512, 24576}, Case{20, 0, 1024, 1024, 2048}, Case{22, 0, 512, 512, 2048},
                   Case{34, 0, 1000, 1000, 2048}}) {
        // Each case needs a plug-in that has not yet read a frame size, or the check for zero
        // frames would see the previous camera's. Tearing down first keeps the calls paired with
        // the SetUp and TearDown the test framework makes itself.
        PluginTest::TearDown();
        PluginTest::SetUp();
        Ieee1394CameraConfig config = Camera(c.rawKind, 215);
        config.head.partitionFlag = c.partitionFlag;
        config.head.width = c.width;
        config.head.height = c.height;
        auto camera = Open(config);
        int32_t a = 0, b = 0, third = 0;
        // Before the frame size is known there are no frames to report.
        EXPECT_EQ(Call(DP_GET_PARTITION_INFO, 1, P(&a), P(&b), P(&third)), 1);
        EXPECT_EQ(b, 0) << c.rawKind;
        // This read makes the frame size known to the plug-in; the log is cleared afterwards so
        // that its own commands do not count against the partition information.
        ASSERT_GT(Call(DP_GET_PROPERTY, 1, CP_RESOLUTION), 0);
        camera->Head().ClearLog();
        EXPECT_EQ(Call(DP_GET_PARTITION_INFO, 1, P(&a), P(&b), P(&third)), 1);
        EXPECT_EQ(a, 64);
        EXPECT_EQ(b, c.frames) << c.rawKind << " " << c.width;
        EXPECT_EQ(third, -1);
        EXPECT_TRUE(camera->Head().Log().empty()) << "no camera exchange";
    }
}

TEST_F(PartitionHandlerTest, LinkConfigTakesOnlyTheBusSpeedsOfTheLink) {
    Open(Camera(20, 215));
    struct Case {
        int32_t link, speed, result;
    };
    int32_t kept = 0, link = 0;
    // The first case has to succeed, since it gives the later refusals a known speed to keep: 200
    // stays through 300, link 2 and speed 0, until 100 replaces it. Speed 100 is refused on link 2
    // but taken on link 1, so the link number is checked as well.
    for (Case c : {Case{1, 200, 1}, Case{1, 300, -1}, Case{2, 100, -1}, Case{1, 0, -1}, Case{1, 100, 1}}) {
        // A copy, because the read below writes the current speed into the same variable.
        int32_t speed = c.speed;
        EXPECT_EQ(Call(DP_SET_LINK_CONFIG, 1, c.link, P(&speed)), c.result) << c.link << " " << c.speed;
        if (c.result == 1) kept = c.speed;
        EXPECT_EQ(Call(DP_GET_LINK_CONFIG, 1, P(&link), P(&speed)), 1);
        EXPECT_EQ(link, 1);
        EXPECT_EQ(speed, kept) << "a refused speed changes nothing";
    }
    EXPECT_EQ(Call(DP_SET_LINK_CONFIG, 1, 1, 0), -1) << "no speed given";
}

TEST_F(PartitionHandlerTest, HeadNameOfTheRawHeadKind) {
    auto camera = Open(Camera(20, 215));
    auto& head = camera->Head();
    struct Case {
        uint32_t raw;
        const char* name;
    };
    for (Case c : {Case{20, "QUILLOX-RUR COLOR"}, Case{31, "QUILLOX-RUR I.I."}, Case{37, "QUILLOX-ORX RS MONO"},
                   Case{40, "QUILLOX-Brenta512-3K COLOR"}, Case{48, "QUILLOX-Brenta512 I.I."}, Case{41, "Unknown"},
                   Case{0, "Unknown"}}) {
        // The kind is changed after the camera was opened, so a name that follows it must come
        // from a new head-type read on each call.
        head.SetValue(57, c.raw, 0);
        char text[64];
        // With no zero byte in the buffer beforehand, the string comparison passes only if the
        // call writes the terminator itself.
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(Call(DP_GET_HEAD_NAME, 1, 2, P(text)), 1) << c.raw;
        EXPECT_STREQ(text, c.name);
    }
    EXPECT_EQ(head.Log().back(), (HeadCommand{57, 2, 0})) << "the head number is sent";

    // A failed head-type read leaves the buffer untouched.
    head.RejectCode(57, 1);
    char text[64] = "before";
    EXPECT_EQ(Call(DP_GET_HEAD_NAME, 1, 0, P(text)), 0);
    EXPECT_STREQ(text, "before");
}

TEST_F(PartitionHandlerTest, HeadNameOfACameraWithoutHeadTypeIsUnknown) {
    Open(Camera(20, 109));  // head type needs firmware 110
    char text[64] = {};
    // A camera without the head type still gives 1 and a name, unlike a rejected read, which gives
    // 0 and writes nothing.
    EXPECT_EQ(Call(DP_GET_HEAD_NAME, 1, 0, P(text)), 1);
    EXPECT_STREQ(text, "Unknown");
}

TEST_F(PartitionHandlerTest, TwoStageInfoIsWhatTheTriggerModeReadKeptInPlayback) {
    auto camera = Open(Camera(33, 120, false));
    auto& head = camera->Head();
    head.SetState(kdx::sim::HeadState::Playback);
    head.SetValue(25, 8u << 24 | 2u, 0);  // two-stage trigger
    // Three different values, set before the trigger mode is read, so that swapped outputs or
    // words fetched too early would show.
    head.SetValue(45, 100, 0);
    head.SetValue(46, 200, 0);
    head.SetValue(47, 300, 0);
    ASSERT_EQ(Call(DP_GET_PROPERTY, 1, CP_CAMERA_MODE), 0) << "playback";
    // This read has to come before the log is cleared: it is the one that fetches and keeps the
    // three words. The value is the camera's word unchanged, 8 << 24 | 2.
    ASSERT_EQ(Call(DP_GET_PROPERTY, 1, CP_TRIGGER_MODE), 0x8000002);
    head.ClearLog();
    int32_t a = 0, b = 0, c = 0;
    EXPECT_EQ(Call(DP_GET_TWO_STAGE_TRIGGER_INFO, 1, P(&a), P(&b), P(&c)), 1);
    EXPECT_EQ((std::array<int32_t, 3>{a, b, c}), (std::array<int32_t, 3>{100, 200, 300}));
    EXPECT_TRUE(head.Log().empty()) << "the kept words, no camera exchange";
}

TEST_F(PartitionHandlerTest, VSensorPositionIsTheFrameWindowOrigin) {
    Ieee1394CameraConfig config = Camera(33, 120, false);
    config.head.width = 512;
    config.head.height = 256;
    auto camera = Add(config);
    // One word carries both coordinates, x in the upper 16 bits and y in the lower, so 100 and 300
    // go in as 0x0064012C. It is set before the plug-in loads, so the origin is in place for
    // whichever read takes it first.
    camera->Head().SetValue(73, 100u << 16 | 300u, 0);
    Load();
    ASSERT_GT(Call(DP_GET_PROPERTY, 1, CP_RESOLUTION), 0);
    // Starting at -1 tells an output that was never written from an origin of zero.
    int32_t x = -1, y = -1;
    EXPECT_EQ(Call(DP_GET_VSENSOR_POSITION, 1, P(&x), P(&y)), 1);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 300);
}

}  // namespace
}  // namespace qlox_test
