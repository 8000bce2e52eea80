/*
 * Draws the visible part of a zoomed bitmap by walking the destination pixels and computing for
 * each the source position it shows. ResizeVisible keeps the source's pixel format, while
 * ResizeVisibleRgb32 writes 32-bit pixels: it does nearest neighbour itself and sends the blending
 * methods through ResizeVisible in strips. Source rows are reached through RowOf, so the row order
 * of the bitmap matters in one place only. Interpolation values up to 1 mean nearest, 2 and 3
 * bilinear, 4 and above bicubic.
 */
#include "viewer/playback/dib_resize.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <vector>

namespace kdx::viewer {

namespace {

const uint8_t* RowOf(const DibView& s, int y) {
    // The y of the callers counts from the top of the picture; in a bottom-up bitmap of height 4,
    // y = 0 is stored row 3.
    const int row = s.bottomUp ? s.height - 1 - y : y;
    return s.bits + static_cast<size_t>(row) * s.stride;
}

// Cubic convolution weight (a = -0.5) of a sample at distance t.
double CubicWeight(double t) {
    // The weights of the four neighbours add up to 1, so the sum needs no division. Halfway
    // between two pixels they are -0.0625, 0.5625, 0.5625 and -0.0625.
    t = std::fabs(t);
    if (t < 1) return (1.5 * t - 2.5) * t * t + 1;
    if (t < 2) return ((-0.5 * t + 2.5) * t - 4) * t + 2;
    return 0;
}

void ResizeBicubic(const DibView& s, double rate, int scrollX, int scrollY, uint8_t* dst, size_t dstStride,
                   int dstWidth, int dstHeight) {
    const int bpp = s.bytesPerPixel;
    for (int j = 0; j < dstHeight; ++j) {
        // The half pixels line up pixel centres rather than corners. At rate 2 without scrolling,
        // row 0 maps to -0.25, which has to become -1 and not 0; hence floor instead of a plain
        // cast.
        const double fy = (j + scrollY + 0.5) / rate - 0.5;
        const int y0 = static_cast<int>(std::floor(fy));
        uint8_t* out = dst + static_cast<size_t>(j) * dstStride;
        for (int i = 0; i < dstWidth; ++i, out += bpp) {
            const double fx = (i + scrollX + 0.5) / rate - 0.5;
            const int x0 = static_cast<int>(std::floor(fx));
            for (int k = 0; k < bpp; ++k) {
                double sum = 0;
                for (int m = -1; m <= 2; ++m) {
                    // Only the row that is read is clamped, not the distance used for its weight,
                    // so beyond the border the edge pixels repeat and the weights still add up to
                    // 1.
                    const uint8_t* row = RowOf(s, std::clamp(y0 + m, 0, s.height - 1));
                    const double wy = CubicWeight(fy - (y0 + m));
                    for (int n = -1; n <= 2; ++n) {
                        const int x = std::clamp(x0 + n, 0, s.width - 1);
                        sum += row[x * bpp + k] * wy * CubicWeight(fx - (x0 + n));
                    }
                }
                // Negative weights can push the sum below 0 or above 255 next to sharp edges;
                // without the clamp the cast to a byte would be undefined.
                out[k] = static_cast<uint8_t>(std::clamp(sum + 0.5, 0.0, 255.0));
            }
        }
    }
}

constexpr uint32_t kOpaque = 0xFF000000u;

// One grey (1 byte) or blue-green-red (3 bytes) pixel as 0xFFRRGGBB.
template <int Bpp>
uint32_t Widen(const uint8_t* p) {
    // The multiplication copies the grey byte into all three colour bytes: 0x80 becomes 0x808080.
    if constexpr (Bpp == 1) return kOpaque | uint32_t{p[0]} * 0x010101u;
    else return kOpaque | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

// Widens one row of grey or blue-green-red pixels to 0xFFRRGGBB.
void WidenRow(const uint8_t* src, int bpp, int width, uint32_t* out) {
    // Testing the format once per row leaves each loop with a fixed pixel size.
    if (bpp == 1) {
        for (int i = 0; i < width; ++i) out[i] = Widen<1>(src + i);
        return;
    }
    for (int i = 0; i < width; ++i) out[i] = Widen<3>(src + 3 * i);
}

// The source column of each destination column, in bytes; true when they
// are consecutive pixels (zoom 1 within the picture), so a row is one run.
bool NearestColumns(const DibView& s, double rate, int scrollX, int dstWidth, std::vector<int>& columns) {
    const int bpp = s.bytesPerPixel;
    columns.resize(static_cast<size_t>(dstWidth));
    for (int i = 0; i < dstWidth; ++i)
        columns[static_cast<size_t>(i)] = std::clamp(static_cast<int>((i + scrollX) / rate), 0, s.width - 1) * bpp;
    // The columns only ever step by 0 or by one pixel or more, so a span of
    // exactly one pixel a column means every column is the next one.
    return columns.back() - columns.front() == (dstWidth - 1) * bpp;
}

// No half pixel is added here, unlike in the blending methods: at rate 2, destination rows 0 and 1
// both show source row 0, and rows 2 and 3 show row 1.
int NearestRow(const DibView& s, double rate, int scrollY, int j) {
    return std::clamp(static_cast<int>((j + scrollY) / rate), 0, s.height - 1);
}

}  // namespace

void ResizeVisibleRgb32(const DibView& s, double rate, int scrollX, int scrollY, int interpolation, uint32_t* dst,
                        size_t dstStridePixels, int dstWidth, int dstHeight, ResizeScratch& scratch) {
    // Invalid input leaves the destination untouched. The later code relies on this check: it
    // divides by rate, clamps to width - 1 and reads the first and last entry of the column table.
    if (!s.bits || !dst || s.width <= 0 || s.height <= 0 || rate <= 0 || dstWidth <= 0 || dstHeight <= 0) return;
    const int bpp = s.bytesPerPixel;
    if (interpolation <= 1) {
        const bool consecutive = NearestColumns(s, rate, scrollX, dstWidth, scratch.columns);
        const int* columns = scratch.columns.data();
        for (int j = 0; j < dstHeight; ++j) {
            const uint8_t* src = RowOf(s, NearestRow(s, rate, scrollY, j));
            uint32_t* out = dst + static_cast<size_t>(j) * dstStridePixels;
            if (consecutive) {
                WidenRow(src + columns[0], bpp, dstWidth, out);
            } else if (bpp == 1) {
                for (int i = 0; i < dstWidth; ++i) out[i] = Widen<1>(src + columns[i]);
            } else {
                for (int i = 0; i < dstWidth; ++i) out[i] = Widen<3>(src + columns[i]);
            }
        }
        return;
    }
    // Blended: a strip of rows at a time through ResizeVisible, then widened.
    constexpr int kStripRows = 16;
    // Strip rows are packed without padding, so this is also the stride handed to ResizeVisible.
    // The scratch buffers are overwritten by each call and must not be shared by calls running at
    // the same time.
    const size_t rowBytes = static_cast<size_t>(dstWidth) * static_cast<size_t>(bpp);
    scratch.strip.resize(rowBytes * kStripRows);
    for (int j = 0; j < dstHeight; j += kStripRows) {
        const int rows = std::min(kStripRows, dstHeight - j);
        // Adding j to the scroll offset makes the strip continue where the last one ended, so no
        // seam appears. For 20 rows the strips have 16 and 4.
        ResizeVisible(s, rate, scrollX, scrollY + j, interpolation, scratch.strip.data(), rowBytes, dstWidth, rows);
        for (int r = 0; r < rows; ++r)
            WidenRow(scratch.strip.data() + static_cast<size_t>(r) * rowBytes, bpp, dstWidth,
                     dst + static_cast<size_t>(j + r) * dstStridePixels);
    }
}

void ResizeVisible(const DibView& s, double rate, int scrollX, int scrollY, int interpolation, uint8_t* dst,
                   size_t dstStride, int dstWidth, int dstHeight) {
    if (!s.bits || !dst || s.width <= 0 || s.height <= 0 || rate <= 0 || dstWidth <= 0 || dstHeight <= 0) return;
    const int bpp = s.bytesPerPixel;
    if (interpolation <= 1) {
        std::vector<int> columns;
        const bool consecutive = NearestColumns(s, rate, scrollX, dstWidth, columns);
        for (int j = 0; j < dstHeight; ++j) {
            const uint8_t* src = RowOf(s, NearestRow(s, rate, scrollY, j));
            uint8_t* out = dst + static_cast<size_t>(j) * dstStride;
            if (consecutive) {
                std::memcpy(out, src + columns.front(), static_cast<size_t>(dstWidth) * bpp);
                continue;
            }
            for (int i = 0; i < dstWidth; ++i, out += bpp) {
                const uint8_t* p = src + columns[static_cast<size_t>(i)];
                for (int k = 0; k < bpp; ++k) out[k] = p[k];
            }
        }
        return;
    }
    if (interpolation >= 4) {
        ResizeBicubic(s, rate, scrollX, scrollY, dst, dstStride, dstWidth, dstHeight);
        return;
    }
    for (int j = 0; j < dstHeight; ++j) {
        // Clamping first makes the position non-negative, so the cast below equals floor, and it
        // makes the outermost half pixel show the edge row unblended.
        const double fy = std::clamp((j + scrollY + 0.5) / rate - 0.5, 0.0, s.height - 1.0);
        const int y0 = static_cast<int>(fy);
        const int y1 = std::min(y0 + 1, s.height - 1);
        const double wy = fy - y0;
        const uint8_t* r0 = RowOf(s, y0);
        const uint8_t* r1 = RowOf(s, y1);
        uint8_t* out = dst + static_cast<size_t>(j) * dstStride;
        for (int i = 0; i < dstWidth; ++i, out += bpp) {
            const double fx = std::clamp((i + scrollX + 0.5) / rate - 0.5, 0.0, s.width - 1.0);
            const int x0 = static_cast<int>(fx);
            const int x1 = std::min(x0 + 1, s.width - 1);
            const double wx = fx - x0;
            for (int k = 0; k < bpp; ++k) {
                const double top = r0[x0 * bpp + k] * (1 - wx) + r0[x1 * bpp + k] * wx;
                const double bottom = r1[x0 * bpp + k] * (1 - wx) + r1[x1 * bpp + k] * wx;
                // Both weights lie in 0 to 1, so the result cannot leave the byte range and adding
                // 0.5 only rounds. At rate 2, column 1 lies at 0.25, and neighbours 100 and 200
                // give 125.
                out[k] = static_cast<uint8_t>(top * (1 - wy) + bottom * wy + 0.5);
            }
        }
    }
}

}  // namespace kdx::viewer
