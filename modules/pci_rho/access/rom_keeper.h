// Frame copies to the EEPROM service tool: an outside program whose
// top-level window, found by its title, takes a copy of a transferred frame
// by WM_COPYDATA (`RomKeeperFrameData`: dwData the device number the caller
// gave DriverProc, cbData the frame's bytes, lpData the frame). The send
// returns once the tool has handled it.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace qlox_pci {

// The tool's window (one window search), 0 when the tool does not run.
HWND FindRomKeeper(const char* title);

// Sends the copy to the window: 1 sent, 0 when there is no window or no
// frame.
int SendToRomKeeper(HWND window, int device, const void* frame, uint32_t bytes);

}  // namespace qlox_pci
