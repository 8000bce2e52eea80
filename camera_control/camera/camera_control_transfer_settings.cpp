// The recording's date and time, the capability queries, and the cached
// settings that belong with data transfer: TRVA and IRIG recording, the
// external input/output modes and the monitor output.
#include "camera_control/camera/camera_control.h"
#include "camera_control/camera/iriglib.h"

using kdx::zvc::DriverAnswer;

namespace {

// A failed exchange as a status: refused -2, still busy -3.
int FailureStatus(const DriverAnswer& answer) {
    return answer.timedOut ? ZVC_TIMEOUT : ZVC_FAILED;
}

bool Failed(const DriverAnswer& answer) {
    return answer.timedOut || answer.value == DP_RESULT_UNSUPPORTED;
}

// Three bytes packed highest first into bits 16-23, 8-15 and 0-7.
void UnpackThreeBytes(int packed, int& high, int& middle, int& low) {
    high = (packed >> 16) & 0xFF;
    middle = (packed >> 8) & 0xFF;
    low = packed & 0xFF;
}

}  // namespace

// ---------------------------------------------------------------------------
// Date and time of the recording

int CCameraControl::GetDateOfRecording(int& yy, int& month, int& day) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const DriverAnswer answer = GetProperty(CP_DATE_OF_RECORDING);
    if (Failed(answer)) return FailureStatus(answer);
    UnpackThreeBytes(answer.value, yy, month, day);  // years from 2000
    return ZVC_SUCCESS;
}

int CCameraControl::GetTimeOfRecording(int& hour, int& minute, int& second) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const DriverAnswer answer = GetProperty(CP_TIME_OF_RECORDING);
    if (Failed(answer)) return FailureStatus(answer);
    UnpackThreeBytes(answer.value, hour, minute, second);
    return ZVC_SUCCESS;
}

// ---------------------------------------------------------------------------
// Capability queries

#define KDX_CAPABILITY_QUERY(name)                         \
    int CCameraControl::name(int& flag) const {            \
        if (!IsBound()) return ZVC_NOT_BOUND;              \
        flag = Params().name;                              \
        return ZVC_SUCCESS;                                \
    }

KDX_CAPABILITY_QUERY(HaveGammaCorrection)
KDX_CAPABILITY_QUERY(HaveGainLevel)
KDX_CAPABILITY_QUERY(HaveColorTemperature)
KDX_CAPABILITY_QUERY(HaveExternalSyncMode)
KDX_CAPABILITY_QUERY(HaveExternalSyncInMode)
KDX_CAPABILITY_QUERY(HaveExternalSyncOutMode)
KDX_CAPABILITY_QUERY(HaveExternalInput)
KDX_CAPABILITY_QUERY(HaveExternalOutput)
KDX_CAPABILITY_QUERY(HaveBlockPlay)
KDX_CAPABILITY_QUERY(HaveMonitorOutMode)
KDX_CAPABILITY_QUERY(HaveTRVA)
KDX_CAPABILITY_QUERY(HaveIRIG)

#undef KDX_CAPABILITY_QUERY

// Edge enhancement and zoom are playback features no camera reports here.
int CCameraControl::HaveEdgeEnhancement(int& flag) const {
    if (!IsBound()) return ZVC_NOT_BOUND;
    flag = 0;
    return ZVC_SUCCESS;
}

int CCameraControl::HaveZoomMode(int& flag) const { return HaveEdgeEnhancement(flag); }

// ---------------------------------------------------------------------------
// TRVA and IRIG recording
//
// Both records carry the recording switches: the extended record's copy is
// the one the frame-data transfers (single frame and block) and the
// recordings' side-file choice look at, so every camera read or write of a
// switch lands in both, as the extended commands do.

int CCameraControl::GetEnableTRVA(int& on) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    if (!p.HaveTRVA) return ZVC_NOT_SUPPORTED;
    const int result = ReadSetting(CP_ENABLE_TRVA, on, p.EnableTRVA, ZVC_FAILED);
    if (result != ZVC_SUCCESS) {
        on = 0;
        return result;
    }
    ParamsEx().EnableTRVA = p.EnableTRVA;
    return ZVC_SUCCESS;
}

int CCameraControl::SetEnableTRVA(int on) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    if (!p.HaveTRVA) return ZVC_NOT_SUPPORTED;
    const int result = WriteSetting(CP_ENABLE_TRVA, on, p.EnableTRVA, ZVC_FAILED);
    if (result == ZVC_SUCCESS) ParamsEx().EnableTRVA = on;
    return result;
}

// With an IRIG board in the computer, IRIG recording is the host's: the
// board captures the trigger time, and the camera is not asked. The
// extended record describes only the camera's own IRIG input (absent on the
// cameras that use a board), so the host-side switch stays out of it.
int CCameraControl::GetEnableIRIG(int& on) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    if (!p.HaveIRIG) {
        on = 0;
        return ZVC_NOT_SUPPORTED;
    }
    if (kdx::zvc::IrigBoardFlag()) {
        int eventFlag = 0;
        IRIGlibGetEventFlag(&eventFlag);
        p.EnableIRIG = p.EnableIRIG != 0 && eventFlag != 0 ? 1 : 0;
        on = p.EnableIRIG;
        return ZVC_SUCCESS;
    }
    const int result = ReadSetting(CP_ENABLE_IRIG, on, p.EnableIRIG, ZVC_FAILED);
    if (result != ZVC_SUCCESS) {
        on = 0;
        return result;
    }
    ParamsEx().EnableIRIG = p.EnableIRIG;
    return ZVC_SUCCESS;
}

int CCameraControl::SetEnableIRIG(int on) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    if (!p.HaveIRIG) return ZVC_NOT_SUPPORTED;
    if (kdx::zvc::IrigBoardFlag()) {
        p.EnableIRIG = on;
        return ZVC_SUCCESS;
    }
    const int result = WriteSetting(CP_ENABLE_IRIG, on, p.EnableIRIG, ZVC_FAILED);
    if (result == ZVC_SUCCESS) ParamsEx().EnableIRIG = on;
    return result;
}

// ---------------------------------------------------------------------------
// External input and output modes, per connector index. Connector indexes
// run 0 .. count (as the camera numbers them); the cache holds
// kCameraListCapacity entries.

int CCameraControl::ReadConnectorMode(int id, int32_t count, int32_t* modes, int index, int& mode) {
    if (index < 0 || index > count || index >= kCameraListCapacity) return ZVC_FAILED;
    const DriverAnswer answer = GetProperty(id, index);
    // The caller sees the camera's answer, also a refusal or a busy one.
    mode = answer.value;
    if (answer.timedOut) return ZVC_TIMEOUT;
    if (answer.value == DP_RESULT_UNSUPPORTED) return ZVC_FAILED;
    modes[index] = answer.value;
    return ZVC_SUCCESS;
}

int CCameraControl::WriteConnectorMode(int id, int32_t count, int32_t* modes, int index, int mode) {
    if (index < 0 || index > count || index >= kCameraListCapacity) return ZVC_FAILED;
    return WriteSetting(id, mode, modes[index], ZVC_FAILED, index);
}

int CCameraControl::GetExternalInMode(int index, int& mode) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    if (!p.HaveExternalInput) return ZVC_NOT_SUPPORTED;
    return ReadConnectorMode(CP_EXTERNAL_IN_MODE, p.ExternalInputCount, p.ExternalInMode, index, mode);
}

int CCameraControl::SetExternalInMode(int index, int mode) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    if (!p.HaveExternalInput) return ZVC_NOT_SUPPORTED;
    return WriteConnectorMode(CP_EXTERNAL_IN_MODE, p.ExternalInputCount, p.ExternalInMode, index, mode);
}

int CCameraControl::GetExternalOutMode(int index, int& mode) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    if (!p.HaveExternalOutput) return ZVC_NOT_SUPPORTED;
    return ReadConnectorMode(CP_EXTERNAL_OUT_MODE, p.ExternalOutputCount, p.ExternalOutMode, index, mode);
}

int CCameraControl::SetExternalOutMode(int index, int mode) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    if (!p.HaveExternalOutput) return ZVC_NOT_SUPPORTED;
    return WriteConnectorMode(CP_EXTERNAL_OUT_MODE, p.ExternalOutputCount, p.ExternalOutMode, index,
                              mode);
}

// ---------------------------------------------------------------------------
// Monitor output (only on cameras with block playback)

int CCameraControl::GetMonitorOutMode(int& mode) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    if (!p.HaveMonitorOutMode || !p.HaveBlockPlay) {
        mode = 0;
        return ZVC_NOT_SUPPORTED;
    }
    const DriverAnswer answer = GetProperty(CP_MONITOR_OUT_MODE);
    mode = answer.value;
    if (Failed(answer)) return FailureStatus(answer);
    p.MonitorOutMode = answer.value;
    ParamsEx().MonitorOutMode = answer.value;
    return ZVC_SUCCESS;
}

int CCameraControl::SetMonitorOutMode(int mode) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    if (!p.HaveMonitorOutMode || !p.HaveBlockPlay) return ZVC_NOT_SUPPORTED;
    const int result = WriteSetting(CP_MONITOR_OUT_MODE, mode, p.MonitorOutMode, ZVC_FAILED);
    if (result == ZVC_SUCCESS) ParamsEx().MonitorOutMode = mode;
    return result;
}
