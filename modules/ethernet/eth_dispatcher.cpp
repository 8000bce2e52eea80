// DriverProc of the Ethernet camera module: the detection messages work
// before any camera is open; every other message needs an open camera of
// kind 20-23, 33 or 34 and answers -2 otherwise. Messages of the frame
// read and calibration handlers answer -2 until the module carries them.
#include "driver_api/driver_proc.h"
#include "modules/camera_logic/defect_map.h"
#include "modules/camera_logic/lut_handlers.h"
#include "modules/camera_logic/partition_handlers.h"
#include "modules/camera_logic/pixel_gain.h"
#include "modules/camera_logic/capability_tables_lists.h"
#include "modules/camera_logic/variable_mode.h"
#include "modules/camera_logic/camera_kind.h"
#include "modules/ethernet/eth_camera_open.h"
#include "modules/ethernet/eth_detection.h"
#include "modules/ethernet/eth_lists.h"
#include "modules/ethernet/eth_module_state.h"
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

int RouteOpenCamera(EthModuleState& m, int msg, int slot, intptr_t a, intptr_t b, intptr_t c) {
    switch (msg) {
    case DP_CLOSE:
        return Close(m, slot);
    case DP_GET_PROPERTY:
        return HandleEthGetProperty(m, slot, Value(a), Value(b));
    case DP_SET_PROPERTY:
        return HandleEthSetProperty(m, slot, Value(a), Value(b));
    case DP_GET_RECORD_RATE_LIST:
        return HandleEthGetRecordRateList(m, slot, WordPointer(a));
    case DP_GET_SHUTTER_SPEED_LIST:
        return HandleEthGetShutterSpeedList(m, slot, WordPointer(a));
    case DP_GET_RESOLUTION_LIST:
        return HandleEthGetResolutionList(m, slot, WordPointer(a));
    case DP_GET_DEVICE_NAME:
        return HandleEthGetDeviceName(m, slot, static_cast<char*>(Pointer(a)));
    case DP_GET_TRIGGER_MODE_LIST:
        return HandleGetTriggerModeList(m, slot, WordPointer(a));
    case DP_GET_DEFECT_PIXEL_LIST:
        return HandleGetDefectPixelList(m, slot, IntPointer(a), WordPointer(b));
    case DP_GET_GAIN_LEVEL_LIST:
        return HandleGetGainLevelList(m, slot, WordPointer(a));
    case DP_GET_PARTITION_INFO:
        return HandleGetPartitionInfo(m, slot, IntPointer(a), IntPointer(b), IntPointer(c));
    case DP_GET_LUT:
        return HandleGetLut(m, slot, Value(b), Pointer(c));
    case DP_CALC_LUT:
        return ComputeLut(m, slot, Value(a));
    case DP_GET_LUT_PARAM:
        return HandleGetLutParam(m, slot, Pointer(b));
    case DP_SET_LUT_PARAM:
        return HandleSetLutParam(m, slot, Value(a), Pointer(b));
    case DP_GET_TWO_STAGE_TRIGGER_INFO:
        return HandleGetTwoStageTriggerInfo(m, slot, IntPointer(a), IntPointer(b), IntPointer(c));
    case DP_GET_HEAD_NAME:
        return HandleEthGetHeadName(m, slot, Value(a), static_cast<char*>(Pointer(b)));
    case DP_GET_VARIABLE_RATE_LIST:
        return HandleEthGetVariableRateList(m, slot, IntPointer(a));
    case DP_GET_VARIABLE_CAM_MODE:
        return HandleEthGetVariableCamMode(m, slot, IntPointer(a), IntPointer(b));
    case DP_GET_VARIABLE_MAX_RESOLUTION:
        return HandleGetVariableResolutionLimit(Value(a), IntPointer(b), IntPointer(c));
    case DP_GET_VARIABLE_SETTING:
        return HandleGetVariableSetting(m, slot, Value(a), IntPointer(b), IntPointer(c));
    case DP_SET_VARIABLE_SETTING:
        return HandleSetVariableSetting(m, slot, Value(a), Value(b), Value(c));
    case DP_GET_VARIABLE_MAX_FRAME_RATE:
        return HandleGetVariableFrameRateLimit(Value(a), Value(b));
    case DP_GET_PIXEL_GAIN_PARAM:
        return HandleGetPixelGainParam(m, slot, Pointer(a));
    default:
        return DP_RESULT_UNSUPPORTED;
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
