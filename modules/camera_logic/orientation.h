// Rotation and mirroring of camera frames. A camera mounted turned or
// mirrored hands out every frame through one of these workers: the frame
// converter writes the frame into a work buffer, and the worker for the
// camera's OrientationMode writes the turned frame into the caller's
// buffer. Frames are packed (no padding between rows), first row first;
// the order of the components inside a pixel is never changed.
#pragma once

#include <cstdint>

// OrientationMode codes; each transform has two codes with one meaning.
enum OrientationModeCode : int32_t {
    ORIENT_NONE = 0,
    ORIENT_ROTATE90 = 1,
    ORIENT_ROTATE180 = 2,
    ORIENT_ROTATE270 = 4,
    ORIENT_MIRROR_H = 8,
    ORIENT_R90_AND_MH = 9,
    ORIENT_MIRROR_V = 10,
    ORIENT_R90_AND_MV = 12,
    ORIENT_MIRROR_V_ALT = 16,
    ORIENT_R90_AND_MV_ALT = 17,
    ORIENT_MIRROR_H_ALT = 18,
    ORIENT_R90_AND_MH_ALT = 20,
    ORIENT_ROTATE180_ALT = 24,
    ORIENT_ROTATE270_ALT = 25,
    ORIENT_NONE_ALT = 26,
    ORIENT_ROTATE90_ALT = 28,
};

// The seven transforms behind the codes.
enum class OrientTransform {
    None,       // 0, 26
    Rotate90,   // 1, 28: rotate 90 degrees clockwise
    Rotate180,  // 2, 24
    Rotate270,  // 4, 25: rotate 90 degrees counter-clockwise
    MirrorH,    // 8, 18: mirror left-right
    MirrorV,    // 10, 16: mirror top-bottom
    R90andMH,   // 9, 20: transpose
    R90andMV,   // 12, 17: anti-transpose
    Unknown,    // any code outside the table
};

OrientTransform OrientationTransformOf(int32_t code);

// True when the code swaps width and height: (code & 5) != 0.
constexpr bool OrientationTransposes(int32_t code) { return (code & 5) != 0; }

// The code whose transform undoes the code's own: a frame stored turned by
// `code` comes back to the sensor's orientation through it. 0 for 0 and
// 26, -1 for a code outside the table.
int32_t OrientationInverseCode(int32_t code);

// Side of the square tiles the transposing workers walk: 16 for one- and
// three-byte pixels, 8 for two- and six-byte pixels, 2 when the frame is
// narrower or lower than that.
uint32_t OrientationTileSize(uint32_t width, uint32_t height, int bitsPerPixel);

// Writes the frame (W x H pixels of bitsPerPixel 8, 16, 24 or 48) turned by
// the code into dst, which must hold W x H pixels. Unknown codes and pixel
// sizes write nothing, and so do codes 0 and 26 (the converters write the
// caller's buffer themselves for those). Source and destination must not
// overlap.
void OrientImage(int32_t code, uint32_t width, uint32_t height, const void* src, void* dst,
                 int bitsPerPixel);

// The workers, one per transform and pixel size: (W, H, source, destination).
#define KDX_ORIENT_WORKERS(bits, T)                                                   \
    void OrientImage##bits##_Rotate90(uint32_t w, uint32_t h, const T* src, T* dst);  \
    void OrientImage##bits##_Rotate180(uint32_t w, uint32_t h, const T* src, T* dst); \
    void OrientImage##bits##_Rotate270(uint32_t w, uint32_t h, const T* src, T* dst); \
    void OrientImage##bits##_MirrorH(uint32_t w, uint32_t h, const T* src, T* dst);   \
    void OrientImage##bits##_MirrorV(uint32_t w, uint32_t h, const T* src, T* dst);   \
    void OrientImage##bits##_R90andMH(uint32_t w, uint32_t h, const T* src, T* dst);  \
    void OrientImage##bits##_R90andMV(uint32_t w, uint32_t h, const T* src, T* dst);
KDX_ORIENT_WORKERS(8, uint8_t)
KDX_ORIENT_WORKERS(16, uint16_t)
KDX_ORIENT_WORKERS(24, uint8_t)
KDX_ORIENT_WORKERS(48, uint16_t)
#undef KDX_ORIENT_WORKERS
