// Rules of the camera container that depend on the camera's kind or trigger
// mode: the starting sizes of the image buffers (grown past them when the
// camera's picture needs more), the record forms of TRVA and IRIG data, and
// where a recording keeps its IRIG time.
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

// Where the recording header keeps IRIG time: none without IRIG recording,
// a side file for the kinds with per-frame codes, else the trigger frame's
// time in the header (a CihIrigMode).
int IrigModeOf(int kind, bool haveIrig, bool irigOn);

// A trigger mode's code: the top byte, except the two-stage modes, whose
// variants differ in the low bits.
int TriggerCode(int mode);

// Kinds whose random-centre and random-manual recordings are segments of
// varying length (the camera reports each segment's frame count).
bool IsSegmentedRandomKind(int kind);
// Kinds whose recording positions of the trigger modes are counted in
// absolute frames: the segmented kinds and the current high-speed kinds.
bool IsAbsoluteTriggerKind(int kind);
