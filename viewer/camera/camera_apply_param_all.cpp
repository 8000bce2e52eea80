// Applying a camera parameter to every camera of the window: camera 1's
// lists serve every camera, and a few ids have steps of their own (the
// trigger dialogs open once, the Variable and Auto Exposure entries change
// camera 1 only, the Detailed Setup sheet needs cameras that can be set up
// together, picked areas go to their dialog once).
#include <algorithm>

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

}  // namespace

BOOL CKDXCameraFrame::ApplyCameraParameterAll(int id, int value, void* pointer, int extra) {
    (void)extra;
    if (!ready_ || !host_.HasMainWindow() || !host_.HasControlBar()) return FALSE;
    CZvcDataFromCamera* first = Camera(1);
    if (!first) return FALSE;
    const CAMERA_PARAMS lists = first->GetCameraParams();
    const auto paneOf = [this](int n) -> CameraPane* {
        if (multiDisplay_) return GetCameraPane(n);
        CameraPane* pane = grid_.GetPane(0, 0);
        return pane && pane->GetCameraNo() == n ? pane : nullptr;
    };
    const auto argsOf = [&](int n) {
        return ApplyArgs{id, n, Camera(n), paneOf(n), &lists, value, pointer, true};
    };

    // ---- Detailed Setup: one sheet for cameras that fit together ----
    if (id == 0) {
        const int type = first->GetDeviceType();
        CZvcDataFromCamera* sheetCamera = first->IsColor() ? first : nullptr;
        for (int n = 1; n <= layoutCameraCount_; ++n) {
            CZvcDataFromCamera* c = Camera(n);
            if (!c) return FALSE;
            if (!SetUpTogether(type, c->GetDeviceType())) {
                host_.MessageBoxes().Show(
                    "Two or more kinds of different cameras are connected.\nCannot show detailed setup dialog.",
                    "KDX", MB_OK | MB_ICONEXCLAMATION);
                return FALSE;
            }
            if (!sheetCamera && c->IsColor()) sheetCamera = c;
        }
        CameraParamApply::RunDetailedSetup(*this, sheetCamera ? sheetCamera : first, 0);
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
    int last = 0;
    for (int n = 1; n <= layoutCameraCount_; ++n) {
        ApplyArgs a = argsOf(n);
        if (!a.c) return FALSE;
        if (CameraParamApply::Run(*this, a) == ParamOutcome::kFail) return FALSE;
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
    return TRUE;
}

}  // namespace kdx::viewer
