// The pixel converters of network cameras, seen in the frames DriverProc
// delivers: the neighbour-channel correction, defect replacement by the
// monochrome and colour rules with the partner 32 columns on, and a defect
// whose partner would lie past the row's end.
#include "eth_module_fixture.h"
#include "simulated/camera_head/frame_memory.h"

namespace qloxeth_test {
namespace {

using kdx::sim::FramePatternPixel;

class EthConverterTest : public EthModuleTest {
protected:
    void Open(const HeadIdentity& head) {
        AddCamera(2, head);
        StoreDetection(-1, {Address(2)});
        Load();
        ASSERT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 1);
        std::vector<uint16_t> gains(64, 512);
        ASSERT_EQ(Call(DP_PIXEL_ACCESS, 1, 1, P(gains.data())), 1);
    }
    // The live frame, raw 16-bit, in 10-bit values.
    std::vector<uint16_t> Live(size_t pixels) {
        std::vector<uint16_t> out(pixels);
        EXPECT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 1, P(out.data())), 1);
        for (uint16_t& v : out) v >>= 6;
        return out;
    }
    void Defects(std::vector<uint32_t> entries) {
        ASSERT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, static_cast<intptr_t>(entries.size()), P(entries.data())),
                  static_cast<int>(entries.size()));
    }
};

constexpr uint32_t DefectEntry(uint32_t x, uint32_t y) { return x | y << 16; }

TEST_F(EthConverterTest, NeighbourChannelCorrectionAtFullWidth) {
    Open(Head(21, 215, false));
    ASSERT_EQ(Set(1, CP_DEBUG_FLAGS, 1 | 4), 1);  // channel gains and the correction
    const auto f = Live(1024 * 1024);
    // Row 0 holds x: each pixel is 32 above its neighbour 32 columns left.
    EXPECT_EQ(f[31], 31) << "the first 32 columns stay";
    EXPECT_EQ(f[40], 40 + (32 >> 4));
    EXPECT_EQ(f[991], 991 + ((991 - 959) >> 4));
    EXPECT_EQ(f[1000], 1000 + ((1000 - 936) >> 3)) << "the last 32 columns of a 1024 row";
    EXPECT_EQ(f[1023], 1023) << "full scale is never corrected";
    EXPECT_EQ(f[1024 + 1022], 1023);
}

TEST_F(EthConverterTest, MonochromeDefectsAndTheirPartners) {
    Open(Head(21, 215, false));
    ASSERT_EQ(Set(1, CP_DEBUG_FLAGS, 1), 1);
    // (100, 7) with (101, 7) listed too; (990, 7) with (991, 7), whose
    // partner 64 on would lie in the next row.
    Defects({DefectEntry(101, 7), DefectEntry(100, 7), DefectEntry(991, 7), DefectEntry(990, 7)});
    const auto f = Live(1024 * 1024);
    auto at = [&](uint32_t x, uint32_t y) { return f[y * 1024 + x]; };
    // Left, above and below: (106 + 106 + 108) / 3.
    EXPECT_EQ(at(100, 7), 106);
    // The partner 32 on takes the same three directions: (138 + 138 + 140) / 3.
    EXPECT_EQ(at(132, 7), 138);
    EXPECT_EQ(at(164, 7), FramePatternPixel(164, 7, 0));
    EXPECT_EQ(at(990, 7), (996 + 996 + 998) / 3);
    for (uint32_t x = 0; x < 1024; ++x)
        ASSERT_EQ(at(x, 8), FramePatternPixel(x, 8, 0)) << "the next row is left alone at " << x;
    for (uint32_t x = 992; x < 1024; ++x) ASSERT_EQ(at(x, 7), FramePatternPixel(x, 7, 0)) << x;
}

TEST_F(EthConverterTest, ColourDefectsOfTheSmallSensor) {
    HeadIdentity head = Head(22, 215, true);
    head.width = 512;
    head.height = 512;
    Open(head);
    ASSERT_EQ(Set(1, CP_DEBUG_FLAGS, 1), 1);
    // A green site (10, 10) and a red site (11, 10), each with one
    // candidate listed as well.
    Defects({DefectEntry(10, 10), DefectEntry(11, 10), DefectEntry(13, 10), DefectEntry(11, 11)});
    const auto f = Live(512 * 512);
    auto at = [&](uint32_t x, uint32_t y) { return f[y * 512 + x]; };
    EXPECT_EQ(at(10, 10), (18 + 20 + 20) / 3) << "diagonals but (11, 11)";
    EXPECT_EQ(at(11, 10), (19 + 19 + 23) / 3) << "two away but (13, 10)";
    EXPECT_EQ(at(42, 10), FramePatternPixel(42, 10, 0)) << "no partner on the small sensor";

    // The colour converters run on the same frame.
    std::vector<uint8_t> colour(512 * 512 * 3);
    EXPECT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(colour.data())), 1);
    std::vector<uint16_t> colour16(512 * 512 * 3);
    EXPECT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 0, P(colour16.data())), 1);
}

}  // namespace
}  // namespace qloxeth_test
