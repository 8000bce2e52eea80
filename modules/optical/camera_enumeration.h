// Module start-up and shut-down: the boards of the optical-link driver's
// interface class are enumerated when the module is attached, every link id
// of each board is asked for a camera and each camera that answers is
// opened with the shared open sequence; open and close of one camera run
// under the module mutex.
#pragma once

#include <cstdint>

// The device-interface class of qoptdrv's boards.
extern const char* const kOpticalBoardClassText;

// 1 when the boards were enumerated (now or before).
int EnumerateOpticalCameras();
// DP_OPEN: 1 for an open camera, 0 when it could not be opened, -1 when the
// module mutex was not had in time.
int OpenOpticalCamera(int slot);
// DP_CLOSE: 1, or -1 when the module mutex was not had in time.
int CloseOpticalCamera(int slot);

// Process attach (reason 1) and detach (reason 0); always 1.
int DllMain(void* module, uint32_t reason, void* reserved);
