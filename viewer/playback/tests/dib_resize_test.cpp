// Resampling of the visible part of a bitmap: the pixel each method picks
// or blends, bottom-up and top-down rows, and padded rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "viewer/playback/dib_resize.h"

namespace {

using kdx::viewer::DibStride;
using kdx::viewer::DibView;
using kdx::viewer::ResizeVisible;

// A 3 x 2 grey bitmap, rows padded to 4 bytes; top row 0 40 80, bottom
// row 120 160 200.
struct Grey3x2 {
    explicit Grey3x2(bool bottomUp) {
        const uint8_t top[3] = {0, 40, 80};
        const uint8_t bottom[3] = {120, 160, 200};
        bits.assign(8, 0xEE);
        std::copy(top, top + 3, bits.begin() + (bottomUp ? 4 : 0));
        std::copy(bottom, bottom + 3, bits.begin() + (bottomUp ? 0 : 4));
        view = DibView{bits.data(), 3, 2, 1, DibStride(3, 8), bottomUp};
    }
    std::vector<uint8_t> bits;
    DibView view;
};

TEST(DibResize, NearestNeighbourPicksThePixelThePointLiesIn) {
    for (bool bottomUp : {true, false}) {
        Grey3x2 g(bottomUp);
        // Rate 2, scrolled by one device pixel: columns 0..5 show image
        // columns 0, 1, 1, 2, 2, 2 (the last clamped).
        std::vector<uint8_t> out(8 * 4, 0);
        ResizeVisible(g.view, 2.0, 1, 0, 1, out.data(), 8, 6, 4);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 6), (std::vector<uint8_t>{0, 40, 40, 80, 80, 80}))
            << bottomUp;
        EXPECT_EQ(std::vector<uint8_t>(out.begin() + 16, out.begin() + 22),
                  (std::vector<uint8_t>{120, 160, 160, 200, 200, 200}))
            << bottomUp;
    }
}

TEST(DibResize, NearestNeighbourAtZoomOneCopiesRowsAndClampsPastTheEdges) {
    // A 5 x 3 colour bitmap (bottom-up, padded rows) whose samples number
    // themselves: row r, column c, sample k holds 100 r + 10 c + k.
    const int w = 5, h = 3, bpp = 3;
    const size_t stride = DibStride(w, 24);
    std::vector<uint8_t> bits(stride * h, 0xEE);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            for (int k = 0; k < bpp; ++k) bits[(h - 1 - r) * stride + c * bpp + k] = uint8_t(100 * r + 10 * c + k);
    const DibView view{bits.data(), w, h, bpp, stride, true};
    auto expected = [&](int r, int c, int k) { return uint8_t(100 * std::clamp(r, 0, h - 1) + 10 * std::clamp(c, 0, w - 1) + k); };
    // Inside the picture, scrolled by one column and one row; then a view
    // wider than the picture, whose last columns repeat the edge.
    for (auto [scrollX, scrollY, width, height] : {std::array{1, 1, 3, 2}, std::array{0, 0, 7, 3}}) {
        const size_t outStride = DibStride(width, 24);
        std::vector<uint8_t> out(outStride * height, 0);
        ResizeVisible(view, 1.0, scrollX, scrollY, 1, out.data(), outStride, width, height);
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
                for (int k = 0; k < bpp; ++k)
                    ASSERT_EQ(out[j * outStride + i * bpp + k], expected(j + scrollY, i + scrollX, k))
                        << scrollX << " " << i << "," << j;
    }
}

TEST(DibResize, BilinearAndBicubicBlendBetweenPixels) {
    Grey3x2 g(true);
    std::vector<uint8_t> out(4, 0);
    // Rate 2: destination column 2 is image x 0.75, between 0 and 40 on
    // the top row.
    ResizeVisible(g.view, 2.0, 0, 0, 2, out.data(), 4, 4, 1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 10);  // x 0.25
    EXPECT_EQ(out[2], 30);  // x 0.75
    // Bicubic over rows alike: at x 0.75 the samples 0, 0, 40, 80 weigh
    // -0.023, 0.227, 0.867, -0.070: 29.06.
    std::vector<uint8_t> ramp(16);
    for (int i = 0; i < 16; ++i) ramp[static_cast<size_t>(i)] = static_cast<uint8_t>((i % 4) * 40);
    const DibView r{ramp.data(), 4, 4, 1, 4, true};
    ResizeVisible(r, 2.0, 0, 0, 4, out.data(), 4, 4, 1);
    EXPECT_EQ(out[2], 29);
    // Flat areas stay flat.
    std::vector<uint8_t> flat(4 * 4, 77);
    const DibView f{flat.data(), 4, 4, 1, 4, true};
    std::vector<uint8_t> result(7 * 7, 0);
    ResizeVisible(f, 1.75, 0, 0, 4, result.data(), 7, 7, 7);
    for (uint8_t v : result) EXPECT_EQ(v, 77);
}

// The screen-form picture is the resampled bitmap widened pixel by pixel
// (grey v as v, v, v; blue-green-red as 0xFFRRGGBB), for every method, at
// zoom 1 and off it, scrolled, across the blending strips of rows, into a
// padded destination and with scratch left over from another size.
TEST(DibResize, ScreenFormMatchesTheResampledBitmap) {
    struct Case {
        int bpp;
        bool bottomUp;
        int interpolation;
        double rate;
        int scrollX, scrollY, dstWidth, dstHeight;
    } cases[] = {{1, true, 1, 1.0, 2, 3, 20, 15},   {3, false, 1, 1.0, 0, 0, 23, 19},  {1, false, 1, 2.5, 4, 1, 30, 40},
                 {3, true, 1, 0.4, 0, 0, 9, 7},     {1, true, 2, 1.75, 3, 5, 33, 37},  {3, false, 2, 0.6, 1, 0, 13, 11},
                 {1, false, 4, 3.0, 7, 2, 40, 35},  {3, true, 4, 1.0, 0, 0, 23, 19}};
    kdx::viewer::ResizeScratch scratch;
    for (const Case& c : cases) {
        const int width = 23, height = 19;
        const size_t stride = DibStride(width, 8 * c.bpp);
        std::vector<uint8_t> bits(stride * height);
        for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(i * 37 + i / 7);
        const DibView view{bits.data(), width, height, c.bpp, stride, c.bottomUp};
        const size_t outStride = static_cast<size_t>(c.dstWidth) * c.bpp;
        std::vector<uint8_t> expected(outStride * c.dstHeight);
        ResizeVisible(view, c.rate, c.scrollX, c.scrollY, c.interpolation, expected.data(), outStride, c.dstWidth,
                      c.dstHeight);
        const size_t padded = static_cast<size_t>(c.dstWidth) + 3;
        std::vector<uint32_t> screen(padded * c.dstHeight, 0x12345678u);
        kdx::viewer::ResizeVisibleRgb32(view, c.rate, c.scrollX, c.scrollY, c.interpolation, screen.data(), padded,
                                        c.dstWidth, c.dstHeight, scratch);
        for (int j = 0; j < c.dstHeight; ++j) {
            for (int i = 0; i < c.dstWidth; ++i) {
                const uint8_t* p = expected.data() + j * outStride + static_cast<size_t>(i) * c.bpp;
                const uint32_t want = c.bpp == 1 ? 0xFF000000u | p[0] * 0x010101u
                                                 : 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
                ASSERT_EQ(screen[j * padded + i], want)
                    << "bpp " << c.bpp << " method " << c.interpolation << " rate " << c.rate << " at " << i << ","
                    << j;
            }
            // The row padding is not written.
            for (size_t i = c.dstWidth; i < padded; ++i) ASSERT_EQ(screen[j * padded + i], 0x12345678u);
        }
    }
}

}  // namespace
