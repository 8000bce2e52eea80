// Shading compensation by a recording run: the camera records one sequence
// in manual trigger mode (it calibrates while doing so), then gets back its
// live state and trigger mode.
#include "camera_control/camera/camera_control.h"
#include "platform/clock.h"

namespace {

// How long the calibration recording may take.
constexpr DWORD kShadingRecordLimitMs = 10000;

}  // namespace

int CCameraControl::ShadingCompensation() {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const int deviceType = Params().DeviceType;
    if (deviceType != 10 && deviceType != 101) return ZVC_NOT_SUPPORTED;
    return RunShadingRecording();
}

// Each step must succeed; the first that does not ends the run with its
// result, leaving the trigger mode as it then is.
int CCameraControl::RunShadingRecording() {
    const int wasLive = Params().Live;
    const int savedTriggerMode = Params().TriggerMode;
    int result = ZVC_SUCCESS;

    if (!wasLive && (result = OnLive(1)) != ZVC_SUCCESS) return result;
    if ((result = SetTriggerMode(TRIGGER_MANUAL)) != ZVC_SUCCESS) return result;
    if ((result = OnRecordReady(1)) != ZVC_SUCCESS) return result;
    if ((result = OnRecord(1)) != ZVC_SUCCESS) return result;

    // The camera leaves recording by itself once the sequence is in memory;
    // a read that fails counts as still recording.
    const DWORD start = GetTickCount();
    for (;;) {
        int recording = 1;
        IsRecord(recording);
        if (!recording) break;
        if (static_cast<DWORD>(GetTickCount() - start) > kShadingRecordLimitMs) return ZVC_TIMEOUT;
    }

    if (!wasLive && (result = OnLive(0)) != ZVC_SUCCESS) return result;
    return SetTriggerMode(savedTriggerMode);
}
