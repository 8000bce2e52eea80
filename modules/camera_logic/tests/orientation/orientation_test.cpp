/*
 * Checks the image orientation routines against a separate model of where each pixel must go.
 * Orient fills a frame with values derived from their position, runs one code on it and returns
 * the result; DestinationOf gives the expected row and column for the same code. The tests compare
 * the two in four pixel formats, undo each turn through its inverse code, and make sure that
 * unknown codes and depths leave the destination alone. Transposing codes swap width and height,
 * so the destination's row length has to be chosen per code.
 */
#include "modules/camera_logic/orientation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Destination (row, column) that receives source pixel (row y, column x).
bool DestinationOf(int code, int w, int h, int x, int y, int& row, int& col) {
    // Codes 1 and 28 turn clockwise: on a 5 x 3 frame the bottom left pixel, x = 0 and y = 2,
    // lands in row 0, column 0. Where the row comes from x, the destination is h wide and w high.
    switch (code) {
        case 1:
        case 28:
            row = x;
            col = h - 1 - y;
            return true;
        case 2:
        case 24:
            row = h - 1 - y;
            col = w - 1 - x;
            return true;
        // The counter-clockwise turn: the top right pixel moves to the top left.
        case 4:
        case 25:
            row = w - 1 - x;
            col = y;
            return true;
        case 8:
        case 18:
            row = y;
            col = w - 1 - x;
            return true;
        case 10:
        case 16:
            row = h - 1 - y;
            col = x;
            return true;
        // A plain transposition about the main diagonal; codes 12 and 17 below use the other
        // diagonal.
        case 9:
        case 20:
            row = x;
            col = y;
            return true;
        case 12:
        case 17:
            row = w - 1 - x;
            col = h - 1 - y;
            return true;
        // The row and column stay unset here, so a caller must look at the result before using
        // them.
        default: return false;
    }
}

// The depth passed to OrientImage covers the whole pixel, so 24 is three 8-bit values and 48 three
// 16-bit ones.
struct Format {
    int bits;
    int values;  // values a pixel
    bool wide;   // 16-bit values
};

// Runs a code on a w x h frame of the format and returns the destination
// as 32-bit values (each value tells source pixel and component apart).
std::vector<uint32_t> Orient(const Format& f, int code, int w, int h, uint32_t fill = 0xFFFF) {
    // A turn changes the shape but not the number of values, so one size fits source and
    // destination for all codes.
    const size_t n = static_cast<size_t>(w) * h * f.values;
    // The fill marks what the code leaves untouched. It is cut to a byte for the narrow formats,
    // so a caller that compares against it needs a value that fits in one, such as 0x5A.
    std::vector<uint16_t> src16(n), dst16(n, static_cast<uint16_t>(fill));
    std::vector<uint8_t> src8(n), dst8(n, static_cast<uint8_t>(fill));
    for (size_t i = 0; i < n; ++i) {
        src16[i] = static_cast<uint16_t>(i + 1);
        // Stepping by 7 keeps neighbouring bytes different even where the value wraps at 256.
        src8[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    if (f.wide)
        OrientImage(code, w, h, src16.data(), dst16.data(), f.bits);
    else
        OrientImage(code, w, h, src8.data(), dst8.data(), f.bits);
    std::vector<uint32_t> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = f.wide ? dst16[i] : dst8[i];
    return out;
}

const Format kFormats[] = {{8, 1, false}, {16, 1, true}, {24, 3, false}, {48, 3, true}};

TEST(Orientation, EveryCodeFollowsItsTableOnOddSizes) {
    const int codes[] = {1, 2, 4, 8, 9, 10, 12, 16, 17, 18, 20, 24, 25, 28};
    // Odd sizes below and above the tile sizes, so partial tiles occur.
    const std::pair<int, int> sizes[] = {{5, 3}, {1, 7}, {19, 17}, {37, 9}};
    for (const auto& f : kFormats) {
        for (auto [w, h] : sizes) {
            for (int code : codes) {
                const auto out = Orient(f, code, w, h);
                const bool swap = OrientationTransposes(code);
                // The destination's row length. For code 1 on 5 x 3 it is 3, so source pixel (4,
                // 0) goes to row 4, column 2, which is index 14, the last pixel.
                const int dw = swap ? h : w;
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x) {
                        int row, col;
                        ASSERT_TRUE(DestinationOf(code, w, h, x, y, row, col));
                        for (int k = 0; k < f.values; ++k) {
                            const size_t s = (static_cast<size_t>(y) * w + x) * f.values + k;
                            // Repeats the fill patterns of Orient for source value s; the two must
                            // be changed together.
                            const uint32_t want = f.wide ? static_cast<uint32_t>(s + 1)
                                                         : static_cast<uint8_t>(s * 7 + 1);
                            ASSERT_EQ(out[(static_cast<size_t>(row) * dw + col) * f.values + k],
                                      want)
                                << "bits " << f.bits << " code " << code << " " << w << "x" << h
                                << " source (" << x << "," << y << ") component " << k;
                        }
                    }
                }
            }
        }
    }
}

TEST(Orientation, PairedCodesGiveIdenticalFrames) {
    const std::pair<int, int> pairs[] = {{1, 28},  {2, 24}, {4, 25}, {8, 18},
                                         {10, 16}, {9, 20}, {12, 17}};
    // Both sides are multiples of 16 and 8, so this also covers frames without the odd remainders
    // of the test above.
    for (const auto& f : kFormats)
        for (auto [a, b] : pairs)
            EXPECT_EQ(Orient(f, a, 48, 32), Orient(f, b, 48, 32)) << f.bits << " " << a;
}

TEST(Orientation, InverseCodeTurnsEveryFrameBack) {
    // A frame stored turned by a code comes back to the sensor's
    // orientation through the inverse code, on the turned frame's size.
    const int codes[] = {1, 2, 4, 8, 9, 10, 12, 16, 17, 18, 20, 24, 25, 28};
    const int w = 7, h = 5;
    for (const auto& f : kFormats) {
        const size_t n = static_cast<size_t>(w) * h * f.values;
        std::vector<uint16_t> src(n), turned(n), back(n);
        // The largest frame here has 105 values, so each one is distinct and fits in a byte for
        // the narrow formats.
        for (size_t i = 0; i < n; ++i) src[i] = static_cast<uint16_t>(f.wide ? i + 1 : i % 251);
        for (int code : codes) {
            const int inverse = OrientationInverseCode(code);
            // An unknown code would write nothing, and the frame would then fail the comparison
            // without showing that the inverse was at fault.
            ASSERT_NE(OrientationTransformOf(inverse), OrientTransform::Unknown) << code;
            const bool swap = OrientationTransposes(code);
            if (f.wide) {
                OrientImage(code, w, h, src.data(), turned.data(), f.bits);
                // The second pass works on the turned frame, so after a transposing code it must
                // be told 5 x 7 instead of 7 x 5.
                OrientImage(inverse, swap ? h : w, swap ? w : h, turned.data(), back.data(),
                            f.bits);
                EXPECT_EQ(back, src) << f.bits << " " << code;
            } else {
                std::vector<uint8_t> s8(src.begin(), src.end()), t8(n), b8(n);
                OrientImage(code, w, h, s8.data(), t8.data(), f.bits);
                OrientImage(inverse, swap ? h : w, swap ? w : h, t8.data(), b8.data(), f.bits);
                EXPECT_EQ(b8, s8) << f.bits << " " << code;
            }
        }
    }
    // Codes 0 and 26 move no pixels but still have an inverse, 0; codes that mean nothing give -1.
    EXPECT_EQ(OrientationInverseCode(0), 0);
    EXPECT_EQ(OrientationInverseCode(26), 0);
    for (int code : {3, 5, 29, -1}) EXPECT_EQ(OrientationInverseCode(code), -1) << code;
}

TEST(Orientation, CodesOutsideTheTableAndUnknownSizesWriteNothing) {
    for (const auto& f : kFormats)
        for (int code : {0, 26, 3, 5, 11, 29, -1})
            for (uint32_t v : Orient(f, code, 16, 16, 0x5A))
                ASSERT_EQ(v, 0x5Au) << f.bits << " " << code;
    std::vector<uint8_t> src(64, 1), dst(64, 9);
    // 32 bits is none of the supported depths. At four bytes a pixel a 4 x 4 frame would fill
    // exactly these 64 bytes, so a stray write would stay inside the buffer and be seen.
    OrientImage(1, 4, 4, src.data(), dst.data(), 32);
    for (uint8_t v : dst) ASSERT_EQ(v, 9);
}

TEST(Orientation, TransposingTestAndTileSizes) {
    for (int code = -2; code < 40; ++code) {
        const bool listed = code == 1 || code == 4 || code == 9 || code == 12 || code == 17 ||
                            code == 20 || code == 25 || code == 28;
        // The range runs past the table at both ends; for unknown codes the transposing test has
        // no expected answer and is skipped.
        if (OrientationTransformOf(code) != OrientTransform::Unknown) {
            EXPECT_EQ(OrientationTransposes(code), listed) << code;
        }
    }
    // At 8 and 24 bits the tile is 16, at 16 and 48 bits it is 8. A second argument of 8 brings
    // the 8-bit tile down to 2 but leaves the 16-bit one at 8.
    EXPECT_EQ(OrientationTileSize(128, 16, 8), 16u);
    EXPECT_EQ(OrientationTileSize(128, 8, 8), 2u);
    EXPECT_EQ(OrientationTileSize(64, 8, 16), 8u);
    EXPECT_EQ(OrientationTileSize(64, 64, 48), 8u);
    EXPECT_EQ(OrientationTileSize(64, 64, 24), 16u);
}

TEST(Orientation, FullFrameRotatedClockwiseStartsWithTheFirstColumnFromTheBottom) {
    const uint32_t w = 1024, h = 512;
    std::vector<uint8_t> src(size_t{w} * h), dst(size_t{w} * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            src[size_t{y} * w + x] = static_cast<uint8_t>(x * 3 + y * 5);
    OrientImage8_Rotate90(w, h, src.data(), dst.data());
    // The destination is 512 wide, so its first row is i = 0 to 511: dst[0] comes from source row
    // 511, column 0, the same mapping as code 1.
    for (uint32_t i = 0; i < h; ++i) ASSERT_EQ(dst[i], src[size_t{h - 1 - i} * w]) << i;
    // Last destination row (of 1024): the source's last column.
    for (uint32_t i = 0; i < h; ++i)
        ASSERT_EQ(dst[size_t{w - 1} * h + i], src[size_t{h - 1 - i} * w + w - 1]) << i;
}

}  // namespace
