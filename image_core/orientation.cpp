#include "image_core/orientation.h"

#include <algorithm>
#include <cstring>

namespace {

// One transform as a map from destination pixel (x', y') to source pixel
//   x = x0 + ax * x' + bx * y',   y = y0 + ay * x' + by * y'
// so along a destination row the source moves by a fixed step and no pixel
// needs a test.
struct Mapping {
    bool transposes;
    int64_t ax, bx, ay, by;   // coefficients, each -1, 0 or 1
    bool xFromEnd, yFromEnd;  // x0 = W - 1 / y0 = H - 1 (else 0)
};

constexpr Mapping kRotate90{true, 0, 1, -1, 0, false, true};    // (y', H-1-x')
constexpr Mapping kRotate180{false, -1, 0, 0, -1, true, true};  // (W-1-x', H-1-y')
constexpr Mapping kRotate270{true, 0, -1, 1, 0, true, false};   // (W-1-y', x')
constexpr Mapping kMirrorH{false, -1, 0, 0, 1, true, false};    // (W-1-x', y')
constexpr Mapping kMirrorV{false, 1, 0, 0, -1, false, true};    // (x', H-1-y')
constexpr Mapping kR90andMH{true, 0, 1, 1, 0, false, false};    // (y', x')
constexpr Mapping kR90andMV{true, 0, -1, -1, 0, true, true};    // (W-1-y', H-1-x')
constexpr Mapping kNone{false, 1, 0, 0, 1, false, false};       // (x', y')

const Mapping* MappingOf(OrientTransform t) {
    switch (t) {
        case OrientTransform::None: return &kNone;
        case OrientTransform::Rotate90: return &kRotate90;
        case OrientTransform::Rotate180: return &kRotate180;
        case OrientTransform::Rotate270: return &kRotate270;
        case OrientTransform::MirrorH: return &kMirrorH;
        case OrientTransform::MirrorV: return &kMirrorV;
        case OrientTransform::R90andMH: return &kR90andMH;
        case OrientTransform::R90andMV: return &kR90andMV;
        default: return nullptr;
    }
}

// Walks the destination in tiles of tileRows x tileCols pixels, so that a
// transposing walk reads the source in square blocks that stay in the
// cache; tiles at the right and bottom edge are cut to what is left. A
// pixel of B bytes is copied as a whole.
template <size_t B>
void Walk(const Mapping& m, int64_t w, int64_t h, const uint8_t* src, ptrdiff_t srcStride, uint8_t* dst,
          ptrdiff_t dstStride, int64_t tileRows, int64_t tileCols) {
    const int64_t dstW = m.transposes ? h : w;
    const int64_t dstH = m.transposes ? w : h;
    const int64_t x0 = m.xFromEnd ? w - 1 : 0;
    const int64_t y0 = m.yFromEnd ? h - 1 : 0;
    const ptrdiff_t step = m.ay * srcStride + m.ax * static_cast<ptrdiff_t>(B);
    for (int64_t by = 0; by < dstH; by += tileRows) {
        const int64_t yEnd = std::min(by + tileRows, dstH);
        for (int64_t bx = 0; bx < dstW; bx += tileCols) {
            const int64_t xEnd = std::min(bx + tileCols, dstW);
            for (int64_t yd = by; yd < yEnd; ++yd) {
                const int64_t x = x0 + m.ax * bx + m.bx * yd;
                const int64_t y = y0 + m.ay * bx + m.by * yd;
                const uint8_t* from = src + y * srcStride + x * static_cast<ptrdiff_t>(B);
                uint8_t* to = dst + yd * dstStride + bx * static_cast<ptrdiff_t>(B);
                if (step == static_cast<ptrdiff_t>(B)) {  // a straight run: one copy
                    std::memcpy(to, from, static_cast<size_t>(xEnd - bx) * B);
                    continue;
                }
                for (int64_t xd = bx; xd < xEnd; ++xd, from += step, to += B) std::memcpy(to, from, B);
            }
        }
    }
}

}  // namespace

OrientTransform OrientationTransformOf(int32_t code) {
    switch (code) {
        case 0:
        case 26: return OrientTransform::None;
        case 1:
        case 28: return OrientTransform::Rotate90;
        case 2:
        case 24: return OrientTransform::Rotate180;
        case 4:
        case 25: return OrientTransform::Rotate270;
        case 8:
        case 18: return OrientTransform::MirrorH;
        case 10:
        case 16: return OrientTransform::MirrorV;
        case 9:
        case 20: return OrientTransform::R90andMH;
        case 12:
        case 17: return OrientTransform::R90andMV;
        default: return OrientTransform::Unknown;
    }
}

int32_t OrientationInverseCode(int32_t code) {
    switch (OrientationTransformOf(code)) {
        case OrientTransform::None: return ORIENT_NONE;
        case OrientTransform::Rotate90: return ORIENT_ROTATE270;
        case OrientTransform::Rotate270: return ORIENT_ROTATE90;
        case OrientTransform::Rotate180: return ORIENT_ROTATE180;
        case OrientTransform::MirrorH: return ORIENT_MIRROR_H;
        case OrientTransform::MirrorV: return ORIENT_MIRROR_V_ALT;
        case OrientTransform::R90andMH: return ORIENT_R90_AND_MH;
        case OrientTransform::R90andMV: return ORIENT_R90_AND_MV_ALT;
        default: return -1;
    }
}

uint32_t OrientationTileSize(uint32_t width, uint32_t height, int bitsPerPixel) {
    const uint32_t t = (bitsPerPixel == 16 || bitsPerPixel == 48) ? 8u : 16u;
    return (width < t || height < t) ? 2u : t;
}

bool OrientPicture(OrientTransform transform, uint32_t width, uint32_t height, int bitsPerPixel,
                   const void* src, size_t srcStride, void* dst, size_t dstStride) {
    const Mapping* m = MappingOf(transform);
    if (!m || !src || !dst) return false;
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32 &&
        bitsPerPixel != 48)
        return false;
    const size_t pixelBytes = static_cast<size_t>(bitsPerPixel) / 8;
    const uint32_t dstW = m->transposes ? height : width;
    if (srcStride < size_t{width} * pixelBytes || dstStride < size_t{dstW} * pixelBytes) return false;
    if (width == 0 || height == 0) return true;

    // Transposing walks go in square tiles; the others row by row.
    const int64_t tile = OrientationTileSize(width, height, bitsPerPixel);
    const int64_t dstRows = m->transposes ? width : height;
    const int64_t tileRows = m->transposes ? tile : dstRows;
    const int64_t tileCols = m->transposes ? tile : dstW;
    const auto* s = static_cast<const uint8_t*>(src);
    auto* d = static_cast<uint8_t*>(dst);
    const auto ss = static_cast<ptrdiff_t>(srcStride);
    const auto ds = static_cast<ptrdiff_t>(dstStride);
    switch (pixelBytes) {
        case 1: Walk<1>(*m, width, height, s, ss, d, ds, tileRows, tileCols); break;
        case 2: Walk<2>(*m, width, height, s, ss, d, ds, tileRows, tileCols); break;
        case 3: Walk<3>(*m, width, height, s, ss, d, ds, tileRows, tileCols); break;
        case 4: Walk<4>(*m, width, height, s, ss, d, ds, tileRows, tileCols); break;
        case 6: Walk<6>(*m, width, height, s, ss, d, ds, tileRows, tileCols); break;
        default: return false;
    }
    return true;
}

bool OrientPackedPicture(OrientTransform transform, uint32_t width, uint32_t height, int bitsPerPixel,
                         const void* src, void* dst) {
    const Mapping* m = MappingOf(transform);
    if (!m || bitsPerPixel <= 0) return false;
    const size_t pixelBytes = static_cast<size_t>(bitsPerPixel) / 8;
    const uint32_t dstW = m->transposes ? height : width;
    return OrientPicture(transform, width, height, bitsPerPixel, src, size_t{width} * pixelBytes, dst,
                         size_t{dstW} * pixelBytes);
}

void OrientImage(int32_t code, uint32_t width, uint32_t height, const void* src, void* dst,
                 int bitsPerPixel) {
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 48) return;
    const OrientTransform t = OrientationTransformOf(code);
    if (t == OrientTransform::None) return;
    OrientPackedPicture(t, width, height, bitsPerPixel, src, dst);
}
