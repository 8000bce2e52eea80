/*
 * Forwards the pages' requests to the camera frame or to the application host, with a defined
 * answer when either is absent. Without a host there are no cameras, so loops from 1 to
 * CameraCount do not run.
 */
#include "viewer/setup/setup_context.h"

#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_window.h"

namespace kdx::viewer {

int SetupContext::CameraCount() const { return host ? host->GetCameraCount() : 0; }

CZvcDataFromCamera* SetupContext::Camera(int n) const { return host ? host->GetCamera(n) : nullptr; }

BOOL SetupContext::Apply(int cameraNo, int id, int value, void* pointer) const {
    if (!frame) return FALSE;
    return cameraNo != 0 ? frame->ApplyCameraParameter(cameraNo, id, value, pointer, 0)
                         : frame->ApplyCameraParameterAll(id, value, pointer, 0);
}

bool SetupContext::MultiDisplay() const { return frame && frame->IsMultiDisplay() != 0; }

// Without a frame nothing can report a silent camera, so it counts as answering.
bool SetupContext::Answers(int n) const { return !frame || frame->CameraAnswers(n); }

}  // namespace kdx::viewer
