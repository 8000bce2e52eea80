#include "modules/camera_logic/orientation.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// A pixel is P values of type T, copied as a whole.
template <class T, int P>
inline void CopyPixel(const T* from, T* to) {
    for (int k = 0; k < P; ++k) to[k] = from[k];
}

template <class T, int P>
void Rotate180(uint32_t w, uint32_t h, const T* src, T* dst) {
    if (w == 0 || h == 0) return;
    const size_t n = size_t{w} * h;
    const T* from = src + (n - 1) * P;
    for (size_t i = 0; i < n; ++i, from -= P, dst += P) CopyPixel<T, P>(from, dst);
}

template <class T, int P>
void MirrorH(uint32_t w, uint32_t h, const T* src, T* dst) {
    if (w == 0 || h == 0) return;
    const size_t row = size_t{w} * P;
    for (uint32_t y = 0; y < h; ++y) {
        const T* from = src + y * row + row - P;
        T* to = dst + y * row;
        for (uint32_t x = 0; x < w; ++x, from -= P, to += P) CopyPixel<T, P>(from, to);
    }
}

template <class T, int P>
void MirrorV(uint32_t w, uint32_t h, const T* src, T* dst) {
    if (w == 0 || h == 0) return;
    const size_t row = size_t{w} * P;
    for (uint32_t y = 0; y < h; ++y)
        std::memcpy(dst + y * row, src + (size_t{h} - 1 - y) * row, row * sizeof(T));
}

// The four transposing transforms. The destination is H pixels wide and W
// rows high; destination pixel (x', y') takes source pixel
//   x = flipX ? W - 1 - y' : y',   y = flipY ? H - 1 - x' : x'.
// It is written in bands of `tile` destination rows, each band in tiles of
// `tile` destination columns, so the source is read in square blocks that
// stay in the cache. Tiles at the right and bottom edge are cut to what is
// left, so any size is covered.
template <class T, int P, bool flipX, bool flipY>
void Transpose(uint32_t w, uint32_t h, const T* src, T* dst, uint32_t tile) {
    if (w == 0 || h == 0) return;
    const ptrdiff_t srcRow = ptrdiff_t{w} * P;
    const ptrdiff_t step = flipY ? -srcRow : srcRow;  // source step per destination column
    for (uint32_t by = 0; by < w; by += tile) {
        const uint32_t yEnd = std::min(by + tile, w);
        for (uint32_t bx = 0; bx < h; bx += tile) {
            const uint32_t xEnd = std::min(bx + tile, h);
            for (uint32_t yd = by; yd < yEnd; ++yd) {
                const uint32_t sx = flipX ? w - 1 - yd : yd;
                const uint32_t sy = flipY ? h - 1 - bx : bx;
                const T* from = src + ptrdiff_t{sy} * srcRow + ptrdiff_t{sx} * P;
                T* to = dst + (size_t{yd} * h + bx) * P;
                for (uint32_t xd = bx; xd < xEnd; ++xd, from += step, to += P)
                    CopyPixel<T, P>(from, to);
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

#define KDX_DEFINE_ORIENT_WORKERS(bits, T, P)                                           \
    void OrientImage##bits##_Rotate90(uint32_t w, uint32_t h, const T* src, T* dst) {   \
        Transpose<T, P, false, true>(w, h, src, dst, OrientationTileSize(w, h, bits));  \
    }                                                                                   \
    void OrientImage##bits##_Rotate180(uint32_t w, uint32_t h, const T* src, T* dst) {  \
        Rotate180<T, P>(w, h, src, dst);                                                \
    }                                                                                   \
    void OrientImage##bits##_Rotate270(uint32_t w, uint32_t h, const T* src, T* dst) {  \
        Transpose<T, P, true, false>(w, h, src, dst, OrientationTileSize(w, h, bits));  \
    }                                                                                   \
    void OrientImage##bits##_MirrorH(uint32_t w, uint32_t h, const T* src, T* dst) {    \
        MirrorH<T, P>(w, h, src, dst);                                                  \
    }                                                                                   \
    void OrientImage##bits##_MirrorV(uint32_t w, uint32_t h, const T* src, T* dst) {    \
        MirrorV<T, P>(w, h, src, dst);                                                  \
    }                                                                                   \
    void OrientImage##bits##_R90andMH(uint32_t w, uint32_t h, const T* src, T* dst) {   \
        Transpose<T, P, false, false>(w, h, src, dst, OrientationTileSize(w, h, bits)); \
    }                                                                                   \
    void OrientImage##bits##_R90andMV(uint32_t w, uint32_t h, const T* src, T* dst) {   \
        Transpose<T, P, true, true>(w, h, src, dst, OrientationTileSize(w, h, bits));   \
    }

KDX_DEFINE_ORIENT_WORKERS(8, uint8_t, 1)
KDX_DEFINE_ORIENT_WORKERS(16, uint16_t, 1)
KDX_DEFINE_ORIENT_WORKERS(24, uint8_t, 3)
KDX_DEFINE_ORIENT_WORKERS(48, uint16_t, 3)
#undef KDX_DEFINE_ORIENT_WORKERS

namespace {

template <class T>
using Worker = void (*)(uint32_t, uint32_t, const T*, T*);

template <class T>
struct WorkerSet {
    Worker<T> rotate90, rotate180, rotate270, mirrorH, mirrorV, r90andMH, r90andMV;
};

template <class T>
Worker<T> Pick(const WorkerSet<T>& set, OrientTransform t) {
    switch (t) {
        case OrientTransform::Rotate90: return set.rotate90;
        case OrientTransform::Rotate180: return set.rotate180;
        case OrientTransform::Rotate270: return set.rotate270;
        case OrientTransform::MirrorH: return set.mirrorH;
        case OrientTransform::MirrorV: return set.mirrorV;
        case OrientTransform::R90andMH: return set.r90andMH;
        case OrientTransform::R90andMV: return set.r90andMV;
        default: return nullptr;
    }
}

#define KDX_WORKER_SET(bits)                                            \
    {                                                                   \
        OrientImage##bits##_Rotate90, OrientImage##bits##_Rotate180,    \
            OrientImage##bits##_Rotate270, OrientImage##bits##_MirrorH, \
            OrientImage##bits##_MirrorV, OrientImage##bits##_R90andMH,  \
            OrientImage##bits##_R90andMV                                \
    }

const WorkerSet<uint8_t> kWorkers8 = KDX_WORKER_SET(8);
const WorkerSet<uint16_t> kWorkers16 = KDX_WORKER_SET(16);
const WorkerSet<uint8_t> kWorkers24 = KDX_WORKER_SET(24);
const WorkerSet<uint16_t> kWorkers48 = KDX_WORKER_SET(48);
#undef KDX_WORKER_SET

template <class T>
void Run(const WorkerSet<T>& set, OrientTransform t, uint32_t w, uint32_t h, const void* src,
         void* dst) {
    if (Worker<T> worker = Pick(set, t))
        worker(w, h, static_cast<const T*>(src), static_cast<T*>(dst));
}

}  // namespace

void OrientImage(int32_t code, uint32_t width, uint32_t height, const void* src, void* dst,
                 int bitsPerPixel) {
    if (!src || !dst || width == 0 || height == 0) return;
    const OrientTransform t = OrientationTransformOf(code);
    switch (bitsPerPixel) {
        case 8: Run(kWorkers8, t, width, height, src, dst); break;
        case 16: Run(kWorkers16, t, width, height, src, dst); break;
        case 24: Run(kWorkers24, t, width, height, src, dst); break;
        case 48: Run(kWorkers48, t, width, height, src, dst); break;
        default: break;
    }
}
