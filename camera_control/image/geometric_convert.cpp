// The geometric workers, the dispatcher and the image object's three entry
// points.
#include "camera_control/image/geometric_convert.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "camera_control/image/image_data.h"
#include "image_core/orientation.h"

// Turns and mirrors pictures whose rows are padded to a multiple of four samples, in the image
// object's own buffers or between two caller buffers. An orientation code becomes a transform,
// ImageProcess picks the worker for the bit count, and the worker runs the shared kernel through
// Apply. The conversions share currentGeometricMode_ and the size in bmpInfo_: a transposing code
// leaves width and height swapped, and the next conversion swaps them back first. Row lengths
// count samples, not bytes: 5 pixels give 8 at 8 bits and 16 at 24 or 48 bits; 0 marks an unknown
// bit count.
size_t GeometricRowLength(uint32_t width, int bits) {
    const size_t w = width;
    switch (bits) {
        case 8:
        case 16: return (w + 3) & ~size_t{3};
        case 24:
        case 48: return (3 * w + 3) & ~size_t{3};
        case 32: return 4 * w;
        default: return 0;
    }
}

namespace {

// One transform on one layout, through the shared kernel; the padding
// behind each destination row is written as zeros.
template <class T, int P>
void Apply(OrientTransform t, uint32_t width, uint32_t height, const T* src, T* dst, int bits) {
    // An empty picture or a null pointer leaves the destination untouched.
    if (width == 0 || height == 0 || !src || !dst) return;
    const bool transposes = TransformTransposes(t);
    // A transposing transform makes the source height the new row width, so the padding changes
    // too: 5 x 3 at 8 bits has source rows of 8 samples, and its quarter turn has 5 rows of 4.
    const uint32_t dstW = transposes ? height : width;
    const uint32_t dstH = transposes ? width : height;
    const size_t srcRow = GeometricRowLength(width, bits);
    const size_t dstRow = GeometricRowLength(dstW, bits);
    // The kernel takes strides in bytes, hence the factor sizeof(T); if it refuses, the padding is
    // not written either.
    if (!OrientPicture(t, width, height, bits, src, srcRow * sizeof(T), dst, dstRow * sizeof(T))) return;
    // Samples that carry pixels; width is widened before the product so that it cannot wrap at 32
    // bits. For 32-bit pixels this equals dstRow and the fill below is empty.
    const size_t used = size_t{dstW} * P;
    for (size_t y = 0; y < dstH; ++y) std::fill(dst + y * dstRow + used, dst + (y + 1) * dstRow, T{0});
}

}  // namespace

// Defines the seven workers of one layout. T, P and bits must agree, since bits sets the row
// length while P sets where the padding starts: bits is P times the bits of T.
#define KDX_DEFINE_GEOMETRIC(prefix, T, P, bits)                            \
    void prefix##_Rotate90(uint32_t w, uint32_t h, const T* s, T* d) {      \
        Apply<T, P>(OrientTransform::Rotate90, w, h, s, d, bits);           \
    }                                                                       \
    void prefix##_Rotate180(uint32_t w, uint32_t h, const T* s, T* d) {     \
        Apply<T, P>(OrientTransform::Rotate180, w, h, s, d, bits);          \
    }                                                                       \
    void prefix##_Rotate270(uint32_t w, uint32_t h, const T* s, T* d) {     \
        Apply<T, P>(OrientTransform::Rotate270, w, h, s, d, bits);          \
    }                                                                       \
    void prefix##_MirrorH(uint32_t w, uint32_t h, const T* s, T* d) {       \
        Apply<T, P>(OrientTransform::MirrorH, w, h, s, d, bits);            \
    }                                                                       \
    void prefix##_MirrorV(uint32_t w, uint32_t h, const T* s, T* d) {       \
        Apply<T, P>(OrientTransform::MirrorV, w, h, s, d, bits);            \
    }                                                                       \
    void prefix##_R90andMH(uint32_t w, uint32_t h, const T* s, T* d) {      \
        Apply<T, P>(OrientTransform::R90andMH, w, h, s, d, bits);           \
    }                                                                       \
    void prefix##_R90andMV(uint32_t w, uint32_t h, const T* s, T* d) {      \
        Apply<T, P>(OrientTransform::R90andMV, w, h, s, d, bits);           \
    }

KDX_DEFINE_GEOMETRIC(ImageProcess8BitGray, uint8_t, 1, 8)
KDX_DEFINE_GEOMETRIC(ImageProcess16BitGray, uint16_t, 1, 16)
KDX_DEFINE_GEOMETRIC(ImageProcess8BitColor, uint8_t, 3, 24)
KDX_DEFINE_GEOMETRIC(ImageProcess32BitColor, uint8_t, 4, 32)
KDX_DEFINE_GEOMETRIC(ImageProcess16BitColor, uint16_t, 3, 48)
#undef KDX_DEFINE_GEOMETRIC

namespace {

template <class T>
using GeometricWorker = void (*)(uint32_t, uint32_t, const T*, T*);

// Returns null for a code without a pixel transform, which makes the caller write nothing. All
// seven workers of a sample type share one signature, so the compiler does not notice two swapped
// arguments.
template <class T>
GeometricWorker<T> PickWorker(OrientTransform t, GeometricWorker<T> r90, GeometricWorker<T> r180,
                              GeometricWorker<T> r270, GeometricWorker<T> mh, GeometricWorker<T> mv,
                              GeometricWorker<T> tr, GeometricWorker<T> atr) {
    switch (t) {
        case OrientTransform::Rotate90: return r90;
        case OrientTransform::Rotate180: return r180;
        case OrientTransform::Rotate270: return r270;
        case OrientTransform::MirrorH: return mh;
        case OrientTransform::MirrorV: return mv;
        case OrientTransform::R90andMH: return tr;
        case OrientTransform::R90andMV: return atr;
        default: return nullptr;
    }
}

// Keeps the worker order in one place; it must follow the parameter order of PickWorker.
#define KDX_PICK(prefix, T, t)                                                                    \
    PickWorker<T>(t, prefix##_Rotate90, prefix##_Rotate180, prefix##_Rotate270, prefix##_MirrorH, \
                  prefix##_MirrorV, prefix##_R90andMH, prefix##_R90andMV)

}  // namespace

// bits counts a whole pixel, so 48 means three 16-bit samples. The destination must hold the
// transformed picture with its padded rows; an unknown code or bit count leaves it untouched.
void CImageData::ImageProcess(uint32_t width, uint32_t height, const void* src, void* dst, int bits,
                              int code) {
    const OrientTransform t = OrientationTransformOf(code);
    const auto* s8 = static_cast<const uint8_t*>(src);
    auto* d8 = static_cast<uint8_t*>(dst);
    const auto* s16 = static_cast<const uint16_t*>(src);
    auto* d16 = static_cast<uint16_t*>(dst);
    switch (bits) {
        case 8:
            if (auto f = KDX_PICK(ImageProcess8BitGray, uint8_t, t)) f(width, height, s8, d8);
            break;
        case 16:
            if (auto f = KDX_PICK(ImageProcess16BitGray, uint16_t, t)) f(width, height, s16, d16);
            break;
        case 24:
            if (auto f = KDX_PICK(ImageProcess8BitColor, uint8_t, t)) f(width, height, s8, d8);
            break;
        case 32:
            if (auto f = KDX_PICK(ImageProcess32BitColor, uint8_t, t)) f(width, height, s8, d8);
            break;
        case 48:
            if (auto f = KDX_PICK(ImageProcess16BitColor, uint16_t, t)) f(width, height, s16, d16);
            break;
        default: break;
    }
}
#undef KDX_PICK

// Its own inverse, so the same call applies and undoes the swap; biSizeImage is left to the
// caller.
void CImageData::SwapDescribedSize() {
    std::swap(bmpInfo_.bmiHeader.biWidth, bmpInfo_.bmiHeader.biHeight);
}

void CImageData::GeometricConvertion(int code) {
    if (!initialised_) return;
    // A code outside the table has no transform: the picture, its
    // description and the current mode stay as they are (an empty work
    // area must not be copied over the picture).
    const OrientTransform transform = OrientationTransformOf(code);
    if (transform == OrientTransform::Unknown) return;
    // A reference, so the swap below shows in the sizes read through it.
    BITMAPINFOHEADER& hdr = bmpInfo_.bmiHeader;
    // Likewise a picture of a bit count no worker knows.
    if (GeometricRowLength(1, (is16Bit_ ? 2 : 1) * hdr.biBitCount) == 0) return;
    // The picture holds an untransformed frame; the description may still
    // show the previous transform.
    if (OrientationTransposes(currentGeometricMode_)) SwapDescribedSize();
    // A negative biHeight, the bitmap mark for top-down rows, also ends here, before the casts to
    // unsigned could make it a huge row count.
    if (hdr.biWidth <= 0 || hdr.biHeight <= 0) {
        currentGeometricMode_ = code;
        return;
    }
    const uint32_t w = static_cast<uint32_t>(hdr.biWidth);
    const uint32_t h = static_cast<uint32_t>(hdr.biHeight);
    const int bc = hdr.biBitCount;
    const bool transposes = OrientationTransposes(code);
    // Widened to 64 bits before the product. The two sizes can differ through padding alone: 3 x 5
    // at 8 bits takes 5 rows of 4, its quarter turn 3 rows of 8, so 20 becomes 24.
    const uint64_t srcBytes = uint64_t{RowBytes(w, bc)} * h;
    const uint64_t resultBytes = transposes ? uint64_t{RowBytes(h, bc)} * w : srcBytes;
    const bool writes = transform != OrientTransform::None;
    // Tested before the work area is allocated and before the size is narrowed to int.
    if (resultBytes > kMaxImageBytes) return;
    if (!writes) {  // codes 0 and 26: the picture stays as it is
        // The description is back to the untransformed size by now; a transposing mode left here
        // would make the next call swap it again.
        currentGeometricMode_ = code;
        return;
    }

    if (!is16Bit_) {
        if (srcBytes > imageBuffer_.size()) return;  // the buffer does not hold the picture
        // The result is built apart, because a turn in place would overwrite pixels not yet read.
        std::vector<uint8_t> work;
        try {
            work.assign(resultBytes, 0);
        } catch (const std::bad_alloc&) {
            return;
        }
        ImageProcess(w, h, imageBuffer_.data(), work.data(), bc, code);
        // Growing waits until the result is in the work area, so the old contents are no longer
        // needed; data() is fetched again afterwards because the storage may have moved.
        if (resultBytes > srcBytes && !ReAllocateBuffer(static_cast<int>(resultBytes), 0)) return;
        std::memcpy(imageBuffer_.data(), work.data(), resultBytes);
    } else {
        // The 16-bit rows are the 8-bit rows with every byte widened.
        if (srcBytes > buffer16_.size()) return;
        std::vector<uint16_t> work;
        try {
            // resultBytes serves as a count of 16-bit samples here, one for each byte of the 8-bit
            // layout.
            work.assign(resultBytes, 0);
        } catch (const std::bad_alloc&) {
            return;
        }
        // The header keeps the 8-bit count, so 8 becomes 16 and 24 becomes 48 for the dispatcher.
        ImageProcess(w, h, buffer16_.data(), work.data(), 2 * bc, code);
        if (resultBytes > srcBytes) {
            // The 16-bit buffer takes the result, so it is the one that
            // grows (its contents are in the work area); the 8-bit buffer
            // grows with it for the conversion that follows.
            if (!ReAllocate16BitBuffer(static_cast<int>(2 * resultBytes), 0)) return;
            if (!ReAllocateBuffer(static_cast<int>(resultBytes), 0)) return;
        }
        std::memcpy(buffer16_.data(), work.data(), resultBytes * sizeof(uint16_t));
    }
    // The description turns only once the turned picture is in the buffer.
    if (transposes) {
        SwapDescribedSize();
        hdr.biSizeImage = static_cast<DWORD>(resultBytes);
    }
    // Tells the next call whether it has a swap to undo.
    currentGeometricMode_ = code;
}

void CImageData::GeometricConvertion8bit(const BYTE* source, BYTE* destination, int code) {
    ConvertCallerPicture(source, destination, code, 1);
}

void CImageData::GeometricConvertion16bit(const uint16_t* source, uint16_t* destination, int code) {
    ConvertCallerPicture(source, destination, code, 2);
}

// Converts between caller buffers and leaves the object's own pixels alone, but updates its
// description and mode. The source must have the untransformed described size; neither buffer's
// capacity is checked. widen is the bytes per sample, so a 24-bit description with 2 selects the
// 48-bit workers.
void CImageData::ConvertCallerPicture(const void* source, void* destination, int code, int widen) {
    if (!initialised_) return;
    if (OrientationTransformOf(code) == OrientTransform::Unknown) return;
    if (OrientationTransposes(currentGeometricMode_)) SwapDescribedSize();
    const BITMAPINFOHEADER& hdr = bmpInfo_.bmiHeader;
    if (hdr.biWidth > 0 && hdr.biHeight > 0)
        ImageProcess(static_cast<uint32_t>(hdr.biWidth), static_cast<uint32_t>(hdr.biHeight),
                     source, destination, widen * hdr.biBitCount, code);
    // Comes after the conversion, which needs the source size: 640 x 480 is read as such, then
    // described as 480 x 640.
    if (OrientationTransposes(code)) SwapDescribedSize();
    currentGeometricMode_ = code;
}
