// The camera window's pop-up menus: built from the camera's current lists,
// tracked through the pop-up service, and the chosen command turned into a
// zoom, look-up-table or camera-parameter operation.
#include <algorithm>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_menu_model.h"
#include "viewer/shell/kdx_settings.h"

namespace kdx::viewer {

namespace {

// Reads one of the camera's lists through the getter it is handed. The buffer starts at full
// capacity because the getter is told it may write that many entries, then shrinks to the returned
// count. The clamp turns a negative count into an empty list and keeps a count above the capacity
// from adding entries that were not read.
std::vector<int> ListOf(CZvcDataFromCamera* c, int (CZvcDataFromCamera::*get)(int*, int)) {
    std::vector<int> list(kCameraListCapacity, 0);
    const int count = (c->*get)(list.data(), kCameraListCapacity);
    list.resize(static_cast<size_t>(std::clamp(count, 0, kCameraListCapacity)));
    return list;
}

}  // namespace

int CKDXCameraFrame::ShowPopupMenu(int camera, int base, int x, int y) {
    if (!ready_ || !panesCreated_) return 0;
    // Camera 0: all cameras in multi display, the shown one in single display.
    const int h = (camera == 0 && !multiDisplay_) ? GetCameraNo() : camera;
    // Two cameras are in play from here on: h is the target of the chosen command, 0 meaning every
    // camera, while source is the one whose current values fill the menu.
    int source = h == 0 ? 1 : h;
    if (h == 0 && base == static_cast<int>(kMenuFrameRate)) {
        // One rate menu for all cameras: the camera with the shortest list.
        int shortest = -1;
        for (int n = 1; n <= layoutCameraCount_; ++n) {
            CZvcDataFromCamera* c = Camera(n);
            if (!c) return 0;
            const int count = c->GetCameraParams().RecordRateCount;
            // The strict comparison keeps the first of equal counts: with 12, 8 and 8 rates,
            // source becomes camera 2. An index picked from the shortest list also lies within the
            // list of each other camera.
            if (shortest < 0 || count < shortest) {
                shortest = count;
                source = n;
            }
        }
    }
    // The range check also protects the zoomRate_ index below, since source may come straight from
    // the caller.
    CZvcDataFromCamera* c = ValidCamera(source) ? Camera(source) : nullptr;
    if (!c) return 0;

    CameraMenuSource s;
    s.params = c->GetCameraParams();
    s.ex = c->GetCameraParamsEx();
    s.zoomRate = zoomRate_[static_cast<size_t>(source - 1)];
    s.checkZoom = base == static_cast<int>(kMenuWhole) || !multiDisplay_;
    s.lutGamma = GetLutGamma(source);
    s.lutContrast = GetLutContrast(source);
    s.lutBrightness = GetLutBrightness(source);
    if (s.params.HaveGainLevel) s.gains = ListOf(c, &CZvcDataFromCamera::GetGainLevelList);
    if (s.params.HaveGammaCorrection) s.gammas = ListOf(c, &CZvcDataFromCamera::GetGammaCorrectionList);
    const KdxSettings settings = host_.GetSettings();
    s.piezo = settings.PiezoWord != 0;
    s.shutterInfoMode = settings.ShutterInfoMode;
    s.live = c->IsLive() != 0;
    s.busy = busy_ != 0;
    const MenuItems items = BuildCameraMenu(s, static_cast<UINT>(base));
    if (items.empty()) return 0;

    // The target has to be stored before the command runs, because OnMenuCommand receives only an
    // id and reads the camera from menuCamera_.
    menuCamera_ = h;
    menuBase_ = base;
    if (!services_.popup) return 0;
    zoomMenuOpen_ = base == static_cast<int>(kMenuZoom);
    const UINT chosen = services_.popup->TrackPopupMenu(items, x, y);
    zoomMenuOpen_ = false;
    if (chosen) OnMenuCommand(chosen);
    // The chosen id is returned whatever OnMenuCommand answered; 0 means that nothing was chosen.
    return static_cast<int>(chosen);
}

// Splits the id into a menu base (high byte) and an entry index (low byte): kMenuZoom + 3 gives
// base kMenuZoom and index 3. Display commands are finished in the first switch; the others fall
// through to the second, which turns them into a camera parameter.
bool CKDXCameraFrame::OnMenuCommand(UINT id) {
    if (id < kMenuZoom || id > kMenuMore + 0xFF) return false;
    const UINT base = id & 0xFF00u;
    const int index = static_cast<int>(id & 0xFFu);
    const int h = menuCamera_;
    // The cameras a display command acts on: camera h, or every camera.
    const auto forCameras = [&](auto fn) {
        if (h != 0) {
            fn(h);
            return;
        }
        for (int n = 1; n <= layoutCameraCount_; ++n) fn(n);
    };
    // In single display the one pane serves whichever camera is asked for, so n is ignored there.
    const auto paneOf = [&](int n) { return multiDisplay_ ? GetCameraPane(n) : grid_.GetPane(0, 0); };
    switch (base) {
        case kMenuZoom: {
            // An index beyond the table is no command.
            if (index >= static_cast<int>(kMenuZoomRates.size())) return true;
            const double zoom = kMenuZoomRates[static_cast<size_t>(index)];
            forCameras([&](int n) {
                CameraPane* pane = paneOf(n);
                CZvcDataFromCamera* c = Camera(n);
                if (!pane || !c) return;
                pane->SetZoomRate(zoom);
                // The rate is kept in three places that must agree: the pane, this table, from
                // which the next menu takes its zoom rate, and the recording. A camera without a
                // pane or recording is skipped and the rest still change.
                zoomRate_[static_cast<size_t>(n - 1)] = zoom;
                c->SetZoomRate(zoom);
            });
            return true;
        }
        case kMenuLutGamma:
            if (index >= kMenuLutGammaCount) return true;
            // Index 0 gives gamma 1.0 and index 3 gives 0.7.
            forCameras([&](int n) { SetLutGamma(n, 1.0 - index / 10.0); });
            return true;
        case kMenuLutBrightness:
        case kMenuLutContrast: {
            if (index >= static_cast<int>(kMenuLutSteps.size())) return true;
            const int step = kMenuLutSteps[static_cast<size_t>(index)];
            forCameras([&](int n) {
                if (base == kMenuLutBrightness) SetLutBrightness(n, step);
                else SetLutContrast(n, step);
            });
            return true;
        }
        case kMenuLutReset:
            forCameras([&](int n) {
                ResetLut(n);
                // A reset also ends the mouse tool and the lock in each pane concerned, and
                // toolMode_ follows below.
                if (CameraPane* pane = paneOf(n)) {
                    pane->SetToolMode(kToolNone);
                    pane->SetMultiLock(0);
                }
            });
            toolMode_ = kToolNone;
            return true;
        default: break;
    }
    // The value passed on is the position in the menu's list, not the rate or shutter itself: the
    // fifth frame rate becomes parameter 2 with value 4. An unknown base returns false, so -1
    // never reaches the apply calls.
    int param = -1;
    switch (base) {
        case kMenuFrameRate: param = 2; break;
        case kMenuShutter: param = 3; break;
        case kMenuResolution: param = 4; break;
        case kMenuTrigger: param = 5; break;
        case kMenuSensitivity: param = 6; break;
        case kMenuGamma: param = 7; break;
        case kMenuPartition: param = 24; break;
        case kMenuMore: param = 0; break;
        default: return false;
    }
    const int value = base == kMenuMore ? 0 : index;
    if (h != 0) ApplyCameraParameter(h, param, value);
    else ApplyCameraParameterAll(param, value);
    return true;
}

}  // namespace kdx::viewer
