// The value rules of the J8 and LYN cameras' setup pages that need no
// widgets: which entry a camera's reading selects, and when the 3K cameras
// offer the dual slope shutter.
#pragma once

#include <cstdint>

namespace kdx::viewer {

// Item data of the chroma entry a camera's chroma reading selects; -1 when
// no entry fits.
int ChromaItemOf(int value);

// Whether the dual slope shutter combo is offered. The 3K cameras (33, 34)
// need type 33 or a version above 115, a trigger mode other than random
// reset and a shutter value below 100000; every other type always.
bool DualSlopeOffered(int32_t deviceType, int32_t version, int32_t triggerMode, int32_t shutterValue);

// Head choice of the Extra page: the radio index (0..2) the camera's current
// head selects, or -1 when the reading names no head.
int HeadChoiceOf(int head);

// The IRIG time offset's bounds in microseconds.
inline constexpr int kIrigOffsetMin = -999999;
inline constexpr int kIrigOffsetMax = 999999;

}  // namespace kdx::viewer
