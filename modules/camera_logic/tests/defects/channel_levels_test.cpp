// Channel levels measured from a frame, and the pixel-gain file names.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "modules/camera_logic/pixel_access.h"
#include "modules/camera_logic/pixel_gain.h"
#include "tests/support/temp_folder.h"

namespace {

// Large enough to be measured; half the width or half the height is refused, as the test of small
// frames shows.
constexpr uint32_t kW = 256, kH = 128;

// A frame whose pixel value depends only on its channel (column mod 32 and
// row parity).
std::vector<uint16_t> ChannelFrame(const std::function<uint16_t(uint32_t channel)>& level) {
    std::vector<uint16_t> frame(size_t{kW} * kH);
    // Even rows carry channels 0 to 31 and odd rows 32 to 63, so the pixel at x = 40, y = 3
    // belongs to channel 32 + 8 = 40.
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) frame[size_t{y} * kW + x] = level((y & 1) * 32 + (x & 31));
    return frame;
}

std::vector<uint16_t> Measure(uint32_t kind, bool colour, const std::vector<uint16_t>& frame) {
    // Prefilled with a value that none of the expected gains has, so a word the measurement skips
    // is noticed.
    std::vector<uint16_t> gains(64, 0xEEEE);
    EXPECT_TRUE(MeasureChannelLevels(kind, colour, frame.data(), kW, kH, gains.data()));
    return gains;
}

TEST(ChannelLevels, DarkerChannelsGetTheRatioToTheBrightest) {
    // Uniform: every word 712.
    auto uniform = Measure(21, false, ChannelFrame([](uint32_t) { return 40000; }));
    EXPECT_TRUE(std::all_of(uniform.begin(), uniform.end(), [](uint16_t g) { return g == 712; }));

    // Monochrome, one group: half the brightest is limited to 1023, 0.8 of
    // it gives 890, a dark channel the limit.
    auto gains = Measure(21, false, ChannelFrame([](uint32_t ch) -> uint16_t {
                             return ch == 5 ? 20000 : ch == 40 ? 32000 : ch == 41 ? 0 : 40000;
                         }));
    // Each gain is 712 times the brightest level over the channel's own. Here that would be 712 *
    // 40000 / 20000 = 1424, which is cut to 1023; channel 40 gets 712 * 40000 / 32000 = 890.
    EXPECT_EQ(gains[5], 1023);
    EXPECT_EQ(gains[40], 890);
    // A level of 0 has no ratio to the brightest, so it takes the limit instead of a division by
    // zero.
    EXPECT_EQ(gains[41], 1023);
    EXPECT_EQ(gains[0], 712);
}

TEST(ChannelLevels, ColourSensorsLevelEachColourOnItsOwn) {
    // Red, blue and green at three levels; every channel at its colour's
    // maximum gets 712.
    struct Case {
        uint32_t kind;
        std::function<int(uint32_t channel)> colourOf;  // 0 red, 1 blue, 2 green
    };
    // Kind 20 has red and green alternating on even rows, green and blue on odd ones. Kind 22
    // starts one column later: green and red, then blue and green.
    const Case cases[] = {
        {20, [](uint32_t ch) { return ch < 32 ? (ch % 2 == 0 ? 0 : 2) : (ch % 2 == 0 ? 2 : 1); }},
        {22, [](uint32_t ch) { return ch < 32 ? (ch % 2 == 0 ? 2 : 0) : (ch % 2 == 0 ? 1 : 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Far enough apart to expose a shared maximum: measured against red, blue would get 712 *
        // 3, cut to 1023, instead of 712.
        const uint16_t level[3] = {30000, 10000, 20000};
        auto gains = Measure(c.kind, true, ChannelFrame([&](uint32_t ch) { return level[c.colourOf(ch)]; }));
        EXPECT_TRUE(std::all_of(gains.begin(), gains.end(), [](uint16_t g) { return g == 712; }));

        // One channel of each colour at 0.8 of its colour's level.
        auto dimmed =
            Measure(c.kind, true, ChannelFrame([&](uint32_t ch) -> uint16_t {
                        const uint16_t l = level[c.colourOf(ch)];
                        // In both layouts these four channels cover red, blue and green twice. The
                        // other channels of each colour stay at full level and keep its maximum,
                        // so the gain is 712 * 5 / 4 = 890.
                        return ch == 2 || ch == 3 || ch == 34 || ch == 35 ? static_cast<uint16_t>(l * 4 / 5) : l;
                    }));
        for (uint32_t ch = 0; ch < 64; ++ch)
            EXPECT_EQ(dimmed[ch], (ch == 2 || ch == 3 || ch == 34 || ch == 35) ? 890 : 712) << ch;
    }
}

TEST(ChannelLevels, FramesTooSmallToMeasureLeaveTheGains) {
    std::vector<uint16_t> frame(128 * 128, 1000);
    // The 7s must survive both refusals below, which fail once on the width and once on the
    // height. Both sizes have 16384 pixels, so one frame serves for the two.
    std::vector<uint16_t> gains(64, 7);
    EXPECT_FALSE(MeasureChannelLevels(21, false, frame.data(), 128, 128, gains.data()));
    EXPECT_FALSE(MeasureChannelLevels(21, false, frame.data(), 256, 64, gains.data()));
    EXPECT_TRUE(std::all_of(gains.begin(), gains.end(), [](uint16_t g) { return g == 7; }));
    // A frame dark throughout keeps the base gain.
    std::vector<uint16_t> dark(size_t{kW} * kH, 0);
    // With no light at all there is no brightest channel to compare with, so the result is 712 and
    // not the limit a single dark channel gets among lit ones.
    EXPECT_TRUE(MeasureChannelLevels(21, false, dark.data(), kW, kH, gains.data()));
    EXPECT_TRUE(std::all_of(gains.begin(), gains.end(), [](uint16_t g) { return g == 712; }));
}

TEST(PixelGainFile, NameByKindCameraIdAndHeadInfo) {
    struct Case {
        uint32_t kind;
        int32_t id, head;
        const char* name;
    } cases[] = {
        {20, 5, 1, "PixelGainData_RUR_005_1.gdf"},    {21, -1, 1, "PixelGainData_RUR_-01_1.gdf"},
        {22, 12, -1, "PixelGainData_LYN_012_-1.gdf"}, {23, 1234, 7, "PixelGainData_LYN_1234_7.gdf"},
        {33, 0, 2, "PixelGainData_ORXRS_000_2.gdf"},  {34, 9, 1, "PixelGainData_ORXRS_009_1.gdf"},
        {36, 9, 1, "PixelGainData_RUR_009_1.gdf"},
    };
    // The camera id is padded to three characters, sign included, so -1 becomes -01, and a longer
    // id such as 1234 is kept whole. The head number isn't padded.
    for (const auto& c : cases) EXPECT_EQ(PixelGainFileName(c.kind, c.id, c.head), c.name);
    EXPECT_EQ(PixelGainBase(22), 512);
    EXPECT_EQ(PixelGainBase(33), 997);
    EXPECT_EQ(PixelGainBase(20), 712);
    EXPECT_EQ(PixelGainLimit(34), 2047);
    EXPECT_EQ(PixelGainLimit(21), 1023);
}

TEST(PixelGainFile, AShortFileLeavesTheTableInUseWhole) {
    kdx::test::TempFolder dir;
    std::vector<uint16_t> table(kPixelGainWords, 712);
    const std::string path = (dir.Path() / "gain.gdf").string();
    // An empty file, one that ends in the middle of a word, and one that is a single word short.
    // Each must leave even the words it does contain out of the table.
    for (const size_t size : {size_t{0}, size_t{1001}, size_t{kPixelGainWords} * 2 - 2}) {
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // file before the read opens it. Opening it again replaces the previous contents.
        std::ofstream(path, std::ios::binary) << std::string(size, '\x11');
        EXPECT_EQ(ReadPixelGainTable(table.data(), path), 0) << size;
        EXPECT_TRUE(std::all_of(table.begin(), table.end(), [](uint16_t g) { return g == 712; })) << size;
    }
    // Equal bytes make the expected word 0x1111 in either byte order.
    std::ofstream(path, std::ios::binary) << std::string(size_t{kPixelGainWords} * 2, '\x11');
    EXPECT_EQ(ReadPixelGainTable(table.data(), path), 1);
    EXPECT_TRUE(std::all_of(table.begin(), table.end(), [](uint16_t g) { return g == 0x1111; }));
}

}  // namespace
