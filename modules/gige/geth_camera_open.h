// Opening and closing a Gigabit-Ethernet camera: the open sequence
// (identity, firmware, live frame, start-up value, defaults and stored
// settings, dark reference, shading mode, tone tables, synchronisation,
// reference gains, address, pixel gains, variable entries, edge mode,
// colour matrix, auto exposure) and the close.
#pragma once

struct GEthModuleState;

// 1 opened (or already open); 0 or -1 failed (the caller closes the camera
// again). A failure after the camera's start-up value was cleared gives it
// back first.
int OpenGEthCamera(GEthModuleState& module, int device);
// Back to live, start-up value given back, settings saved, buffers freed;
// 1 (also for a camera that is not open), -1 when the module mutex is not
// had within 60000 ms.
int CloseGEthCamera(GEthModuleState& module, int device);
