// Rotation and mirroring of pictures held by the image object. Seven
// transforms (the OrientationMode codes of the camera modules, with the
// same meaning) for each of five pixel layouts, walking the picture row by
// row. Unlike the camera modules' packed frames, these rows are padded:
//
//   bits  a pixel                 a row of w pixels
//   8     one byte                w bytes padded to a multiple of 4
//   16    one 16-bit sample       w samples padded to a multiple of 4 samples
//   24    blue, green, red bytes  3w bytes padded to a multiple of 4
//   32    four bytes              4w bytes
//   48    three 16-bit samples    3w samples padded to a multiple of 4 samples
//
// Each worker writes every destination row completely, padding included
// (zeros), and reads nothing outside the source rows. Width and height are
// those of the source.
#pragma once

#include <cstddef>
#include <cstdint>

// Values (bytes or 16-bit samples) in one row of the layout, 0 for an
// unknown layout.
size_t GeometricRowLength(uint32_t width, int bits);

#define KDX_GEOMETRIC_WORKERS(prefix, T)                                            \
    void prefix##_Rotate90(uint32_t width, uint32_t height, const T* src, T* dst);  \
    void prefix##_Rotate180(uint32_t width, uint32_t height, const T* src, T* dst); \
    void prefix##_Rotate270(uint32_t width, uint32_t height, const T* src, T* dst); \
    void prefix##_MirrorH(uint32_t width, uint32_t height, const T* src, T* dst);   \
    void prefix##_MirrorV(uint32_t width, uint32_t height, const T* src, T* dst);   \
    void prefix##_R90andMH(uint32_t width, uint32_t height, const T* src, T* dst);  \
    void prefix##_R90andMV(uint32_t width, uint32_t height, const T* src, T* dst);
KDX_GEOMETRIC_WORKERS(ImageProcess8BitGray, uint8_t)
KDX_GEOMETRIC_WORKERS(ImageProcess16BitGray, uint16_t)
KDX_GEOMETRIC_WORKERS(ImageProcess8BitColor, uint8_t)
KDX_GEOMETRIC_WORKERS(ImageProcess32BitColor, uint8_t)
KDX_GEOMETRIC_WORKERS(ImageProcess16BitColor, uint16_t)
#undef KDX_GEOMETRIC_WORKERS
