// Applying a camera parameter to every camera of the window: camera 1's
// lists serve every camera, and a few ids have steps of their own (the
// trigger dialogs open once, the Variable and Auto Exposure entries change
// camera 1 only, the Detailed Setup sheet needs cameras that can be set up
// together, picked areas go to their dialog once).
//
// A camera that stopped answering is left out, so that the setting still
// reaches every camera that answers: each exchange with such a camera waits
// out the whole command time-out, and the window would stand still that
// long for every camera call.
#include <algorithm>

#include "driver_api/driver_proc.h"
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_apply_param.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_param_lists.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

// Device types whose cameras one Detailed Setup sheet can set up together;
// 0: a type that is not compared.
int SetupGroupOf(int type) {
    switch (static_cast<uint32_t>(type)) {
        case 11: case 267: case 0x100000B: case 0x100010B: return 1;
        case 16: case 17: return 2;
        case 18: case 19: return 3;
        case 41: case 42: return 4;
        case 0xFF000A: case 0x1FF000A: return 5;
        case 0xFF000B: case 0x1FF000B: return 6;
        case 10: return 7;
        default: return 0;
    }
}

bool SetUpTogether(int first, int other) {
    const int a = SetupGroupOf(first);
    const int b = SetupGroupOf(other);
    return a == 0 || b == 0 || a == b;
}

// The pane that shows camera n: its own pane in multi display, pane (0,0)
// when that shows it in single display; else null.
CameraPane* PaneShowing(CKDXCameraFrame& f, int n) {
    if (f.IsMultiDisplay()) return f.GetCameraPane(n);
    int shown = 0;
    CameraPane* pane = f.GetSinglePane(&shown);
    return pane && shown == n ? pane : nullptr;
}

}  // namespace

bool CKDXCameraFrame::CameraAnswers(int n) { return !ValidCamera(n) || !noAnswer_[static_cast<size_t>(n - 1)]; }

bool CKDXCameraFrame::RecordingAnswers(const CZvcData* recording) {
    if (!recording) return true;
    for (int n = 1; n <= layoutCameraCount_; ++n)
        if (static_cast<const CZvcData*>(Camera(n)) == recording) return CameraAnswers(n);
    return true;
}

BOOL CKDXCameraFrame::ApplyCameraParameterAll(int id, int value, void* pointer, int extra) {
    (void)extra;
    if (!ready_ || !host_.HasMainWindow() || !host_.HasControlBar()) return FALSE;
    CZvcDataFromCamera* first = Camera(1);
    if (!first) return FALSE;
    const CAMERA_PARAMS lists = first->GetCameraParams();
    const auto paneOf = [this](int n) { return PaneShowing(*this, n); };
    const auto argsOf = [&](int n) {
        return ApplyArgs{id, n, Camera(n), paneOf(n), &lists, value, pointer, true};
    };

    // ---- Detailed Setup: one sheet for cameras that fit together ----
    // The cameras that answer take part: the sheet is built on the first
    // of them, or on the first colour one when that is monochrome.
    if (id == 0) {
        CZvcDataFromCamera* sheetCamera = nullptr;
        CZvcDataFromCamera* firstAnswering = nullptr;
        int type = 0;
        for (int n = 1; n <= layoutCameraCount_; ++n) {
            CZvcDataFromCamera* c = Camera(n);
            if (!c) return FALSE;
            if (!CameraAnswers(n)) continue;
            if (!firstAnswering) {
                firstAnswering = c;
                type = c->GetDeviceType();
            } else if (!SetUpTogether(type, c->GetDeviceType())) {
                host_.MessageBoxes().Show(
                    "Two or more kinds of different cameras are connected.\nCannot show detailed setup dialog.",
                    "KDX", MB_OK | MB_ICONEXCLAMATION);
                return FALSE;
            }
            if (!sheetCamera && c->IsColor()) sheetCamera = c;
        }
        if (!sheetCamera) sheetCamera = firstAnswering ? firstAnswering : first;
        CameraParamApply::RunDetailedSetup(*this, sheetCamera, 0);
        UpdatePlayOnMonitor();
        return TRUE;
    }

    // ---- Trigger mode: every camera, the dialog once ----
    if (id == 5) {
        const std::vector<int> codes = ExpandedTriggerList(lists);
        if (value < 0 || value >= static_cast<int>(codes.size())) return FALSE;
        const int code = codes[static_cast<size_t>(value)];
        const int dialog = CameraParamApply::TriggerDialogOf(code, lists);
        const int sent = dialog != CameraParamApply::kNoTriggerDialog ? (code & static_cast<int>(0xFF000000u)) : code;
        bool changed = false;
        for (int n = 1; n <= layoutCameraCount_; ++n) {
            ApplyArgs a = argsOf(n);
            if (!a.c) return FALSE;
            if (!CameraAnswers(n)) continue;
            changed |= a.c->GetTriggerMode() != sent;
            a.c->SetTriggerMode(sent);
            CameraParamApply::Refresh(*this, a);
        }
        CameraParamApply::OpenTriggerDialog(*this, dialog);
        if (changed) UpdateControlBarRange(TRUE);
        return TRUE;
    }

    // ---- Variable and Auto Exposure entries: camera 1 only ----
    const bool variableEntry = (id == 2 || id == 4) && value == 0 && lists.HaveVariable;
    const bool autoExposureEntry = id == 3 && value == 0 && first->GetCameraParamsEx().HaveAutoExposure;
    if (variableEntry || autoExposureEntry) {
        ApplyArgs a = argsOf(1);
        if (CameraParamApply::Run(*this, a) == ParamOutcome::kFail) return FALSE;
        if (id == 4 && first->GetCameraParamsEx().HaveII && lists.ResolutionCount > 0) {
            for (int n = 1; n <= layoutCameraCount_; ++n) {
                ApplyArgs each = argsOf(n);
                if (!each.c || each.c->SetResolution(static_cast<uint32_t>(lists.ResolutionList[0])) != 1)
                    return FALSE;
                CameraParamApply::RefitSafetyArea(*this, each);
            }
        }
        return TRUE;
    }

    // ---- Everything else: the one-camera operation on each camera ----
    // A camera that refuses ends the run (the cameras before it keep the
    // change); one that does not answer, or stops answering now, is passed
    // over, and the result then says that not every camera took the setting.
    int last = 0;
    bool everyCamera = true;
    for (int n = 1; n <= layoutCameraCount_; ++n) {
        ApplyArgs a = argsOf(n);
        if (!a.c) return FALSE;
        if (!CameraAnswers(n)) {
            everyCamera = false;
            continue;
        }
        if (CameraParamApply::Run(*this, a) == ParamOutcome::kFail) {
            if (a.c->GetErrorCode() != ZVC_TIMEOUT) return FALSE;
            everyCamera = false;
            continue;
        }
        if (viewMode_ == kViewSnapshot) a.c->UpdateLiveImage();
        last = n;
    }
    if (viewMode_ == kViewSnapshot) OnNewImage(static_cast<WPARAM>(-1), static_cast<LPARAM>(-1));

    // ---- Once after the loop ----
    if (id == 1 || id == 32) host_.OnSelectPage(0, 0);
    const bool rangeWhole = id == 2 || id == 4 || id == 35 || id == 36;
    const bool rangeKept = id == 24 || id == 34;
    if (rangeWhole || rangeKept) {
        if (viewMode_ == kViewMemory) {
            host_.SetControlBarMode(1);
            host_.SetControlBarData(first, 1);
        } else {
            UpdateControlBarRange(rangeWhole ? TRUE : FALSE);
        }
    }
    if (id == 59 || id == 60 || id == 63) {
        CameraParamApply::PassPickedArea(*this, id, pointer);
        if (CameraPane* pane = paneOf(last); pane && Camera(last))
            pane->SetInfoText(0, Camera(last)->GetCameraParams(), Camera(last)->GetCameraParamsEx(),
                              Camera(last)->GetInnerFrame(), infoFlag_, multiDisplay_);
    }
    UpdatePlayOnMonitor();
    return everyCamera ? TRUE : FALSE;
}

}  // namespace kdx::viewer
