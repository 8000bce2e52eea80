// Starting sizes of a camera container's image buffers by camera kind. The
// container grows a buffer past its starting size when the camera's picture
// needs more.
#pragma once

#include <cstdint>

struct CameraBufferSizes {
    int image8 = 0;   // bytes; 0: keep the buffers the container has
    int image16 = 0;  // bytes; 0: no 16-bit picture
};

CameraBufferSizes CameraBufferSizesOfKind(int kind);

// Kinds whose pictures have 10 significant bits (16-bit pictures).
bool IsTenBitKind(int kind);
// Kinds that keep their IRIG time codes in a side file (one per frame),
// against those that keep only the trigger frame's time in the header.
bool IsIrigFileKind(int kind);
// Kinds whose frame-data records hold TRVA samples and IRIG codes in 32-bit
// words, and the legacy kinds with separate byte records.
bool IsWordRecordKind(int kind);
bool IsLegacyRecordKind(int kind);
