// The main window's part in the comment dialog (which recordings it edits)
// and the Auto Download Setup command.
#include <cstdio>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/auto_download_class.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/shell/auto_download_dlg.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/comment_dlg.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/qt_ui_services.h"

namespace {

std::string NumberedName(const char* format, int n) {
    char name[32];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

}  // namespace

std::vector<kdx::viewer::CommentTarget> CMainFrame::CommentTargets() {
    std::vector<kdx::viewer::CommentTarget> targets;
    // The active viewer's recording.
    if (kdx::viewer::CKDXViewerFrame* viewer = GetActiveViewerFrame()) {
        targets.push_back({NumberedName(" Viewer No.%03d", viewer->GetWindowNo()), viewer->GetRecording(), 0});
        return targets;
    }
    if (!cameraFrame_) return targets;
    const auto add = [&](int n) {
        if (CZvcDataFromCamera* camera = app_.GetCamera(n))
            targets.push_back({NumberedName(" Camera No. %03d", n), camera, n});
    };
    if (cameraFrame_->IsMultiDisplay()) {
        for (int n = 1; n <= app_.GetCameraCount() && n <= kdx::viewer::kMaxCommentEntries; ++n) add(n);
    } else {
        add(cameraFrame_->GetCameraNo());
    }
    return targets;
}

int CMainFrame::RunCommentDialog() {
    kdx::viewer::CKDXCommentDlg dialog(CommentTargets(), this);
    // Nothing to comment on: the dialog does not open.
    if (!dialog.IsReady()) return 0;
    return modal_->RunModal(dialog);
}

void CMainFrame::OnAutoDownloadSetup() {
    KdxSettings settings = app_.GetSettings();
    const auto deviceType = static_cast<uint32_t>(app_.GetDeviceType());
    kdx::viewer::CKDXAutoDownloadSetupDlg dialog(deviceType, settings, this);
    if (modal_->RunModal(dialog) == kdx::viewer::IDOK) {
        dialog.StoreInto(settings);
        app_.SetSettings(settings);
    }
    // The camera window's next recording follows the switch: its memory
    // timeline shows while automatic download is on for camera 1's class.
    if (cameraFrame_)
        cameraFrame_->ShowMemoryTimeline(kdx::viewer::AutoDownloadOnAfterSetup(settings, deviceType) ? 1 : 0);
    if (controlBar_) controlBar_->SetActivePage(3);
}
