// Rotation and mirroring of camera frames. A camera mounted turned or
// mirrored hands out every frame through one of these workers: the frame
// converter writes the frame into a work buffer, and the worker for the
// camera's OrientationMode writes the turned frame into the caller's
// buffer. Frames are packed (no padding between rows), first row first;
// the order of the components inside a pixel is never changed. The codes,
// OrientImage and the kernel behind the workers are in image_core/.
#pragma once

#include <cstdint>

#include "image_core/orientation.h"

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
