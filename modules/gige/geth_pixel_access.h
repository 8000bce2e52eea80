// DP_PIXEL_ACCESS of a Gigabit-Ethernet camera: the value of one pixel of
// the last frame (sub-command 0) and the command-96 calibration sweep (5).
// The camera keeps no channel gains of the host's, so the other
// sub-commands are not supported.
#pragma once

#include <cstdint>

struct GEthModuleState;

// Sub-command 0: the pixel of the last frame (a monochrome camera's
// frame-buffer value, a colour camera's demosaiced R << 20 | G << 10 | B),
// or -1 for a position outside the current frame; 5: 1 or -1; any other:
// -2.
int GEthPixelAccess(GEthModuleState& module, int slot, int32_t command, intptr_t x, intptr_t y);
