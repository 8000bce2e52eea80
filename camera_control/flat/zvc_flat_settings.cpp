// The flat interface's settings, state and value-list functions: each looks
// the device up and hands its arguments to the camera object.
#include <algorithm>
#include <cstdint>

#include "camera_control/flat/zvc_flat_table.h"

using kdx::zvc::flat::FindDevice;
using kdx::zvc::flat::FlatDevice;

namespace {

using IntGetter = int (CCameraControl::*)(int&);
using IntSetter = int (CCameraControl::*)(int);

// Common body of the getters that return one int: `get` selects the camera member to call. The
// device is looked up before `out` is tested, so a bad device number is reported even when the
// pointer is null too.
int ReadInt(int device, int* out, IntGetter get) {
    FlatDevice d;
    const int found = FindDevice(device, d);
    if (found != ZVC_SUCCESS) return found;
    // This test has to come before the call below, which binds a reference to *out.
    if (out == nullptr) return ZVC_FAILED;
    return (d.camera->*get)(*out);
}

// Counterpart of ReadInt for setters. The value is not range-checked here; the camera member
// decides whether to accept it, and its result goes back to the caller unchanged.
int WriteInt(int device, int value, IntSetter set) {
    FlatDevice d;
    const int found = FindDevice(device, d);
    if (found != ZVC_SUCCESS) return found;
    return (d.camera->*set)(value);
}

// After a successful record-rate call: the camera's resolution (which the
// rate may have changed) into the device's description, when it is read.
void DescribeCurrentResolution(const FlatDevice& d) {
    uint32_t resolution = 0;
    // A failed read is dropped: the description keeps its previous size, and the caller still
    // returns the result of its own rate call.
    if (d.camera->GetResolution(resolution) == ZVC_SUCCESS) {
        kdx::zvc::flat::DescribeResolution(*d.image, resolution);
    }
}

// Entries of a camera's value list: read into a 128-entry list whose first
// entry is preset to the terminator, then copied to out[1..] until the
// terminator or the end of the list, with the count in out[0].
constexpr int kListEntries = 128;

// `read` fills the local list, and only a successful read reaches `out`. The caller's array needs
// room for up to 129 ints, the count plus 128 entries. With terminator 0, a list of 30, 60, 0
// becomes out = 2, 30, 60. `firstAlwaysTaken` is for lists where the terminator's value is also a
// valid first entry.
template <typename Entry, typename Read>
int CopyList(int device, int* out, Entry terminator, bool firstAlwaysTaken, Read read) {
    FlatDevice d;
    const int found = FindDevice(device, d);
    if (found != ZVC_SUCCESS) return found;
    if (out == nullptr) return ZVC_FAILED;
    Entry list[kListEntries] = {};
    // If the read succeeds but writes nothing, this makes the list empty. The zero fill alone
    // would not do so for a terminator of -1.
    list[0] = terminator;
    const int result = read(*d.camera, list, kListEntries);
    // On failure `out` is left untouched, including its count.
    if (result != ZVC_SUCCESS) return result;
    int count = 0;
    // The bound is tested first, so a full list without a terminator stops at 128 entries and
    // list[128] is not read. The exception for the first entry applies to index 0 alone; a later
    // terminator still ends the list.
    while (count < kListEntries &&
           (list[count] != terminator || (firstAlwaysTaken && count == 0))) {
        // Entries are shifted up by one because out[0] is reserved for the count.
        out[count + 1] = static_cast<int>(list[count]);
        ++count;
    }
    out[0] = count;
    return ZVC_SUCCESS;
}

// Adapts a camera member taking (int*, int) to the reader that CopyList expects. Lists of another
// entry type, or ones that need work after the read, call CopyList directly.
template <typename Member>
int CopyIntList(int device, int* out, int terminator, Member member,
                bool firstAlwaysTaken = false) {
    return CopyList<int>(device, out, terminator, firstAlwaysTaken,
                         [member](CCameraControl& camera, int* list, int len) {
                             return (camera.*member)(list, len);
                         });
}

}  // namespace

extern "C" {

int zvcGetMaxFrame(int device, int* count) {
    return ReadInt(device, count, &CCameraControl::GetMaxFrame);
}

// No buffer length is passed on, so the caller must supply room for the whole name the camera
// object writes.
int zvcGetDeviceName(int device, char* name) {
    FlatDevice d;
    const int found = FindDevice(device, d);
    if (found != ZVC_SUCCESS) return found;
    if (name == nullptr) return ZVC_FAILED;
    return d.camera->GetDeviceName(name);
}

int zvcGetDeviceType(int device, int* type) {
    return ReadInt(device, type, &CCameraControl::GetDeviceType);
}

int zvcGetDeviceVersion(int device, int* version) {
    return ReadInt(device, version, &CCameraControl::GetDeviceVersion);
}

// Does not go through WriteInt because a successful change must also refresh the image
// description, which later sizes, drawing and saving depend on.
int zvcSetRecordRate(int device, int rate) {
    FlatDevice d;
    const int found = FindDevice(device, d);
    if (found != ZVC_SUCCESS) return found;
    const int result = d.camera->SetRecordRate(rate);
    if (result == ZVC_SUCCESS) DescribeCurrentResolution(d);
    return result;
}

// Reading the rate also refreshes the image description, so this getter changes the device's image
// object.
int zvcGetRecordRate(int device, int* rate) {
    FlatDevice d;
    const int found = FindDevice(device, d);
    if (found != ZVC_SUCCESS) return found;
    if (rate == nullptr) return ZVC_FAILED;
    const int result = d.camera->GetRecordRate(*rate);
    if (result == ZVC_SUCCESS) DescribeCurrentResolution(d);
    return result;
}

int zvcSetShutterSpeed(int device, int shutter) {
    return WriteInt(device, shutter, &CCameraControl::SetShutterSpeed);
}

int zvcGetShutterSpeed(int device, int* shutter) {
    return ReadInt(device, shutter, &CCameraControl::GetShutterSpeed);
}

int zvcSetResolution(int device, uint32_t resolution) {
    FlatDevice d;
    const int found = FindDevice(device, d);
    if (found != ZVC_SUCCESS) return found;
    const int result = d.camera->SetResolution(resolution);
    // The requested value is used without being read back. For example, 512 x 480 is passed as
    // (512 << 16) + 480 = 33554912, and the description gets width 512 and height 480.
    if (result == ZVC_SUCCESS) kdx::zvc::flat::DescribeResolution(*d.image, resolution);
    return result;
}

int zvcGetResolution(int device, uint32_t* resolution) {
    FlatDevice d;
    const int found = FindDevice(device, d);
    if (found != ZVC_SUCCESS) return found;
    if (resolution == nullptr) return ZVC_FAILED;
    const int result = d.camera->GetResolution(*resolution);
    // Brings the description into line with what the camera reports; on failure it stays as it
    // was.
    if (result == ZVC_SUCCESS) kdx::zvc::flat::DescribeResolution(*d.image, *resolution);
    return result;
}

int zvcSetTriggerMode(int device, int mode) {
    return WriteInt(device, mode, &CCameraControl::SetTriggerMode);
}

int zvcGetTriggerMode(int device, int* mode) {
    return ReadInt(device, mode, &CCameraControl::GetTriggerMode);
}

int zvcSetRandomTriggerNumber(int device, int frames) {
    return WriteInt(device, frames, &CCameraControl::SetRandomTriggerNumber);
}

int zvcGetRandomTriggerNumber(int device, int* frames) {
    return ReadInt(device, frames, &CCameraControl::GetRandomTriggerNumber);
}

int zvcSetManualTriggerPosition(int device, int position) {
    return WriteInt(device, position, &CCameraControl::SetManualTriggerPosition);
}

int zvcGetManualTriggerPosition(int device, int* position) {
    return ReadInt(device, position, &CCameraControl::GetManualTriggerPosition);
}

int zvcSetGammaCorrection(int device, int value) {
    return WriteInt(device, value, &CCameraControl::SetGammaCorrection);
}

int zvcGetGammaCorrection(int device, int* value) {
    return ReadInt(device, value, &CCameraControl::GetGammaCorrection);
}

int zvcSetGainLevel(int device, int value) {
    return WriteInt(device, value, &CCameraControl::SetGainLevel);
}

int zvcGetGainLevel(int device, int* value) {
    return ReadInt(device, value, &CCameraControl::GetGainLevel);
}

int zvcSetExternalSyncMode(int device, int mode) {
    return WriteInt(device, mode, &CCameraControl::SetExternalSyncModeEx);
}

int zvcGetExternalSyncMode(int device, int* mode) {
    return ReadInt(device, mode, &CCameraControl::GetExternalSyncModeEx);
}

int zvcSetExternalOutMode(int device, int index, int mode) {
    FlatDevice d;
    const int found = FindDevice(device, d);
    if (found != ZVC_SUCCESS) return found;
    return d.camera->SetExternalOutMode(index, mode);
}

// The index is passed on unchecked; only the output pointer is tested here.
int zvcGetExternalOutMode(int device, int index, int* mode) {
    FlatDevice d;
    const int found = FindDevice(device, d);
    if (found != ZVC_SUCCESS) return found;
    if (mode == nullptr) return ZVC_FAILED;
    return d.camera->GetExternalOutMode(index, *mode);
}

int zvcSetColorTemperature(int device, int index) {
    return WriteInt(device, index, &CCameraControl::SetColorTemperature);
}

int zvcGetColorTemperature(int device, int* index) {
    return ReadInt(device, index, &CCameraControl::GetColorTemperature);
}

int zvcSetColorTempUser(int device, int index, int r, int g, int b) {
    FlatDevice d;
    const int found = FindDevice(device, d);
    if (found != ZVC_SUCCESS) return found;
    return d.camera->SetColorTempUser(index, r, g, b);
}

int zvcGetColorTempUser(int device, int index, int* r, int* g, int* b) {
    FlatDevice d;
    const int found = FindDevice(device, d);
    if (found != ZVC_SUCCESS) return found;
    // All three pointers are required, so a caller wanting a single component must still supply
    // the other two.
    if (r == nullptr || g == nullptr || b == nullptr) return ZVC_FAILED;
    return d.camera->GetColorTempUser(index, *r, *g, *b);
}

int zvcSetSessionNumber(int device, int value) {
    return WriteInt(device, value, &CCameraControl::SetSessionNumber);
}

int zvcGetSessionNumber(int device, int* value) {
    return ReadInt(device, value, &CCameraControl::GetSessionNumber);
}

// The lookup result is named `dev` because `d` is already the fourth argument. A negative code
// keeps its bit pattern in the cast, so -1 arrives as 0xFFFFFFFF, and the four arguments are
// forwarded uninterpreted.
int zvcExtraCommand(int device, int code, uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d) {
    FlatDevice dev;
    const int found = FindDevice(device, dev);
    if (found != ZVC_SUCCESS) return found;
    return dev.camera->ExtraCommand(static_cast<uint32_t>(code), a, b, c, d);
}

int zvcOnLive(int device, int on) { return WriteInt(device, on, &CCameraControl::OnLive); }

int zvcOnRecordReady(int device, int on) {
    return WriteInt(device, on, &CCameraControl::OnRecordReady);
}

int zvcOnRecord(int device, int on) { return WriteInt(device, on, &CCameraControl::OnRecord); }

int zvcTriggerIn(int device) {
    FlatDevice d;
    const int found = FindDevice(device, d);
    if (found != ZVC_SUCCESS) return found;
    return d.camera->TriggerIn();
}

int zvcIsColor(int device, int* color) { return ReadInt(device, color, &CCameraControl::IsColor); }

// The image functions ask the camera the same question to choose between live and memory frames.
int zvcIsLive(int device, int* live) { return ReadInt(device, live, &CCameraControl::IsLive); }

int zvcIsRecordReady(int device, int* ready) {
    return ReadInt(device, ready, &CCameraControl::IsRecordReady);
}

int zvcIsRecord(int device, int* recording) {
    return ReadInt(device, recording, &CCameraControl::IsRecord);
}

int zvcIsEndressRec(int device, int* endless) {
    return ReadInt(device, endless, &CCameraControl::IsEndressRec);
}

// ---- Value lists ---------------------------------------------------------------

int zvcGetRecordRateList(int device, int* out) {
    return CopyIntList(device, out, 0, &CCameraControl::GetRecordRateList);
}

int zvcGetShutterSpeedList(int device, int* out) {
    return CopyIntList(device, out, 0, &CCameraControl::GetShutterSpeedList);
}

// Trigger mode 0 is Start, so the first entry counts even when it is 0.
int zvcGetTriggerModeList(int device, int* out) {
    // With the list 0, 1, 2, 0 the result is 3, 0, 1, 2. The flag also means that a successful
    // call returns at least one entry.
    return CopyIntList(device, out, 0, &CCameraControl::GetTriggerModeList, true);
}

// The camera object puts the frame counts of the random entries at the
// front of the list and leaves the module's trigger entries behind them, so
// the counts it kept end the list.
int zvcGetRandomTriggerNumberList(int device, int* out) {
    return CopyList<int>(device, out, 0, false, [](CCameraControl& camera, int* list, int len) {
        const int result = camera.GetRandomTriggerNumberList(list, len);
        if (result != ZVC_SUCCESS) return result;
        // Zeroed first, so a count that the call does not fill in reads as 0 and gives an empty
        // list.
        CAMERA_PARAMS params{};
        camera.GetCameraParams(params);
        // The clamp keeps the index below inside the list whatever count is reported.
        const int kept = std::clamp<int>(params.RandomTriggerNumberCount, 0, len);
        // Cuts the list behind the kept counts: with 3 kept, list[3] becomes 0 and CopyList stops
        // there. When all `len` entries are kept there is no slot to write, and CopyList's own
        // bound ends the copy.
        if (kept < len) list[kept] = 0;
        return result;
    });
}

int zvcGetResolutionList(int device, int* out) {
    // Entries are unsigned packed resolutions, width in the upper 16 bits, and are converted to
    // int as they are copied; 1280 x 1024 comes out as 83887104.
    return CopyList<uint32_t>(device, out, 0u, false,
                              [](CCameraControl& camera, uint32_t* list, int len) {
                                  return camera.GetResolutionList(list, len);
                              });
}

int zvcGetGammaCorrectionList(int device, int* out) {
    // Ending on -1 lets 0 count as an ordinary entry. The camera's list must therefore supply the
    // -1 itself, since the zero-filled remainder does not end it.
    return CopyIntList(device, out, -1, &CCameraControl::GetGammaCorrectionList);
}

int zvcGetGainLevelList(int device, int* out) {
    // Ends on -1 for the same reason as the gamma list, so a level of 0 is kept.
    return CopyIntList(device, out, -1, &CCameraControl::GetGainLevelList);
}

}  // extern "C"
