// The camera container's parameter surface: setters, getters, value lists
// and capability queries, each forwarded to the camera with the container's
// result rule (the status becomes the error code; any status but 1 is posted
// as WM_ZVC_ERROR and gives the failure value). The setters that hold the
// camera-busy flag take a CameraBusyGuard for their whole run.
#include <algorithm>

#include "recording_container/camera_busy_guard.h"
#include "recording_container/zvc_data_from_camera.h"

// ---- Setters ---------------------------------------------------------------

int CZvcDataFromCamera::SetCameraParams(CAMERA_PARAMS params) {
    // The camera's acceptance alone doesn't make this succeed. The header is refreshed next, and
    // the result is then whatever SizeStep returns, so 0 can also mean that the sizing failed
    // after the camera took the parameters.
    CameraBusyGuard busy;
    if (!Forward(WithCamera([&](CCameraControl& c) { return c.SetCameraParams(params); })))
        return 0;
    // The header is filled from what the camera reports after the change, not from the params
    // argument. This read runs its own Forward, so a failed read-back is posted and replaces the
    // error code, yet the setter carries on.
    const CAMERA_PARAMS p = GetCameraParams();
    RefreshHeaderColorTemperature();
    RefreshHeaderGamma(p.GammaCorrection, p.HaveGammaCorrection != 0);
    // -1 in the header stands for a camera without a gain level, which keeps it apart from a real
    // level of 0.
    header_.gainLevel = p.HaveGainLevel ? p.GainLevel : -1;
    return SizeStep();
}

int CZvcDataFromCamera::UpdateCameraParams() {
    CameraBusyGuard busy;
    if (!Forward(WithCamera([](CCameraControl& c) { return c.UpdateCameraParams(); })))
        return 0;
    // Same read-back and header steps as in SetCameraParams. A header field added to one of the
    // two methods has to be added to the other as well.
    const CAMERA_PARAMS p = GetCameraParams();
    RefreshHeaderColorTemperature();
    RefreshHeaderGamma(p.GammaCorrection, p.HaveGammaCorrection != 0);
    header_.gainLevel = p.HaveGainLevel ? p.GainLevel : -1;
    return SizeStep(true);
}

int CZvcDataFromCamera::SetRecordRate(int rate) {
    CameraBusyGuard busy;
    const int status = WithCamera([&](CCameraControl& c) { return c.SetRecordRate(rate); });
    // The status is kept in a local so that the movie's rate is stored before Forward may post the
    // error. The rate is therefore stored whatever the camera answered, and SizeStep runs after
    // it.
    movie_.RecordRate = rate;
    if (!Forward(status)) return 0;
    return SizeStep();
}

int CZvcDataFromCamera::SetShutterSpeed(int shutter) {
    CameraBusyGuard busy;
    if (!Forward(WithCamera([&](CCameraControl& c) { return c.SetShutterSpeed(shutter); })))
        return 0;
    // On a camera with the second shutter type, the result and the error code are those of this
    // follow-up read. The value read is dropped, since only the status matters here.
    if (CopyCameraParamsEx().HaveShutterSpeedType2) {
        int second = 0;
        return Forward(WithCamera([&](CCameraControl& c) { return c.GetShutterSpeedType2(second); }));
    }
    return 1;
}

// Name serves both as the container's method and as the CCameraControl method it calls, so an
// entry works only if both classes declare it with one argument that accepts Type. The guard is a
// local of the generated body, hence it is released only after Forward has handled the status.
#define KDX_BUSY_SETTER(Name, Type)                                                          \
    int CZvcDataFromCamera::Name(Type value) {                                               \
        CameraBusyGuard busy;                                                                \
        return Forward(WithCamera([&](CCameraControl& c) { return c.Name(value); })); \
    }
// Same forwarding without the guard: these setters don't raise the camera-busy flag. Moving an
// entry between the two lists changes just that.
#define KDX_PLAIN_SETTER(Name, Type)                                                         \
    int CZvcDataFromCamera::Name(Type value) {                                               \
        return Forward(WithCamera([&](CCameraControl& c) { return c.Name(value); })); \
    }

// Setters that must refresh the header, the frame model or the sizes after the camera call can't
// be listed here, because the macros do nothing beyond Forward. Those are written out in full.
KDX_BUSY_SETTER(SetTriggerMode, int)
KDX_BUSY_SETTER(SetRandomTriggerNumber, int)
KDX_BUSY_SETTER(SetRandomTriggerTimes, int)
KDX_BUSY_SETTER(SetManualTriggerPosition, int)
KDX_BUSY_SETTER(SetRandomManualPosition, int)
KDX_BUSY_SETTER(SetExternalSyncMode, int)
KDX_BUSY_SETTER(SetExternalSyncModeEx, int)
KDX_BUSY_SETTER(SetExternalSyncOutMode, int)
KDX_BUSY_SETTER(SetExternalSyncInMode, int)
KDX_PLAIN_SETTER(SetSessionNumber, int)
KDX_PLAIN_SETTER(SetEnableRestrictionTime, int)

#undef KDX_BUSY_SETTER
#undef KDX_PLAIN_SETTER

int CZvcDataFromCamera::SetExternalOutMode(int index, int mode) {
    // The index goes to the camera unchecked by the container, and a refusal comes back as the
    // status.
    CameraBusyGuard busy;
    return Forward(WithCamera([&](CCameraControl& c) { return c.SetExternalOutMode(index, mode); }));
}

int CZvcDataFromCamera::SetExternalInMode(int index, int mode) {
    CameraBusyGuard busy;
    return Forward(WithCamera([&](CCameraControl& c) { return c.SetExternalInMode(index, mode); }));
}

int CZvcDataFromCamera::SetResolution(uint32_t resolution) {
    CameraBusyGuard busy;
    // Nothing in the container changes until the camera has accepted the resolution, so after a
    // refusal the old geometry stays and no size message goes out.
    if (!Forward(WithCamera([&](CCameraControl& c) { return c.SetResolution(resolution); })))
        return 0;
    // A live thread sizes its image buffer from this geometry.
    SetImageGeometry(static_cast<int32_t>(resolution >> 16), static_cast<int32_t>(resolution & 0xFFFF));
    // Both dimensions travel in one value, the first in the high 16 bits and the second in the low
    // 16: 0x04000300 gives 1024 and 768. The message follows SetImageGeometry so that an owner
    // reacting to it finds the new geometry in place.
    PostToOwner(WM_ZVC_IMAGESIZE, resolution >> 16, resolution & 0xFFFF);
    return 1;
}

int CZvcDataFromCamera::SetGammaCorrection(int index) {
    if (!Forward(WithCamera([&](CCameraControl& c) { return c.SetGammaCorrection(index); })))
        return 0;
    // The camera is asked again because the header needs the capability flag along with the value,
    // and the value it reports counts rather than the index passed in.
    const CAMERA_PARAMS p = GetCameraParams();
    RefreshHeaderGamma(p.GammaCorrection, p.HaveGammaCorrection != 0);
    return 1;
}

int CZvcDataFromCamera::SetGainLevel(int level) {
    if (!Forward(WithCamera([&](CCameraControl& c) { return c.SetGainLevel(level); })))
        return 0;
    const CAMERA_PARAMS p = GetCameraParams();
    // The header takes the level the camera reports, or -1 when it has no gain level. The method
    // still returns 1 in that case, as the camera accepted the call.
    header_.gainLevel = p.HaveGainLevel ? p.GainLevel : -1;
    return 1;
}

int CZvcDataFromCamera::SetColorTemperature(int index) {
    CameraBusyGuard busy;
    if (!Forward(WithCamera([&](CCameraControl& c) { return c.SetColorTemperature(index); })))
        return 0;
    // Runs only after success, so a refused index leaves the header's colour temperature as it
    // was.
    RefreshHeaderColorTemperature();
    return 1;
}

int CZvcDataFromCamera::SetColorTempUser(int index, int r, int g, int b) {
    CameraBusyGuard busy;
    if (!Forward(WithCamera([&](CCameraControl& c) { return c.SetColorTempUser(index, r, g, b); })))
        return 0;
    // Changing the user values can alter the header's colour data even though the selected index
    // stays the same, hence the same refresh as in SetColorTemperature.
    RefreshHeaderColorTemperature();
    return 1;
}

int CZvcDataFromCamera::SetCameraParamsEx(CAMERA_PARAMS_EX params) {
    CameraBusyGuard busy;
    if (!Forward(WithCamera([&](CCameraControl& c) { return c.SetCameraParamsEx(params); })))
        return 0;
    // The partition entries have to be reset before SetInnerFrame below, which also writes to the
    // current partition's entry; the other way round, the reset would wipe the frame model just
    // stored.
    InitPartitionInnerFrame();
    FRAME_PARAMS f{};
    int frames = 0, mode = 0;
    // A failure here returns 0 although the camera already holds the new parameters and the
    // partition entries are already reset.
    if (!FitFrameModel(f, frames, mode)) return 0;
    // The recording is positioned on its trigger frame, so Current is copied from Trigger and the
    // two must be set in this order, before SetInnerFrame takes the model.
    f.Trigger = TriggerFrameOf(mode, frames);
    f.Current = f.Trigger;
    SetInnerFrame(f);
    RefreshSideDataModes(true);
    return SizeStep();
}

int CZvcDataFromCamera::UpdateCameraParamsEx() {
    CameraBusyGuard busy;
    if (!Forward(WithCamera([](CCameraControl& c) { return c.UpdateCameraParamsEx(); })))
        return 0;
    RefreshSideDataModes(true);
    return 1;
}

int CZvcDataFromCamera::ShadingCompensation() {
    CameraBusyGuard busy;
    return Forward(WithCamera([](CCameraControl& c) { return c.ShadingCompensation(); }));
}

int CZvcDataFromCamera::SetFrame(int frame) {
    const int status = WithCamera([&](CCameraControl& c) { return c.SetFrame(frame); });
    // The container's current frame follows the request before Forward looks at the status, so it
    // moves whatever the camera answered.
    SetInnerCurrentFrame(frame);
    return Forward(status);
}

int CZvcDataFromCamera::ExtraCommand(uint32_t code, uintptr_t a, uintptr_t b, uintptr_t c,
                                     uintptr_t d) {
    // The four arguments pass through unchanged as integers, and what they carry depends on the
    // code. The lambda's parameter is named cc because c is already one of them.
    if (!Forward(WithCamera([&](CCameraControl& cc) { return cc.ExtraCommand(code, a, b, c, d); })))
        return 0;
    // An extended command may switch TRVA or IRIG recording.
    RefreshSideDataModes(false);
    return 1;
}

int CZvcDataFromCamera::LoadVariableSetting(int index) {
    // Two camera calls count as one operation: the second runs only if the first succeeded, and a
    // single Forward at the end reports the last status obtained. One failure is thus posted once.
    int status = WithCamera([&](CCameraControl& c) {
        return c.ExtraCommand(86, static_cast<uintptr_t>(index));
    });
    if (status == ZVC_SUCCESS) {
        int rate = 0, width = 0, height = 0, x = 0, y = 0;
        status = WithCamera([&](CCameraControl& c) {
            return c.GetVariableSetting(index, &rate, &width, &height, &x, &y);
        });
        // Of the five values read, only the rate is kept; the other four are there because the
        // call needs somewhere to write them. The rate must be in place before SizeStep.
        if (status == ZVC_SUCCESS) movie_.RecordRate = rate;
    }
    if (!Forward(status)) return 0;
    return SizeStep();
}

// ---- Getters: value or -1 --------------------------------------------------

#define KDX_GETTER(Name, Failure)                                                            \
    int CZvcDataFromCamera::Name() {                                                         \
        int value = 0;                                                                       \
        return Forward(WithCamera([&](CCameraControl& c) { return c.Name(value); })) \
                   ? value                                                                   \
                   : (Failure);                                                              \
    }

// The second argument is the value returned on failure. For the entries with 0, a caller can't
// tell a failed read from a camera value of 0 by the result alone and has to look at the error
// code.
KDX_GETTER(GetRecordRate, -1)
KDX_GETTER(GetShutterSpeed, -1)
KDX_GETTER(GetShutterSpeedType2, -1)
KDX_GETTER(GetTriggerMode, -1)
KDX_GETTER(GetRandomTriggerNumber, -1)
KDX_GETTER(GetRandomTriggerTimes, -1)
KDX_GETTER(GetMaxRandomTimes, -1)
KDX_GETTER(GetManualTriggerPosition, -1)
KDX_GETTER(GetRandomManualPosition, -1)
KDX_GETTER(GetSessionNumber, -1)
KDX_GETTER(GetCameraMode, -1)
KDX_GETTER(GetDeviceType, -1)
KDX_GETTER(GetDeviceVersion, -1)
KDX_GETTER(GetExternalSyncMode, 0)
KDX_GETTER(GetExternalSyncModeEx, 0)
KDX_GETTER(GetExternalSyncOutMode, 0)
KDX_GETTER(GetExternalSyncInMode, 0)
KDX_GETTER(GetEnableRestrictionTime, 0)

#undef KDX_GETTER

uint32_t CZvcDataFromCamera::GetResolution() {
    uint32_t value = 0;
    // The value is packed as SetResolution expects it, first dimension in the high 16 bits.
    // Failure gives all bits set, the unsigned form of -1.
    return Forward(WithCamera([&](CCameraControl& c) { return c.GetResolution(value); }))
               ? value
               : 0xFFFFFFFFu;
}

int CZvcDataFromCamera::GetGammaCorrection() {
    int index = 0;
    if (!Forward(WithCamera([&](CCameraControl& c) { return c.GetGammaCorrection(index); })))
        return -1;
    // This getter also writes: the header's gamma is brought into line with the index just read.
    // After a failed read the header is left alone.
    RefreshHeaderGamma(index, CopyCameraParams().HaveGammaCorrection != 0);
    return index;
}

int CZvcDataFromCamera::GetGainLevel() {
    int level = 0;
    if (!Forward(WithCamera([&](CCameraControl& c) { return c.GetGainLevel(level); })))
        return -1;
    // The header and the result can differ: without a gain level the header gets -1, while the
    // caller still receives the level the camera returned.
    header_.gainLevel = CopyCameraParams().HaveGainLevel ? level : -1;
    return level;
}

int CZvcDataFromCamera::GetColorTemperature() {
    int index = 0;
    if (!Forward(WithCamera([&](CCameraControl& c) { return c.GetColorTemperature(index); })))
        return -1;
    // Reading the index refreshes the header too, so this call isn't free of side effects.
    RefreshHeaderColorTemperature();
    return index;
}

// ---- Getters: value or 0 ---------------------------------------------------

int CZvcDataFromCamera::GetExternalOutMode(int index) {
    // A failed read returns 0 even if the camera call had already written to mode.
    int mode = 0;
    return Forward(WithCamera([&](CCameraControl& c) { return c.GetExternalOutMode(index, mode); }))
               ? mode
               : 0;
}

int CZvcDataFromCamera::GetExternalInMode(int index) {
    int mode = 0;
    return Forward(WithCamera([&](CCameraControl& c) { return c.GetExternalInMode(index, mode); }))
               ? mode
               : 0;
}

int CZvcDataFromCamera::GetInterfaceType() {
    int type = 0;
    return Forward(WithCamera([&](CCameraControl& c) { return c.GetInterfaceType(type); }))
               ? type
               : 0;
}

int CZvcDataFromCamera::GetRestrictionTime() {
    int first = 0, second = 0;
    // The camera delivers two values in one call, and this method hands out the first.
    // GetRestrictionRestTime makes a separate call for the second, so the pair may stem from
    // different moments.
    return Forward(WithCamera([&](CCameraControl& c) { return c.GetRestrictionTime(first, second); }))
               ? first
               : 0;
}

int CZvcDataFromCamera::GetRestrictionRestTime() {
    int first = 0, second = 0;
    return Forward(WithCamera([&](CCameraControl& c) { return c.GetRestrictionTime(first, second); }))
               ? second
               : 0;
}

// ---- Other reads -----------------------------------------------------------

int CZvcDataFromCamera::GetDeviceName(char* name) {
    // No length goes along with the pointer, so the caller's buffer has to be large enough for
    // whatever name the camera control writes.
    return Forward(WithCamera([&](CCameraControl& c) { return c.GetDeviceName(name); }));
}

// The three outputs go straight to the camera call and are meaningful only when the result reports
// success.
int CZvcDataFromCamera::GetTwoStageTriggerInfo(int& lowToHigh, int& highToLow, int& delay) {
    return Forward(WithCamera([&](CCameraControl& c) {
        return c.GetTwoStageTriggerInfo(lowToHigh, highToLow, delay);
    }));
}

int CZvcDataFromCamera::GetColorTempUser(int index, int& r, int& g, int& b) {
    if (!Forward(WithCamera([&](CCameraControl& c) { return c.GetColorTempUser(index, r, g, b); })))
        return 0;
    RefreshHeaderColorTemperature();
    return 1;
}

// The result tells whether the call succeeded, not how many entries were written. The buffer
// belongs to the caller, and len is passed on as given.
#define KDX_LIST(Name, Entry)                                                                \
    int CZvcDataFromCamera::Name(Entry* buf, int len) {                                      \
        return Forward(WithCamera([&](CCameraControl& c) { return c.Name(buf, len); })); \
    }

KDX_LIST(GetRecordRateList, int)
KDX_LIST(GetShutterSpeedList, int)
KDX_LIST(GetShutterSpeedType2List, int)
KDX_LIST(GetResolutionList, uint32_t)
KDX_LIST(GetTriggerModeList, int)
KDX_LIST(GetRandomTriggerNumberList, int)
KDX_LIST(GetGainLevelList, int)
KDX_LIST(GetGammaCorrectionList, int)

#undef KDX_LIST

CAMERA_PARAMS CZvcDataFromCamera::GetCameraParams() {
    // Zeroed first, and the result of Forward is ignored: a caller gets a structure even after a
    // failure, with the Have flags at 0 unless the camera call set them. The error code tells the
    // two cases apart.
    CAMERA_PARAMS p{};
    Forward(WithCamera([&](CCameraControl& c) { return c.GetCameraParams(p); }));
    return p;
}

CAMERA_PARAMS_EX CZvcDataFromCamera::GetCameraParamsEx() {
    // Follows the same rule as GetCameraParams: zeroed before the call and returned even when the
    // read failed.
    CAMERA_PARAMS_EX x{};
    Forward(WithCamera([&](CCameraControl& c) { return c.GetCameraParamsEx(x); }));
    return x;
}

// ---- Capability queries: never posted --------------------------------------

#define KDX_HAVE(Name)                                                                       \
    int CZvcDataFromCamera::Name() {                                                         \
        int flag = 0;                                                                        \
        errorCode_.store(WithCamera([&](CCameraControl& c) { return c.Name(flag); })); \
        return flag;                                                                         \
    }

// The status is stored directly instead of going through Forward, so a failing query raises no
// message. It does replace the previous error code, which is also how a caller tells a missing
// capability from a failed read.
KDX_HAVE(HaveGammaCorrection)
KDX_HAVE(HaveColorTemperature)
KDX_HAVE(HaveGainLevel)
KDX_HAVE(HaveExternalSyncMode)
KDX_HAVE(HaveExternalOutput)
KDX_HAVE(HaveExternalSyncInMode)
KDX_HAVE(HaveExternalSyncOutMode)
KDX_HAVE(HaveExternalInput)
KDX_HAVE(HaveTRVA)
KDX_HAVE(HaveIRIG)

#undef KDX_HAVE
