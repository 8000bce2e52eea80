// ExtraCommand code 86: load a stored variable-resolution setting into the
// camera, then read back every value that depends on it.
#include <cstdint>

#include "camera_control/camera_control.h"

using kdx::zvc::DriverAnswer;

int CCameraControl::ExtraSelectVariableChannel(int channel) {
    const DriverAnswer answer = SetProperty(CP_VARIABLE_CHANNEL, channel);
    if (answer.timedOut) return ZVC_TIMEOUT;
    if (answer.value == DP_RESULT_UNSUPPORTED) return ZVC_NO_EXTENDED;
    Params().VariableChannel = channel;
    return RefreshAfterVariableChannel();
}

// A new variable setting changes the rate, the resolutions, the shutter
// values, the frame count and what hangs on them. A required read that fails
// ends the refresh with its result.
int CCameraControl::RefreshAfterVariableChannel() {
    CAMERA_PARAMS& p = Params();
    CAMERA_PARAMS_EX& x = ParamsEx();
    int result = ZVC_SUCCESS;
    int value = 0;
    int list[kCameraListCapacity];
    uint32_t resolutions[kCameraListCapacity];
    uint32_t resolution = 0;

    int rate = 0;
    if ((result = GetRecordRate(rate)) != ZVC_SUCCESS) return result;
    p.RecordRate = rate;
    GetDeviceType(value);

    if ((result = GetResolutionList(resolutions, kCameraListCapacity)) != ZVC_SUCCESS) return result;
    if ((result = GetResolution(resolution)) != ZVC_SUCCESS) return result;
    if ((result = GetShutterSpeedList(list, kCameraListCapacity)) != ZVC_SUCCESS) return result;
    if ((result = GetShutterSpeed(value)) != ZVC_SUCCESS) return result;
    if ((result = GetMaxFrame(value)) != ZVC_SUCCESS) return result;

    if (x.HaveShutterSpeedType2) {
        GetShutterSpeedType2List(list, kCameraListCapacity);
        if ((result = GetShutterSpeedType2(value)) != ZVC_SUCCESS) return result;
    }

    switch (p.TriggerMode & kTriggerModeMask) {
    case TRIGGER_MANUAL:
        if ((result = GetTriggerMode(value)) != ZVC_SUCCESS) return result;
        break;
    case TRIGGER_RANDOM:
    case TRIGGER_RANDOM_RESET:
    case TRIGGER_RANDOM_CENTER:
    case TRIGGER_RANDOM_MANUAL:
        if ((result = GetRandomTriggerNumber(value)) != ZVC_SUCCESS) return result;
        break;
    default:
        break;
    }

    if (x.HavePartition) {
        int first = 0, second = 0, third = 0;
        GetPartition(value);
        GetPartitionInfo(first, second, third);
        GetPartitionBlockList(list, kCameraListCapacity);
    }

    // The narrowest setting (128 x 16) of these kinds records no side data.
    const int type = p.DeviceType;
    if ((type == 20 || type == 21 || type == 33 || type == 34) &&
        static_cast<uint32_t>(p.Resolution) == 0x800010u) {
        p.EnableTRVA = p.EnableIRIG = 0;
        x.EnableTRVA = x.EnableIRIG = 0;
    }

    if (x.HaveII) {
        for (uint32_t code : {71u, 73u, 75u, 77u, 79u, 81u, 82u, 88u}) {
            if ((result = ExtraCommand(code, reinterpret_cast<uintptr_t>(&value))) != ZVC_SUCCESS)
                return result;
        }
        if (x.HaveIIProtection &&
            (result = ExtraCommand(101, reinterpret_cast<uintptr_t>(&value))) != ZVC_SUCCESS)
            return result;
    }

    UpdateTriggerFrame();
    GetDeviceType(value);
    if (p.DeviceType == 41 || p.DeviceType == 42) GetShutterSpeedList(list, kCameraListCapacity);
    return ZVC_SUCCESS;
}
