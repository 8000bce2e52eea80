// Frame and time arithmetic on a board's memory ring for callers that play
// recordings back themselves: ring positions relative to the recorded area,
// times relative to the trigger, and the time range over the boards whose
// display a caller has registered.
#pragma once

#include <cstdint>

namespace early {

constexpr int kOutsideArea = -100000000;

// Index of ring position f from AreaStart; kOutsideArea outside the area.
int AluRelativeFrame(int b, int f);
// Ring position of time t (microseconds from the trigger) into *position and
// its index from AreaStart; -1 (and *position -1) outside the area.
int AluFrameNo(int b, int t, int* position);
// Recomputes the time range (microseconds from the trigger).
void RecomputeTimeRange();
int SetPlayMode(int mode, int value);
int SetPlayArea(int low, int high);

}  // namespace early
