/*
 * Forwards the popups' requests to the camera window or to the host. Settings, message boxes,
 * cameras and the device type come from the host and work without a window. Whatever needs the
 * window checks frame_ first: without it, reads give 0, false or null and commands do nothing.
 * While all cameras are shown, popups read camera 1 but Apply writes to every camera.
 */
#include "viewer/camera/camera_popup_path.h"

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_window.h"

namespace kdx::viewer {

bool CameraPopupPath::IsMultiDisplay() const { return frame_ && frame_->IsMultiDisplay() != 0; }

int CameraPopupPath::ShownCameraNo() const {
    // 0 is no valid camera number, so ShownCamera gives null through the range check in Camera.
    if (!frame_) return 0;
    return frame_->IsMultiDisplay() ? 1 : frame_->GetCameraNo();
}

CZvcDataFromCamera* CameraPopupPath::ShownCamera() const { return Camera(ShownCameraNo()); }

CZvcDataFromCamera* CameraPopupPath::Camera(int n) const {
    // Camera numbers start at 1; the host is asked only for numbers within its count.
    return n >= 1 && n <= CameraCount() ? host_.GetCamera(n) : nullptr;
}

int CameraPopupPath::CameraCount() const { return host_.GetCameraCount(); }

uint32_t CameraPopupPath::DeviceType() const { return host_.GetDeviceType(); }

int CameraPopupPath::GetAutoDownload() const { return frame_ ? frame_->GetAutoDownload() : 0; }

BOOL CameraPopupPath::Apply(int id, int value) {
    // FALSE here means nothing was applied, as there is no window to apply it through.
    if (!frame_) return FALSE;
    if (frame_->IsMultiDisplay()) return frame_->ApplyCameraParameterAll(id, value);
    return frame_->ApplyCameraParameter(frame_->GetCameraNo(), id, value);
}

KdxSettings CameraPopupPath::GetSettings() const { return host_.GetSettings(); }
void CameraPopupPath::SetSettings(const KdxSettings& settings) { host_.SetSettings(settings); }
MessageBoxService& CameraPopupPath::MessageBoxes() { return host_.MessageBoxes(); }

void CameraPopupPath::SetAutoDownload(BOOL on) {
    if (frame_) frame_->SetAutoDownload(on);
}
void CameraPopupPath::SetSaveAlert(int on) {
    if (frame_) frame_->SetSaveAlert(on);
}
void CameraPopupPath::SetLoopRec(int on) {
    if (frame_) frame_->SetLoopRec(on);
}
void CameraPopupPath::SetPartitionAutoIncrement(int on) {
    if (frame_) frame_->SetPartitionAutoIncrement(on);
}
void CameraPopupPath::SetStopAfterLastPartition(int on) {
    if (frame_) frame_->SetStopAfterLastPartition(on);
}

void CameraPopupPath::ShowParameterMenu(int camera, int base, int x, int y) {
    if (frame_) frame_->ShowPopupMenu(camera, base, x, y);
}

void CameraPopupPath::Repaint() {
    if (!frame_) return;
    for (int n = 1; n <= frame_->GetLayoutCameraCount(); ++n)
        if (CameraPane* pane = frame_->GetCameraPane(n)) pane->Invalidate();
    // Pane (0, 0) is asked for separately from the layout's cameras. A pane reached both ways is
    // merely marked twice, because Invalidate only schedules the repaint.
    if (CameraPane* pane = frame_->GetPane(0, 0)) pane->Invalidate();
}

void CameraPopupPath::BeginVariableRateArea(int reopen) {
    if (frame_) frame_->BeginVariableRateArea(reopen);
}
void CameraPopupPath::BeginVariableResolutionArea(int reopen) {
    if (frame_) frame_->BeginVariableResolutionArea(reopen);
}
void CameraPopupPath::RefreshInfo(int n) {
    if (frame_) frame_->RefreshCameraInfo(n);
}

}  // namespace kdx::viewer
