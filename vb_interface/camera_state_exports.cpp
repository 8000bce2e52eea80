// Exports that forward to the current camera object: camera state,
// camera-memory playback, frame and side-data transfer, partitions, image
// intensifier, variable resolution, auto exposure and the network transport
// settings. An empty current slot answers kNoCamera (the void exports do
// nothing), and so does a null pointer where the member writes a value.
#include "vb_interface/forwarding.h"
#include "vb_interface/zvc4vb.h"

using kdx::vb::AllGiven;
using kdx::vb::kNoCamera;
using kdx::vb::GetInt;
using kdx::vb::OnCamera;
using kdx::vb::Run;
using kdx::vb::SetInt;

namespace {

// A gate range of the image intensifier, from the camera's cached values.
template <void (CCameraControl::*Member)(uint32_t*, uint32_t*) const>
void GetRange(uint32_t* minimum, uint32_t* maximum) {
    // OnCamera does not fit here: it returns an int and needs a callable whose result can stand
    // beside kNoCamera, while these members return void. So the slot is looked up by hand.
    CCameraControl* camera = kdx::vb::CurrentCamera();
    // With an empty slot or either pointer null, neither value is written, and the caller is not
    // told. Presetting both values before the call is a way to notice that.
    if (camera != nullptr && AllGiven(minimum, maximum)) (camera->*Member)(minimum, maximum);
}

}  // namespace

// ---- Camera state ------------------------------------------------------------------

int KDX_VB_CALL OnLive(int on) { return SetInt<&CCameraControl::OnLive>(on); }
// The int is passed on as it is and not reduced to 0 or 1, so a value such as -1 reaches the
// member unchanged.
int KDX_VB_CALL OnRecordReady(int on) { return SetInt<&CCameraControl::OnRecordReady>(on); }
int KDX_VB_CALL OnRecord(int on) { return SetInt<&CCameraControl::OnRecord>(on); }
int KDX_VB_CALL TriggerIn() { return Run<&CCameraControl::TriggerIn>(); }
int KDX_VB_CALL GetCameraMode(int* mode) { return GetInt<&CCameraControl::GetCameraMode>(mode); }
// The state is written to live, not returned; the return value is the member's result or
// kNoCamera. The other state queries here work the same way.
int KDX_VB_CALL IsLive(int* live) { return GetInt<&CCameraControl::IsLive>(live); }
int KDX_VB_CALL IsRecordReady(int* ready) { return GetInt<&CCameraControl::IsRecordReady>(ready); }
int KDX_VB_CALL IsRecord(int* recording) { return GetInt<&CCameraControl::IsRecord>(recording); }
// The exported name and the member's name are spelled differently. The one after the & has to
// match the class declaration, so the two cannot be made alike from this side only.
int KDX_VB_CALL IsEndlessRec(int* endless) { return GetInt<&CCameraControl::IsEndressRec>(endless); }

// ---- Camera-memory playback -----------------------------------------------------------

int KDX_VB_CALL PlayMonitor(int type) { return SetInt<&CCameraControl::Play>(type); }
// Pause takes an int, unlike Stop, so it is forwarded with SetInt and not with Run.
int KDX_VB_CALL PauseMonitor(int c) { return SetInt<&CCameraControl::Pause>(c); }
int KDX_VB_CALL StopMonitor() { return Run<&CCameraControl::Stop>(); }
// The spelling is part of the exported name. Callers look the function up by that name, so
// changing it here would break them.
int KDX_VB_CALL StepFowardMonitor() { return Run<&CCameraControl::StepFoward>(); }
int KDX_VB_CALL StepBackMonitor() { return Run<&CCameraControl::StepBack>(); }
// The frame number is not compared with the recorded range here; the member receives it as given.
int KDX_VB_CALL GoAnyFrameMonitor(int frame) { return SetInt<&CCameraControl::GoAnyFrame>(frame); }
int KDX_VB_CALL GoStartMonitor() { return Run<&CCameraControl::GoStart>(); }
int KDX_VB_CALL GoEndMonitor() { return Run<&CCameraControl::GoEnd>(); }
int KDX_VB_CALL GoTriggerMonitor() { return Run<&CCameraControl::GoTrigger>(); }
int KDX_VB_CALL GetPlayRate(int* rate) { return GetInt<&CCameraControl::GetPlayRate>(rate); }
int KDX_VB_CALL SetPlayRate(int rate) { return SetInt<&CCameraControl::SetPlayRate>(rate); }
int KDX_VB_CALL GetBlockMode(int* mode) { return GetInt<&CCameraControl::GetBlockMode>(mode); }
int KDX_VB_CALL SetBlockMode(int mode) { return SetInt<&CCameraControl::SetBlockMode>(mode); }

int KDX_VB_CALL GetBlockArea(int* start, int* end) {
    if (!AllGiven(start, end)) return kNoCamera;
    return OnCamera([&](CCameraControl& c) { return c.GetBlockArea(*start, *end); });
}

int KDX_VB_CALL SetBlockArea(int start, int end) {
    // Neither the order of start and end nor their range is checked on the way, so a start after
    // the end reaches the member too.
    return OnCamera([&](CCameraControl& c) { return c.SetBlockArea(start, end); });
}

int KDX_VB_CALL GetEdgeEnhancementMode(int* mode) {
    return GetInt<&CCameraControl::GetEdgeEnhancementMode>(mode);
}
int KDX_VB_CALL SetEdgeEnhancementMode(int mode) {
    return SetInt<&CCameraControl::SetEdgeEnhancementMode>(mode);
}
int KDX_VB_CALL GetZoomMode(int* mode) { return GetInt<&CCameraControl::GetZoomMode>(mode); }
int KDX_VB_CALL SetZoomMode(int mode) { return SetInt<&CCameraControl::SetZoomMode>(mode); }

// ---- Frame, TRVA and IRIG transfer --------------------------------------------------------

int KDX_VB_CALL TransferFrame(int frame, unsigned char* buf) {
    // buf is passed on without a test, null included, because the member takes the pointer itself
    // and no reference is formed here. No size goes with it, so the caller must provide room for
    // everything the member writes for one frame. The other frame, TRVA and IRIG transfers follow
    // the same rule.
    return OnCamera([&](CCameraControl& c) { return c.TransferFrame(frame, buf); });
}

int KDX_VB_CALL TransferRawBayer(int frame, unsigned char* buf) {
    return OnCamera([&](CCameraControl& c) { return c.TransferRawBayer(frame, buf); });
}

int KDX_VB_CALL Transfer16BitFrame(int frame, unsigned short* buf) {
    // The buffer counts in 16-bit values here, so for the same number of values it needs twice the
    // bytes of the 8-bit transfer.
    return OnCamera([&](CCameraControl& c) { return c.Transfer16BitFrame(frame, buf); });
}

int KDX_VB_CALL Transfer16BitRawBayer(int frame, unsigned short* buf) {
    return OnCamera([&](CCameraControl& c) { return c.Transfer16BitRawBayer(frame, buf); });
}

int KDX_VB_CALL TransferTRVA(int frame, unsigned char* buf) {
    return OnCamera([&](CCameraControl& c) { return c.TransferTRVA(frame, buf); });
}

int KDX_VB_CALL TransferIRIG(int frame, unsigned char* buf) {
    return OnCamera([&](CCameraControl& c) { return c.TransferIRIG(frame, buf); });
}

int KDX_VB_CALL GetTimeCodeFromFrame(IRIGLIB_TIMECODE* timecode, int frame) {
    // The record is dereferenced for the member, so it is tested, unlike the buffers above. The
    // member's third argument is fixed to 1, and callers of this export have no way to choose it.
    if (!AllGiven(timecode)) return kNoCamera;
    // Always with the fix that carries a stored second 60 into the next
    // minute.
    return OnCamera([&](CCameraControl& c) { return c.GetTimeCodeFromFrame(*timecode, frame, 1); });
}

// ---- Partitions ------------------------------------------------------------------------------

int KDX_VB_CALL GetPartitionInfo(int* first, int* second, int* third) {
    if (!AllGiven(first, second, third)) return kNoCamera;
    return OnCamera([&](CCameraControl& c) { return c.GetPartitionInfo(*first, *second, *third); });
}

int KDX_VB_CALL GetPartition(int* partition) { return GetInt<&CCameraControl::GetPartition>(partition); }
int KDX_VB_CALL SetPartition(int partition) { return SetInt<&CCameraControl::SetPartition>(partition); }

int KDX_VB_CALL GetPartitionBlockList(int* list, int len) {
    // Same shape as GetList in camera_exports.cpp, but that template sits in the unnamed namespace
    // of its own source file and cannot be used from here.
    if (!AllGiven(list)) return kNoCamera;
    return OnCamera([&](CCameraControl& c) { return c.GetPartitionBlockList(list, len); });
}

int KDX_VB_CALL SetPartitionBlockList(int* list, int count) {
    if (!AllGiven(list)) return kNoCamera;
    // count must not be larger than the caller's array, as nothing here can verify it. The list is
    // tested for null even when count is 0.
    return OnCamera([&](CCameraControl& c) { return c.SetPartitionBlockList(list, count); });
}

// ---- Image intensifier ---------------------------------------------------------------------

void KDX_VB_CALL GetIICycleRange(uint32_t* minimum, uint32_t* maximum) {
    GetRange<&CCameraControl::GetIICycleRange>(minimum, maximum);
}
void KDX_VB_CALL GetIIDelayRange(uint32_t* minimum, uint32_t* maximum) {
    GetRange<&CCameraControl::GetIIDelayRange>(minimum, maximum);
}
void KDX_VB_CALL GetIITimesRange(uint32_t* minimum, uint32_t* maximum) {
    GetRange<&CCameraControl::GetIITimesRange>(minimum, maximum);
}
void KDX_VB_CALL GetIIWidthRange(uint32_t* minimum, uint32_t* maximum) {
    GetRange<&CCameraControl::GetIIWidthRange>(minimum, maximum);
}

void KDX_VB_CALL SetIIPowerSafetyParam(int setting, uint32_t* values, uint32_t lo, uint32_t hi) {
    CCameraControl* camera = kdx::vb::CurrentCamera();
    // There is no result to return, so a call with an empty slot is dropped silently. Only the
    // slot is tested: values goes on as given, even when null.
    if (camera != nullptr) camera->SetIIPowerSafetyParam(setting, values, lo, hi);
}

// ---- Variable resolution and auto exposure ----------------------------------------------------

int KDX_VB_CALL GetVariableRateList(int* list, int len) {
    if (!AllGiven(list)) return kNoCamera;
    return OnCamera([&](CCameraControl& c) { return c.GetVariableRateList(list, len); });
}

int KDX_VB_CALL GetVariableMaxResolution(int rate, int* width, int* height) {
    // The outputs are handed over as pointers, so nothing is dereferenced here and AllGiven is not
    // used. A null width or height reaches the member, and so it does in the other queries of this
    // section that pass pointers on.
    return OnCamera([&](CCameraControl& c) { return c.GetVariableMaxResolution(rate, width, height); });
}

int KDX_VB_CALL GetVariableMaxWidth(int rate, int height, int* width) {
    // Rate and height go in, and the width comes out. GetVariableMaxHeight takes its second int as
    // a width instead; both are plain ints, so the compiler would not notice a mix-up.
    return OnCamera([&](CCameraControl& c) { return c.GetVariableMaxWidth(rate, height, width); });
}

int KDX_VB_CALL GetVariableMaxHeight(int rate, int width, int* height) {
    return OnCamera([&](CCameraControl& c) { return c.GetVariableMaxHeight(rate, width, height); });
}

int KDX_VB_CALL GetVariableMaxFrameRate(int width, int height, int* rate) {
    return OnCamera([&](CCameraControl& c) { return c.GetVariableMaxFrameRate(width, height, rate); });
}

int KDX_VB_CALL GetVariableSetting(int index, int* rate, int* width, int* height, int* x, int* y) {
    // Five pointers of one type follow the index, so their order is all that tells them apart.
    // SetVariableSetting uses the same order, which lets a caller read a setting and write it back
    // argument by argument.
    return OnCamera([&](CCameraControl& c) { return c.GetVariableSetting(index, rate, width, height, x, y); });
}

int KDX_VB_CALL SetVariableSetting(int index, int rate, int width, int height, int x, int y) {
    return OnCamera([&](CCameraControl& c) { return c.SetVariableSetting(index, rate, width, height, x, y); });
}

int KDX_VB_CALL GetVariableCamMode(int* first, int* mode) {
    return OnCamera([&](CCameraControl& c) { return c.GetVariableCamMode(first, mode); });
}

int KDX_VB_CALL SetAutoExposure(int width, int height, int x, int y, int level, int range) {
    // Six values are set in one call but read back in two: the area with GetAutoExposureArea, the
    // level and range with GetAutoExposureParam.
    return OnCamera([&](CCameraControl& c) { return c.SetAutoExposure(width, height, x, y, level, range); });
}

int KDX_VB_CALL GetAutoExposureArea(int* width, int* height, int* x, int* y) {
    return OnCamera([&](CCameraControl& c) { return c.GetAutoExposureArea(width, height, x, y); });
}

int KDX_VB_CALL GetAutoExposureParam(int* level, int* range) {
    return OnCamera([&](CCameraControl& c) { return c.GetAutoExposureParam(level, range); });
}

// ---- Network transport settings ----------------------------------------------------------------
// Settings of the process's Gigabit-Ethernet transport, not of one camera:
// they need no object in the current slot.

int KDX_VB_CALL GetGEtherConfig(uint32_t* packetSize, uint32_t* sendPort, uint32_t* receivePort,
                                uint32_t* connectMode) {
    // Called through the class name, so the member must stay static. Going through OnCamera would
    // make the call depend on a bound camera and answer kNoCamera before one exists. The four
    // pointers are passed on untested.
    return CCameraControl::GetGEtherConfig(packetSize, sendPort, receivePort, connectMode);
}

int KDX_VB_CALL SetGEtherConfig(uint32_t packetSize, uint32_t sendPort, uint32_t receivePort,
                                uint32_t connectMode) {
    // Returns the member's own result; kNoCamera is not added here, whatever the slot holds. The
    // port and size values are not checked on the way.
    return CCameraControl::SetGEtherConfig(packetSize, sendPort, receivePort, connectMode);
}
