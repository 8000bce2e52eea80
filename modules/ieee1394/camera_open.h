// Module start-up and shut-down: enumeration of the cameras on the bus when
// the module is attached (new-generation cameras are opened with the shared
// open sequence), and the attach and detach work of the module.
#pragma once

#include <cstdint>

// The class of the IEEE 1394 camera driver's device interfaces.
extern const char* const kIeee1394CameraClassText;

int EnumerateCameras();

// Process attach (reason 1) and detach (reason 0); always 1.
int DllMain(void* module, uint32_t reason, void* reserved);
