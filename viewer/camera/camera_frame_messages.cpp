// Messages the panes pass on to the camera window: new images, the double
// click that switches between one camera and all cameras, the cursor
// readouts that feed the pixel-defects tool, and a camera that stopped
// answering.
#include "viewer/camera/camera_frame.h"

#include <algorithm>
#include <string>

#include "camera_control/camera/camera_control.h"
#include "driver_api/driver_proc.h"
#include "recording_container/zvc_data_from_camera.h"
#include "recording_container/zvc_messages.h"
#include "viewer/setup/pixel_defects_dlg_logic.h"

namespace kdx::viewer {

namespace {

// Cameras whose pixel tool reads the sensor's own 10-bit value in place of
// the shown image: the largest column and row that read-out takes, or -1
// for every other device type.
int RawReadoutLimit(uint32_t deviceType) {
    switch (deviceType) {
        case 20: case 21: case 33: case 34: return 1023;
        case 22: case 23: return 511;
        default: return -1;
    }
}

}  // namespace

LRESULT CKDXCameraFrame::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!host_.HasMainWindow()) return 1;
    switch (msg) {
        case WM_ZVC_PLAYPAUSED:
        case WM_ZVC_NEWFRAME:
            OnNewImage(wParam, lParam);
            return 1;
        case WM_KDX_VIEW_DBLCLK:
            // One camera: nothing to switch; nor while a recording is marked.
            if (layoutCameraCount_ < 2 || host_.GetControlBarRecordMark()) return 1;
            if (multiDisplay_) ShowSingleCamera(static_cast<int>(wParam));
            else ShowAllCameras();
            // The camera memory's current frame is shown again in the new
            // layout.
            if (viewMode_ == kViewMemory) DispatchPlayCommand(16, 0, 0, 0);
            SetViewMode(viewMode_);
            host_.OnSelectPage(3, 0);
            return 1;
        case WM_ZVC_ERROR:
            // A pane's camera stopped answering (camera number in lParam).
            TellNoAnswer(static_cast<int>(lParam));
            return 1;
        case WM_KDX_CURSOR_POS:
            FeedPixelToolPoint(static_cast<int>(wParam), static_cast<int>(lParam));
            return 1;
        case WM_KDX_CURSOR_VALUE:
            FeedPixelToolValue(static_cast<uint32_t>(wParam));
            return 1;
        case WM_KDX_ZOOM_RESULT:
        case WM_KDX_VIEW_DRAG:
        case WM_KDX_VIEW_CLICK:
            OnToolMessage(msg, wParam, lParam);
            return 1;
        default:
            return 0;
    }
}

void CKDXCameraFrame::TellNoAnswer(int camera) {
    if (!ValidCamera(camera) || !CameraAnswers(camera)) return;
    noAnswer_[static_cast<size_t>(camera - 1)] = true;
    CameraPane* pane = multiDisplay_ ? GetCameraPane(camera) : grid_.GetPane(0, 0);
    if (pane && pane->GetCameraNo() == camera) pane->SetNoAnswerNotice(true);
    host_.MessageBoxes().Show("No answer from camera " + std::to_string(camera) +
                                  ".\nIts picture is no longer updated. Check the camera and its connection.",
                              "KDX", MB_OK | MB_ICONEXCLAMATION);
}

void CKDXCameraFrame::OnCameraAnswers(int n) {
    if (ValidCamera(n)) noAnswer_[static_cast<size_t>(n - 1)] = false;
}

void CKDXCameraFrame::ShowTime(CameraPane* pane, CZvcDataFromCamera* camera) {
    const CAMERA_PARAMS_EX ex = camera->GetCameraParamsEx();
    const bool irig = ex.EnableIRIG != 0;
    pane->SetIrigTime(irig);
    const FRAME_PARAMS f = camera->GetInnerFrame();
    if (!irig || camera->IsLive())
        pane->SetCurrentTime(f.Current, camera->GetDisplayCurrentTime(f, ZVC_TIME_SECONDS, 0));
    else
        pane->SetIrigTimeCode(camera->GetTimeCodeFromFrame(f.Current, 1));
}

void CKDXCameraFrame::OnNewImage(WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    if (!panesCreated_ && !ready_) return;
    if (!multiDisplay_) {
        CameraPane* pane = grid_.GetPane(0, 0);
        CZvcDataFromCamera* c = pane ? Camera(pane->GetCameraNo()) : nullptr;
        if (!c) return;
        // The recording's threads post no further frame while this one is
        // taken; the picture is copied into the pane, which repaints from
        // its copy later.
        c->SetStopLive(1);
        TakeDisplayImage(pane, c);
        drawn_[static_cast<size_t>(pane->GetCameraNo() - 1)] = true;
        pane->Invalidate();
        c->UnLockBuffer();
        MoveGraphWindows(host_, *c, c->GetDisplayCurrentFrame(c->GetInnerFrame(), 0));
        ShowTime(pane, c);
        host_.SetCameraGraphViewerFrame(pane->GetCameraNo(), c->GetInnerCurrentFrame());
        c->SetStopLive(0);
    } else {
        const int count = layoutCameraCount_;
        for (int n = count; n >= 1; --n) {
            CZvcDataFromCamera* c = Camera(n);
            CameraPane* pane = GetCameraPane(n);
            if (!c || !pane) {
                // Nothing is drawn; the cameras already taken get their
                // pictures and their live threads back.
                for (int k = n + 1; k <= count; ++k)
                    if (CZvcDataFromCamera* taken = Camera(k)) {
                        taken->UnLockBuffer();
                        taken->SetStopLive(0);
                    }
                return;
            }
            c->SetStopLive(1);
            TakeDisplayImage(pane, c);
            drawn_[static_cast<size_t>(n - 1)] = true;
            pane->Invalidate();
        }
        for (int n = 1; n <= count; ++n) {
            CZvcDataFromCamera* c = Camera(n);
            CameraPane* pane = GetCameraPane(n);
            if (!c || !pane) break;
            c->UnLockBuffer();
            // The Graph Windows follow camera 1 only.
            if (n == 1) MoveGraphWindows(host_, *c, c->GetDisplayCurrentFrame(c->GetInnerFrame(), 0));
            ShowTime(pane, c);
            host_.SetCameraGraphViewerFrame(n, c->GetInnerCurrentFrame());
            pane->DrawOverlays();
        }
        for (int n = 1; n <= count; ++n)
            if (CZvcDataFromCamera* c = Camera(n)) c->SetStopLive(0);
    }
    const int frame = static_cast<int>(wParam);
    if (frame != -1) {
        CameraPane* pane = grid_.GetPane(0, 0);
        if (CZvcDataFromCamera* c = pane ? Camera(multiDisplay_ ? 1 : pane->GetCameraNo()) : nullptr)
            host_.SetControlBarEditNumber(c->GetDisplayCurrentFrame(c->GetInnerFrame(), 0));
    }
    host_.OnCurrentFrame(wParam);
}

void CKDXCameraFrame::FeedPixelToolPoint(int x, int y) {
    if (!host_.IsPixelToolActive()) return;
    const int limit = RawReadoutLimit(host_.GetDeviceType());
    if (limit < 0) {
        host_.PixelToolShowCursorImage(x, y);
        return;
    }
    // The raw read-out of the shown camera (camera 1 of the all-cameras
    // display) at the point, kept on the sensor's read-out range.
    x = std::clamp(x, 0, limit);
    y = std::clamp(y, 0, limit);
    CameraPane* pane = grid_.GetPane(0, 0);
    CZvcDataFromCamera* camera = pane ? Camera(multiDisplay_ ? 1 : pane->GetCameraNo()) : nullptr;
    uint32_t value = 0;
    {
        // The camera record lock covers the read-out only: the pixel tool
        // then copies the display picture under the image lock, which the
        // play and live paths take before the camera record lock.
        CZvcDataFromCamera::LockedCamera control = camera ? camera->LockCamera() : CZvcDataFromCamera::LockedCamera();
        if (!control) return;
        control->SendCommand(static_cast<uint32_t>(DP_PIXEL_ACCESS), nullptr,
                             reinterpret_cast<void*>(static_cast<intptr_t>(x)),
                             reinterpret_cast<void*>(static_cast<intptr_t>(y)), value);
    }
    const RawLevels levels = SplitRawPixel(value, camera->IsColor() != 0);
    host_.PixelToolShowPixelValue16(levels.r, levels.g, levels.b);
    host_.PixelToolShowCursorImageRaw(x, y);
}

void CKDXCameraFrame::FeedPixelToolValue(uint32_t value) {
    // The raw cameras had their value with the point.
    if (host_.IsPixelToolActive() && RawReadoutLimit(host_.GetDeviceType()) < 0) host_.PixelToolShowPixelValue(value);
}

}  // namespace kdx::viewer
