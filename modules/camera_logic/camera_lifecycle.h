// The life of a new-generation camera in any camera module: the open
// sequence (identification, stored settings, tone tables, calibration
// values), the close sequence, and the module-wide set-up and release at
// attach and detach. The module's transport carries every exchange.
#pragma once

class CameraModule;
struct CameraBuffers;

// DP_OPEN: 1 when the camera is open (at once for an open slot); 0 before
// the module found its cameras or when a command the open cannot do
// without fails. A failure leaves the buffers made and the slot closed; one
// after the camera's start-up value was cleared first gives it back.
int OpenCamera(CameraModule& module, int slot);
// DP_CLOSE: completes a pending transfer, returns the camera to live
// mode, restores its start-up value, saves its settings and frees its
// buffers; 1 (also for a slot that is not open).
int CloseCamera(CameraModule& module, int slot);

// Guard bands of the tone tables (inputs below 0 give 0, above 1023 full
// scale); the middle is computed with the look-up table.
void FillToneGuardBands(CameraBuffers& buffers);

// Module attach: the module-wide buffers and default tables.
void InitModuleGlobals(CameraModule& module);
// Module detach: closes every open camera with the module's close worker,
// then frees the module-wide buffers.
using CloseCameraWorker = int (*)(CameraModule& module, int slot);
void FreeModuleGlobals(CameraModule& module, CloseCameraWorker closeCamera = CloseCamera);
