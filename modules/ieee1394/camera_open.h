// Module start-up and the life of a camera: enumeration of the cameras on
// the bus when the module is attached, opening and closing a new-generation
// camera, and the attach and detach work of the module.
#pragma once

#include <cstdint>

// The class of the IEEE 1394 camera driver's device interfaces.
extern const char* const kIeee1394CameraClassText;

int EnumerateCameras();
int OpenCamera(int slot);
int CloseCamera(int slot);

void InitModuleGlobals();
void FreeModuleGlobals();
// Process attach (reason 1) and detach (reason 0); always 1.
int DllMain(void* module, uint32_t reason, void* reserved);
