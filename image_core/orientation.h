// Rotation and mirroring of pictures: the OrientationMode codes, the seven
// transforms behind them, and the one kernel every rotate/mirror worker of
// the system calls (camera frames in the modules, the image object's
// pictures, raw file data). The kernel walks rows of any stride, so packed
// frames and padded DIB rows take the same code.
#pragma once

#include <cstddef>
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

// True for the transforms that swap width and height.
constexpr bool TransformTransposes(OrientTransform t) {
    return t == OrientTransform::Rotate90 || t == OrientTransform::Rotate270 ||
           t == OrientTransform::R90andMH || t == OrientTransform::R90andMV;
}

// True when the code swaps width and height: (code & 5) != 0.
constexpr bool OrientationTransposes(int32_t code) { return (code & 5) != 0; }

// The code whose transform undoes the code's own: a frame stored turned by
// `code` comes back to the sensor's orientation through it. 0 for 0 and
// 26, -1 for a code outside the table.
int32_t OrientationInverseCode(int32_t code);

// Side of the square tiles the transposing walk uses: 16 for one- and
// three-byte pixels (and four-byte ones), 8 for two- and six-byte pixels,
// 2 when the picture is narrower or lower than that.
uint32_t OrientationTileSize(uint32_t width, uint32_t height, int bitsPerPixel);

// The kernel. Writes the W x H picture at src (bitsPerPixel 8, 16, 24, 32
// or 48; rows srcStride bytes apart, first row first) turned by `transform`
// into dst (rows dstStride bytes apart; H x W pixels for the transposing
// transforms). Only the pixels of each destination row are written, never
// the padding behind them; the order of the values inside a pixel is kept.
// None copies. False, with nothing written, for Unknown, another pixel
// size, a null pointer or a stride shorter than a row; an empty picture
// writes nothing and is true. Source and destination must not overlap.
bool OrientPicture(OrientTransform transform, uint32_t width, uint32_t height, int bitsPerPixel,
                   const void* src, size_t srcStride, void* dst, size_t dstStride);

// The kernel on a packed picture (no padding between rows): rows of W
// pixels in the source, of H pixels in the destination when the transform
// transposes.
bool OrientPackedPicture(OrientTransform transform, uint32_t width, uint32_t height, int bitsPerPixel,
                         const void* src, void* dst);

// Packed frames: writes the frame (W x H pixels
// of bitsPerPixel 8, 16, 24 or 48) turned by the code into dst, which must
// hold W x H pixels. Unknown codes and pixel sizes write nothing, and so do
// codes 0 and 26 (the camera converters write the caller's buffer
// themselves for those).
void OrientImage(int32_t code, uint32_t width, uint32_t height, const void* src, void* dst,
                 int bitsPerPixel);
