// Messages the panes pass on to the camera window: new images and the
// double click that switches between one camera and all cameras.
#include "viewer/camera/camera_frame.h"

#include "recording_container/zvc_data_from_camera.h"
#include "recording_container/zvc_messages.h"

namespace kdx::viewer {

LRESULT CKDXCameraFrame::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    return 0;
}

}  // namespace kdx::viewer
