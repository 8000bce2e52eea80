// Opening and closing a network camera: the open sequence (identity,
// firmware, frame size, live mode, start-up value, defaults and stored
// settings, calibration, tone tables, channel gains, camera and head
// numbers, pixel gains, variable settings, colour matrix) and the close.
#pragma once

struct EthModuleState;

// DP_OPEN (and each camera the detection finds): 0 before the detection
// or when the camera does not answer commands 16, 17, 54 or 144 (the camera
// is then left closed with its buffers freed, so it can be opened again);
// 1 when open (at once for an open camera).
int OpenEthCamera(EthModuleState& module, int slot);
// DP_CLOSE: back to live, start-up value given back, settings saved,
// buffers freed; 1 (also for a camera that is not open), -1 when the module
// mutex is not free within 3000 ms.
int CloseEthCamera(EthModuleState& module, int slot);
// Closes every open camera.
void CloseAllEthCameras(EthModuleState& module);
