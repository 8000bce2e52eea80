// Variable-resolution modes: any window of the sensor whose read-out time
// fits the frame period, the twenty stored entries per camera, and the
// placing of the live or partition window by the variable mode.
#pragma once

#include <cstdint>

namespace qlox_sig {

struct WindowSize {
    int32_t width;
    int32_t height;
};
WindowSize LargestWindow(int32_t rate);
int32_t LargestWidth(int32_t rate, int32_t height);
// What register 96 holds for a window on the outside clock: the window grown
// from startWidth (128 when 0) as far as the rate allows, then for a head
// value below 100 the counts left after its read-out (at least the margin),
// else the outside period (external-period clock counts) as line times of
// that window << 16 | the counts left over.
uint32_t ExternalLineValue(int32_t rate, int32_t startWidth, int32_t margin, uint16_t headValue, uint32_t period);
int32_t LargestHeightFor(int32_t rate, int32_t width);

// Sets the window w x h (resolution) at x, y (position x << 16 | y).
int SetVariableWindow(int camera, uint32_t resolution, uint32_t position);
// Property 3 after the orientation swap: by the record's variable mode.
int SetLiveResolution(int camera, uint32_t resolution);
int SelectVariableEntry(int camera, int32_t entry);
int ClearVariableEntry(int camera, int32_t entry);
// The shutter list entry nearest a speed (ties to the lower).
int32_t NearestShutter(int camera, int32_t speed);
// Messages 32-39; -2 for others.
int VariableMessage(int camera, int msg, intptr_t a, intptr_t b, intptr_t c);

}  // namespace qlox_sig
