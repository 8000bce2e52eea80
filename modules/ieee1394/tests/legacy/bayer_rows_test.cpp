// The legacy cameras' row conversions: the oriented 8-bit copy and the
// mosaic-to-BGR conversion, checked against hand-worked pixels and against
// the module's separate orientation workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "modules/camera_logic/legacy_bayer_rows.h"
#include "modules/camera_logic/orientation.h"

namespace {

const int32_t kModes[] = {0, 26, 1, 28, 2, 24, 4, 25, 8, 18, 10, 16, 9, 20, 12, 17};

struct Tables {
    LegacyChannelTables t;
    Tables() {
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i) t[c][i] = static_cast<uint8_t>(i);
    }
};

std::vector<uint8_t> Ramp(uint32_t w, uint32_t h) {
    std::vector<uint8_t> v(size_t(w) * h);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i * 37 + i / w * 11);
    return v;
}

TEST(LegacyBayerRows, FourByTwoMosaicAveragesTheNeighboursInsideTheFrame) {
    // G0 R1 G2 R3 / B4 G5 B6 G7, values chosen apart.
    const uint8_t src[8] = {10, 200, 30, 180, 60, 70, 90, 110};
    Tables id;
    uint8_t out[8 * 3] = {};
    ASSERT_TRUE(LegacyBayerToBgr(4, 2, src, out, id.t, 0));
    auto px = [&](int x, int y) {
        return std::vector<int>{out[(y * 4 + x) * 3], out[(y * 4 + x) * 3 + 1], out[(y * 4 + x) * 3 + 2]};
    };
    // Red pixel (1, 0): blue from its two lower diagonals, green from left, right and below.
    EXPECT_EQ(px(1, 0), (std::vector<int>{(60 + 90) / 2, (10 + 30 + 70) / 3, 200}));
    // Blue pixel (0, 1) at the left edge: red from above-right, green from right and above.
    EXPECT_EQ(px(0, 1), (std::vector<int>{60, (70 + 10) / 2, 200}));
    // Green on an even row: red left and right, blue below.
    EXPECT_EQ(px(2, 0), (std::vector<int>{90, 30, (200 + 180) / 2}));
    // Green on an odd row at the right edge: blue from the left, red from above.
    EXPECT_EQ(px(3, 1), (std::vector<int>{90, 110, 180}));
}

TEST(LegacyBayerRows, SamplesPassThroughTheirChannelTable) {
    LegacyChannelTables t;
    for (int i = 0; i < 256; ++i) {
        t[0][i] = 1;  // every red sample reads 1
        t[1][i] = 2;
        t[2][i] = 3;
    }
    std::vector<uint8_t> src = Ramp(8, 4), out(8 * 4 * 3);
    ASSERT_TRUE(LegacyBayerToBgr(8, 4, src.data(), out.data(), t, 0));
    for (size_t i = 0; i < 8 * 4; ++i) {
        EXPECT_EQ(out[3 * i], 3);
        EXPECT_EQ(out[3 * i + 1], 2);
        EXPECT_EQ(out[3 * i + 2], 1);
    }
}

TEST(LegacyBayerRows, EveryModeIsTheUnturnedImageTurned) {
    const uint32_t w = 12, h = 6;
    std::vector<uint8_t> src = Ramp(w, h);
    Tables id;
    std::vector<uint8_t> upright(w * h * 3);
    ASSERT_TRUE(LegacyBayerToBgr(w, h, src.data(), upright.data(), id.t, 0));
    for (int32_t mode : kModes) {
        SCOPED_TRACE(mode);
        std::vector<uint8_t> bgr(w * h * 3, 0xEE), copy(w * h, 0xEE), expectBgr(w * h * 3, 0), expectCopy(w * h, 0);
        ASSERT_TRUE(LegacyBayerToBgr(w, h, src.data(), bgr.data(), id.t, mode));
        ASSERT_TRUE(LegacyCopyOriented(w, h, src.data(), copy.data(), mode));
        if (mode == 0 || mode == 26) {
            expectBgr = upright;
            expectCopy = src;
        } else {
            OrientImage(mode, w, h, upright.data(), expectBgr.data(), 24);
            OrientImage(mode, w, h, src.data(), expectCopy.data(), 8);
        }
        EXPECT_EQ(bgr, expectBgr);
        EXPECT_EQ(copy, expectCopy);
    }
}

TEST(LegacyBayerRows, ModeOneTurnsTheFirstColumnIntoTheFirstRow) {
    const uint32_t w = 512, h = 256;
    std::vector<uint8_t> src = Ramp(w, h), out(w * h);
    ASSERT_TRUE(LegacyCopyOriented(w, h, src.data(), out.data(), 1));
    for (uint32_t c = 0; c < h; ++c) ASSERT_EQ(out[c], src[(h - 1 - c) * w]) << c;
}

TEST(LegacyBayerRows, UnknownModesWriteNothing) {
    std::vector<uint8_t> src = Ramp(4, 2), out(4 * 2 * 3, 0xAB);
    Tables id;
    for (int32_t mode : {3, 5, 27, -1, 100}) {
        EXPECT_FALSE(LegacyCopyOriented(4, 2, src.data(), out.data(), mode));
        EXPECT_FALSE(LegacyBayerToBgr(4, 2, src.data(), out.data(), id.t, mode));
    }
    EXPECT_EQ(std::count(out.begin(), out.end(), 0xAB), 24);
}

}  // namespace
