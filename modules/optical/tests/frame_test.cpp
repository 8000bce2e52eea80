// Frames, data records and defect correction through DriverProc: the FIFO
// transfer's sizes, the random-centre frame numbers, pixels that carry
// their frame's number, the record count limits, the neighbour masks and
// the 512 x 512 path's result against Qlox1394's.
#include <algorithm>

#include "modules/camera_logic/defect_neighbours.h"
#include "optical_fixture.h"
#include "simulated/camera_head/frame_memory.h"
#include "simulated/ieee1394/ieee1394_camera.h"

namespace qloxopt_test {
namespace {

using Frames = OpticalTest;

uint16_t Shift16(uint16_t v) { return static_cast<uint16_t>(v << 6); }

// Index of the first pixel of a raw 16-bit frame that is not the pattern of
// `seed`, or -1.
long FirstMismatch(const std::vector<uint16_t>& frame, uint32_t width, uint32_t height, uint32_t seed) {
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            if (frame[size_t{y} * width + x] != Shift16(kdx::sim::FramePatternPixel(x, y, seed)))
                return static_cast<long>(size_t{y} * width + x);
    return -1;
}

TEST_F(Frames, LiveModeTwoFetchesHalfAFrameAndNothingIsLeftOver) {
    Plug({{1, Head(23, 99, false)}, {2, Head(21, 215, false)}});
    Load();
    ASSERT_EQ(Set(CP_LIVE_RESOLUTION_MODE, 2, 0, 2), 1);
    std::vector<uint16_t> frame(1024 * 1024, 0);
    const uint32_t transfers = Board().DmaTransfers();
    ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 2, 0, 1, P(frame.data())), 1);
    EXPECT_EQ(Sent(183).back().command.b, (2u | 0x100) << 8);
    // 655,360 bytes came, exactly what the camera pushed.
    EXPECT_EQ(Board().DmaTransfers(), transfers + 1);
    EXPECT_EQ(Board().ReceiveFifoBytes(), 0u);
}

HeadIdentity Small() {
    HeadIdentity h = Head(21, 215, false);
    h.width = 256;
    h.height = 128;
    return h;
}

// Channel gains of 1.0, so the raw output is the camera's pattern.
void UnityGains(kdx::sim::CameraHead& head) {
    for (uint32_t ch = 1; ch <= 64; ++ch) head.SetChannelGain(ch, 512);
}

TEST_F(Frames, RecordedFramesCarryTheirOwnNumber) {
    Plug({{1, Small()}});
    UnityGains(*Board().Camera(1));
    Load();
    std::vector<uint16_t> frame(256 * 128, 0);
    for (int32_t f : {5, 13}) {
        ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, f, 1, P(frame.data())), 1) << f;
        const auto sent = Sent(178).back().command;
        EXPECT_EQ(sent.a, static_cast<uint32_t>(f));
        EXPECT_EQ(FirstMismatch(frame, 256, 128, kdx::sim::RecordedFrameSeed(sent.a, sent.b)), -1) << f;
    }
}

TEST_F(Frames, RandomCentreFramesAreRemappedPerEvent) {
    Plug({{1, Small()}});
    UnityGains(*Board().Camera(1));
    Load();
    auto head = Board().Camera(1);
    ASSERT_EQ(Set(CP_TRIGGER_MODE, 0x6000000), 0);
    ASSERT_EQ(Set(CP_RANDOM_TRIGGER_TIMES, 3), 0);
    head->SetValue(41, 4, 0);
    ASSERT_EQ(Get(CP_RANDOM_TRIGGER_NUMBER), 4);
    std::vector<uint16_t> frame(256 * 128, 0);
    struct Case {
        int32_t frame;
        uint32_t a, event;
    } cases[] = {{5, 3, 2}, {13, 3, 1}};
    for (const Case& c : cases) {
        ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, c.frame, 1, P(frame.data())), 1);
        const auto sent = Sent(178).back().command;
        EXPECT_EQ(sent.a, c.a) << c.frame;
        EXPECT_EQ(sent.b >> 20 & 0xF, c.event) << c.frame;
        EXPECT_EQ(sent.b & 0xFFFFF, 0x10000u);
        EXPECT_EQ(FirstMismatch(frame, 256, 128, kdx::sim::RecordedFrameSeed(sent.a, sent.b)), -1);
    }
}

TEST_F(Frames, NoFramesPerEventRefusesTheRandomFrameBeforeAsking) {
    Plug({{1, Small()}});
    Load();
    ASSERT_EQ(Set(CP_TRIGGER_MODE, 0x6000000), 0);
    Board().Camera(1)->SetValue(41, 0, 0);
    ASSERT_EQ(Get(CP_RANDOM_TRIGGER_NUMBER), 0);
    std::vector<uint16_t> frame(256 * 128, 0x1234);
    const size_t before = Sent(178).size();
    EXPECT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 5, 1, P(frame.data())), -1);
    EXPECT_EQ(Sent(178).size(), before);
    EXPECT_EQ(frame[0], 0x1234);
}

TEST_F(Frames, DataRecordsAreFourHundredBytesAFrameWithinTheReceiveBuffer) {
    Plug({{1, Head(23, 99, false)}});
    Load();
    std::vector<uint8_t> records(2 * 400, 0xEE);
    // Count 0 reads one record.
    ASSERT_EQ(Call(DP_TRANSFER_TRVA, 1, 12, 0, P(records.data())), 1);
    const auto select = Sent(178).back().command;
    EXPECT_EQ(select.b & 0x30000, 0x20000u);
    EXPECT_EQ(Sent(184).back().command.a, 1u);
    const auto expected = kdx::sim::FrameRecord(kdx::sim::RecordedFrameSeed(12, select.b));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), records.begin()));
    EXPECT_EQ(records[400], 0xEE);
    // IRIG takes the same path.
    EXPECT_EQ(Call(DP_TRANSFER_IRIG, 1, 12, 2, P(records.data())), 1);
    EXPECT_EQ(Sent(184).back().command.a, 2u);
    // Counts the receive buffer cannot hold are refused before anything is sent.
    const size_t mark = Board().Commands().size();
    std::vector<uint8_t> big(5243 * 400);
    EXPECT_EQ(Call(DP_TRANSFER_TRVA, 1, 1, 5243, P(big.data())), -1);
    EXPECT_EQ(Call(DP_TRANSFER_IRIG, 1, 1, -1, P(big.data())), -1);
    EXPECT_EQ(Board().Commands().size(), mark);
    EXPECT_EQ(Call(DP_TRANSFER_TRVA, 1, 1, 5242, P(big.data())), 1);
}

TEST(NeighbourMasks, BitsFollowTheSensorEdgesAndTheOtherDefects) {
    NeighbourMasks masks;
    const uint32_t edge[] = {0 | 5u << 16};
    BuildNeighbourMasks(edge, 1, masks);
    for (int bit : {0, 3, 5, 10}) EXPECT_EQ(masks[0] >> bit & 1, 0u) << bit;
    for (int bit : {1, 2, 4, 6, 7, 8, 9, 11}) EXPECT_EQ(masks[0] >> bit & 1, 1u) << bit;
    EXPECT_EQ(masks[0] >> 12, 0xFFFFFu);
    EXPECT_EQ(masks[1], 0xFFFFFFFFu);

    const uint32_t pair[] = {10 | 20u << 16, 11 | 20u << 16, 10 | 22u << 16};
    BuildNeighbourMasks(pair, 3, masks);
    EXPECT_EQ(masks[0] >> 4 & 1, 0u);   // right of the first is the second
    EXPECT_EQ(masks[1] >> 3 & 1, 0u);   // left of the second is the first
    EXPECT_EQ(masks[0] >> 11 & 1, 0u);  // two below the first is the third
    EXPECT_EQ(masks[2] >> 8 & 1, 0u);
    EXPECT_EQ(masks[1] >> 5 & 1, 1u);   // (10, 21) is no defect
    EXPECT_EQ(masks[0] & 0x7EF, 0x7EFu & ~(1u << 4));
    // Beyond the count, and for a count out of range, all ones.
    EXPECT_EQ(masks[3], 0xFFFFFFFFu);
    BuildNeighbourMasks(pair, -3, masks);
    EXPECT_EQ(masks[0], 0xFFFFFFFFu);
}

// The same camera on the optical link and on IEEE 1394, the same defect
// list set through DriverProc: the 512 x 512 path with masks gives what
// the list search gives.
TEST_F(Frames, DefectCorrectionOfKinds22And23EqualsTheListSearch) {
    for (bool colour : {false, true}) {
        const HeadIdentity head = Head(colour ? 22 : 23, 120, colour);
        Plug({{1, head}});
        kdx::sim::Ieee1394CameraConfig config;
        config.head = head;
        kdx::sim::RegisterIeee1394Camera(std::make_shared<kdx::sim::Ieee1394Camera>(config));
        Load();
        HMODULE ieee = LoadLibraryA("Qlox1394.dll");
        ASSERT_NE(ieee, nullptr);
        auto ieeeProc = reinterpret_cast<DRIVERPROC>(GetProcAddress(ieee, kDriverProcName));
        std::vector<uint32_t> list = {100 | 100u << 16, 101 | 100u << 16, 100 | 101u << 16, 300 | 40u << 16,
                                      302 | 40u << 16,  0 | 7u << 16};
        list.resize(1024, 0xFFFFFFFFu);
        std::vector<uint32_t> copy = list;
        const size_t bytes = size_t{512} * 512 * (colour ? 3 : 1);
        std::vector<uint8_t> before(bytes), optical(bytes), reference(bytes);
        ASSERT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(before.data())), 1);
        ASSERT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, 6, P(list.data())), 6);
        ASSERT_EQ(ieeeProc(DP_SET_DEFECT_PIXEL_LIST, 1, 6, P(copy.data()), 0), 6);
        ASSERT_EQ(Set(CP_DEFECT_CORRECTION, 1), 1);
        ASSERT_EQ(ieeeProc(DP_SET_PROPERTY, 1, CP_DEFECT_CORRECTION, 1, 0), 1);
        ASSERT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(optical.data())), 1);
        ASSERT_EQ(ieeeProc(DP_TRANSFER_FRAME, 1, 0, 0, P(reference.data())), 1);
        EXPECT_EQ(optical, reference) << colour;
        EXPECT_NE(optical, before) << "the new list acts in the next frame";
        FreeLibrary(ieee);
        Unload();
        for (auto& b : boards_) b->SurpriseRemove();
        boards_.clear();
        kdx::DeviceRegistry::Instance().Clear();
    }
}

}  // namespace
}  // namespace qloxopt_test
