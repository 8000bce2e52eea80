// Frames and per-frame records of Gigabit-Ethernet cameras through
// DriverProc, over DintNet, against the simulated camera head: the frame
// commands by live divisor and trigger mode, the pixels that arrive (each
// simulated frame carries its identity), the retries of refused reads and
// the record transfer.
#include <algorithm>
#include <tuple>

#include "geth_module_fixture.h"
#include "simulated/camera_head/frame_memory.h"

namespace qloxgeth_test {
namespace {

using kdx::sim::FramePatternPixel;
using kdx::sim::HeadCommand;
using kdx::sim::FrameRecord;
using kdx::sim::RecordedFrameSeed;

// CP_DEBUG_FLAGS: switches A (camera gain table), B (dark reference), C
// (column correction) and D (kind's default gains).
constexpr int32_t kSwitchA = 1, kSwitchB = 2, kSwitchC = 4;

// The frame and record commands the head took since `from` (the reads of
// size and origin before each frame are left out).
std::vector<HeadCommand> Since(GigeHeadCamera& camera, size_t from) {
    auto all = camera.Head().Log();
    std::vector<HeadCommand> taken;
    for (size_t i = from; i < all.size(); ++i)
        if (all[i].code == 178 || all[i].code == 183 || all[i].code == 184) taken.push_back(all[i]);
    return taken;
}

class GEthFrameTest : public GEthModuleTest {
protected:
    // One listed monochrome camera at 127.0.0.2, opened as device 1, with
    // every correction switch off (gain 512, that is 1.0, no dark, no column
    // correction), so a raw 16-bit frame is the camera's pixels times 64.
    // `setUp` runs on the head before the open.
    template <class SetUp = void (*)(GigeHeadCamera&)>
    GigeHeadCamera& OpenOne(uint32_t width, uint32_t height, SetUp setUp = [](GigeHeadCamera&) {}) {
        HeadIdentity head = Head(33, 110, false);
        head.width = width;
        head.height = height;
        auto& camera = AddCamera(2, 33, head);
        setUp(camera);
        StoreDetection({Address(2)});
        Load();
        EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 1);
        EXPECT_EQ(Set(1, CP_DEBUG_FLAGS, 0), 1);
        return camera;
    }
    int Raw16(int32_t frame, std::vector<uint16_t>& out) {
        return Call(DP_TRANSFER_16BIT_FRAME, 1, frame, 1, P(out.data()));
    }
};

TEST_F(GEthFrameTest, LiveFrameAtHalfHeightFillsEveryRow) {
    auto& cam = OpenOne(1024, 1024);
    std::vector<uint16_t> out(1024 * 1024, 0xBEEF);
    ASSERT_EQ(Set(1, CP_LIVE_RESOLUTION_MODE, 2), 1);
    const size_t from = cam.Head().Log().size();
    // 512 rows arrive: 655,360 packed bytes, taken only at that size.
    ASSERT_EQ(Raw16(0, out), 1);
    const auto log = Since(cam, from);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].code, 183);
    EXPECT_EQ(log[0].a, 0u);
    EXPECT_EQ(log[0].b, 0x10200u);
    for (uint32_t y : {0u, 1u, 2u, 3u, 510u, 511u, 1022u, 1023u})
        for (uint32_t x : {0u, 31u, 1023u})
            ASSERT_EQ(out[y * 1024 + x], FramePatternPixel(x, y & ~1u, 0) << 6) << x << ", " << y;
}

struct MappingCase {
    uint32_t mode, perEvent, events, manual;
    int32_t frame;
    uint32_t asked, block;
};

TEST_F(GEthFrameTest, RecordedFramesFollowTheTriggerMode) {
    auto& cam = OpenOne(256, 128);
    std::vector<uint16_t> out(256 * 128);
    cam.Head().SetValue(29, 0, 1u << 24);  // partition 1
    ASSERT_EQ(Get(1, CP_PARTITION), 1);
    const MappingCase cases[] = {
        // Centred random trigger, four frames an event: 3, 4, 1, 2.
        {0x6000000, 4, 2, 0, 1, 3, 1}, {0x6000000, 4, 2, 0, 2, 4, 1},
        {0x6000000, 4, 2, 0, 3, 1, 1}, {0x6000000, 4, 2, 0, 4, 2, 1},
        {0x6000000, 4, 2, 0, 5, 3, 2},  // second event
        {0x6000000, 4, 1, 0, 5, 3, 1},  // one event: the block stays 1
        // Five frames an event: 4, 5, 1, 2, 3.
        {0x6000000, 5, 2, 0, 1, 4, 1}, {0x6000000, 5, 2, 0, 2, 5, 1}, {0x6000000, 5, 2, 0, 3, 1, 1},
        {0x6000000, 5, 2, 0, 4, 2, 1}, {0x6000000, 5, 2, 0, 5, 3, 1},
        // Manual random trigger, three frames after the event of ten.
        {0x7000000, 10, 2, 3, 1, 4, 1}, {0x7000000, 10, 2, 3, 8, 1, 1},
        // Other modes ask for the frame itself, from block 1.
        {0, 10, 2, 0, 7, 7, 1},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mode << std::dec << " n=" << c.perEvent
                                        << " events=" << c.events << " frame " << c.frame);
        cam.Head().SetValue(25, c.mode | c.events << 8, c.manual);
        cam.Head().SetValue(41, c.perEvent, 0);
        Get(1, CP_TRIGGER_MODE);
        ASSERT_EQ(Get(1, CP_RANDOM_TRIGGER_NUMBER), static_cast<int>(c.perEvent));
        const size_t from = cam.Head().Log().size();
        ASSERT_EQ(Raw16(c.frame, out), 1);
        const auto log = Since(cam, from);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].code, 178);
        EXPECT_EQ(log[0].a, c.asked);
        const uint32_t b = 1u << 24 | c.block << 20 | 0x10000;
        EXPECT_EQ(log[0].b, b);
        const uint32_t seed = RecordedFrameSeed(c.asked, b);
        EXPECT_EQ(out[0], FramePatternPixel(0, 0, seed) << 6);
        EXPECT_EQ(out[127 * 256 + 255], FramePatternPixel(255, 127, seed) << 6);
        // The frame's records: the same block in the random modes, none in
        // the others.
        std::vector<uint8_t> record(400);
        const size_t recordsFrom = cam.Head().Log().size();
        ASSERT_EQ(Call(DP_TRANSFER_TRVA, 1, c.frame, 1, P(record.data())), 1);
        const auto select = Since(cam, recordsFrom);
        ASSERT_FALSE(select.empty());
        EXPECT_EQ(select[0], (HeadCommand{178, c.asked, 1u << 24 | (c.mode ? c.block << 20 : 0) | 0x20000}));
    }
}

TEST_F(GEthFrameTest, RefusedReadsAreRetriedTwiceLiveAndFiveTimesRecorded) {
    auto& cam = OpenOne(256, 128);
    std::vector<uint16_t> out(256 * 128, 0xBEEF);
    const auto tries = [&](uint16_t code, int32_t frame) {
        cam.Head().RejectCode(code);
        const size_t from = cam.Head().Log().size();
        EXPECT_EQ(Raw16(frame, out), -1);
        const auto log = Since(cam, from);
        cam.Head().RejectCode(code, 0);
        return std::count_if(log.begin(), log.end(), [&](const HeadCommand& c) { return c.code == code; });
    };
    EXPECT_EQ(tries(183, 0), 2);
    EXPECT_EQ(tries(178, 3), 5);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint16_t v) { return v == 0xBEEF; }))
        << "nothing written for a failed read";
    // The camera answers again: the next read succeeds.
    const size_t from = cam.Head().Log().size();
    ASSERT_EQ(Raw16(3, out), 1);
    const auto log = Since(cam, from);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(out[5], FramePatternPixel(5, 0, RecordedFrameSeed(3, log[0].b)) << 6);
}

// Data blocks that keep coming shorter or longer than the frame: every try
// fails (2 live, 5 recorded), the block is drained and nothing reaches the
// caller's buffer; the next block of the right size is read.
TEST_F(GEthFrameTest, WrongSizeBlocksFailEveryTryWithNothingWritten) {
    auto& cam = OpenOne(256, 128);
    std::vector<uint16_t> out(256 * 128, 0xBEEF);
    for (const auto& [code, frame, tries] : {std::tuple<uint16_t, int32_t, long>{183, 0, 2}, {178, 3, 5}}) {
        for (const int32_t change : {-5, 5, 2 << 20}) {
            cam.BlockWrongSize(100, change);
            const size_t from = cam.Head().Log().size();
            EXPECT_EQ(Raw16(frame, out), -1) << frame << ", " << change;
            const auto log = Since(cam, from);
            EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const HeadCommand& c) { return c.code == code; }),
                      tries)
                << frame << ", " << change;
        }
    }
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint16_t v) { return v == 0xBEEF; }))
        << "nothing written for a failed read";
    cam.BlockWrongSize(0, 0);
    ASSERT_EQ(Raw16(0, out), 1);
    EXPECT_EQ(out[3 * 256 + 5], FramePatternPixel(5, 3, 0) << 6);
}

struct WindowCase {
    uint32_t width, height, x0, y0;
    int result;
};

TEST_F(GEthFrameTest, TheFrameWindowIsCheckedBeforeEveryRead) {
    auto& cam = OpenOne(256, 128);
    // Room for the largest frame, so an unchecked window would land in it.
    std::vector<uint16_t> out(1024 * 1024, 0xBEEF);
    const WindowCase cases[] = {
        {256, 128, 768, 896, 1},   // touches the sensor's far corner
        {512, 500, 0, 0, 1},       // a variable size off the 16-pixel steps
        {101, 128, 0, 0, -1},      // an odd side: no whole Bayer pairs
        {256, 8, 0, 0, -1},        // below 16 rows
        {1040, 128, 0, 0, -1},     // wider than the sensor
        {256, 128, 784, 0, -1},    // right edge past the sensor
        {256, 128, 0, 912, -1},    // bottom edge past the sensor
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.x0 << ", " << c.y0);
        cam.Head().SetValue(19, c.width << 16 | c.height, 0);
        cam.Head().SetValue(73, c.x0 << 16 | c.y0, 0);
        Get(1, CP_RESOLUTION);
        std::fill(out.begin(), out.end(), 0xBEEF);
        const size_t from = cam.Head().Log().size();
        EXPECT_EQ(Raw16(0, out), c.result);
        if (c.result == 1) {
            EXPECT_EQ(out[c.width * c.height - 1], FramePatternPixel(c.width - 1, c.height - 1, 0) << 6);
            EXPECT_EQ(out[c.width * c.height], 0xBEEF);
        } else {
            EXPECT_TRUE(Since(cam, from).empty()) << "the camera is not asked";
            EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint16_t v) { return v == 0xBEEF; }));
        }
    }
}

TEST_F(GEthFrameTest, RecordsAreReadInBlocksOfAtLeastElevenAndCutToTheCount) {
    auto& cam = OpenOne(256, 128);
    std::vector<uint8_t> records(3 * 400, 0xEE);
    cam.Head().SetValue(29, 0, 2u << 24);  // partition 2
    ASSERT_EQ(Get(1, CP_PARTITION), 2);

    size_t from = cam.Head().Log().size();
    ASSERT_EQ(Call(DP_TRANSFER_TRVA, 1, 5, 0, P(records.data())), 1);
    auto log = Since(cam, from);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].code, 178);
    EXPECT_EQ(log[0].a, 5u);
    EXPECT_EQ(log[0].b, 2u << 24 | 0x20000u);
    EXPECT_EQ(log[1].code, 184);
    EXPECT_EQ(log[1].a, 11u);
    EXPECT_EQ(log[1].b, 0u);
    EXPECT_TRUE(std::all_of(records.begin() + 400, records.end(), [](uint8_t v) { return v == 0xEE; }))
        << "one record copied";
    const auto expected = FrameRecord(RecordedFrameSeed(5, 2u << 24 | 0x20000u));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), records.begin()));

    // A buffer of exactly one record takes it (the eleven arrive elsewhere).
    std::vector<uint8_t> one(400);
    ASSERT_EQ(Call(DP_TRANSFER_IRIG, 1, 5, 1, P(one.data())), 1);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), one.begin()));

    // Twelve records are asked as twelve; a count past the receive buffer
    // (2 MB: 5242 records) or below 0 is refused before the camera.
    std::vector<uint8_t> many(12 * 400);
    from = cam.Head().Log().size();
    ASSERT_EQ(Call(DP_TRANSFER_IRIG, 1, 1, 12, P(many.data())), 1);
    log = Since(cam, from);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].a, 12u);
    from = cam.Head().Log().size();
    EXPECT_EQ(Call(DP_TRANSFER_TRVA, 1, 1, 5243, P(many.data())), -1);
    EXPECT_EQ(Call(DP_TRANSFER_TRVA, 1, 1, -1, P(many.data())), -1);
    EXPECT_TRUE(Since(cam, from).empty());
}

}  // namespace
}  // namespace qloxgeth_test
