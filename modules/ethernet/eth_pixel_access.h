// The calibration handlers of a network camera that differ from the shared
// ones: DP_PIXEL_ACCESS (pixel read-out, channel gains kept, measured and
// sent) and DP_SET_DEFECT_PIXEL_LIST (every entry sent, repeats included).
#pragma once

#include <cstdint>

struct EthModuleState;

// Sub-commands 0-4: 0 the pixel (x = b, y = c) of the last frame read (a
// colour camera's display-table outputs R << 20 | G << 10 | B, a monochrome
// camera's unpacked 10-bit value; -1 outside the frame), 1 and 2 the 64
// channel gains in from / out to b, 3 a live raw frame measured into gains
// at b, 4 the gains sent to the camera. Any other sub-command answers b.
int HandleEthPixelAccess(EthModuleState& module, int slot, int32_t sub, intptr_t b, intptr_t c);

// The first `count` (at most 1024) entries x | y << 16 sorted ascending in
// the caller's array, repeats kept, and each sent with command 141 (kinds
// 22 and 23 add 256 to both coordinates: sensor positions of the window);
// they become the camera's defect list. The count sent, 0 for an empty list
// (command 141 with 0, 0), -1 on failure or for a negative count (nothing
// sent).
int HandleEthSetDefectPixelList(EthModuleState& module, int slot, int32_t count, uint32_t* entries);
