// Exports that forward to the current camera object: binding, records,
// settings and value lists. An empty current slot answers kNoCamera, and so
// does a null pointer where the member writes a value.
#include "vb_interface/forwarding.h"
#include "vb_interface/zvc4vb.h"

using kdx::vb::AllGiven;
using kdx::vb::kNoCamera;
using kdx::vb::GetInt;
using kdx::vb::OnCamera;
using kdx::vb::Run;
using kdx::vb::SetInt;

namespace {

// A value list into the caller's list of len entries.
template <class T, int (CCameraControl::*Member)(T*, int)>
int GetList(T* list, int len) {
    // The pointer is tested before the slot is looked at, so a null list answers kNoCamera even
    // while a camera is bound, and also when len is 0. A caller therefore cannot take kNoCamera as
    // proof that the slot is empty.
    if (!AllGiven(list)) return kNoCamera;
    // len goes on as given, zero and negative values included. It has to state the real number of
    // entries behind list, because nothing here can measure the caller's array.
    return OnCamera([&](CCameraControl& c) { return (c.*Member)(list, len); });
}

// A capability flag from the cached records.
template <int (CCameraControl::*Member)(int&) const>
int GetFlag(int* flag) {
    // GetInt cannot serve here: its template parameter is a pointer to a non-const member, and the
    // capability members are const. The test has to come first because the lambda turns flag into
    // a reference, and a null one must not be dereferenced.
    if (!AllGiven(flag)) return kNoCamera;
    return OnCamera([&](CCameraControl& c) { return (c.*Member)(*flag); });
}

}  // namespace

// ---- Binding and records -------------------------------------------------------

int KDX_VB_CALL GetExtraCommand(uintptr_t code, uintptr_t a, uintptr_t b, uintptr_t c,
                                uintptr_t d) {
    // The lambda's parameter is called cam because c is already the third argument of the command.
    // Naming it c would hide that argument, and the camera object would be passed in its place.
    return OnCamera([&](CCameraControl& cam) {
        // Only code is narrowed to 32 bits; on a 64-bit build its upper half is dropped, so
        // 0x100000002 arrives as 2. The four arguments are passed at the full width of uintptr_t,
        // so that they can hold an address as well as a number.
        return cam.ExtraCommand(static_cast<uint32_t>(code), a, b, c, d);
    });
}

int KDX_VB_CALL SetExtraCommand(uintptr_t code, uintptr_t a, uintptr_t b, uintptr_t c,
                                uintptr_t d) {
    // Takes the same path as GetExtraCommand, slot check and narrowing included. The camera is not
    // told which of the two exports was called, so only the code and its arguments can decide what
    // happens.
    return GetExtraCommand(code, a, b, c, d);
}

int KDX_VB_CALL ExitCameraControl() {
    // Runs Exit on the object in the slot and hands back its result. This function does not touch
    // the slot itself, and with an empty slot Exit is not run at all.
    return Run<&CCameraControl::Exit>();
}

int KDX_VB_CALL Init(int device) {
    // An object has to be in the current slot before this call, since Init is a member of it;
    // otherwise the answer is kNoCamera and no device is opened. The device number is not checked
    // on the way.
    return OnCamera([&](CCameraControl& c) { return c.Init(device); });
}

int KDX_VB_CALL IsInit() {
    // An empty slot holds no initialised camera.
    CCameraControl* camera = kdx::vb::CurrentCamera();
    // Does not go through Run, which would answer kNoCamera for an empty slot. The return value is
    // itself the yes or no here, so an empty slot has to read as 0 and not as an error code.
    return camera != nullptr ? camera->IsInit() : 0;
}

// Although it asks about devices in general, this needs a camera object in the slot, because the
// count comes from a member. GetInt tests count first and the slot second, then lets the member
// write straight into the caller's int.
int KDX_VB_CALL GetNumberOfDevice(int* count) { return GetInt<&CCameraControl::GetNumberOfDevice>(count); }

int KDX_VB_CALL GetDeviceName(char* name) {
    // The member takes the pointer itself, so this test is not there for a reference; it gives a
    // null name the same answer as the other getters. No length is passed, so the caller's buffer
    // must have room for the whole name and its end.
    if (!AllGiven(name)) return kNoCamera;
    return OnCamera([&](CCameraControl& c) { return c.GetDeviceName(name); });
}

int KDX_VB_CALL GetDeviceType(int* type) { return GetInt<&CCameraControl::GetDeviceType>(type); }
int KDX_VB_CALL GetDeviceVersion(int* version) { return GetInt<&CCameraControl::GetDeviceVersion>(version); }

int KDX_VB_CALL GetCameraParams(CAMERA_PARAMS* params) {
    if (!AllGiven(params)) return kNoCamera;
    // The caller's own record is bound as the reference, with no copy in between. Whatever the
    // member has written stays there, whichever result it returns.
    return OnCamera([&](CCameraControl& c) { return c.GetCameraParams(*params); });
}

int KDX_VB_CALL GetCameraParamsEx(CAMERA_PARAMS_EX* params) {
    if (!AllGiven(params)) return kNoCamera;
    return OnCamera([&](CCameraControl& c) { return c.GetCameraParamsEx(*params); });
}

int KDX_VB_CALL SetCameraParams(CAMERA_PARAMS* params) {
    // A setter needs the test too, because the record arrives by pointer and is dereferenced for
    // the member. A null record is answered with kNoCamera and the camera's settings are not
    // touched.
    if (!AllGiven(params)) return kNoCamera;
    return OnCamera([&](CCameraControl& c) { return c.SetCameraParams(*params); });
}

int KDX_VB_CALL SetCameraParamsEx(CAMERA_PARAMS_EX* params) {
    if (!AllGiven(params)) return kNoCamera;
    return OnCamera([&](CCameraControl& c) { return c.SetCameraParamsEx(*params); });
}

int KDX_VB_CALL UpdateCameraParams() {
    // Takes no record from the caller: the member works with what the camera object already holds.
    // Run adds only the empty-slot answer.
    return Run<&CCameraControl::UpdateCameraParams>();
}

int KDX_VB_CALL UpdateCameraParamsEx() {
    return Run<&CCameraControl::UpdateCameraParamsEx>();
}

int KDX_VB_CALL GetFrameParams(FRAME_PARAMS* params) {
    if (!AllGiven(params)) return kNoCamera;
    return OnCamera([&](CCameraControl& c) { return c.GetFrameParams(*params); });
}

// ---- Settings ----------------------------------------------------------------------

int KDX_VB_CALL GetRecordRate(int* rate) { return GetInt<&CCameraControl::GetRecordRate>(rate); }
// SetInt does not check the value. A rate that the camera does not offer still reaches the member,
// whose result is returned unchanged; the same holds for the other setters built on SetInt.
int KDX_VB_CALL SetRecordRate(int rate) { return SetInt<&CCameraControl::SetRecordRate>(rate); }
int KDX_VB_CALL GetShutterSpeed(int* shutter) { return GetInt<&CCameraControl::GetShutterSpeed>(shutter); }
int KDX_VB_CALL SetShutterSpeed(int shutter) { return SetInt<&CCameraControl::SetShutterSpeed>(shutter); }
int KDX_VB_CALL GetShutterSpeedType2(int* shutter) {
    return GetInt<&CCameraControl::GetShutterSpeedType2>(shutter);
}

int KDX_VB_CALL GetResolution(uint32_t* resolution) {
    // Written out because GetInt accepts an int pointer and an int& member only, while the
    // resolution is an unsigned 32-bit value.
    if (!AllGiven(resolution)) return kNoCamera;
    return OnCamera([&](CCameraControl& c) { return c.GetResolution(*resolution); });
}

int KDX_VB_CALL SetResolution(uint32_t resolution) {
    // Calls the member directly so that the value stays unsigned; SetInt would take it through a
    // signed int.
    return OnCamera([&](CCameraControl& c) { return c.SetResolution(resolution); });
}

int KDX_VB_CALL GetGammaCorrection(int* value) { return GetInt<&CCameraControl::GetGammaCorrection>(value); }
int KDX_VB_CALL SetGammaCorrection(int value) { return SetInt<&CCameraControl::SetGammaCorrection>(value); }
int KDX_VB_CALL GetGainLevel(int* value) { return GetInt<&CCameraControl::GetGainLevel>(value); }
int KDX_VB_CALL SetGainLevel(int value) { return SetInt<&CCameraControl::SetGainLevel>(value); }
int KDX_VB_CALL GetExternalSyncMode(int* mode) { return GetInt<&CCameraControl::GetExternalSyncMode>(mode); }
int KDX_VB_CALL SetExternalSyncMode(int mode) { return SetInt<&CCameraControl::SetExternalSyncMode>(mode); }
int KDX_VB_CALL GetExternalSyncModeEx(int* mode) { return GetInt<&CCameraControl::GetExternalSyncModeEx>(mode); }
int KDX_VB_CALL SetExternalSyncModeEx(int mode) { return SetInt<&CCameraControl::SetExternalSyncModeEx>(mode); }
int KDX_VB_CALL GetExternalSyncInMode(int* mode) { return GetInt<&CCameraControl::GetExternalSyncInMode>(mode); }
int KDX_VB_CALL SetExternalSyncInMode(int mode) { return SetInt<&CCameraControl::SetExternalSyncInMode>(mode); }
int KDX_VB_CALL GetExternalSyncOutMode(int* mode) { return GetInt<&CCameraControl::GetExternalSyncOutMode>(mode); }
int KDX_VB_CALL SetExternalSyncOutMode(int mode) { return SetInt<&CCameraControl::SetExternalSyncOutMode>(mode); }
int KDX_VB_CALL GetColorTemperature(int* index) { return GetInt<&CCameraControl::GetColorTemperature>(index); }
int KDX_VB_CALL SetColorTemperature(int index) { return SetInt<&CCameraControl::SetColorTemperature>(index); }

int KDX_VB_CALL GetColorTempUser(int index, int* r, int* g, int* b) {
    // All three pointers must be given. If only b is null, the member is not called, and r and g
    // keep what they held before. The index is not checked here.
    if (!AllGiven(r, g, b)) return kNoCamera;
    return OnCamera([&](CCameraControl& c) { return c.GetColorTempUser(index, *r, *g, *b); });
}

int KDX_VB_CALL SetColorTempUser(int index, int r, int g, int b) {
    return OnCamera([&](CCameraControl& c) { return c.SetColorTempUser(index, r, g, b); });
}

// The answer is written to color, and the return value only tells how the call went. IsInit works
// the other way round and returns its answer.
int KDX_VB_CALL IsColor(int* color) { return GetInt<&CCameraControl::IsColor>(color); }
int KDX_VB_CALL GetTriggerMode(int* mode) { return GetInt<&CCameraControl::GetTriggerMode>(mode); }
int KDX_VB_CALL SetTriggerMode(int mode) { return SetInt<&CCameraControl::SetTriggerMode>(mode); }
int KDX_VB_CALL GetRandomTriggerNumber(int* frames) { return GetInt<&CCameraControl::GetRandomTriggerNumber>(frames); }
int KDX_VB_CALL SetRandomTriggerNumber(int frames) { return SetInt<&CCameraControl::SetRandomTriggerNumber>(frames); }

int KDX_VB_CALL GetRandCenterManualFrames(int* first, int* second) {
    if (!AllGiven(first, second)) return kNoCamera;
    return OnCamera([&](CCameraControl& c) { return c.GetRandCenterManualFrames(*first, *second); });
}

int KDX_VB_CALL GetManualTriggerPosition(int* position) {
    return GetInt<&CCameraControl::GetManualTriggerPosition>(position);
}
int KDX_VB_CALL SetManualTriggerPosition(int position) {
    return SetInt<&CCameraControl::SetManualTriggerPosition>(position);
}
int KDX_VB_CALL GetRandomManualPosition(int* position) {
    return GetInt<&CCameraControl::GetRandomManualPosition>(position);
}
int KDX_VB_CALL SetRandomManualPosition(int position) {
    return SetInt<&CCameraControl::SetRandomManualPosition>(position);
}
int KDX_VB_CALL GetMaxFrame(int* count) { return GetInt<&CCameraControl::GetMaxFrame>(count); }

int KDX_VB_CALL GetDateOfRecording(int* year, int* month, int* day) {
    if (!AllGiven(year, month, day)) return kNoCamera;
    // Date and time come from two separate exports, and each looks up the current camera anew. To
    // get a pair that belongs together, the caller must not change the slot between the two calls.
    return OnCamera([&](CCameraControl& c) { return c.GetDateOfRecording(*year, *month, *day); });
}

int KDX_VB_CALL GetTimeOfRecording(int* hour, int* minute, int* second) {
    if (!AllGiven(hour, minute, second)) return kNoCamera;
    return OnCamera([&](CCameraControl& c) { return c.GetTimeOfRecording(*hour, *minute, *second); });
}

int KDX_VB_CALL GetEnableTRVA(int* on) { return GetInt<&CCameraControl::GetEnableTRVA>(on); }
int KDX_VB_CALL SetEnableTRVA(int on) { return SetInt<&CCameraControl::SetEnableTRVA>(on); }
int KDX_VB_CALL GetEnableIRIG(int* on) { return GetInt<&CCameraControl::GetEnableIRIG>(on); }
int KDX_VB_CALL SetEnableIRIG(int on) { return SetInt<&CCameraControl::SetEnableIRIG>(on); }

int KDX_VB_CALL GetExternalInMode(int index, int* mode) {
    // Only the output pointer is tested. The index goes to the member as given, so it is the
    // member's result that tells about an index out of range.
    if (!AllGiven(mode)) return kNoCamera;
    return OnCamera([&](CCameraControl& c) { return c.GetExternalInMode(index, *mode); });
}

int KDX_VB_CALL SetExternalInMode(int index, int mode) {
    return OnCamera([&](CCameraControl& c) { return c.SetExternalInMode(index, mode); });
}

int KDX_VB_CALL GetExternalOutMode(int index, int* mode) {
    if (!AllGiven(mode)) return kNoCamera;
    return OnCamera([&](CCameraControl& c) { return c.GetExternalOutMode(index, *mode); });
}

int KDX_VB_CALL SetExternalOutMode(int index, int mode) {
    return OnCamera([&](CCameraControl& c) { return c.SetExternalOutMode(index, mode); });
}

int KDX_VB_CALL GetMonitorOutMode(int* mode) { return GetInt<&CCameraControl::GetMonitorOutMode>(mode); }
int KDX_VB_CALL SetMonitorOutMode(int mode) { return SetInt<&CCameraControl::SetMonitorOutMode>(mode); }
int KDX_VB_CALL GetGeometricConvert(int* mode) { return GetInt<&CCameraControl::GetGeometricConvert>(mode); }
int KDX_VB_CALL SetGeometricConvert(int mode) { return SetInt<&CCameraControl::SetGeometricConvert>(mode); }

int KDX_VB_CALL ShadingCompensation() {
    return Run<&CCameraControl::ShadingCompensation>();
}

// ---- Value lists -----------------------------------------------------------------------

int KDX_VB_CALL GetRecordRateList(int* list, int len) {
    return GetList<int, &CCameraControl::GetRecordRateList>(list, len);
}
// The element type has to be named before the member, because the type of the Member parameter is
// built from it and the compiler cannot work it out from the list argument.
int KDX_VB_CALL GetShutterSpeedList(int* list, int len) {
    return GetList<int, &CCameraControl::GetShutterSpeedList>(list, len);
}
int KDX_VB_CALL GetShutterSpeedType2List(int* list, int len) {
    return GetList<int, &CCameraControl::GetShutterSpeedType2List>(list, len);
}

int KDX_VB_CALL GetShutterSpeedAEList(int* list, int len, int* count) {
    // Only count is tested, as it alone is dereferenced here. Unlike in GetList, the list is
    // handed on even when null, together with len, and the member deals with it. This extra output
    // is also why the export does not use GetList.
    if (!AllGiven(count)) return kNoCamera;
    return OnCamera([&](CCameraControl& c) { return c.GetShutterSpeedAEList(list, len, *count); });
}

int KDX_VB_CALL GetResolutionList(uint32_t* list, int len) {
    return GetList<uint32_t, &CCameraControl::GetResolutionList>(list, len);
}
int KDX_VB_CALL GetTriggerModeList(int* list, int len) {
    return GetList<int, &CCameraControl::GetTriggerModeList>(list, len);
}
int KDX_VB_CALL GetRandomTriggerNumberList(int* list, int len) {
    return GetList<int, &CCameraControl::GetRandomTriggerNumberList>(list, len);
}
int KDX_VB_CALL GetColorTemperatureList(int* list, int len) {
    return GetList<int, &CCameraControl::GetColorTemperatureList>(list, len);
}
int KDX_VB_CALL GetGainLevelList(int* list, int len) {
    return GetList<int, &CCameraControl::GetGainLevelList>(list, len);
}
int KDX_VB_CALL GetGammaCorrectionList(int* list, int len) {
    return GetList<int, &CCameraControl::GetGammaCorrectionList>(list, len);
}

// ---- Capabilities -----------------------------------------------------------------------

int KDX_VB_CALL HaveBlockPlay(int* flag) { return GetFlag<&CCameraControl::HaveBlockPlay>(flag); }
// The flag is written to the caller's int; the return value is the member's result or kNoCamera. A
// caller that tests the return value alone learns nothing about the capability, so it has to look
// at both.
int KDX_VB_CALL HaveColorTemperature(int* flag) { return GetFlag<&CCameraControl::HaveColorTemperature>(flag); }
int KDX_VB_CALL HaveEdgeEnhancement(int* flag) { return GetFlag<&CCameraControl::HaveEdgeEnhancement>(flag); }
int KDX_VB_CALL HaveExternalInput(int* flag) { return GetFlag<&CCameraControl::HaveExternalInput>(flag); }
int KDX_VB_CALL HaveExternalOutput(int* flag) { return GetFlag<&CCameraControl::HaveExternalOutput>(flag); }
int KDX_VB_CALL HaveExternalSyncInMode(int* flag) { return GetFlag<&CCameraControl::HaveExternalSyncInMode>(flag); }
int KDX_VB_CALL HaveExternalSyncMode(int* flag) { return GetFlag<&CCameraControl::HaveExternalSyncMode>(flag); }
int KDX_VB_CALL HaveExternalSyncOutMode(int* flag) { return GetFlag<&CCameraControl::HaveExternalSyncOutMode>(flag); }
int KDX_VB_CALL HaveGainLevel(int* flag) { return GetFlag<&CCameraControl::HaveGainLevel>(flag); }
int KDX_VB_CALL HaveGammaCorrection(int* flag) { return GetFlag<&CCameraControl::HaveGammaCorrection>(flag); }
int KDX_VB_CALL HaveIRIG(int* flag) { return GetFlag<&CCameraControl::HaveIRIG>(flag); }
int KDX_VB_CALL HaveTRVA(int* flag) { return GetFlag<&CCameraControl::HaveTRVA>(flag); }
int KDX_VB_CALL HaveMonitorOutMode(int* flag) { return GetFlag<&CCameraControl::HaveMonitorOutMode>(flag); }
int KDX_VB_CALL HaveZoomMode(int* flag) { return GetFlag<&CCameraControl::HaveZoomMode>(flag); }
