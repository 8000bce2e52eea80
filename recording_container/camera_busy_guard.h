// Holds the process-wide camera-busy flag at 1 for a scope, so that the
// live threads skip their transfer while a setter talks to the camera; the
// flag drops back to 0 on every return path.
#pragma once

#include "recording_container/camera_busy_flag.h"

class CameraBusyGuard {
public:
    CameraBusyGuard() { ZvcCameraBusyFlag().store(1); }
    ~CameraBusyGuard() { ZvcCameraBusyFlag().store(0); }
    CameraBusyGuard(const CameraBusyGuard&) = delete;
    CameraBusyGuard& operator=(const CameraBusyGuard&) = delete;
};
