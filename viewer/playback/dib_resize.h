// Resampling of the visible part of a bitmap for the zoom view: the
// destination pixel (i, j) shows the image point ((i + scrollX) / rate,
// (j + scrollY) / rate), rows top-down. Nearest neighbour (1) picks the
// pixel the point lies in, so a drawn pixel is the one the view's
// coordinate conversion names; bilinear (2) and bicubic (4) blend the
// neighbours (2 x 2 and 4 x 4). No Qt here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kdx::viewer {

struct DibView {
    const uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerPixel = 1;  // 1 grey, 3 blue-green-red
    size_t stride = 0;      // row length, padded
    bool bottomUp = true;
};

// Padded row length of a bitmap row.
inline size_t DibStride(int width, int bitCount) {
    return ((static_cast<size_t>(width) * static_cast<size_t>(bitCount) + 31) / 32) * 4;
}

void ResizeVisible(const DibView& source, double rate, int scrollX, int scrollY, int interpolation, uint8_t* dst,
                   size_t dstStride, int dstWidth, int dstHeight);

// What ResizeVisibleRgb32 keeps from one drawing to the next, so a drawn
// frame allocates nothing once the view's size has settled.
struct ResizeScratch {
    std::vector<int> columns;
    std::vector<uint8_t> strip;
};

// The same picture as ResizeVisible, written as 32-bit pixels 0xFFRRGGBB
// (a grey value v as v, v, v), the form the screen takes without a
// further conversion. Nearest neighbour reads each source pixel once
// straight into its place; the blending methods resample a strip of rows
// at a time and widen it while it is still in the cache.
void ResizeVisibleRgb32(const DibView& source, double rate, int scrollX, int scrollY, int interpolation,
                        uint32_t* dst, size_t dstStridePixels, int dstWidth, int dstHeight, ResizeScratch& scratch);

}  // namespace kdx::viewer
