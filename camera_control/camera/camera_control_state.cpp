// CCameraControl: the camera's state (live, record ready, recording) through
// the camera-mode property. The camera's own state is the authority;
// CameraMode, Live and RecordReady of CAMERA_PARAMS are the last knowledge of
// it. State reads are single exchanges; state changes wait (up to 5000 ms)
// until the camera reports the state asked for, sending the change again on
// every look that does not show it yet. A look that shows the state ends the
// wait even when it answered past the limit.
#include "camera_control/camera/camera_control.h"
#include "camera_control/camera/iriglib.h"
#include "platform/clock.h"

namespace {

constexpr uint32_t kStateChangeLimitMs = 5000;

// The cached form of a read camera mode: endless recording (8) is kept as 12.
int AdjustedMode(int value) { return (value & CM_ENDLESS_RECORDING) ? value + 4 : value; }

// The caches of a camera mode read from the camera.
void CacheMode(CAMERA_PARAMS& p, int value) {
    p.CameraMode = AdjustedMode(value);
    p.Live = p.CameraMode != 0 ? 1 : 0;
    p.RecordReady = p.CameraMode == CM_RECORD_READY ? 1 : 0;
}

bool IsKind10Or101(int kind) { return kind == 10 || kind == 101; }

bool PastLimit(DWORD start) { return static_cast<DWORD>(GetTickCount() - start) > kStateChangeLimitMs; }

}  // namespace

// ---------------------------------------------------------------------------
// State reads

int CCameraControl::GetCameraMode(int& mode) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const int value = CallDriverOnce(DP_GET_PROPERTY, CP_CAMERA_MODE);
    if (value == DP_RESULT_BUSY) return ZVC_FAILED;
    mode = AdjustedMode(value);
    CacheMode(Params(), value);
    return ZVC_SUCCESS;
}

int CCameraControl::IsLive(int& live) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const int value = CallDriverOnce(DP_GET_PROPERTY, CP_CAMERA_MODE);
    if (value == DP_RESULT_BUSY || value == DP_RESULT_UNSUPPORTED) return ZVC_FAILED;
    CAMERA_PARAMS& p = Params();
    live = (value & 0xFF) != 0 ? 1 : 0;
    p.CameraMode = AdjustedMode(value);
    p.Live = live;
    p.RecordReady = value == CM_RECORD_READY ? 1 : 0;
    return ZVC_SUCCESS;
}

int CCameraControl::IsRecordReady(int& ready) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const int value = CallDriverOnce(DP_GET_PROPERTY, CP_CAMERA_MODE);
    if (value == DP_RESULT_BUSY || value == DP_RESULT_UNSUPPORTED) return ZVC_FAILED;
    ready = value == CM_RECORD_READY ? 1 : 0;
    CacheMode(Params(), value);
    return ZVC_SUCCESS;
}

int CCameraControl::IsRecord(int& recording) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const int value = CallDriverOnce(DP_GET_PROPERTY, CP_CAMERA_MODE);
    if (value == DP_RESULT_BUSY) return ZVC_FAILED;
    recording = (value == CM_RECORDING || value == CM_ENDLESS_RECORDING || value == CM_RECORDING_16) ? 1 : 0;
    CacheMode(Params(), value);
    return ZVC_SUCCESS;
}

int CCameraControl::IsEndressRec(int& endless) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const int value = CallDriverOnce(DP_GET_PROPERTY, CP_CAMERA_MODE);
    if (value == DP_RESULT_BUSY) return ZVC_FAILED;
    endless = value == CM_ENDLESS_RECORDING ? 1 : 0;
    CacheMode(Params(), value);
    return ZVC_SUCCESS;
}

// ---------------------------------------------------------------------------
// State changes

int CCameraControl::OnLive(int on) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const DWORD start = GetTickCount();
    const int request = on ? CM_SET_LIVE_ON : CM_SET_LIVE_OFF;
    if (CallDriverOnce(DP_SET_PROPERTY, CP_CAMERA_MODE, request) == DP_RESULT_BUSY) return ZVC_FAILED;
    for (;;) {
        int live = -1;
        IsLive(live);
        // A look that shows the state counts, however long it took.
        if (live == on) break;
        if (PastLimit(start)) return ZVC_TIMEOUT;
        if (CallDriverOnce(DP_SET_PROPERTY, CP_CAMERA_MODE, request) == DP_RESULT_BUSY) return ZVC_FAILED;
    }

    // Live shows the current settings: read them back.
    CAMERA_PARAMS& p = Params();
    int value = 0;
    uint32_t resolution = 0;
    int rate = 0, shutter = 0;
    GetRecordRate(rate);
    GetResolution(resolution);
    GetShutterSpeed(shutter);
    GetShutterSpeedType2(value);
    GetMaxFrame(value);
    if (p.DeviceType == 0xFF000A || p.DeviceType == 0x1FF000A) {
        // These cameras forget their settings across live; they are given
        // back what was just read.
        SetRecordRate(rate);
        SetResolution(resolution);
        SetShutterSpeed(shutter);
    }
    GetTriggerMode(value);
    int list[kCameraListCapacity];
    GetRandomTriggerNumberList(list, kCameraListCapacity);

    p.CameraMode = on != 0 ? 1 : 0;
    p.Live = on;
    p.RecordReady = 0;
    if (on == 0) ControlIrigTriggerThread(0, this);
    return ZVC_SUCCESS;
}

int CCameraControl::OnRecordReady(int on) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    const DWORD start = GetTickCount();
    const int state = CallDriverOnce(DP_GET_PROPERTY, CP_CAMERA_MODE);
    if (on) {
        if (state == CM_RECORD_READY) {
            p.CameraMode = 3;
            p.Live = 1;
            p.RecordReady = 1;
            return ZVC_SUCCESS;
        }
        // Record ready is reached from live only.
        if (state != CM_LIVE) {
            ControlIrigTriggerThread(0, this);
            return ZVC_WRONG_STATE;
        }
    }

    const int request = on ? CM_SET_RECORD_READY : CM_SET_LIVE_ON;
    for (;;) {
        if (CallDriverOnce(DP_SET_PROPERTY, CP_CAMERA_MODE, request) == DP_RESULT_BUSY) {
            ControlIrigTriggerThread(0, this);
            return ZVC_FAILED;
        }
        int ready = -1;
        IsRecordReady(ready);
        if (ready == on) break;
        if (PastLimit(start)) {
            ControlIrigTriggerThread(0, this);
            return ZVC_TIMEOUT;
        }
    }

    p.CameraMode = on ? 3 : 1;
    p.Live = 1;
    p.RecordReady = on;
    // The IRIG board watches for the trigger while the camera is ready.
    ControlIrigTriggerThread(on && kdx::zvc::IrigBoardFlag() ? 1 : 0, this);
    return ZVC_SUCCESS;
}

int CCameraControl::OnRecord(int on) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    const int state = CallDriverOnce(DP_GET_PROPERTY, CP_CAMERA_MODE);
    if (on) {
        if (state == CM_RECORDING) {
            p.CameraMode = 5;
            p.Live = 1;
            p.RecordReady = 0;
            return ZVC_SUCCESS;
        }
        // Recording starts from record ready only.
        if (state != CM_RECORD_READY) {
            ControlIrigTriggerThread(0, this);
            return ZVC_WRONG_STATE;
        }
    }

    auto setMode = [this](int value) {
        return CallDriverOnce(DP_SET_PROPERTY, CP_CAMERA_MODE, value) != DP_RESULT_BUSY;
    };
    if (!setMode(on ? CM_SET_RECORD : CM_SET_LIVE_ON)) return ZVC_FAILED;

    const int kind = p.DeviceType;
    if (!on && kind == 10) {
        // This camera leaves recording only through a record, live, record
        // sequence.
        ControlIrigTriggerThread(0, this);
        for (int value : {CM_SET_RECORD, CM_SET_LIVE_ON, CM_SET_RECORD}) {
            if (!setMode(value)) return ZVC_FAILED;
        }
    } else if (IsKind10Or101(kind) && p.TriggerMode == TRIGGER_RANDOM) {
        // In random mode these cameras take the first record as arming.
        if (!setMode(CM_SET_RECORD)) return ZVC_FAILED;
    }

    p.CameraMode = on ? 5 : 1;
    p.Live = 1;
    p.RecordReady = 0;
    if (on && kdx::zvc::IrigBoardFlag()) IRIGlibResetCapture();
    return ZVC_SUCCESS;
}

int CCameraControl::TriggerIn() {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const CAMERA_PARAMS& p = Params();
    if (IsKind10Or101(p.DeviceType) && p.TriggerMode == TRIGGER_RANDOM && (p.CameraMode & CM_RECORD_READY)) {
        if (CallDriverOnce(DP_SET_PROPERTY, CP_CAMERA_MODE, CM_SET_RECORD) == DP_RESULT_BUSY) return ZVC_FAILED;
    }
    if (CallDriverOnce(DP_SET_PROPERTY, CP_CAMERA_MODE, CM_SET_RECORD) == DP_RESULT_BUSY) return ZVC_FAILED;
    return ZVC_SUCCESS;
}
