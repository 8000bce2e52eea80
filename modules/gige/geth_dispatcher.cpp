// DriverProc of the Gigabit-Ethernet camera module. The module-wide
// messages (open, count, link configuration, the variable-mode limits)
// need no camera; every other message in the table names a camera by its
// device number (0 is camera 1) and goes to the shared handlers over this
// module's transport. Messages outside the table answer -2.
#include "driver_api/driver_proc.h"
#include "gige_interface/dint_api.h"
#include "modules/camera_logic/frame_retry.h"
#include "modules/camera_logic/frame_transfer.h"
#include "modules/camera_logic/message_router.h"
#include "modules/camera_logic/property_handlers.h"
#include "modules/camera_logic/variable_mode_state.h"
#include "modules/gige/geth_camera_open.h"
#include "modules/gige/geth_detection.h"
#include "modules/gige/geth_module_state.h"
#include "modules/gige/geth_pixel_access.h"

namespace {

void* Pointer(intptr_t v) { return reinterpret_cast<void*>(v); }
int32_t Value(intptr_t v) { return static_cast<int32_t>(v); }

// The camera messages of this module; the rest answer -2.
bool IsCameraMessage(int msg) {
    switch (msg) {
    case DP_CLOSE: case DP_GET_PROPERTY: case DP_SET_PROPERTY: case DP_TRANSFER_FRAME:
    case DP_GET_RECORD_RATE_LIST: case DP_GET_SHUTTER_SPEED_LIST: case DP_GET_RESOLUTION_LIST:
    case DP_GET_DEVICE_NAME: case DP_GET_TRIGGER_MODE_LIST: case DP_TRANSFER_TRVA:
    case DP_GET_DEFECT_PIXEL_LIST: case DP_SET_DEFECT_PIXEL_LIST: case DP_TRANSFER_IRIG:
    case DP_GET_PARTITION_BLOCK_LIST: case DP_SET_PARTITION_BLOCK_LIST: case DP_GET_PARTITION_INFO:
    case DP_GET_LUT: case DP_CALC_LUT: case DP_GET_LUT_PARAM: case DP_SET_LUT_PARAM:
    case DP_GET_TWO_STAGE_TRIGGER_INFO: case DP_TRANSFER_16BIT_FRAME: case DP_GET_VARIABLE_RATE_LIST:
    case DP_GET_VARIABLE_SETTING: case DP_SET_VARIABLE_SETTING: case DP_GET_VARIABLE_CAM_MODE:
    case DP_CREATE_PIXEL_GAIN: case DP_TRANSFER_FRAME_USE_GAIN: case DP_GET_PIXEL_GAIN_PARAM:
    case DP_SET_PIXEL_GAIN_PARAM: case DP_GET_SHUTTER_SPEED_TYPE2_LIST: case DP_GET_COLOR_MATRIX_R:
    case DP_GET_COLOR_MATRIX_G: case DP_GET_COLOR_MATRIX_B: case DP_GET_VSENSOR_POSITION:
    case DP_SET_AE_AREA: case DP_GET_AE_AREA: case DP_SET_AE_PARAM: case DP_GET_AE_PARAM:
    case DP_APPLY_AE: case DP_GET_SHUTTER_SPEED_AE_LIST: case DP_PIXEL_ACCESS:
        return true;
    default:
        return false;
    }
}

// DP_CLOSE: the camera's close, then its connection; the last close makes
// the next DP_OPEN detect again. A camera that is not open closes nothing.
//
// A close is the caller's last word to the camera, and no wait on the
// camera outlasts it: when another thread is in an exchange with the camera
// as the close comes (its caller gave the camera time to answer and it did
// not), or when a close of the camera already runs (the caller closes it
// again, which it does once the first close has had its time), the waits on
// the camera end at once and the camera is asked nothing more. The close
// that runs then ends as after a failed command.
int Close(GEthModuleState& m, int device) {
    GEthCameraLink& link = m.links[device];
    if (link.closing.exchange(true)) {
        // The close that runs ends as soon as its wait is cut.
        CutGEthCamera(m, device);
        return 1;
    }
    if (!m.open[device]) {
        link.closing = false;
        return 1;
    }
    if (link.exchanges.load() > 0) CutGEthCamera(m, device);
    const int result = CloseGEthCamera(m, device);
    if (result != 1) {
        link.closing = false;
        return result;
    }
    int err = 0;
    if (m.cameras[device].handle != kNoConnection && !link.connectionClosed.exchange(true))
        DINTCloseDevice(m.cameras[device].handle, &err);
    {
        // Read under the module mutex by the exchanges of other threads.
        ModuleLock lock(m);
        m.cameras[device].handle = kNoConnection;
    }
    link.closing = false;
    bool anyOpen = false;
    for (int s = 1; s <= kMaxCameraSlots; ++s) anyOpen = anyOpen || m.open[s];
    if (!anyOpen) m.enumerated = false;
    return result;
}

// The frame reads: repeated while they answer -1, five calls at most for a
// recorded frame, two for the live image.
int TransferFrame(GEthModuleState& m, int device, int32_t frame, int32_t raw, void* buffer, int bits) {
    constexpr int kLiveTries = 2;
    return RetryFrameTransfer(
        frame, [&] { return HandleTransferFrame(m, device, frame, raw, buffer, bits); }, kLiveTries);
}

int RouteCamera(GEthModuleState& m, int msg, int device, intptr_t a, intptr_t b, intptr_t c) {
    switch (msg) {
    case DP_CLOSE:
        return Close(m, device);
    case DP_GET_PROPERTY:
        // The camera's number on this wire is its IPv4 address.
        if (Value(a) == CP_CAMERA_ID) {
            // The settings are the module's: written under its mutex.
            ModuleLock lock(m);
            if (!lock.Owns()) return DP_RESULT_BUSY;
            m.settings[device].CameraID = static_cast<int32_t>(m.cameras[device].address & 0xFF);
            return static_cast<int>(m.cameras[device].address);
        }
        if (Value(a) == CP_COLOR_TEMPERATURE && m.settings[device].ColorSensor == 0) return DP_RESULT_BUSY;
        return HandleGetProperty(m, device, Value(a), Value(b));
    case DP_SET_PROPERTY:
        // A monochrome camera has no colour temperature; a variable entry
        // outside the 20 the camera keeps is refused before the camera.
        if (Value(a) == CP_COLOR_TEMPERATURE && m.settings[device].ColorSensor == 0) return DP_RESULT_BUSY;
        if (Value(a) == CP_DELETE_VARIABLE_ENTRY && !VariableEntryTables::ValidEntry(Value(b)))
            return DP_RESULT_BUSY;
        return HandleSetProperty(m, device, Value(a), Value(b), Value(c));
    case DP_TRANSFER_FRAME:
        return TransferFrame(m, device, Value(a), Value(b), Pointer(c), 8);
    case DP_TRANSFER_16BIT_FRAME:
        return TransferFrame(m, device, Value(a), Value(b), Pointer(c), 16);
    case DP_TRANSFER_FRAME_USE_GAIN:
        return HandleTransferFrameWithGain(m, device, 0, 0, Pointer(a), 16);
    case DP_TRANSFER_TRVA:
    case DP_TRANSFER_IRIG:
        return HandleTransferTrva(m, device, Value(a), Value(b), Pointer(c));
    case DP_PIXEL_ACCESS:
        return GEthPixelAccess(m, device, Value(a), b, c);
    default:
        return RouteCameraMessage(m, msg, device, a, b, c);
    }
}

}  // namespace

KDX_DRIVER_EXPORT int DriverProc(int msg, int device, intptr_t a, intptr_t b, intptr_t c) {
    GEthModuleState& m = GEthModule();
    switch (msg) {
    case DP_OPEN:
        return m.enumerated ? 1 : DetectAndOpenGEthCameras(m);
    case DP_GET_DEVICE_COUNT:
        if (!m.enumerated) DetectAndOpenGEthCameras(m);
        return m.cameraCount;
    case DP_SET_LINK_CONFIG: {
        const int result = SetGEthDetectionSettings(m.detection, Value(a), static_cast<const uint32_t*>(Pointer(b)),
                                                    static_cast<const uint32_t*>(Pointer(c)));
        if (!m.enumerated) DetectAndOpenGEthCameras(m);
        return result;
    }
    case DP_GET_LINK_CONFIG:
        return GetGEthDetectionSettings(m.detection, static_cast<int32_t*>(Pointer(a)),
                                        static_cast<uint32_t*>(Pointer(b)), static_cast<uint32_t*>(Pointer(c)));
    case DP_GET_VARIABLE_MAX_RESOLUTION:
    case DP_GET_VARIABLE_MAX_WIDTH:
    case DP_GET_VARIABLE_MAX_HEIGHT:
    case DP_GET_VARIABLE_MAX_FRAME_RATE:
        // Computations without a camera.
        return RouteCameraMessage(m, msg, 0, a, b, c);
    default:
        break;
    }
    if (!IsCameraMessage(msg)) return DP_RESULT_UNSUPPORTED;
    // Device 0 is camera 1; a number past the cameras found (or past the
    // 64 the tables hold) names no camera.
    const int d = device == 0 ? 1 : device;
    if (d < 1 || d > kMaxCameraSlots || d > m.cameraCount) return DP_RESULT_BUSY;
    if (msg == DP_CLOSE) return Close(m, d);
    // A camera cut by its close is asked nothing (and its close may still
    // be under way on another thread).
    if (m.links[d].cut.load() || !m.open[d]) return DP_RESULT_UNSUPPORTED;
    return RouteCamera(m, msg, d, a, b, c);
}
