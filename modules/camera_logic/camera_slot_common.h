// The part of a camera slot that every camera module keeps, whatever its
// wire: where the camera is, what it is, its defect list and its current
// frame window. A module's own slot record adds its transport's fields.
#pragma once

#include <cstdint>

struct CameraSlotCommon {
    char devicePath[256] = {};  // device-interface path of the camera
    uint32_t kind = 0;          // CameraKind; an identity value until the camera is opened
    uint32_t firmwareVersion = 0;
    uint32_t order = 0;  // position used by the device-number mapping
    int32_t defectCorrection = 0;
    int32_t defectCount = 0;
    uint32_t defects[1024] = {};  // x in bits 0-15, y in bits 16-31
    uint32_t width = 0;
    uint32_t height = 0;
    // Where the frame window lies on the sensor (kinds 33 and 34 read it
    // from the camera; the others centre the window).
    uint32_t originX = 0;
    uint32_t originY = 0;
};
