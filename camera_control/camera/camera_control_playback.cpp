// CCameraControl: playback of the recording in the camera's own memory on
// the camera's video output, and the camera's current frame. Each member is
// one or two single exchanges (a busy module gives -2, no retry except the
// block mode) on the camera mode, the current frame or a playback property.
// Frame numbers given and returned are inner numbers; the camera's device
// numbers are converted on the way.
#include "camera_control/camera/camera_control.h"
#include "camera_control/camera/shared_field.h"
#include "platform/clock.h"

using kdx::zvc::LoadShared;
using kdx::zvc::StoreShared;

namespace {

// Pause between stopping a running playback and starting the next one.
constexpr uint32_t kPlayRestartMs = 100;

// The camera-mode value that starts each play type; 0 for an unknown type.
int PlayModeValue(int type) {
    // The 0 for an unknown type lets Play reject it before anything is sent to the camera.
    switch (type) {
    case 2: return CM_PLAY_TYPE_2;
    case 3: return CM_PLAY_TYPE_3;
    case 4: return CM_PLAY_TYPE_4;
    case 5: return CM_PLAY_TYPE_5;
    default: return 0;
    }
}

// Looks for the busy code alone, so members that use it accept every other answer, including
// DP_RESULT_UNSUPPORTED. Refused is the stricter test, used for the play rate, block, edge, zoom
// and restriction switch properties.
bool Busy(int answer) { return answer == DP_RESULT_BUSY; }
bool Refused(int answer) { return answer == DP_RESULT_BUSY || answer == DP_RESULT_UNSUPPORTED; }

// Checks shared by the members that move through the camera's memory, in
// this order: bound, not live, able to play its memory.
int PlaybackChecks(bool bound, const CAMERA_PARAMS& p, bool needBlockPlay) {
    // A free function, so callers pass in the bound state and the record. The record is handed
    // over even when the object is not bound, but its fields are not looked at until that test has
    // passed.
    if (!bound) return ZVC_NOT_BOUND;
    if (p.Live) return ZVC_WRONG_STATE;
    if (needBlockPlay && !p.HaveBlockPlay) return ZVC_NOT_SUPPORTED;
    return ZVC_SUCCESS;
}

}  // namespace


// ---------------------------------------------------------------------------
// Play, pause, stop and single steps

int CCameraControl::Play(int type) {
    // All checks, including the play type, come before the first exchange, so a rejected call
    // leaves the camera as it was. Play(3), for example, sends CM_PAUSE, waits 100 ms and sends
    // CM_PLAY_TYPE_3. The current frame is not recorded here; Pause or GetFrame picks it up later.
    if (const int check = PlaybackChecks(IsBound(), Params(), true); check != ZVC_SUCCESS) return check;
    const int mode = PlayModeValue(type);
    if (mode == 0) return ZVC_UNKNOWN_PLAY_TYPE;
    // A running playback is paused first, then the new one starts.
    if (Busy(CallDriverOnce(DP_SET_PROPERTY, CP_CAMERA_MODE, CM_PAUSE, 0))) return ZVC_FAILED;
    // Blocks the calling thread for the whole pause.
    Sleep(kPlayRestartMs);
    // A busy answer at this point comes after the pause was sent, so ZVC_FAILED does not mean that
    // the earlier playback is still running.
    if (Busy(CallDriverOnce(DP_SET_PROPERTY, CP_CAMERA_MODE, mode))) return ZVC_FAILED;
    return ZVC_SUCCESS;
}

int CCameraControl::Pause(int c) {
    if (const int check = PlaybackChecks(IsBound(), Params(), true); check != ZVC_SUCCESS) return check;
    if (Busy(CallDriverOnce(DP_SET_PROPERTY, CP_CAMERA_MODE, CM_PAUSE, c))) return ZVC_FAILED;
    // Where playback came to rest is known only to the camera, so it is asked after the pause. If
    // this read is busy, the pause has already been sent and the recorded frame stays at its old
    // value.
    const int device = CallDriverOnce(DP_GET_PROPERTY, CP_CURRENT_FRAME);
    if (Busy(device)) return ZVC_FAILED;
    StoreShared(m_FrameParams.Current, DeviceToInnerFrame(device));
    return ZVC_SUCCESS;
}

int CCameraControl::Stop() {
    if (const int check = PlaybackChecks(IsBound(), Params(), true); check != ZVC_SUCCESS) return check;
    if (Busy(CallDriverOnce(DP_SET_PROPERTY, CP_CAMERA_MODE, CM_SET_LIVE_OFF))) return ZVC_FAILED;
    // The frame is not read back: the recorded trigger frame is taken as the new position, as
    // GoTrigger does too.
    StoreShared(m_FrameParams.Current, m_FrameParams.Trigger);
    return ZVC_SUCCESS;
}

int CCameraControl::GoTrigger() {
    if (const int check = PlaybackChecks(IsBound(), Params(), true); check != ZVC_SUCCESS) return check;
    if (Busy(CallDriverOnce(DP_SET_PROPERTY, CP_CAMERA_MODE, CM_GO_TRIGGER, 255))) return ZVC_FAILED;
    // Stored only after the exchange, so a busy module leaves the recorded position unchanged.
    StoreShared(m_FrameParams.Current, m_FrameParams.Trigger);
    return ZVC_SUCCESS;
}

int CCameraControl::StepFoward() {
    if (const int check = PlaybackChecks(IsBound(), Params(), true); check != ZVC_SUCCESS) return check;
    if (Busy(CallDriverOnce(DP_SET_PROPERTY, CP_CAMERA_MODE, CM_STEP_FORWARD))) return ZVC_FAILED;
    // The new position is read back instead of adding one to the recorded frame, so the record
    // follows whatever the camera did with the step. StepBack works the same way.
    const int device = CallDriverOnce(DP_GET_PROPERTY, CP_CURRENT_FRAME);
    if (Busy(device)) return ZVC_FAILED;
    StoreShared(m_FrameParams.Current, DeviceToInnerFrame(device));
    return ZVC_SUCCESS;
}

int CCameraControl::StepBack() {
    if (const int check = PlaybackChecks(IsBound(), Params(), true); check != ZVC_SUCCESS) return check;
    if (Busy(CallDriverOnce(DP_SET_PROPERTY, CP_CAMERA_MODE, CM_STEP_BACK))) return ZVC_FAILED;
    const int device = CallDriverOnce(DP_GET_PROPERTY, CP_CURRENT_FRAME);
    // The step has been sent by now; only the recorded frame is left behind when this read is
    // busy.
    if (Busy(device)) return ZVC_FAILED;
    StoreShared(m_FrameParams.Current, DeviceToInnerFrame(device));
    return ZVC_SUCCESS;
}

// ---------------------------------------------------------------------------
// The current frame

int CCameraControl::SetFrame(int frame) {
    // Passing false drops the need for HaveBlockPlay, so setting and reading the frame also work
    // on cameras that cannot play their memory. The ban on live mode still holds.
    if (const int check = PlaybackChecks(IsBound(), Params(), false); check != ZVC_SUCCESS) return check;
    // Only the upper end is limited here. With MaxFrame 100, frame 99 passes and 100 is refused,
    // while -1 goes on to the exchange.
    if (frame >= Params().MaxFrame) return ZVC_OUT_OF_RANGE;
    // A negative frame asks for the live image (device frame 0).
    if (CallDriverOnce(DP_SET_PROPERTY, CP_CURRENT_FRAME, InnerToDeviceFrame(frame)) != 1) return ZVC_FAILED;
    // Reached only when the module answered exactly 1. A negative frame is recorded as the caller
    // gave it.
    StoreShared(m_FrameParams.Current, frame);
    return ZVC_SUCCESS;
}

int CCameraControl::GetFrame(int& frame) {
    if (const int check = PlaybackChecks(IsBound(), Params(), false); check != ZVC_SUCCESS) return check;
    const int device = CallDriverOnce(DP_GET_PROPERTY, CP_CURRENT_FRAME);
    if (Busy(device)) return ZVC_FAILED;
    StoreShared(m_FrameParams.Current, DeviceToInnerFrame(device));
    // The caller's value is taken from the shared field, after the device number was converted and
    // stored there. On any failure `frame` is left untouched.
    frame = LoadShared(m_FrameParams.Current);
    return ZVC_SUCCESS;
}

int CCameraControl::GoAnyFrame(int frame) {
    if (const int check = PlaybackChecks(IsBound(), Params(), true); check != ZVC_SUCCESS) return check;
    // Stricter than SetFrame: a negative frame is refused, so this member cannot be used to ask
    // for the live image.
    if (frame < 0 || frame >= Params().MaxFrame) return ZVC_OUT_OF_RANGE;
    if (Busy(CallDriverOnce(DP_SET_PROPERTY, CP_CURRENT_FRAME, InnerToDeviceFrame(frame)))) return ZVC_FAILED;
    StoreShared(m_FrameParams.Current, frame);
    return ZVC_SUCCESS;
}

// Start and end are those of the block area while block playback is on.
int CCameraControl::GoStart() {
    if (const int check = PlaybackChecks(IsBound(), Params(), true); check != ZVC_SUCCESS) return check;
    const CAMERA_PARAMS& p = Params();
    // Both the switch and the area come from the cached record, not from the camera, so they are
    // as recent as the last call that set or read them.
    const int frame = p.BlockMode ? p.BlockAreaStart : 0;
    if (Busy(CallDriverOnce(DP_SET_PROPERTY, CP_CURRENT_FRAME, InnerToDeviceFrame(frame)))) return ZVC_FAILED;
    StoreShared(m_FrameParams.Current, frame);
    return ZVC_SUCCESS;
}

int CCameraControl::GoEnd() {
    if (const int check = PlaybackChecks(IsBound(), Params(), true); check != ZVC_SUCCESS) return check;
    const CAMERA_PARAMS& p = Params();
    // Frames count from 0, so with MaxFrame 500 the last one is 499. BlockAreaEnd is used without
    // subtracting one because it is itself a frame number, not a count.
    const int frame = p.BlockMode ? p.BlockAreaEnd : p.MaxFrame - 1;
    if (Busy(CallDriverOnce(DP_SET_PROPERTY, CP_CURRENT_FRAME, InnerToDeviceFrame(frame)))) return ZVC_FAILED;
    StoreShared(m_FrameParams.Current, frame);
    return ZVC_SUCCESS;
}

// ---------------------------------------------------------------------------
// Play rate and block (partial) playback

int CCameraControl::SetPlayRate(int rate) {
    if (const int check = PlaybackChecks(IsBound(), Params(), true); check != ZVC_SUCCESS) return check;
    if (Refused(CallDriverOnce(DP_SET_PROPERTY, CP_PLAY_RATE, rate))) return ZVC_FAILED;
    // Cached only after the module accepted the rate, so a refused value never reaches the record.
    Params().PlayRate = rate;
    return ZVC_SUCCESS;
}

int CCameraControl::GetPlayRate(int& rate) {
    if (const int check = PlaybackChecks(IsBound(), Params(), true); check != ZVC_SUCCESS) return check;
    const int answer = CallDriverOnce(DP_GET_PROPERTY, CP_PLAY_RATE);
    // Tested before the output is written, so `rate` and the cached value both survive a refusal.
    if (Refused(answer)) return ZVC_FAILED;
    rate = answer;
    Params().PlayRate = answer;
    return ZVC_SUCCESS;
}

int CCameraControl::SetBlockMode(int mode) {
    if (const int check = PlaybackChecks(IsBound(), Params(), true); check != ZVC_SUCCESS) return check;
    // SetProperty retries while the module is busy, which is why this member can return
    // ZVC_TIMEOUT where its neighbours return ZVC_FAILED for a busy module.
    const kdx::zvc::DriverAnswer answer = SetProperty(CP_BLOCK_MODE, mode);
    if (answer.timedOut) return ZVC_TIMEOUT;
    if (answer.value == DP_RESULT_UNSUPPORTED) return ZVC_FAILED;
    Params().BlockMode = mode;
    return ZVC_SUCCESS;
}

int CCameraControl::GetBlockMode(int& mode) {
    if (const int check = PlaybackChecks(IsBound(), Params(), true); check != ZVC_SUCCESS) return check;
    const int answer = CallDriverOnce(DP_GET_PROPERTY, CP_BLOCK_MODE);
    if (Refused(answer)) return ZVC_FAILED;
    // Only an answer of 1 counts as on; a 2 would be reported and cached as 0. GoStart and GoEnd
    // then choose their target from this cached value.
    mode = answer == 1 ? 1 : 0;
    Params().BlockMode = mode;
    return ZVC_SUCCESS;
}

int CCameraControl::SetBlockArea(int start, int end) {
    if (const int check = PlaybackChecks(IsBound(), Params(), true); check != ZVC_SUCCESS) return check;
    CAMERA_PARAMS& p = Params();
    if (Refused(CallDriverOnce(DP_SET_PROPERTY, CP_BLOCK_AREA_START, start))) return ZVC_FAILED;
    // Each half is recorded as soon as it is accepted. If the end is refused afterwards, the new
    // start is already in force in the camera and the records show it. Both CAMERA_PARAMS and
    // m_FrameParams hold a copy, and the two must be changed together.
    p.BlockAreaStart = start;
    m_FrameParams.AreaStart = start;
    if (Refused(CallDriverOnce(DP_SET_PROPERTY, CP_BLOCK_AREA_END, end))) return ZVC_FAILED;
    p.BlockAreaEnd = end;
    m_FrameParams.AreaEnd = end;
    return ZVC_SUCCESS;
}

int CCameraControl::GetBlockArea(int& start, int& end) {
    if (const int check = PlaybackChecks(IsBound(), Params(), true); check != ZVC_SUCCESS) return check;
    CAMERA_PARAMS& p = Params();
    const int first = CallDriverOnce(DP_GET_PROPERTY, CP_BLOCK_AREA_START);
    if (Refused(first)) return ZVC_FAILED;
    start = first;
    p.BlockAreaStart = first;
    m_FrameParams.AreaStart = first;
    const int last = CallDriverOnce(DP_GET_PROPERTY, CP_BLOCK_AREA_END);
    // On this failure `start` and its cached copies already hold the new answer, while `end` is
    // untouched.
    if (Refused(last)) return ZVC_FAILED;
    end = last;
    p.BlockAreaEnd = last;
    m_FrameParams.AreaEnd = last;
    return ZVC_SUCCESS;
}

// ---------------------------------------------------------------------------
// Edge enhancement, zoom and the recording-time restriction: allowed while
// live.

int CCameraControl::SetEdgeEnhancementMode(int mode) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const CAMERA_PARAMS& p = Params();
    // Two flags are needed: the feature itself and the ability to play the memory. PlaybackChecks
    // is not used because it would refuse the call while live.
    if (!p.HaveEdgeEnhancement || !p.HaveBlockPlay) return ZVC_NOT_SUPPORTED;
    if (Refused(CallDriverOnce(DP_SET_PROPERTY, CP_EDGE_ENHANCEMENT, mode))) return ZVC_FAILED;
    Params().EdgeEnhancementMode = mode;
    return ZVC_SUCCESS;
}

int CCameraControl::GetEdgeEnhancementMode(int& mode) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const CAMERA_PARAMS& p = Params();
    if (!p.HaveEdgeEnhancement || !p.HaveBlockPlay) return ZVC_NOT_SUPPORTED;
    const int answer = CallDriverOnce(DP_GET_PROPERTY, CP_EDGE_ENHANCEMENT);
    if (Refused(answer)) return ZVC_FAILED;
    // Passed on as the camera gave it, unlike the zoom mode, which is reduced to 0 or 1.
    mode = answer;
    Params().EdgeEnhancementMode = answer;
    return ZVC_SUCCESS;
}

int CCameraControl::SetZoomMode(int mode) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const CAMERA_PARAMS& p = Params();
    // Same double condition as for edge enhancement, again without a test of the live state.
    if (!p.HaveZoomMode || !p.HaveBlockPlay) return ZVC_NOT_SUPPORTED;
    if (Refused(CallDriverOnce(DP_SET_PROPERTY, CP_ZOOM_MODE, mode))) return ZVC_FAILED;
    Params().ZoomMode = mode;
    return ZVC_SUCCESS;
}

int CCameraControl::GetZoomMode(int& mode) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const CAMERA_PARAMS& p = Params();
    if (!p.HaveZoomMode || !p.HaveBlockPlay) return ZVC_NOT_SUPPORTED;
    const int answer = CallDriverOnce(DP_GET_PROPERTY, CP_ZOOM_MODE);
    if (Refused(answer)) return ZVC_FAILED;
    // Any answer other than 1 becomes 0, so the cached mode after a read is 0 or 1 even if
    // SetZoomMode stored another value.
    mode = answer == 1 ? 1 : 0;
    Params().ZoomMode = mode;
    return ZVC_SUCCESS;
}

int CCameraControl::SetEnableRestrictionTime(int on) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    // This flag belongs to CAMERA_PARAMS. CAMERA_PARAMS_EX has a field of the same name, which
    // UpdateCameraParamsEx tests, so the two should not be mixed up.
    if (!Params().HaveRestrictionTime) return ZVC_NOT_SUPPORTED;
    if (Refused(CallDriverOnce(DP_SET_PROPERTY, CP_ENABLE_RESTRICTION_TIME, on))) return ZVC_FAILED;
    Params().EnableRestrictionTime = on;
    return ZVC_SUCCESS;
}

int CCameraControl::GetEnableRestrictionTime(int& on) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (!Params().HaveRestrictionTime) {
        // An unsupported camera gives a defined 0 here, but after ZVC_FAILED the caller's variable
        // is unchanged.
        on = 0;
        return ZVC_NOT_SUPPORTED;
    }
    const int answer = CallDriverOnce(DP_GET_PROPERTY, CP_ENABLE_RESTRICTION_TIME);
    if (Refused(answer)) return ZVC_FAILED;
    on = answer;
    Params().EnableRestrictionTime = answer;
    return ZVC_SUCCESS;
}

int CCameraControl::GetRestrictionTime(int& first, int& second) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (!Params().HaveRestrictionTime) {
        first = 0;
        second = 0;
        return ZVC_NOT_SUPPORTED;
    }
    // Each output receives the camera's answer as it came.
    first = CallDriverOnce(DP_GET_PROPERTY, CP_RESTRICTION_TIME_1);
    // When this test fails, `first` already holds the busy code and `second` has not been written,
    // so callers must look at the result before using either output.
    if (Busy(first)) return ZVC_FAILED;
    second = CallDriverOnce(DP_GET_PROPERTY, CP_RESTRICTION_TIME_2);
    if (Busy(second)) return ZVC_FAILED;
    return ZVC_SUCCESS;
}
