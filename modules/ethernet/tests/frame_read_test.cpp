// Frames and frame-data records of network cameras through DriverProc: the
// frame commands by trigger mode and live divisor, the pixels that arrive
// (the simulated camera's frames carry their identity), the record cache,
// failed exchanges and the retry of recorded frames, the gain read, row
// spreading and orientation.
#include <cstring>

#include "eth_module_fixture.h"
#include "simulated/camera_head/frame_memory.h"

namespace qloxeth_test {
namespace {

using kdx::sim::FramePatternPixel;
using kdx::sim::NetworkFrameRecord;
using kdx::sim::RecordedFrameSeed;
using kdx::sim::SimCommandRecord;

constexpr int32_t kGainOnly = 1;  // CP_DEBUG_FLAGS: channel gains on, shading and crosstalk off

std::vector<SimCommandRecord> CommandsSince(const SimEthernetCamera& camera, size_t from) {
    auto all = camera.Commands();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
}

class EthFrameTest : public EthModuleTest {
protected:
    // One listed camera at 127.0.0.2, detected and opened as device 1.
    SimEthernetCamera& OpenOne(const HeadIdentity& head) {
        auto& camera = AddCamera(2, head);
        StoreDetection(-1, {Address(2)});
        Load();
        EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 1);
        return camera;
    }
    // Channel gains of 512 (1.0) and the given correction switches, so a
    // raw 16-bit frame is the camera's pixels times 64.
    void PlainGains(int device, int32_t flags = kGainOnly) {
        std::vector<uint16_t> gains(64, 512);
        ASSERT_EQ(Call(DP_PIXEL_ACCESS, device, 1, P(gains.data())), 1);
        ASSERT_EQ(Set(device, CP_DEBUG_FLAGS, flags), 1);
    }
    int Raw16(int device, int32_t frame, std::vector<uint16_t>& out) {
        return Call(DP_TRANSFER_16BIT_FRAME, device, frame, 1, P(out.data()));
    }
};

struct MappingCase {
    uint32_t mode, perEvent, events, manual;
    int32_t frame;
    uint32_t asked, block;
};

TEST_F(EthFrameTest, FrameCommandsFollowLiveDivisorAndTriggerMode) {
    auto& cam = OpenOne(Head(21, 215, false));
    PlainGains(1);
    std::vector<uint16_t> out(1024 * 1024);

    // Live at 1024 x 1024 with divisor 4: 262,144 pixels in 327,680 bytes,
    // every fourth row received and spread over the rows below it.
    ASSERT_EQ(Set(1, CP_LIVE_RESOLUTION_MODE, 4), 1);
    size_t from = cam.Commands().size();
    ASSERT_EQ(Raw16(1, 0, out), 1);
    auto log = CommandsSince(cam, from);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].command.Code, 183);
    EXPECT_EQ(log[0].command.Param2, 0x10400u);
    EXPECT_EQ(log[0].capacity, 327680u + 9);
    EXPECT_EQ(out[5 * 1024 + 7], FramePatternPixel(7, 4, 0) << 6);
    EXPECT_EQ(out[1023 * 1024 + 1000], FramePatternPixel(1000, 1020, 0) << 6);
    ASSERT_EQ(Set(1, CP_LIVE_RESOLUTION_MODE, 0), 1);

    // Partition 1, then recorded frames by trigger mode.
    cam.Head().SetValue(29, 0, 1u << 24);
    ASSERT_EQ(Get(1, CP_PARTITION), 1);
    const MappingCase cases[] = {
        {0x6000000, 10, 2, 0, 1, 6, 1}, {0x6000000, 10, 2, 0, 6, 1, 1}, {0x6000000, 10, 2, 0, 11, 6, 2},
        {0x6000000, 10, 1, 0, 11, 6, 1},  // one event: the block stays 1
        {0x6000000, 9, 2, 0, 1, 6, 1},  {0x6000000, 9, 2, 0, 5, 1, 1},
        {0x7000000, 10, 2, 3, 1, 4, 1}, {0x7000000, 10, 2, 3, 8, 1, 1},
        {0, 10, 2, 0, 7, 7, 0},  // other modes ask the frame itself, no block
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mode << std::dec << " A=" << c.perEvent
                                        << " events=" << c.events << " frame " << c.frame);
        cam.Head().SetValue(25, c.mode | c.events << 8, c.manual);
        cam.Head().SetValue(41, c.perEvent, 0);
        Get(1, CP_TRIGGER_MODE);
        ASSERT_EQ(Get(1, CP_RANDOM_TRIGGER_NUMBER), static_cast<int>(c.perEvent));
        from = cam.Commands().size();
        ASSERT_EQ(Raw16(1, c.frame, out), 1);
        log = CommandsSince(cam, from);
        ASSERT_EQ(log.size(), 1u) << "no frame data asked while TRVA and IRIG are off";
        EXPECT_EQ(log[0].command.Code, 178);
        EXPECT_EQ(log[0].command.Param1, c.asked);
        const uint32_t b = 1u << 24 | c.block << 20 | 0x10000;
        EXPECT_EQ(log[0].command.Param2, b);
        EXPECT_EQ(log[0].capacity, 1024u * 1024 * 10 / 8 + 9);
        const uint32_t seed = RecordedFrameSeed(c.asked, b);
        EXPECT_EQ(out[0], FramePatternPixel(0, 0, seed) << 6);
        EXPECT_EQ(out[3 * 1024 + 5], FramePatternPixel(5, 3, seed) << 6);
    }

    // No frames per event: the frame cannot be mapped, nothing is asked.
    cam.Head().SetValue(25, 0x6000000 | 2 << 8, 0);
    cam.Head().SetValue(41, 0, 0);
    Get(1, CP_TRIGGER_MODE);
    Get(1, CP_RANDOM_TRIGGER_NUMBER);
    from = cam.Commands().size();
    EXPECT_EQ(Raw16(1, 3, out), -1);
    EXPECT_TRUE(CommandsSince(cam, from).empty());
}

TEST_F(EthFrameTest, FrameDataComesFromTheCacheOrTheCamera) {
    auto& one = AddCamera(2, Head(21, 215, false));
    auto& two = AddCamera(3, Head(21, 215, false));
    StoreDetection(-1, {Address(2), Address(3)});
    Load();
    ASSERT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 2);
    one.Head().SetValue(42, 2, 0);
    ASSERT_EQ(Get(1, CP_ENABLE_TRVA), 1);
    std::vector<uint8_t> image(1024 * 1024);

    size_t from = one.Commands().size();
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 1, 5, 0, P(image.data())), 1);
    auto log = CommandsSince(one, from);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].command.Code, 178);
    EXPECT_EQ(log[1].command.Code, 178);
    EXPECT_EQ(log[1].command.Param1, 5u);
    EXPECT_EQ(log[1].command.Param2, (log[0].command.Param2 & ~0x10000u) | 0x20000u) << "record bit for image bit";
    EXPECT_EQ(log[2].command.Code, 184);
    EXPECT_EQ(log[2].command.Param1, 1u);
    EXPECT_EQ(log[2].capacity, 96u + 9);
    const uint32_t recordWord = log[1].command.Param2;

    // Frame 5 of camera 1: from the cache, without traffic.
    std::vector<uint8_t> records(400, 0xEE);
    from = one.Commands().size();
    ASSERT_EQ(Call(DP_TRANSFER_TRVA, 1, 5, 0, P(records.data())), 1);
    EXPECT_TRUE(CommandsSince(one, from).empty());
    const auto expected5 = NetworkFrameRecord(RecordedFrameSeed(5, recordWord));
    EXPECT_TRUE(std::equal(expected5.begin(), expected5.end(), records.begin()));
    EXPECT_EQ(records[80], 0xEE);

    // Camera 2 or frame 6: the camera is asked.
    size_t fromTwo = two.Commands().size();
    ASSERT_EQ(Call(DP_TRANSFER_IRIG, 2, 5, 0, P(records.data())), 1);
    log = CommandsSince(two, fromTwo);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].command.Code, 178);
    EXPECT_EQ(log[1].command.Code, 184);
    from = one.Commands().size();
    ASSERT_EQ(Call(DP_TRANSFER_TRVA, 1, 6, 0, P(records.data())), 1);
    EXPECT_EQ(CommandsSince(one, from).size(), 2u);

    // Two further frames: three records at 0, 80 and 160, nothing behind.
    std::fill(records.begin(), records.end(), 0xEE);
    from = one.Commands().size();
    ASSERT_EQ(Call(DP_TRANSFER_TRVA, 1, 3, 2, P(records.data())), 1);
    log = CommandsSince(one, from);
    ASSERT_EQ(log.size(), 6u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(log[2 * i].command.Param1, 3 + i);
        const auto r = NetworkFrameRecord(RecordedFrameSeed(3 + i, log[2 * i].command.Param2));
        EXPECT_TRUE(std::equal(r.begin(), r.end(), records.begin() + 80 * i)) << "record " << i;
    }
    EXPECT_TRUE(std::all_of(records.begin() + 240, records.end(), [](uint8_t v) { return v == 0xEE; }))
        << "the 96-byte block stays in scratch space";

    // Frame 0 leaves the buffer; a negative count of further records sends
    // nothing.
    std::fill(records.begin(), records.end(), 0xEE);
    from = one.Commands().size();
    EXPECT_EQ(Call(DP_TRANSFER_TRVA, 1, 0, 0, P(records.data())), 1);
    EXPECT_EQ(Call(DP_TRANSFER_TRVA, 1, 3, -1, P(records.data())), -1);
    EXPECT_TRUE(CommandsSince(one, from).empty());
    EXPECT_EQ(records[0], 0xEE);

    // Any camera's frame read empties the cache.
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 1, 5, 0, P(image.data())), 1);
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 2, 0, 0, P(image.data())), 1);
    from = one.Commands().size();
    ASSERT_EQ(Call(DP_TRANSFER_TRVA, 1, 5, 0, P(records.data())), 1);
    EXPECT_EQ(CommandsSince(one, from).size(), 2u);
}

TEST_F(EthFrameTest, FailedFramesLeaveTheCallersBufferAndRecordedFramesAreRetried) {
    auto& cam = OpenOne(Head(21, 215, false));
    PlainGains(1);
    std::vector<uint16_t> out(1024 * 1024, 0xBEEF);

    // The live frame is tried once; the stale receive buffer is not
    // converted into the caller's buffer.
    cam.FailReplies(5, 1);
    size_t from = cam.Commands().size();
    EXPECT_EQ(Raw16(1, 0, out), -1);
    EXPECT_EQ(CommandsSince(cam, from).size(), 1u);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint16_t v) { return v == 0xBEEF; }));

    // A recorded frame: one failure, then the next try delivers.
    cam.FailReplies(5, 1);
    from = cam.Commands().size();
    EXPECT_EQ(Raw16(1, 3, out), 1);
    auto log = CommandsSince(cam, from);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].command.Param1, 3u);
    EXPECT_EQ(out[0], FramePatternPixel(0, 0, RecordedFrameSeed(3, log[1].command.Param2)) << 6);

    // Five failures: five tries in all, then -1.
    std::fill(out.begin(), out.end(), 0xBEEF);
    cam.FailReplies(5, 5);
    from = cam.Commands().size();
    EXPECT_EQ(Raw16(1, 3, out), -1);
    EXPECT_EQ(CommandsSince(cam, from).size(), 5u);
    EXPECT_EQ(out[0], 0xBEEF);

    // A reply cut short is a failed exchange, not a frame whose tail is
    // the last frame's bytes.
    cam.ShortReplies(1);
    EXPECT_EQ(Raw16(1, 0, out), -1);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint16_t v) { return v == 0xBEEF; }));
    EXPECT_EQ(Raw16(1, 0, out), 1);
}

TEST_F(EthFrameTest, ShortRepliesFailEveryKindOfExchange) {
    auto& cam = OpenOne(Head(21, 215, false));
    cam.Head().SetValue(22, 30, 0);
    ASSERT_NE(Get(1, CP_RECORD_RATE), -1);
    // A command's reply of 4 bytes in place of 9.
    cam.ShortReplies(1);
    EXPECT_EQ(Get(1, CP_RECORD_RATE), -1);
    EXPECT_NE(Get(1, CP_RECORD_RATE), -1) << "the connection goes on";
    // A frame-data request cut short.
    cam.Head().SetValue(42, 2, 0);
    ASSERT_EQ(Get(1, CP_ENABLE_TRVA), 1);
    std::vector<uint8_t> records(2 * 80 + 96 + 9, 0xA5);
    cam.ShortReplies(1);
    EXPECT_EQ(Call(DP_TRANSFER_TRVA, 1, 3, 0, P(records.data())), -1);
    EXPECT_EQ(Call(DP_TRANSFER_TRVA, 1, 3, 0, P(records.data())), 1);
}

TEST_F(EthFrameTest, ModeChangesTakeTheFrameTheCameraAnswersWith) {
    auto& cam = OpenOne(Head(21, 215, false));
    const uint32_t frameBytes = 1024 * 1024 * 10 / 8 + 9;

    // Live to playback: state read with the mode, the mode, then the first
    // recorded frame as a reply block.
    size_t from = cam.Commands().size();
    EXPECT_EQ(Set(1, CP_CAMERA_MODE, 0), 0);
    auto log = CommandsSince(cam, from);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].command.Code, 18);
    EXPECT_EQ(log[1].command.Code, 114);
    EXPECT_EQ(log[1].command.Param1, 0x4000000u);
    EXPECT_EQ(log[1].command.Param2, 5u);
    EXPECT_EQ(log[2].command.Code, 178);
    EXPECT_EQ(log[2].command.Param2, 0x1000000u);
    EXPECT_EQ(log[2].capacity, frameBytes);

    // Back to live: the live frame's block, then the partition.
    from = cam.Commands().size();
    EXPECT_EQ(Set(1, CP_CAMERA_MODE, 1), 0);
    log = CommandsSince(cam, from);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].command.Param1, 1u) << "the state read carries the mode";
    EXPECT_EQ(log[2].command.Code, 183);
    EXPECT_EQ(log[2].capacity, frameBytes);
    EXPECT_EQ(log[3].command.Code, 125);
}

TEST_F(EthFrameTest, GainReadClearsOnlyTheChannelGainSwitch) {
    OpenOne(Head(21, 215, false));
    PlainGains(1);
    std::vector<uint16_t> out(1024 * 1024);

    // Pixel (512, 0) of the live frame is 512.
    ASSERT_EQ(Raw16(1, 0, out), 1);
    EXPECT_EQ(out[512], 32768) << "512 << 6";
    ASSERT_EQ(Set(1, CP_DEBUG_FLAGS, 0), 1);
    ASSERT_EQ(Raw16(1, 0, out), 1);
    EXPECT_EQ(out[512], 45568) << "the default gain 712: (512 x 712) >> 9 = 712";

    // With gains and crosstalk correction on, the gain read equals a frame
    // with the gains off and the crosstalk correction still on.
    std::vector<uint16_t> gainRead(1024 * 1024), expected(1024 * 1024), plain(1024 * 1024);
    ASSERT_EQ(Set(1, CP_DEBUG_FLAGS, 5), 1);
    ASSERT_EQ(Call(DP_TRANSFER_FRAME_USE_GAIN, 1, P(gainRead.data())), 1);
    EXPECT_EQ(Get(1, CP_DEBUG_FLAGS), 5) << "switch restored";
    ASSERT_EQ(Set(1, CP_DEBUG_FLAGS, 4), 1);
    ASSERT_EQ(Raw16(1, 0, expected), 1);
    ASSERT_EQ(Set(1, CP_DEBUG_FLAGS, 0), 1);
    ASSERT_EQ(Raw16(1, 0, plain), 1);
    EXPECT_EQ(gainRead, expected);
    EXPECT_NE(gainRead, plain);
}

TEST_F(EthFrameTest, RowSpreadingAndOrientation) {
    HeadIdentity head = Head(21, 215, false);
    head.width = 256;
    head.height = 128;
    OpenOne(head);
    PlainGains(1);
    std::vector<uint16_t> out(256 * 128);

    // Divisor 2: 64 received rows on image rows 0, 2, ..., each copied into
    // the row below.
    ASSERT_EQ(Set(1, CP_LIVE_RESOLUTION_MODE, 2), 1);
    ASSERT_EQ(Raw16(1, 0, out), 1);
    for (uint32_t y = 0; y < 128; ++y)
        for (uint32_t x : {0u, 17u, 255u})
            ASSERT_EQ(out[y * 256 + x], FramePatternPixel(x, y & ~1u, 0) << 6) << x << ", " << y;
    ASSERT_EQ(Set(1, CP_LIVE_RESOLUTION_MODE, 0), 1);

    // 26 writes the image as it is; 1 turns it clockwise into 128 x 256.
    ASSERT_EQ(Set(1, CP_GEOMETRIC_CONVERT, 26), 1);
    ASSERT_EQ(Raw16(1, 0, out), 1);
    EXPECT_EQ(out[3 * 256 + 200], FramePatternPixel(200, 3, 0) << 6);
    ASSERT_EQ(Set(1, CP_GEOMETRIC_CONVERT, 1), 1);
    ASSERT_EQ(Raw16(1, 0, out), 1);
    for (uint32_t y : {0u, 3u, 127u})
        for (uint32_t x : {0u, 200u, 255u})
            EXPECT_EQ(out[x * 128 + (127 - y)], FramePatternPixel(x, y, 0) << 6) << x << ", " << y;
}

}  // namespace
}  // namespace qloxeth_test
