// DriverProc of the Ethernet camera module: the detection messages work
// before any camera is open; every other message needs an open camera of
// kind 20-23, 33 or 34 and answers -2 otherwise. The module's own handlers
// come first; the messages it serves as every camera module does go to the
// shared router; any other answers -2.
#include "driver_api/driver_proc.h"
#include "modules/camera_logic/camera_kind.h"
#include "modules/camera_logic/message_router.h"
#include "modules/ethernet/eth_camera_open.h"
#include "modules/ethernet/eth_detection.h"
#include "modules/ethernet/eth_frame_read.h"
#include "modules/ethernet/eth_lists.h"
#include "modules/ethernet/eth_module_state.h"
#include "modules/ethernet/eth_pixel_access.h"
#include "modules/ethernet/eth_properties.h"

namespace {

void* Pointer(intptr_t v) { return reinterpret_cast<void*>(v); }
int32_t Value(intptr_t v) { return static_cast<int32_t>(v); }
int32_t* IntPointer(intptr_t v) { return static_cast<int32_t*>(Pointer(v)); }
uint32_t* WordPointer(intptr_t v) { return static_cast<uint32_t*>(Pointer(v)); }

// Camera number of a device number: device 0 is camera 1; numbers outside
// 1 .. 64 name no camera (0).
int SlotOfDevice(int device) {
    if (device == 0) return 1;
    return device >= 1 && device <= kMaxCameraSlots ? device : 0;
}

int Close(EthModuleState& m, int slot) {
    const int result = CloseEthCamera(m, slot);
    bool anyOpen = false;
    for (int s = 1; s <= kMaxCameraSlots; ++s) anyOpen = anyOpen || m.open[s];
    if (!anyOpen && m.enumerated) EndNetwork(m);
    return result;
}

// The messages this module answers with the shared handlers.
bool IsSharedMessage(int msg) {
    switch (msg) {
    case DP_TRANSFER_FRAME:
    case DP_TRANSFER_16BIT_FRAME:
    case DP_TRANSFER_FRAME_USE_GAIN:
    case DP_GET_TRIGGER_MODE_LIST:
    case DP_GET_DEFECT_PIXEL_LIST:
    case DP_GET_GAIN_LEVEL_LIST:
    case DP_GET_PARTITION_BLOCK_LIST:
    case DP_SET_PARTITION_BLOCK_LIST:
    case DP_GET_PARTITION_INFO:
    case DP_GET_LUT:
    case DP_CALC_LUT:
    case DP_GET_LUT_PARAM:
    case DP_SET_LUT_PARAM:
    case DP_GET_TWO_STAGE_TRIGGER_INFO:
    case DP_GET_VARIABLE_MAX_RESOLUTION:
    case DP_GET_VARIABLE_SETTING:
    case DP_SET_VARIABLE_SETTING:
    case DP_GET_VARIABLE_MAX_FRAME_RATE:
    case DP_CREATE_PIXEL_GAIN:
    case DP_GET_PIXEL_GAIN_PARAM:
    case DP_SET_PIXEL_GAIN_PARAM:
        return true;
    default:
        return false;
    }
}

int RouteOpenCamera(EthModuleState& m, int msg, int slot, intptr_t a, intptr_t b, intptr_t c) {
    switch (msg) {
    case DP_CLOSE:
        return Close(m, slot);
    case DP_GET_PROPERTY:
        return HandleEthGetProperty(m, slot, Value(a), Value(b));
    case DP_SET_PROPERTY:
        return HandleEthSetProperty(m, slot, Value(a), Value(b));
    case DP_TRANSFER_TRVA:
    case DP_TRANSFER_IRIG:
        return HandleEthTransferFrameData(m, slot, Value(a), Value(b), Pointer(c));
    case DP_SET_DEFECT_PIXEL_LIST:
        return HandleEthSetDefectPixelList(m, slot, Value(a), WordPointer(b));
    case DP_PIXEL_ACCESS:
        return HandleEthPixelAccess(m, slot, Value(a), b, c);
    case DP_GET_RECORD_RATE_LIST:
        return HandleEthGetRecordRateList(m, slot, WordPointer(a));
    case DP_GET_SHUTTER_SPEED_LIST:
        return HandleEthGetShutterSpeedList(m, slot, WordPointer(a));
    case DP_GET_RESOLUTION_LIST:
        return HandleEthGetResolutionList(m, slot, WordPointer(a));
    case DP_GET_DEVICE_NAME:
        return HandleEthGetDeviceName(m, slot, static_cast<char*>(Pointer(a)));
    case DP_GET_HEAD_NAME:
        return HandleEthGetHeadName(m, slot, Value(a), static_cast<char*>(Pointer(b)));
    case DP_GET_VARIABLE_RATE_LIST:
        return HandleEthGetVariableRateList(m, slot, IntPointer(a));
    case DP_GET_VARIABLE_CAM_MODE:
        return HandleEthGetVariableCamMode(m, slot, IntPointer(a), IntPointer(b));
    default:
        return IsSharedMessage(msg) ? RouteCameraMessage(m, msg, slot, a, b, c) : DP_RESULT_UNSUPPORTED;
    }
}

}  // namespace

KDX_DRIVER_EXPORT int DriverProc(int msg, int device, intptr_t a, intptr_t b, intptr_t c) {
    EthModuleState& m = EthModule();
    switch (msg) {
    case DP_GET_DEVICE_COUNT:
        DetectCameras(m);
        return m.cameraCount;
    case DP_SET_LINK_CONFIG: {
        const int result = StoreLinkConfig(m, Value(a), WordPointer(b), WordPointer(c));
        if (result == 1) DetectCameras(m);
        return result;
    }
    case DP_GET_LINK_CONFIG:
        return ReadLinkConfig(m, WordPointer(a), WordPointer(b), WordPointer(c));
    default:
        break;
    }
    const int slot = SlotOfDevice(device);
    if (slot == 0) return DP_RESULT_UNSUPPORTED;
    if (msg == DP_OPEN) {
        DetectCameras(m);
        if (!IsNewGenerationKind(m.slots[slot].kind)) return DP_RESULT_UNSUPPORTED;
        return OpenEthCamera(m, slot);
    }
    if (msg == DP_CLOSE) return IsNewGenerationKind(m.slots[slot].kind) ? Close(m, slot) : DP_RESULT_UNSUPPORTED;
    // A camera that is not open (or was closed) has no buffers to work on.
    if (!m.open[slot] || !IsNewGenerationKind(m.slots[slot].kind)) return DP_RESULT_UNSUPPORTED;
    return RouteOpenCamera(m, msg, slot, a, b, c);
}

// A value of the frame a channel-level measurement or pixel-gain
// computation holds, for camera `camera`; 0 outside such a run.
KDX_DRIVER_EXPORT int GetCapturedPixel(int camera, int x, int y) {
    return EthModule().capturedFrame.Pixel(camera, x, y);
}
