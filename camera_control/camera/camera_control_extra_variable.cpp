// ExtraCommand code 86: load a stored variable-resolution setting into the
// camera, then read back every value that depends on it.
#include <cstdint>

#include "camera_control/camera/camera_control.h"
#include "camera_control/camera/camera_control_settings_rules.h"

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
    if ((result = RereadTriggerCounts()) != ZVC_SUCCESS) return result;
    RereadPartition();
    kdx::zvc::settings::ApplyTrvaIrigRule(p, x);
    if ((result = RereadIntensifier()) != ZVC_SUCCESS) return result;

    UpdateTriggerFrame();
    GetDeviceType(value);
    if (p.DeviceType == 41 || p.DeviceType == 42) GetShutterSpeedList(list, kCameraListCapacity);
    return ZVC_SUCCESS;
}
