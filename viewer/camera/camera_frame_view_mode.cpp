// View modes of the camera window: snapshot, live and camera memory.
#include "viewer/camera/camera_frame.h"

#include "recording_container/zvc_data_from_camera.h"

namespace kdx::viewer {

int CKDXCameraFrame::SetViewMode(int mode) {
    viewMode_ = mode;
    return ready_;
}

}  // namespace kdx::viewer
