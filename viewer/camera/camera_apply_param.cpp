// Applying a camera parameter: one table from the parameter id to its
// operation, used by the one-camera form and the all-cameras form alike.
// The all-cameras form's own steps (camera 1's lists for every camera,
// record-rate alignment, the Detailed Setup check of device types, the
// steps run once after the loop) are in camera_apply_param_all.cpp.
#include "viewer/camera/camera_apply_param.h"

#include <algorithm>
#include <iterator>

#include "recording_container/zvc_data_from_camera.h"
#include "recording_container/zvc_messages.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_param_lists.h"
#include "viewer/camera/camera_safety_area.h"
#include "viewer/shell/kdx_settings.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

// Both trigger constants are compared with a code masked by 0xFF000000, so their low 24 bits must
// stay zero or the comparison can't match.
constexpr int kTriggerManual = 0x4000000;
constexpr int kTriggerRandomManual = 0x7000000;
constexpr int kNoConvert = 26;

using Op = ParamOp;
using Setter = int (CZvcDataFromCamera::*)(int);

// These four helpers fill ParamOp by position (special, setter, extraCode, refresh, ignoreResult),
// so reordering its fields means changing them as well.
constexpr Op Nothing() { return Op{}; }
constexpr Op Set(Setter setter, bool refresh = false) { return Op{nullptr, setter, 0, refresh, false}; }
constexpr Op Extra(uint32_t code, bool refresh = false) { return Op{nullptr, nullptr, code, refresh, false}; }
constexpr Op Run(ParamOp::Special special) { return Op{special, nullptr, 0, false, false}; }

using A = CameraParamApply;

// Parameter id -> operation. "Refresh" rewrites the pane's shot
// information afterwards.
constexpr Op kOps[] = {
    Run(&A::DetailedSetup),                                  // 0 Detailed Setup sheet
    Run(&A::Reread),                                         // 1 re-read the camera
    Run(&A::RecordRate),                                     // 2
    Run(&A::Shutter),                                        // 3
    Run(&A::Resolution),                                     // 4
    Run(&A::Trigger),                                        // 5
    Set(&CZvcDataFromCamera::SetGainLevel),                  // 6
    Set(&CZvcDataFromCamera::SetGammaCorrection),            // 7
    Set(&CZvcDataFromCamera::SetColorTemperature),           // 8
    Run(&A::ColourBalance),                                  // 9
    Run(&A::ExternalIn),                                     // 10
    Run(&A::ExternalOut),                                    // 11
    Run(&A::MonitorOut),                                     // 12
    Extra(23),                                               // 13 restriction time
    Extra(28),                                               // 14 calibration
    Nothing(), Nothing(), Nothing(), Nothing(),              // 15-18
    Extra(21),                                               // 19 defect correction
    Extra(17),                                               // 20 TRVA
    Run(&A::Irig),                                           // 21
    Extra(34),                                               // 22
    Extra(32),                                               // 23
    Run(&A::Partition),                                      // 24
    Run(&A::PartitionBlocks),                                // 25
    Run(&A::GeometricConvert),                               // 26
    Run(&A::BayerSave),                                      // 27
    Extra(40),                                               // 28
    Run(&A::ShutterValue),                                   // 29
    Extra(49),                                               // 30
    Extra(51),                                               // 31
    Run(&A::SyncIn),                                         // 32
    Set(&CZvcDataFromCamera::SetExternalSyncOutMode),        // 33
    Set(&CZvcDataFromCamera::SetRandomTriggerNumber, true),  // 34
    Set(&CZvcDataFromCamera::SetManualTriggerPosition, true),// 35
    Set(&CZvcDataFromCamera::SetRandomManualPosition, true), // 36
    Extra(42),                                               // 37
    Run(&A::CameraLutBlock),                                 // 38
    Nothing(),                                               // 39
    Run(&A::CameraLutWrite),                                 // 40
    Run(&A::LinkConfig),                                     // 41
    Set(&CZvcDataFromCamera::SetRandomTriggerTimes),         // 42
    Run(&A::WholeParams),                                    // 43
    Run(&A::WholeParamsEx),                                  // 44
    Extra(59),                                               // 45
    Extra(61),                                               // 46
    Run(&A::ReadBackProperty71),                             // 47
    Extra(70), Extra(72), Extra(74), Extra(76), Extra(78), Extra(80),  // 48-53 intensifier bar
    Nothing(), Nothing(),                                    // 54, 55
    Extra(66),                                               // 56
    Nothing(),                                               // 57
    Run(&A::IIPowerSafety),                                  // 58
    Run(&A::PickedArea), Run(&A::PickedArea),                // 59, 60
    Extra(91), Extra(93),                                    // 61, 62
    Run(&A::PickedArea),                                     // 63
    Extra(95, true),                                         // 64
    Run(&A::StoreAe), Run(&A::StoreAe), Run(&A::StoreAe),    // 65-67
    Run(&A::StoreAe), Run(&A::StoreAe), Run(&A::StoreAe),    // 68-70
    Run(&A::AutoExposure),                                   // 71
    Extra(97),                                               // 72
    Extra(100),                                              // 73
};
// An entry's position in the table is its parameter id. This catches a wrong total, but not two
// entries swapped or one added in the middle while another is dropped.
static_assert(std::size(kOps) == CameraParamApply::kIdCount);

// Callers test this before they index a list, so a negative entry never becomes an array
// subscript.
bool IsBadList(int entry) { return entry < 0; }

}  // namespace

// An id below 0 or above 73 gets an empty operation, which Run treats like the Nothing() entries:
// no command goes out and the outcome is kClose, not kFail.
const ParamOp& CameraParamApply::OpOf(int id) {
    static constexpr Op kNone{};
    return id >= 0 && id < kIdCount ? kOps[id] : kNone;
}

// A special operation takes precedence and does its own refresh and result handling. Otherwise the
// setter is tried before the extra code, and only a return of 1 counts as success.
ParamOutcome CameraParamApply::Run(CKDXCameraFrame& f, ApplyArgs& a) {
    const ParamOp& op = OpOf(a.id);
    if (op.special) return op.special(f, a);
    bool ok = true;
    if (op.setter) ok = (a.c->*op.setter)(a.value) == 1;
    else if (op.extraCode) ok = a.c->ExtraCommand(op.extraCode, static_cast<uint32_t>(a.value)) == 1;
    if (!ok && !op.ignoreResult) return ParamOutcome::kFail;
    if (op.refresh) Refresh(f, a);
    return ParamOutcome::kClose;
}

// Reads the parameters from the camera object and not from a.lists, because the one-camera form
// copies its lists before the change and they would show the old values. Without a pane there is
// nothing to rewrite.
void CameraParamApply::Refresh(CKDXCameraFrame& f, const ApplyArgs& a) {
    if (!a.pane) return;
    a.pane->SetInfoText(0, a.c->GetCameraParams(), a.c->GetCameraParamsEx(), a.c->GetInnerFrame(), f.infoFlag_,
                        f.multiDisplay_);
}

// ---- Rate, shutter and resolution ----

ParamOutcome CameraParamApply::VariableEntry(CKDXCameraFrame& f, ApplyArgs& a) {
    // Prepares the camera for the variable dialogs. A type 41 camera at rate 2000 is set to 1000;
    // at rate 500 with resolution 0x4000400 it keeps its rate; at rate 500 with another resolution
    // it is also set to 1000. Types other than 41 and 42 use 3000 instead.
    const int type = a.c->GetDeviceType();
    const int limit = (type == 41 || type == 42) ? 1000 : 3000;
    // The external sync input is switched to 0 before the rate is touched, and only on a camera
    // that reports having this mode.
    if (a.c->HaveExternalSyncInMode() && a.c->GetExternalSyncInMode() != 0) a.c->SetExternalSyncInMode(0);
    if (a.c->GetRecordRate() > limit || a.c->GetResolution() != 0x4000400)
        if (a.c->SetRecordRate(limit) != 1) return ParamOutcome::kFail;
    ResetConversion(f, a);
    Refresh(f, a);
    // Two operations end here: id 2 opens the rate dialog, and id 4 the resolution dialog. Binding
    // to 0 stands for all cameras. Without a page service the camera is still prepared and the
    // apply succeeds.
    if (CameraPageService* page = f.services_.page) {
        const int bound = a.all ? 0 : a.camera;
        if (a.id == 2) page->BindVariableRateDlg(bound);
        else page->BindVariableResolutionDlg(bound);
    }
    // A single camera still needs ClosingSteps, which kDone would skip.
    return a.all ? ParamOutcome::kDone : ParamOutcome::kClose;
}

// Goes through GeometricConvert instead of calling the setter, so that the safety area turns back
// together with the image.
void CameraParamApply::ResetConversion(CKDXCameraFrame& f, ApplyArgs& a) {
    const int conversion = a.c->GetGeometricConvert();
    if (conversion == 0 || conversion == kNoConvert) return;
    // Works on a copy, because the caller still needs its own id and value: VariableEntry chooses
    // its dialog by a.id afterwards. The 26 set here is the parameter id of the conversion, not
    // the conversion value kNoConvert, which happens to be the same number.
    ApplyArgs reset = a;
    reset.id = 26;
    reset.value = 0;
    GeometricConvert(f, reset);
}

ParamOutcome CameraParamApply::RecordRate(CKDXCameraFrame& f, ApplyArgs& a) {
    const bool variable = a.lists->HaveVariable != 0;
    // On a camera with variable settings the value 0 means the variable choice and not a rate, so
    // it must be taken out before the value is turned into a list entry.
    if (variable && a.value == 0) return VariableEntry(f, a);
    const int entry = ListEntryOf(a.value, variable, a.lists->RecordRateCount);
    if (IsBadList(entry) || a.c->SetRecordRate(a.lists->RecordRateList[entry]) != 1) return ParamOutcome::kFail;
    // Must follow the rate change, because the refit reads the image size and sensor position from
    // the camera.
    RefitSafetyArea(f, a);
    Refresh(f, a);
    return ParamOutcome::kClose;
}

ParamOutcome CameraParamApply::Shutter(CKDXCameraFrame& f, ApplyArgs& a) {
    const bool autoExposure = a.c->GetCameraParamsEx().HaveAutoExposure != 0;
    // With auto exposure present, value 0 opens its dialog and sets no shutter speed. The
    // conversion is reset first, as for the variable dialogs.
    if (autoExposure && a.value == 0) {
        ResetConversion(f, a);
        Refresh(f, a);
        if (CameraPageService* page = f.services_.page) page->BindAutoExposureDlg(a.all ? 0 : a.camera);
        return a.all ? ParamOutcome::kDone : ParamOutcome::kClose;
    }
    const int entry = ListEntryOf(a.value, autoExposure, a.lists->ShutterSpeedCount);
    // The order of the tests matters: a bad entry fails before AlignRecordRate can change the
    // camera's rate, and the rate is aligned before the shutter speed from camera 1's list is set.
    if (IsBadList(entry) || !AlignRecordRate(a) || a.c->SetShutterSpeed(a.lists->ShutterSpeedList[entry]) != 1)
        return ParamOutcome::kFail;
    Refresh(f, a);
    return ParamOutcome::kClose;
}

// Takes the shutter speed itself as the value, where Shutter takes a position in the list. No list
// check applies, but the rate is still aligned first.
ParamOutcome CameraParamApply::ShutterValue(CKDXCameraFrame& f, ApplyArgs& a) {
    if (!AlignRecordRate(a) || a.c->SetShutterSpeed(a.value) != 1) return ParamOutcome::kFail;
    Refresh(f, a);
    return ParamOutcome::kClose;
}

ParamOutcome CameraParamApply::Resolution(CKDXCameraFrame& f, ApplyArgs& a) {
    const bool variable = a.lists->HaveVariable != 0;
    if (variable && a.value == 0) return VariableEntry(f, a);
    const int entry = ListEntryOf(a.value, variable, a.lists->ResolutionCount);
    // As in Shutter, the entry is checked first and the rate aligned next, because the resolution
    // comes from the list that goes with a.lists->RecordRate.
    if (IsBadList(entry) || !AlignRecordRate(a) ||
        a.c->SetResolution(static_cast<uint32_t>(a.lists->ResolutionList[entry])) != 1)
        return ParamOutcome::kFail;
    RefitSafetyArea(f, a);
    Refresh(f, a);
    return ParamOutcome::kClose;
}

bool CameraParamApply::AlignRecordRate(ApplyArgs& a) {
    // All cameras: a camera at another rate than camera 1 first takes
    // camera 1's rate, so that its shutter or resolution list applies.
    if (!a.all || a.c->GetRecordRate() == a.lists->RecordRate) return true;
    // If the camera refuses the rate, the caller gives up before it sends its shutter speed or
    // resolution.
    return a.c->SetRecordRate(a.lists->RecordRate) == 1;
}

// ---- Trigger ----

ParamOutcome CameraParamApply::Trigger(CKDXCameraFrame& f, ApplyArgs& a) {
    // The value is a position in the expanded list and not a trigger code, so it is checked
    // against the size of that list and then looked up.
    const std::vector<int> codes = ExpandedTriggerList(*a.lists);
    if (a.value < 0 || a.value >= static_cast<int>(codes.size())) return ParamOutcome::kFail;
    const int code = codes[static_cast<size_t>(a.value)];
    // Read before the mode changes; afterwards there would be nothing to compare with, and the
    // control bar range is updated here only on a real change.
    const int previous = a.c->GetTriggerMode();
    const int dialog = TriggerDialogOf(code, *a.lists);
    if (dialog != kNoTriggerDialog) {
        // When a dialog is to follow, only the top byte is set: code 0x4000005 becomes 0x4000000.
        // The low bits are left out, and the dialog opens after the mode is in place.
        const int top = code & static_cast<int>(0xFF000000u);
        a.c->SetTriggerMode(top);
        Refresh(f, a);
        OpenTriggerDialog(f, dialog);
        if (previous != top) f.UpdateControlBarRange(TRUE);
        // The dialog path skips ClosingSteps, which is why it updates the control bar range
        // itself.
        return ParamOutcome::kDone;
    }
    if (a.c->SetTriggerMode(code) != 1) return ParamOutcome::kFail;
    Refresh(f, a);
    if (previous != code) f.UpdateControlBarRange(TRUE);
    return ParamOutcome::kClose;
}

// Decides by the top byte. Code 0x5000002 gives 0x5000000, which opens the random dialog if
// RandomTriggerNumberCount is 0 but no dialog if it is 4. The two manual modes open theirs
// whatever the count.
int CameraParamApply::TriggerDialogOf(int code, const CAMERA_PARAMS& lists) {
    const int top = code & static_cast<int>(0xFF000000u);
    if (top == kTriggerManual) return kManualDialog;
    if (top == kTriggerRandomManual) return kPositionDialog;
    const bool noNumbers = lists.RandomTriggerNumberCount <= 0;
    if (noNumbers && (top == 0x3000000 || top == 0x5000000 || top == 0x6000000)) return kRandomDialog;
    return kNoTriggerDialog;
}

void CameraParamApply::OpenTriggerDialog(CKDXCameraFrame& f, int dialog) {
    CameraPageService* page = f.services_.page;
    // Without a page service the trigger mode stays set and simply no dialog opens.
    if (!page) return;
    if (dialog == kManualDialog) page->OpenManualTriggerPosDlg();
    else if (dialog == kPositionDialog) page->OpenTriggerPositionDlg();
    else if (dialog == kRandomDialog) page->OpenRandomTriggerDlg();
}

// ---- Colour, connectors, monitor ----

ParamOutcome CameraParamApply::ColourBalance(CKDXCameraFrame&, ApplyArgs& a) {
    // The value packs four bytes: 0x03804020 is index 3 with r 128, g 64 and b 32. The masks also
    // remove the sign bits that the shift brings in when the index is 128 or more.
    const int index = (a.value >> 24) & 0xFF;
    // Only the all-cameras form selects the index on the camera here. For one camera an index of 0
    // or 1 therefore sends nothing and still succeeds.
    if (a.all && a.c->SetColorTemperature(index) != 1) return ParamOutcome::kFail;
    if (index < 2) return ParamOutcome::kClose;
    const int r = (a.value >> 16) & 0xFF;
    const int g = (a.value >> 8) & 0xFF;
    const int b = a.value & 0xFF;
    return a.c->SetColorTempUser(index, r, g, b) == 1 ? ParamOutcome::kClose : ParamOutcome::kFail;
}

ParamOutcome CameraParamApply::ExternalIn(CKDXCameraFrame&, ApplyArgs& a) {
    // Two arguments share the value: 0x0102 is sent as (1, 2). Bits above the low 16 are dropped.
    return a.c->SetExternalInMode((a.value >> 8) & 0xFF, a.value & 0xFF) == 1 ? ParamOutcome::kClose
                                                                             : ParamOutcome::kFail;
}

ParamOutcome CameraParamApply::ExternalOut(CKDXCameraFrame&, ApplyArgs& a) {
    // Packed as in ExternalIn, with the first argument in bits 8 to 15 and the second in the low
    // byte.
    return a.c->SetExternalOutMode((a.value >> 8) & 0xFF, a.value & 0xFF) == 1 ? ParamOutcome::kClose
                                                                              : ParamOutcome::kFail;
}

ParamOutcome CameraParamApply::MonitorOut(CKDXCameraFrame&, ApplyArgs& a) {
    // The named local keeps the LockedCamera alive until the call has returned, and it is tested
    // first because it may hold no camera.
    CZvcDataFromCamera::LockedCamera control = a.c->LockCamera();
    return control && control->SetMonitorOutMode(a.value) == 1 ? ParamOutcome::kClose : ParamOutcome::kFail;
}

ParamOutcome CameraParamApply::Irig(CKDXCameraFrame& f, ApplyArgs& a) {
    if (a.c->ExtraCommand(19, static_cast<uint32_t>(a.value)) != 1) return ParamOutcome::kFail;
    if (a.pane) {
        // The pane follows EnableIRIG as the camera object reports it after the command, not the
        // value that was asked for.
        a.pane->SetIrigTime(a.c->GetCameraParamsEx().EnableIRIG != 0);
        Refresh(f, a);
    }
    return ParamOutcome::kClose;
}

ParamOutcome CameraParamApply::SyncIn(CKDXCameraFrame& f, ApplyArgs& a) {
    if (a.c->SetExternalSyncInMode(a.value) != 1) return ParamOutcome::kFail;
    const int type = a.c->GetDeviceType();
    // For device types 16 and 17 a return of 1 is not enough: after mode 3 or 4 is requested the
    // mode is read back, and if it reads 0 the user is told and the apply fails.
    if ((type == 16 || type == 17) && (a.value == 3 || a.value == 4) && a.c->GetExternalSyncInMode() == 0) {
        f.host_.MessageBoxes().Show(
            "Couldn't do setup 'Others Sync Mode'.\nInput signal frequency was too high !", "KDX",
            MB_OK | MB_ICONEXCLAMATION);
        // The early return would miss the page selection below, so this path makes its own, for
        // all cameras too.
        f.host_.OnSelectPage(0, 0);
        return ParamOutcome::kFail;
    }
    if (!a.all) f.host_.OnSelectPage(0, 0);
    return ParamOutcome::kClose;
}

// ---- Memory partitions ----

ParamOutcome CameraParamApply::Partition(CKDXCameraFrame& f, ApplyArgs& a) {
    const int previous = a.c->GetPartition();
    if (a.c->SetPartition(a.value) != 1) return ParamOutcome::kFail;
    if (!a.c->IsLive()) a.c->RefreshPartitionInnerFrame();
    // Outside the memory view only the shot information changes. The steps below move the
    // displayed recording to the new partition.
    if (f.viewMode_ != kViewMemory) {
        Refresh(f, a);
        return ParamOutcome::kClose;
    }
    // Goes to the current frame of the selected partition, and is skipped when that holds no data.
    if (a.c->IsData()) a.c->GoAnyFrame(a.c->GetInnerCurrentFrame());
    if (a.pane) {
        f.WriteInfoText(a.pane, a.c);
        f.ShowTime(a.pane, a.c);
    }
    f.host_.SetControlBarMode(1);
    f.host_.SetControlBarData(a.c, 1);
    // Selecting the partition that is already current leaves the graph windows open.
    if (previous != a.value) f.host_.CloseGraphWindows();
    // The piezo bar follows with the settings it kept for this partition,
    // so a save of the partition carries its own piezo record.
    f.host_.SelectPiezoSettings(a.value);
    return ParamOutcome::kClose;
}

ParamOutcome CameraParamApply::PartitionBlocks(CKDXCameraFrame& f, ApplyArgs& a) {
    // The pointer must lead to an array of int, and the value is handed over with it. A null
    // pointer fails before the camera is asked.
    if (!a.pointer || a.c->SetPartitionBlockList(static_cast<const int*>(a.pointer), a.value) != 1)
        return ParamOutcome::kFail;
    // The frame data and comment buffers kept per partition belong to the old block list, so both
    // are rebuilt once the camera has accepted the new one.
    a.c->InitPartitionInnerFrame();
    f.UpdateControlBarRange(TRUE);
    a.c->ReAllocPartitionCommentTextBuffer();
    Refresh(f, a);
    return ParamOutcome::kClose;
}

// ---- Image geometry and the intensifier safety area ----

ParamOutcome CameraParamApply::GeometricConvert(CKDXCameraFrame& f, ApplyArgs& a) {
    // The old mode and the image size are read before the change, because turning the safety area
    // needs the dimensions that went with the old mode.
    const int previous = a.c->GetGeometricConvert();
    int width = 0;
    int height = 0;
    a.c->GetImageSize(width, height);
    if (a.c->SetGeometricConvert(a.value) != 1) return ParamOutcome::kFail;
    Refresh(f, a);
    // RotateSafetyAreas changes the stored settings, so its place at the end of the condition
    // matters: applying the same mode twice, or with IIPowerEnable off, must not turn the
    // rectangle again.
    if (f.host_.GetSettings().IIPowerEnable && previous != a.value &&
        f.RotateSafetyAreas(a.camera, width, height, previous, a.value)) {
        ShowSafetyArea(f, a);
        if (a.c->GetCameraParamsEx().HaveIIProtection) ApplyIIPowerSafety(f, a);
    }
    return ParamOutcome::kClose;
}

void CameraParamApply::ShowSafetyArea(CKDXCameraFrame& f, const ApplyArgs& a) {
    // Cameras count from 1 and the settings arrays from 0, so camera 1 uses slot 0. The range
    // check keeps n inside the arrays.
    if (!a.pane || a.camera < 1 || a.camera > kKdxMaxCameras) return;
    const KdxSettings s = f.host_.GetSettings();
    const size_t n = static_cast<size_t>(a.camera - 1);
    // The rectangle is passed in either case, but it is shown only if AreaDisp and Area for this
    // camera and the common IIPowerEnable are all set.
    a.pane->SetSafetyArea(s.AreaRect[n], s.AreaDisp[n] && s.Area[n] && s.IIPowerEnable);
}

void CameraParamApply::RefitSafetyArea(CKDXCameraFrame& f, ApplyArgs& a) {
    // Fits the stored safety area to the current image and sensor position, then passes it to the
    // pane and, with HaveIIProtection, to the camera. Cameras without HaveII are left alone.
    const CAMERA_PARAMS_EX ex = a.c->GetCameraParamsEx();
    if (!ex.HaveII) return;
    uint32_t sx = 0;
    uint32_t sy = 0;
    // The lock ends with this if statement, before ApplyIIPowerSafety takes its own. Without a
    // camera to lock, both positions stay 0.
    if (auto control = a.c->LockCamera()) control->GetVSensorPosition(&sx, &sy);
    int width = 0;
    int height = 0;
    a.c->GetImageSize(width, height);
    // Comes before the next two calls because both fetch the rectangle from the stored settings,
    // not from a.
    f.FitSafetyAreaToSensor(a.camera, width, height, static_cast<int>(sx), static_cast<int>(sy));
    ShowSafetyArea(f, a);
    if (ex.HaveIIProtection) ApplyIIPowerSafety(f, a);
    // The bar re-reads the camera after a rate change of one camera.
    if (a.id == 2 && !a.all && f.services_.iiBar) f.services_.iiBar->UpdateFromCamera();
}

// Sends what the settings hold and ignores a.value, so new safety settings must be stored before
// this runs.
void CameraParamApply::ApplyIIPowerSafety(CKDXCameraFrame& f, const ApplyArgs& a) {
    CZvcDataFromCamera::LockedCamera control = a.c->LockCamera();
    if (!control || a.camera < 1 || a.camera > kKdxMaxCameras) return;
    const KdxSettings s = f.host_.GetSettings();
    const size_t n = static_cast<size_t>(a.camera - 1);
    const RECT& r = s.AreaRect[n];
    // The order is fixed by position: four values common to all cameras, then this camera's rate,
    // area flag and rectangle as left, top, right, bottom.
    uint32_t values[10] = {static_cast<uint32_t>(s.IIPowerValue1), static_cast<uint32_t>(s.IIPowerValue2),
                           static_cast<uint32_t>(s.IIPowerValue3), static_cast<uint32_t>(s.IIPowerValue4),
                           static_cast<uint32_t>(s.Rate[n]),       static_cast<uint32_t>(s.Area[n]),
                           static_cast<uint32_t>(r.left),          static_cast<uint32_t>(r.top),
                           static_cast<uint32_t>(r.right),         static_cast<uint32_t>(r.bottom)};
    control->SetIIPowerSafetyParam(s.IIPowerBase, values, static_cast<uint32_t>(s.IIPowerValueLock),
                                   static_cast<uint32_t>(s.IIPowerEnable));
}

ParamOutcome CameraParamApply::IIPowerSafety(CKDXCameraFrame& f, ApplyArgs& a) {
    // Ends in kClose even if no camera could be locked and nothing was sent.
    ApplyIIPowerSafety(f, a);
    return ParamOutcome::kClose;
}

// ---- Whole records, camera LUT, link ----

ParamOutcome CameraParamApply::BayerSave(CKDXCameraFrame&, ApplyArgs& a) {
    a.c->SetBayerSave(a.value);
    return ParamOutcome::kClose;
}

ParamOutcome CameraParamApply::CameraLutBlock(CKDXCameraFrame&, ApplyArgs& a) {
    // The pointer travels as an integer, so the compiler can't check its type: the caller must
    // pass the kind of block that command 44 expects.
    return a.c->ExtraCommand(44, static_cast<uint32_t>(a.value), reinterpret_cast<uintptr_t>(a.pointer)) == 1
               ? ParamOutcome::kClose
               : ParamOutcome::kFail;
}

ParamOutcome CameraParamApply::CameraLutWrite(CKDXCameraFrame&, ApplyArgs& a) {
    // Sends a fixed command; neither the value nor the pointer of the apply is used.
    return a.c->ExtraCommand(48, 0) == 1 ? ParamOutcome::kClose : ParamOutcome::kFail;
}

ParamOutcome CameraParamApply::LinkConfig(CKDXCameraFrame&, ApplyArgs& a) {
    return a.c->ExtraCommand(53, static_cast<uint32_t>(a.value), reinterpret_cast<uintptr_t>(a.pointer)) == 1
               ? ParamOutcome::kClose
               : ParamOutcome::kFail;
}

ParamOutcome CameraParamApply::WholeParams(CKDXCameraFrame& f, ApplyArgs& a) {
    // A whole record is meant for one camera. The all-cameras form sends nothing and reports
    // success.
    if (a.all) return ParamOutcome::kClose;
    // The cast is unchecked, so the caller must really pass a CAMERA_PARAMS; only null is caught.
    if (!a.pointer || a.c->SetCameraParams(*static_cast<const CAMERA_PARAMS*>(a.pointer)) != 1)
        return ParamOutcome::kFail;
    Refresh(f, a);
    return ParamOutcome::kClose;
}

ParamOutcome CameraParamApply::WholeParamsEx(CKDXCameraFrame&, ApplyArgs& a) {
    if (a.all) return ParamOutcome::kClose;
    // Here the pointer must be a CAMERA_PARAMS_EX, the other record type than in WholeParams.
    if (!a.pointer || a.c->SetCameraParamsEx(*static_cast<const CAMERA_PARAMS_EX*>(a.pointer)) != 1)
        return ParamOutcome::kFail;
    return ParamOutcome::kClose;
}

ParamOutcome CameraParamApply::ReadBackProperty71(CKDXCameraFrame&, ApplyArgs& a) {
    // Success depends on this command alone; what the second one returns does not change the
    // outcome.
    if (a.c->ExtraCommand(68, static_cast<uint32_t>(a.value)) != 1) return ParamOutcome::kFail;
    int result = 0;
    a.c->ExtraCommand(73, reinterpret_cast<uintptr_t>(&result));
    return ParamOutcome::kClose;
}

// ---- Areas picked with the tools, auto exposure ----

ParamOutcome CameraParamApply::PickedArea(CKDXCameraFrame& f, ApplyArgs& a) {
    // All cameras: the dialog takes the area once, after the loop.
    if (a.all) return ParamOutcome::kClose;
    PassPickedArea(f, a.id, a.pointer);
    Refresh(f, a);
    return ParamOutcome::kClose;
}

void CameraParamApply::PassPickedArea(CKDXCameraFrame& f, int id, const void* pointer) {
    CameraPageService* page = f.services_.page;
    // A missing area or page service is passed over in silence, and PickedArea still succeeds.
    if (!page || !pointer) return;
    const int* area = static_cast<const int*>(pointer);
    if (id == 59) page->SetVariableRateArea(area);
    else if (id == 60) page->SetVariableResolutionArea(area);
    else page->SetAeArea(area);
}

ParamOutcome CameraParamApply::StoreAe(CKDXCameraFrame& f, ApplyArgs& a) {
    // Id 65 fills slot 0 and id 70 slot 5. Nothing reaches the camera yet, so these six ids have
    // to be applied before id 71. The slots belong to the window, so all its cameras share them.
    f.aeParameters_[static_cast<size_t>(a.id - 65)] = a.value;
    return ParamOutcome::kClose;
}

ParamOutcome CameraParamApply::AutoExposure(CKDXCameraFrame& f, ApplyArgs& a) {
    const auto& p = f.aeParameters_;
    // Sends the six stored values together and ignores a.value. If no camera can be locked,
    // nothing is sent and the outcome is still kClose.
    if (auto control = a.c->LockCamera()) control->SetAutoExposure(p[0], p[1], p[2], p[3], p[4], p[5]);
    return ParamOutcome::kClose;
}

// ---- Re-read and Detailed Setup ----

ParamOutcome CameraParamApply::Reread(CKDXCameraFrame& f, ApplyArgs& a) {
    a.c->InitPartitionInnerFrame();
    // The calls run from left to right and stop at the first that doesn't return 1, so AfterRecord
    // runs only after both parameter records have been updated.
    if (a.c->UpdateCameraParams() != 1 || a.c->UpdateCameraParamsEx() != 1 || a.c->AfterRecord() != 1)
        return ParamOutcome::kFail;
    a.c->ReAllocPartitionCommentTextBuffer();
    // Only the one-camera form selects the page and refits the safety area here.
    if (!a.all) {
        f.host_.OnSelectPage(0, 0);
        RefitSafetyArea(f, a);
    }
    return ParamOutcome::kClose;
}

ParamOutcome CameraParamApply::DetailedSetup(CKDXCameraFrame& f, ApplyArgs& a) {
    RunDetailedSetup(f, a.c, a.camera);
    return ParamOutcome::kClose;
}

void CameraParamApply::RunDetailedSetup(CKDXCameraFrame& f, CZvcDataFromCamera* camera, int cameraNo) {
    DetailedSetupFactory* factory = f.services_.detailedSetup;
    if (!factory) return;
    std::unique_ptr<DetailedSetupSheet> sheet = factory->Create();
    if (!sheet) return;
    sheet->BuildPages(camera, cameraNo);
    // The window remembers the last active page, so the sheet reopens there. It is stored again
    // after RunModal whatever the result, even when the sheet was cancelled.
    sheet->SetActivePageIndex(f.detailedSetupPage_);
    const int result = sheet->RunModal();
    f.detailedSetupPage_ = sheet->GetActivePageIndex();
    // The rest applies only when the sheet ended with 1 and one of its changes needs a restart.
    if (result != 1 || !sheet->IsRestartRequired()) return;
    // With several cameras displayed the live thread call goes to camera 1, whichever camera the
    // sheet was for. It comes before the restart command in both cases.
    if (f.multiDisplay_) {
        if (CZvcDataFromCamera* first = f.Camera(1)) first->OnMultiLiveThread(0, -1);
    } else {
        camera->OnLiveThread(0, -1);
    }
    camera->ExtraCommand(65, static_cast<uint32_t>(sheet->GetRestartSetting()));
    // Closing the main window is the last step, after the restart setting has been sent. The
    // callback may be empty, so it is tested first.
    if (sheet->IsExitRequired() && f.services_.closeMainWindow) f.services_.closeMainWindow();
}

// ---- The one-camera form ----

void CameraParamApply::ClosingSteps(CKDXCameraFrame& f, ApplyArgs& a) {
    // The memory view keeps its control bar range. In the other views ids 2, 4, 35 and 36 pass
    // TRUE, and any other id, such as 3, passes FALSE.
    if (f.viewMode_ != kViewMemory) {
        const bool whole = a.id == 2 || a.id == 4 || a.id == 35 || a.id == 36;
        f.UpdateControlBarRange(whole ? TRUE : FALSE);
    }
    // The snapshot view shows a still image, so a new one is taken to show the changed parameter.
    if (f.viewMode_ == kViewSnapshot) TakeSnapshot(f, a.c);
    f.UpdatePlayOnMonitor();
}

void CameraParamApply::TakeSnapshot(CKDXCameraFrame& f, CZvcDataFromCamera* camera) {
    // The image has to be updated before the window is told of it, or it would draw the previous
    // one.
    camera->UpdateLiveImage();
    f.OnNewImage(static_cast<WPARAM>(-1), static_cast<LPARAM>(-1));
}

}  // namespace kdx::viewer

namespace kdx::viewer {

// Finds the pane and camera, runs the table's operation and turns its outcome into TRUE or FALSE.
// Nothing is sent until the window, control bar, camera number, pane and camera have all been
// checked.
BOOL CKDXCameraFrame::ApplyCameraParameter(int camera, int id, int value, void* pointer, int extra) {
    (void)extra;
    if (!ready_ || !host_.HasMainWindow() || !host_.HasControlBar()) return FALSE;
    if (!ValidCamera(camera)) return FALSE;
    CameraPane* pane = nullptr;
    if (multiDisplay_) {
        pane = GetCameraPane(camera);
    } else {
        // With a single display the camera argument gives way to the camera in the pane: a call
        // for camera 2 while the pane shows camera 3 changes camera 3. A missing pane gives camera
        // 0 and is refused below.
        pane = grid_.GetPane(0, 0);
        camera = pane ? pane->GetCameraNo() : 0;
    }
    CZvcDataFromCamera* c = Camera(camera);
    if (!pane || !c) return FALSE;
    // A camera known not to answer is refused at once: each exchange with it
    // would wait out the whole command time-out on the window thread.
    if (!CameraAnswers(camera)) return FALSE;
    // A copy, so the lists stay the same while the operation changes the camera. The arguments
    // point to this local and must not outlive the call.
    const CAMERA_PARAMS lists = c->GetCameraParams();
    ApplyArgs a{id, camera, c, pane, &lists, value, pointer, false};
    switch (CameraParamApply::Run(*this, a)) {
        case ParamOutcome::kFail: return FALSE;
        // Skips ClosingSteps, because the operation has already done what it needs.
        case ParamOutcome::kDone: return TRUE;
        case ParamOutcome::kClose: break;
    }
    CameraParamApply::ClosingSteps(*this, a);
    return TRUE;
}

BOOL CKDXCameraFrame::FitSafetyAreaToSensor(int camera, int width, int height, int sx, int sy) {
    KdxSettings settings = host_.GetSettings();
    // The qualified name is needed: inside this member the plain name would find the member itself
    // and not the free function that works on the settings.
    if (!kdx::viewer::FitSafetyAreaToSensor(settings, camera, width, height, sx, sy)) return FALSE;
    // GetSettings filled a local, so the fitted rectangle takes effect only once it is written
    // back.
    host_.SetSettings(settings);
    return TRUE;
}

BOOL CKDXCameraFrame::RotateSafetyAreas(int camera, int width, int height, int oldMode, int newMode) {
    if (camera < 1 || camera > kKdxMaxCameras) return FALSE;
    KdxSettings settings = host_.GetSettings();
    // Turns only this camera's rectangle. The return value tells GeometricConvert whether the pane
    // and camera need the new one.
    const bool changed = RotateSafetyRect(settings.AreaRect[static_cast<size_t>(camera - 1)], width, height,
                                          oldMode, newMode);
    host_.SetSettings(settings);
    return changed ? TRUE : FALSE;
}

}  // namespace kdx::viewer
