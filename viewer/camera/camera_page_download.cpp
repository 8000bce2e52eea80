// The automatic download after a recording: the frames around the new
// trigger that the control bar's play area marked around the old one are
// handed to the save engine, one camera or every armed camera chosen for
// download, while "Downloading" shows on the Record button.
#include <algorithm>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_page_logic.h"
#include "viewer/playback/save_engine.h"
#include "viewer/shell/kdx_settings.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

using namespace page_id;

void CameraPageLogic::BeginDownloadLabel() {
    view_.DrawButtonText(kRecord, "Downloading", kDownloadingColour);
    StartTimer(kDownloadTimer, 300);
}

void CameraPageLogic::EndDownload() {
    timers_.KillTimer(kDownloadTimer);
    view_.SetCaption(kRecord, "Record");
    view_.SetWaitCursor(false);
}

bool CameraPageLogic::DownloadRange(CZvcDataFromCamera* camera, int* first, int* last) {
    const CAMERA_PARAMS params = camera->GetCameraParams();
    PlayAreaInput in;
    in.maxFrame = params.MaxFrame;
    in.triggerFrame = params.TriggerFrame;
    Frame()->GetControlBarArea(&in.start, &in.end, &in.areaTrigger);
    return MovePlayArea(in, first, last);
}

int CameraPageLogic::SaveOne(CZvcDataFromCamera* camera, int cameraNo, int first, int last) {
    if (!saver_) return 0;
    DownloadRequest request;
    request.camera = camera;
    request.cameraNo = cameraNo;
    request.first = first;
    request.last = last;
    const int r = saver_->Save(request);
    // A failed save of the recording: the box names what the library found
    // (a full or read-only disk, no permission ...), the first failing
    // camera's when several are saved.
    if (r == DownloadSaver::kError && downloadErrorText_.empty()) downloadErrorText_ = SaveErrorText(*camera);
    if (r == DownloadSaver::kNameError) {
        EndDownload();
        Message("File save error !", MB_ICONEXCLAMATION);
        return 0;
    }
    if (r == DownloadSaver::kWaveError) {
        EndDownload();
        Message("Analog Board Save Error", MB_ICONEXCLAMATION);
        return 0;
    }
    return r;
}

int CameraPageLogic::AutoDownload() {
    downloadErrorText_.clear();
    CZvcDataFromCamera* c = SlotCamera(0);
    if (!Frame() || !c) return 0;
    int first = 0, last = 0;
    if (!DownloadRange(c, &first, &last)) {
        EndDownload();
        return 2;
    }
    if (saver_) saver_->Begin(c);
    BeginDownloadLabel();
    const int r = SaveOne(c, slots_.cameraNo[0], first, last);
    EndDownload();
    return r;
}

int CameraPageLogic::AutoDownloadAll() {
    downloadErrorText_.clear();
    if (!Frame()) return 0;
    CZvcDataFromCamera* firstCamera = nullptr;
    for (int i = 1; i <= cameraCount_ && !firstCamera; ++i)
        if (slots_.armed[static_cast<size_t>(i)]) firstCamera = SlotCamera(i);
    if (!firstCamera) return 0;
    if (saver_) saver_->Begin(firstCamera);
    BeginDownloadLabel();
    const KdxSettings s = host_.GetSettings();
    int result = 0;
    for (int i = 1; i <= cameraCount_; ++i) {
        const size_t k = static_cast<size_t>(i);
        const int n = slots_.cameraNo[k];
        if (!slots_.armed[k] || n < 1 || n > kKdxMaxCameras || !s.SelectDownload[static_cast<size_t>(n - 1)]) continue;
        CZvcDataFromCamera* c = host_.GetCamera(n);
        if (!c) continue;
        int first = 0, last = 0;
        if (!DownloadRange(c, &first, &last)) {
            result = 2;
            break;
        }
        result = SaveOne(c, n, first, last);
        if (result != 1) break;
    }
    EndDownload();
    return result;
}

}  // namespace kdx::viewer
