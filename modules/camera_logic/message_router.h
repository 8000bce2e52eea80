// The DriverProc messages every camera module serves alike for the cameras
// of kinds 20-23, 33 and 34: frame reads (a recorded frame retried),
// properties read, lists, defect and partition lists, look-up tables, link
// configuration, variable resolution, colour matrix, auto exposure, pixel
// gain and pixel access. A module handles its own messages (open, close,
// set property, data transfers, and frame reads where its wire needs more)
// and passes the rest here.
#pragma once

#include <cstdint>

class CameraModule;

// The handler's answer, or -2 for a message no shared handler serves.
int RouteCameraMessage(CameraModule& module, int msg, int slot, intptr_t a, intptr_t b, intptr_t c);
