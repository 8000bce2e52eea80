/*
 * Forwards the setup operations to the application, the camera window or the main window. Calls
 * for the camera window go through Frame(), and without a window the setters do nothing while the
 * getters return a fixed fallback.
 */
#include "viewer/shell/camera_setup_viewer.h"

#include "viewer/camera/camera_frame.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"

namespace kdx::viewer {

// Null both without a main window and while the main window has no camera window, so callers need
// a single check.
CKDXCameraFrame* CameraSetupOverViewer::Frame() const {
    return mainFrame_ ? mainFrame_->GetCameraFrame() : nullptr;
}

KdxSettings CameraSetupOverViewer::GetSettings() const { return app_.GetSettings(); }

void CameraSetupOverViewer::SetSettings(const KdxSettings& settings) { app_.SetSettings(settings); }

KdxSaveDefaults CameraSetupOverViewer::GetSaveDefaults() const { return app_.SaveDefaults(); }

int32_t CameraSetupOverViewer::GetFileFormat() const { return app_.StoredValues().FileFormat; }

void CameraSetupOverViewer::GetControlBarArea(int* start, int* end, int* current) {
    *start = *end = *current = 0;
    if (CKDXCameraFrame* frame = Frame()) frame->GetControlBarArea(start, end, current);
}

void CameraSetupOverViewer::SetControlBarArea(int start, int end, int current) {
    if (CKDXCameraFrame* frame = Frame()) frame->SetControlBarArea(start, end, current);
}

void CameraSetupOverViewer::UpdateControlBarRange() {
    if (CKDXCameraFrame* frame = Frame()) frame->UpdateControlBarRange(TRUE);
}

int CameraSetupOverViewer::GetViewMode() const {
    const CKDXCameraFrame* frame = Frame();
    return frame ? frame->GetViewMode() : kViewSnapshot;
}

void CameraSetupOverViewer::SetViewMode(int mode) {
    if (CKDXCameraFrame* frame = Frame()) frame->SetViewMode(mode);
}

void CameraSetupOverViewer::ShowMemoryTimeline(int on) {
    if (CKDXCameraFrame* frame = Frame()) frame->ShowMemoryTimeline(on);
}

void CameraSetupOverViewer::SetLoopRec(int on) {
    if (CKDXCameraFrame* frame = Frame()) frame->SetLoopRec(on);
}

// Needs only the main window, so it also works while no camera window exists.
void CameraSetupOverViewer::SetSplitMode(int mode) {
    if (mainFrame_) mainFrame_->SetSplitMode(mode);
}

void CameraSetupOverViewer::ActivatePage(int page) {
    // The control bar may be absent even when the main window exists, hence the second check.
    if (mainFrame_ && mainFrame_->GetControlBar()) mainFrame_->GetControlBar()->SetActivePage(page);
}

}  // namespace kdx::viewer
