// The display copies with look-up tables and the 16-bit to 8-bit step,
// against the plain per-sample computations they replace, on random
// pictures of odd sizes: the 16-bit maps are kept between copies, so each
// case changes the parameters between copies and expects the new maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "camera_control/image/pixel_swizzle.h"
#include "camera_control/image/sample_narrow.h"
#include "camera_control/tests/image/image_test_support.h"

namespace {

// Holds the fast sample kernels and the display copies built on them to slow loops written out in
// the tests. The narrowing and red-blue tests call the kernels directly, through the default entry
// and through the paths reported as available, and compare whole vectors so that the spare bytes
// around the output count too. The two copy tests set parameters or tables on an image object,
// fetch its display copy and compare that with reversed rows and samples mapped by hand. Fixed
// random seeds make a failure repeatable.
TEST(DisplayKernels, NarrowSamplesMatchesTheSampleBySampleStep) {
    std::mt19937 rng(3);
    std::vector<uint16_t> in(1100);
    for (auto& v : in) v = static_cast<uint16_t>(rng());
    // Lengths below, at and just above 16 cover runs with no full block of 16, exactly one, and
    // one with a remainder. The longest run ends at 7 + 1021 = 1028, inside the 1100 samples.
    for (size_t count : {0u, 1u, 15u, 16u, 17u, 33u, 63u, 1021u}) {
        for (size_t offset : {0u, 1u, 7u}) {
            // From shift 16 on a widened sample leaves 0. The range stops at 31 because shifting a
            // 32-bit value by 32 is undefined.
            for (unsigned shift = 0; shift < 32; ++shift) {
                for (bool saturate : {false, true}) {
                    // The output starts at index 1, so one 0x77 byte stands on either side and a
                    // write outside the run fails the comparison.
                    std::vector<uint8_t> want(count + 2, 0x77), got(count + 2, 0x77);
                    // The step as the image object always took it: in 32 bits.
                    for (size_t i = 0; i < count; ++i) {
                        const uint32_t v = uint32_t{in[offset + i]} >> shift;
                        // Without saturation only the low byte stays: 300 gives 300 - 256 = 44,
                        // with saturation 255.
                        want[i + 1] = static_cast<uint8_t>(saturate && v >= 255 ? 255 : v);
                    }
                    NarrowSamples(in.data() + offset, got.data() + 1, count, shift, saturate);
                    EXPECT_EQ(got, want) << count << "/" << offset << "/" << shift << "/" << saturate;
                    for (NarrowPath path : {NarrowPath::Portable, NarrowPath::Sse2, NarrowPath::Avx2}) {
                        if (!NarrowPathAvailable(path)) continue;
                        // Refilled, since a path that wrote nothing would otherwise pass on the
                        // previous result.
                        std::fill(got.begin(), got.end(), 0x77);
                        NarrowSamplesWith(path, in.data() + offset, got.data() + 1, count, shift, saturate);
                        EXPECT_EQ(got, want) << "path " << int(path);
                    }
                }
            }
        }
    }
}

TEST(DisplayKernels, RedBlueSwapMatchesThePixelByPixelSwap) {
    std::mt19937 rng(4);
    std::vector<uint8_t> in(3 * 400);
    for (auto& v : in) v = static_cast<uint8_t>(rng());
    for (size_t pixels : {0u, 1u, 5u, 6u, 7u, 10u, 11u, 12u, 16u, 20u, 21u, 22u, 333u}) {
        // One guard byte stands before the pixels and three after, so a wide store that runs past
        // the last pixel shows up.
        std::vector<uint8_t> want(3 * pixels + 4, 0x33);
        for (size_t p = 0; p < pixels; ++p)
            for (int k = 0; k < 3; ++k) want[1 + 3 * p + k] = in[3 * p + 2 - k];
        for (SwizzlePath path : {SwizzlePath::Portable, SwizzlePath::Ssse3, SwizzlePath::Avx2}) {
            if (!SwizzlePathAvailable(path)) continue;
            std::vector<uint8_t> got(want.size(), 0x33);
            SwapRedBlueWith(path, in.data(), got.data() + 1, pixels);
            EXPECT_EQ(got, want) << pixels << " pixels, path " << int(path);
        }
        std::vector<uint8_t> got(want.size(), 0x33);
        SwapRedBlue(in.data(), got.data() + 1, pixels);
        EXPECT_EQ(got, want);
    }
}

// The 16-bit display copy as computed from scratch: rows reversed, and
// each sample through a 65536-level table made from the object's 8-bit
// parameters (blue, green, red for colour).
std::vector<uint16_t> Expected16(CImageData& image, const std::vector<uint16_t>& deep, int w, int h, int channels) {
    // The stride counts 16-bit samples with the row padding, and input and output share it.
    const size_t stride = CImageData::RowSamples16(w, channels * 8);
    std::vector<uint16_t> out(stride * h);
    std::vector<int> tables[3];
    // Samples lie blue, green, red while the tables are numbered red 0, green 1, blue 2, so
    // component 0 takes table 2.
    const int tableOf[3] = {2, 1, 0};
    for (int c = 0; c < channels; ++c) {
        const int index = channels == 1 ? CLutControl::kAllTables : tableOf[c];
        CLutControl deepLut;
        deepLut.SetLevel(CLutControl::kMaxLevel);
        tables[c].resize(CLutControl::kMaxLevel);
        // Contrast and brightness are in 8-bit units and are scaled to the 65536 levels:
        // brightness 3 becomes 768. Gamma goes in unscaled.
        deepLut.UpdateTable(tables[c].data(), image.GetLutContrast(index) * 256, image.GetLutBrightness(index) * 256,
                            image.GetLutGamma(index));
    }
    for (int y = 0; y < h; ++y) {
        const uint16_t* in = deep.data() + size_t(y) * stride;
        uint16_t* o = out.data() + size_t(h - 1 - y) * stride;
        for (size_t x = 0; x < stride; ++x) {
            // Padding samples skip the tables and are expected unchanged.
            if (x < size_t(w) * channels)
                o[x] = static_cast<uint16_t>(std::clamp(tables[x % channels][in[x]], 0, 65535));
            else
                o[x] = in[x];
        }
    }
    return out;
}

// The changes pile up on one image, and the expectation is rebuilt from the parameters the image
// reports after each of them. A map kept from before a change therefore shows as a mismatch.
TEST(DisplayKernels, SixteenBitCopyFollowsEveryParameterChange) {
    std::mt19937 rng(5);
    struct Change {
        int what;  // 0 brightness, 1 contrast, 2 gamma
        int index;
        double value;
    };
    // Index 4 addresses the tables together, 0 to 2 a single one, so common and separate settings
    // are mixed.
    const Change changes[] = {{0, 4, 3}, {1, 4, 20}, {2, 4, 0.6}, {0, 0, -5}, {1, 1, -30},
                              {2, 2, 1.7}, {0, 2, 1}, {2, 0, 1.0}, {1, 4, 0}};
    for (int channels : {1, 3}) {
        for (int w : {1, 5, 37, 130}) {
            const int h = 3 + w % 4;
            TestImage image;
            ASSERT_EQ(image.Init(static_cast<int>(CImageData::RowBytes(w, channels * 8) * h)), 1);
            ASSERT_TRUE(image.Describe(w, h, channels * 8));
            image.Set16BitFlag(1);
            image.SetUseLut(1);
            const size_t samples = CImageData::RowSamples16(w, channels * 8) * h;
            std::vector<uint16_t> deep(samples);
            for (auto& v : deep) v = static_cast<uint16_t>(rng());
            std::copy(deep.begin(), deep.end(), image.Get16BitImageBuff());
            for (const Change& c : changes) {
                if (c.what == 0) image.SetLutBrightness(static_cast<int>(c.value), c.index);
                if (c.what == 1) image.SetLutContrast(static_cast<int>(c.value), c.index);
                if (c.what == 2) image.SetLutGamma(c.value, c.index);
                const uint16_t* copy = image.GetWindows16BitImage();
                ASSERT_NE(copy, nullptr);
                // The comparison covers the padding samples as well as the pixels.
                EXPECT_EQ(std::vector<uint16_t>(copy, copy + samples), Expected16(image, deep, w, h, channels))
                    << channels << " channels, width " << w << ", change " << (&c - changes);
            }
        }
    }
}

// Here the tables are handed over directly, with no parameter change to announce them. Three
// rounds on one image catch a copy made with the tables of an earlier round.
TEST(DisplayKernels, EightBitCopyUsesTheTablesAsTheyAreNow) {
    std::mt19937 rng(9);
    for (int channels : {1, 3}) {
        for (int w : {1, 6, 41}) {
            const int h = 5;
            TestImage image;
            const size_t stride = CImageData::RowBytes(w, channels * 8);
            ASSERT_EQ(image.Init(static_cast<int>(stride * h)), 1);
            ASSERT_TRUE(image.Describe(w, h, channels * 8));
            image.SetUseLut(1);
            BYTE* pixels = image.GetImageBuff();
            // The padding gets random bytes too, so a copy that mapped or cleared it would be
            // noticed.
            for (size_t i = 0; i < stride * h; ++i) pixels[i] = static_cast<BYTE>(rng());
            for (int round = 0; round < 3; ++round) {
                // Tables set directly, with entries outside the byte range.
                std::vector<int> tables[3];
                for (int n = 0; n < 3; ++n) {
                    tables[n].resize(256);
                    // Entries run from -50 to 349, which exercises the clamp at both ends.
                    for (auto& e : tables[n]) e = static_cast<int>(rng() % 400) - 50;
                    image.SetLut(tables[n].data(), channels == 1 ? 4 : n);
                }
                if (channels == 1) tables[0] = tables[2];  // the last set wins for grey
                const BYTE* copy = image.GetWindowsImage();
                ASSERT_NE(copy, nullptr);
                for (int y = 0; y < h; ++y) {
                    for (size_t x = 0; x < stride; ++x) {
                        const BYTE in = pixels[size_t(y) * stride + x];
                        // Byte 3 starts a pixel and takes table 2 (blue); byte 4 gives 2 - 1 = 1
                        // (green).
                        const int table = channels == 1 ? 0 : 2 - static_cast<int>(x % 3);
                        const BYTE want = x < size_t(w) * channels
                                              ? static_cast<BYTE>(std::clamp(tables[table][in], 0, 255))
                                              : in;
                        // Source row y is expected in row h - 1 - y: with 5 rows, row 0 lands in
                        // row 4.
                        ASSERT_EQ(copy[size_t(h - 1 - y) * stride + x], want) << channels << "/" << w << "/" << y;
                    }
                }
            }
        }
    }
}

}  // namespace
