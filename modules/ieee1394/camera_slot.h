// One camera of the IEEE 1394 module: where it is on the bus, what it is,
// and the state of its isochronous receive.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/device_io.h"
#include "platform/sync.h"

struct CameraSlot {
    char devicePath[256] = {};  // device-interface path, opened anew for every access
    uint32_t kind = 0;          // CameraKind; an identity value until the camera is opened
    uint32_t firmwareVersion = 0;
    uint32_t order = 0;  // position used by the device-number mapping
    int32_t defectCorrection = 0;
    int32_t defectCount = 0;
    uint32_t defects[1024] = {};  // x in bits 0-15, y in bits 16-31
    int32_t legacyImageProcessMode = 0;
    uint8_t legacyChannelTables[3][256] = {};
    uint32_t width = 0;
    uint32_t height = 0;
    // Where the frame window lies on the sensor (kinds 33 and 34 read it
    // from the camera; the others centre the window).
    uint32_t originX = 0;
    uint32_t originY = 0;
    HANDLE listenHandle = INVALID_HANDLE_VALUE;  // open isochronous receive
    OVERLAPPED listenOverlapped{};               // its completion; event made at open
    std::unique_ptr<kdx::Event> listenEvent;     // auto-reset, owned here
};
