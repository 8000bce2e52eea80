// DriverProc of the optical-link module: the module-wide messages first,
// whatever the device number; then the device number picks a camera slot
// (a number that names no camera answers -1) and the camera's own messages
// go to the shared handlers over the optical transport.
#include "driver_api/driver_proc.h"
#include "modules/camera_logic/camera_kind.h"
#include "modules/camera_logic/frame_transfer.h"
#include "modules/camera_logic/message_router.h"
#include "modules/camera_logic/property_handlers.h"
#include "modules/optical/camera_enumeration.h"
#include "modules/optical/module_state.h"

namespace {

void* Pointer(intptr_t v) { return reinterpret_cast<void*>(v); }
int32_t Value(intptr_t v) { return static_cast<int32_t>(v); }

// Kinds 20-23, 33 and 34 (the only kinds the open takes).
int RouteCamera(int msg, int slot, intptr_t a, intptr_t b, intptr_t c) {
    OpticalModule& m = Module();
    switch (msg) {
    case DP_OPEN:
        return OpenOpticalCamera(slot);
    case DP_CLOSE:
        return CloseOpticalCamera(slot);
    case DP_SET_PROPERTY:
        return HandleSetProperty(m, slot, Value(a), Value(b), Value(c));
    case DP_TRANSFER_TRVA:
    case DP_TRANSFER_IRIG:
        // One handler: both fetch the frames' 400-byte data records.
        return HandleTransferTrva(m, slot, Value(a), Value(b), Pointer(c));
    default:
        return RouteCameraMessage(m, msg, slot, a, b, c);
    }
}

}  // namespace

KDX_DRIVER_EXPORT int DriverProc(int msg, int device, intptr_t a, intptr_t b, intptr_t c) {
    OpticalModule& m = Module();
    switch (msg) {
    case DP_GET_DEVICE_COUNT:
        return m.cameraCount;
    case DP_SET_OWNER_WINDOW:
        m.ownerWindow = a;
        m.ownerValue = b;
        return DP_RESULT_UNSUPPORTED;
    case DP_ABORT:
        // The optical link has no command register to clear.
        return 1;
    case DP_STORE_CONTEXT:
        m.contextValue = b;
        m.timing.level = static_cast<uint32_t>(device);
        m.timing.record = static_cast<uint8_t*>(Pointer(c));
        return 1;
    default:
        break;
    }
    const int slot = m.SlotOfDevice(device);
    if (slot == 0) return DP_RESULT_BUSY;
    if (!IsNewGenerationKind(m.slots[slot].kind)) return DP_RESULT_UNSUPPORTED;
    return RouteCamera(msg, slot, a, b, c);
}
