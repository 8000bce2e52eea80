// The camera window's Graph Viewer command: the TRVA data downloaded from
// the camera memory of the shown camera (or of every camera in multi
// display) in the main window's Graph Viewers, which then follow the frames
// the window plays.
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_frame.h"

namespace kdx::viewer {

bool CKDXCameraFrame::CanShowGraphViewers() {
    // The TRVA records belong to the recording in camera memory; they are
    // shown while the window plays it back, not while a save or download
    // has the cameras.
    if (!ready_ || !panesCreated_ || busy_ || viewMode_ != kViewMemory) return false;
    const int n = multiDisplay_ ? 1 : GetCameraNo();
    CZvcDataFromCamera* camera = ValidCamera(n) ? Camera(n) : nullptr;
    if (!camera || !camera->GetEnableTRVA()) return false;
    // A Graph Viewer shows the frames whose records were downloaded: a
    // download fills its range from the first frame on, so that frame's
    // record tells whether there is anything to show.
    const FRAME_PARAMS downloaded = camera->GetTrvaIrigDownloadedFrame();
    const int* loaded = camera->GetTrvaLoadedFlags();
    return loaded && downloaded.Start >= 0 && downloaded.End >= downloaded.Start &&
           downloaded.Start < camera->GetTrvaFrameCount() && loaded[downloaded.Start] != 0;
}

void CKDXCameraFrame::OnGraphViewer() {
    if (!CanShowGraphViewers()) return;
    host_.ShowGraphViewers(TRUE, TRUE, 0);
}

}  // namespace kdx::viewer
