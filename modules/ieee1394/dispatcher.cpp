// DriverProc of the IEEE 1394 module: module-wide messages first, then the
// device number picks a camera slot and the slot's kind picks the routing
// table. Messages whose handlers are not part of this module yet answer -2,
// as every unknown message does.
#include "driver_api/driver_proc.h"
#include "modules/ieee1394/bus_access.h"
#include "modules/camera_logic/auto_exposure.h"
#include "modules/camera_logic/camera_kind.h"
#include "modules/camera_logic/camera_lifecycle.h"
#include "modules/camera_logic/capability_tables_lists.h"
#include "modules/camera_logic/colour_matrix.h"
#include "modules/camera_logic/defect_map.h"
#include "modules/camera_logic/frame_retry.h"
#include "modules/camera_logic/frame_transfer.h"
#include "modules/camera_logic/intensifier_safety.h"
#include "modules/camera_logic/lut_handlers.h"
#include "modules/camera_logic/message_router.h"
#include "modules/camera_logic/partition_handlers.h"
#include "modules/camera_logic/pixel_access.h"
#include "modules/camera_logic/pixel_gain.h"
#include "modules/camera_logic/property_handlers.h"
#include "modules/camera_logic/variable_mode.h"
#include "modules/ieee1394/camera_open.h"
#include "modules/ieee1394/command_mailbox.h"
#include "modules/ieee1394/frame_read.h"
#include "modules/ieee1394/legacy_camera.h"
#include "modules/ieee1394/module_state.h"

namespace {

int HandleGetDeviceCount() { return Module().cameraCount; }

void* Pointer(intptr_t v) { return reinterpret_cast<void*>(v); }
int32_t Value(intptr_t v) { return static_cast<int32_t>(v); }

// Properties: a setting that changes the frame size or what the frame
// numbers name drops the frame read ahead, which no longer fits. The
// module mutex is held across both, so no frame read comes in between.
int SetProperty(int slot, intptr_t id, intptr_t value, intptr_t extra) {
    ModuleExchange lock;
    if (!lock.Owns()) return DP_RESULT_BUSY;
    const int result = HandleSetProperty(Module(), slot, Value(id), Value(value), Value(extra));
    if (PropertyInvalidatesReadAhead(Value(id))) Module().armedFrame = 0;
    return result;
}

// Kinds 20-23, 33 and 34.
int RouteMain(int msg, int slot, intptr_t a, intptr_t b, intptr_t c) {
    switch (msg) {
    case DP_OPEN:
        return OpenCamera(Module(), slot);
    case DP_CLOSE:
        return CloseCamera(Module(), slot);
    case DP_SET_PROPERTY:
        return SetProperty(slot, a, b, c);
    case DP_TRANSFER_FRAME:
    case DP_TRANSFER_16BIT_FRAME: {
        const int bits = msg == DP_TRANSFER_FRAME ? 8 : 16;
        return RetryFrameTransfer(Value(a),
                                  [&] { return HandleTransferFrame(slot, Value(a), Value(b), Pointer(c), bits); });
    }
    case DP_TRANSFER_FRAME_USE_GAIN:
        return HandleTransferFrameWithGain(slot, 0, 0, Pointer(a), 16);
    case DP_TRANSFER_TRVA:
        return HandleTransferTrva(slot, Value(a), Value(b), Pointer(c));
    case DP_TRANSFER_IRIG:
        return HandleTransferIrig(slot, Value(a), Value(b), Pointer(c));
    default:
        return RouteCameraMessage(Module(), msg, slot, a, b, c);
    }
}

// Legacy kinds, identity values left unmapped, 35, 36 and empty slots.
int RouteLegacy(int msg, int slot, intptr_t a, intptr_t b, intptr_t c) {
    switch (msg) {
    case DP_OPEN:
        return LegacyOpenCamera(slot);
    case DP_CLOSE:
        return LegacyCloseCamera(slot);
    case DP_GET_PROPERTY:
        return LegacyGetProperty(slot, Value(a), Value(b));
    case DP_SET_PROPERTY:
        return LegacySetProperty(slot, Value(a), Value(b), Value(c));
    case DP_TRANSFER_FRAME:
        return LegacyTransferFrame(slot, Value(a), Value(b), Pointer(c));
    case DP_GET_RECORD_RATE_LIST:
        return LegacyGetRecordRateList(slot, static_cast<uint32_t*>(Pointer(a)));
    case DP_GET_SHUTTER_SPEED_LIST:
        return LegacyGetShutterSpeedList(slot, static_cast<uint32_t*>(Pointer(a)));
    case DP_GET_RESOLUTION_LIST:
        return LegacyGetResolutionList(slot, static_cast<uint32_t*>(Pointer(a)));
    case DP_GET_DEVICE_NAME:
        return LegacyGetDeviceName(slot, static_cast<char*>(Pointer(a)));
    case DP_GET_TRIGGER_MODE_LIST:
        return LegacyGetTriggerModeList(slot, static_cast<uint32_t*>(Pointer(a)));
    case DP_TRANSFER_TRVA:
        return LegacyTransferTrva(slot, Value(a), Pointer(c));
    case DP_GET_DEFECT_PIXEL_LIST:
        return LegacyGetDefectPixelList(slot, static_cast<int32_t*>(Pointer(a)), static_cast<uint32_t*>(Pointer(b)));
    case DP_SET_DEFECT_PIXEL_LIST:
        return LegacySetDefectPixelList(slot, Value(a), static_cast<const uint32_t*>(Pointer(b)));
    case DP_TRANSFER_IRIG:
        return LegacyTransferIrig(slot, Value(a), Pointer(c));
    case DP_GET_GAIN_LEVEL_LIST:
        return LegacyGetGainLevelList(slot, static_cast<uint32_t*>(Pointer(a)));
    case DP_GET_GAMMA_LIST:
        return LegacyGetGammaList(slot, static_cast<uint32_t*>(Pointer(a)));
    case DP_SET_VARIABLE_SETTING:  // the legacy cameras' frame selection
        return LegacySetFrameRegister(slot, Value(a));
    default:
        return DP_RESULT_UNSUPPORTED;
    }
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
        // does not matter, but a device that names no camera is refused.
        const int slot = SlotOfDevice(device);
        if (slot == 0) return DP_RESULT_BUSY;
        WriteQuadlet(Module().slots[slot], mailbox::kCommand, 0);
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

// A value of the frame a channel-level measurement or pixel-gain
// computation holds, for camera slot `camera`; 0 outside such a run.
KDX_DRIVER_EXPORT int GetCapturedPixel(int camera, int x, int y) {
    return Module().capturedFrame.Pixel(camera, x, y);
}
