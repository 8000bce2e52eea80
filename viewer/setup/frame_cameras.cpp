/*
 * Lets the dock bars ask which cameras the main window shows and copy a camera's parameters, with
 * a defined answer when the camera frame or the camera is missing.
 */
#include "viewer/setup/frame_cameras.h"

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"

namespace kdx::viewer {

bool FrameMultiDisplay(CMainFrame& frame) {
    const CKDXCameraFrame* f = frame.GetCameraFrame();
    return f && f->IsMultiDisplay();
}

int FrameCameraNo(CMainFrame& frame) {
    const CKDXCameraFrame* f = frame.GetCameraFrame();
    return f ? f->GetCameraNo() : 1;
}

std::vector<int> FrameCameras(CMainFrame& frame, CKDXApp& app) {
    CKDXCameraFrame* f = frame.GetCameraFrame();
    if (!f) return {};
    // Without multi display the list holds one number, that of the single pane's camera.
    if (!f->IsMultiDisplay()) return {f->GetCameraNo()};
    std::vector<int> cameras;
    // Camera numbers start at 1, so the count itself is included and the list comes out in
    // ascending order.
    for (int n = 1; n <= app.GetCameraCount(); ++n)
        if (f->GetCameraPane(n)) cameras.push_back(n);
    return cameras;
}

bool ReadCameraParams(CKDXApp& app, int camera, CAMERA_PARAMS& params) {
    CZvcDataFromCamera* c = app.GetCamera(camera);
    // On false the caller's params are left untouched.
    if (!c) return false;
    params = c->GetCameraParams();
    return true;
}

bool ReadCameraParamsEx(CKDXApp& app, int camera, CAMERA_PARAMS_EX& ex) {
    CZvcDataFromCamera* c = app.GetCamera(camera);
    if (!c) return false;
    ex = c->GetCameraParamsEx();
    return true;
}

}  // namespace kdx::viewer
