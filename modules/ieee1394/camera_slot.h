// One camera of the IEEE 1394 module: the slot record the camera logic
// shares with the other camera modules, the legacy cameras' values, and
// the state of the camera's isochronous receive.
#pragma once

#include <cstdint>
#include <memory>

#include "modules/camera_logic/camera_slot_common.h"
#include "platform/device_io.h"
#include "platform/sync.h"

struct CameraSlot : CameraSlotCommon {
    int32_t legacyImageProcessMode = 0;
    uint8_t legacyChannelTables[3][256] = {};
    HANDLE listenHandle = INVALID_HANDLE_VALUE;  // open isochronous receive
    OVERLAPPED listenOverlapped{};               // its completion; event made at open
    std::unique_ptr<kdx::Event> listenEvent;     // auto-reset, owned here
};
