// CCameraControl: the settings whose change reshapes the camera memory or
// its timing (record rate, resolution, external synchronisation input). After
// the change the settings that depend on it are read back from the camera.
#include "camera_control/camera/camera_control.h"
#include "camera_control/camera/camera_control_settings_rules.h"
#include "platform/clock.h"

using kdx::zvc::DriverAnswer;
using namespace kdx::zvc::settings;

int CCameraControl::SetRecordRate(int rate) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    CAMERA_PARAMS_EX& ex = ParamsEx();

    // A module without the property (-2) goes on like a success.
    if (SetProperty(CP_RECORD_RATE, rate).timedOut) return ZVC_TIMEOUT;

    int value = 0;
    int result = GetRecordRate(value);
    if (result != ZVC_SUCCESS) return result;

    int kind = p.DeviceType;
    GetDeviceType(kind);
    int list[kCameraListCapacity];
    uint32_t resolutions[kCameraListCapacity];
    uint32_t resolution = 0;
    if ((result = GetResolutionList(resolutions, kCameraListCapacity)) != ZVC_SUCCESS) return result;
    if ((result = GetResolution(resolution)) != ZVC_SUCCESS) return result;
    if ((result = GetShutterSpeedList(list, kCameraListCapacity)) != ZVC_SUCCESS) return result;
    if ((result = GetShutterSpeed(value)) != ZVC_SUCCESS) return result;
    if ((result = GetMaxFrame(value)) != ZVC_SUCCESS) return result;
    if ((result = RereadTriggerCounts()) != ZVC_SUCCESS) return result;

    if (p.HaveGainLevel && (result = GetGainLevel(value)) != ZVC_SUCCESS) return result;
    if (ex.HaveSensorBitshift &&
        (result = ExtraCommand(33, reinterpret_cast<uintptr_t>(&value), 0, 0, 0)) != ZVC_SUCCESS) {
        return result;
    }
    RereadPartition();
    ApplyTrvaIrigRule(p, ex);
    if ((result = RereadIntensifier()) != ZVC_SUCCESS) return result;

    if (ex.HaveShutterSpeedType2) {
        if ((result = GetShutterSpeedType2List(list, kCameraListCapacity)) != ZVC_SUCCESS) return result;
        result = GetShutterSpeedType2(value);
        if (result == ZVC_NOT_SUPPORTED) {
            // No second-unit shutter after all: the variable-resolution entry
            // stays as it was.
            UpdateTriggerFrame();
            return ZVC_SUCCESS;
        }
        if (result != ZVC_SUCCESS) return result;
    }

    p.VariableChannel = 0;
    UpdateTriggerFrame();
    return ZVC_SUCCESS;
}

int CCameraControl::SetResolution(uint32_t resolution) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    CAMERA_PARAMS_EX& ex = ParamsEx();

    if (SetProperty(CP_RESOLUTION, static_cast<int32_t>(resolution)).timedOut) return ZVC_TIMEOUT;
    p.Resolution = static_cast<int32_t>(resolution);
    // The camera needs a moment to rearrange its memory.
    Sleep(20);

    int value = 0;
    int result = GetMaxFrame(value);
    if (result != ZVC_SUCCESS) return result;
    RereadPartition();

    // Both manual modes count their position from an end that may have
    // moved; every random mode re-reads its frames per event.
    const int mode = p.TriggerMode;
    if (mode == TRIGGER_MANUAL || mode == TRIGGER_RANDOM_MANUAL) {
        if ((result = GetTriggerMode(value)) != ZVC_SUCCESS) return result;
    }
    if (IsRandomMode(mode)) {
        if ((result = GetRandomTriggerNumber(value)) != ZVC_SUCCESS) return result;
    }

    ApplyTrvaIrigRule(p, ex);
    UpdateTriggerFrame();

    int kind = p.DeviceType;
    GetDeviceType(kind);
    return RereadShutterOfSyncKinds();
}

int CCameraControl::SetExternalSyncModeEx(int mode) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    if (!p.HaveExternalSyncMode) return ZVC_NOT_SUPPORTED;
    const int previous = p.ExternalSyncInMode;
    const DriverAnswer answer = SetProperty(CP_EXTERNAL_SYNC_MODE, mode);
    if (answer.timedOut) return ZVC_TIMEOUT;
    if (answer.value == DP_RESULT_UNSUPPORTED) return ZVC_FAILED;
    p.ExternalSyncMode = mode != 0 ? 1 : 0;
    p.ExternalSyncSecondMode = mode == 2 ? 1 : 0;
    p.ExternalSyncInMode = mode;

    // Modes 3 and 4 take the frame timing from outside: the camera settles
    // and every setting may have changed.
    auto reshapes = [](int m) { return m == 3 || m == 4; };
    if (reshapes(mode) || reshapes(previous)) {
        Sleep(3000);
        UpdateCameraParams();
    }
    return RereadShutterOfSyncKinds();
}

int CCameraControl::SetExternalSyncInMode(int mode) { return SetExternalSyncModeEx(mode); }

// ---------------------------------------------------------------------------
// Reads shared by the reshaping settings

int CCameraControl::RereadTriggerCounts() {
    int value = 0;
    const int mode = Params().TriggerMode;
    if (mode == TRIGGER_MANUAL) return GetTriggerMode(value);
    if (IsRandomMode(mode)) return GetRandomTriggerNumber(value);
    return ZVC_SUCCESS;
}

void CCameraControl::RereadPartition() {
    if (!ParamsEx().HavePartition) return;
    int partition = 0, first = 0, second = 0, third = 0;
    int blocks[kCameraListCapacity];
    GetPartition(partition);
    GetPartitionInfo(first, second, third);
    GetPartitionBlockList(blocks, kCameraListCapacity);
}

int CCameraControl::RereadIntensifier() {
    const CAMERA_PARAMS_EX& ex = ParamsEx();
    if (!ex.HaveII) return ZVC_SUCCESS;
    int value = 0;
    for (uint32_t code : {71u, 73u, 75u, 77u, 79u, 81u, 82u, 88u}) {
        const int result = ExtraCommand(code, reinterpret_cast<uintptr_t>(&value));
        if (result != ZVC_SUCCESS) return result;
    }
    if (ex.HaveIIProtection) return ExtraCommand(101, reinterpret_cast<uintptr_t>(&value));
    return ZVC_SUCCESS;
}

int CCameraControl::RereadShutterOfSyncKinds() {
    if (!ShutterFollowsSync(Params().DeviceType)) return ZVC_SUCCESS;
    int list[kCameraListCapacity];
    int shutter = 0;
    const int result = GetShutterSpeedList(list, kCameraListCapacity);
    if (result != ZVC_SUCCESS) return result;
    return GetShutterSpeed(shutter);
}
