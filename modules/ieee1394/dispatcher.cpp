// DriverProc of the IEEE 1394 module: module-wide messages first, then the
// device number picks a camera slot and the slot's kind picks the routing
// table. Messages whose handlers are not part of this module yet answer -2,
// as every unknown message does.
#include "camera_control/driver_proc.h"
#include "modules/ieee1394/bus_access.h"
#include "modules/ieee1394/camera_logic/camera_kind.h"
#include "modules/ieee1394/camera_open.h"
#include "modules/ieee1394/command_mailbox.h"
#include "modules/ieee1394/module_state.h"

namespace {

int HandleGetDeviceCount() { return Module().cameraCount; }

// Kinds 20-23, 33 and 34.
int RouteMain(int msg, int slot, intptr_t a, intptr_t b, intptr_t c) {
    switch (msg) {
    case DP_OPEN:
        return OpenCamera(slot);
    case DP_CLOSE:
        return CloseCamera(slot);
    default:
        return DP_RESULT_UNSUPPORTED;
    }
}

// Legacy kinds, identity values left unmapped, 35, 36 and empty slots.
int RouteLegacy(int msg, int slot, intptr_t a, intptr_t b, intptr_t c) {
    // The legacy camera handlers join with the legacy camera kinds.
    return DP_RESULT_UNSUPPORTED;
}

}  // namespace

KDX_DRIVER_EXPORT int DriverProc(int msg, int device, intptr_t a, intptr_t b, intptr_t c) {
    switch (msg) {
    case DP_GET_DEVICE_COUNT:
        return HandleGetDeviceCount();
    case DP_STORE_CONTEXT:
        return 1;
    case DP_SET_OWNER_WINDOW:
        return DP_RESULT_UNSUPPORTED;
    case DP_ABORT: {
        // Clears the command registers of the addressed camera; the outcome
        // does not matter.
        int slot = SlotOfDevice(device);
        if (slot) WriteQuadlet(Module().slots[slot], mailbox::kCommand, 0);
        return 1;
    }
    default:
        break;
    }
    // A device number that names no camera is refused rather than taken as
    // the first camera.
    int slot = SlotOfDevice(device);
    if (slot == 0) return DP_RESULT_BUSY;
    if (IsNewGenerationKind(Module().slots[slot].kind)) return RouteMain(msg, slot, a, b, c);
    return RouteLegacy(msg, slot, a, b, c);
}
