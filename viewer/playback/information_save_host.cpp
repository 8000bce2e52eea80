/*
 * Answers the dialog logic from the live application, passing settings straight through and
 * collecting recordings from the viewer and camera windows, and runs the dialog modally on such a
 * host.
 */
#include "viewer/playback/information_save_host.h"

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/playback/information_save_dlg.h"
#include "viewer/playback/viewer_frame.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

KdxSettings MainWindowInformationHost::GetSettings() { return app_.GetSettings(); }
void MainWindowInformationHost::SetSettings(const KdxSettings& settings) { app_.SetSettings(settings); }

// An active viewer window decides the result even if its recording is null; the camera window is
// then not consulted.
CZvcData* MainWindowInformationHost::PreviewTarget() {
    if (CKDXViewerFrame* viewer = main_.GetActiveViewerFrame()) return viewer->GetRecording();
    CKDXCameraFrame* cameras = main_.GetCameraFrame();
    // Camera numbers start at 1, so 0 covers a missing camera window.
    const int camera = cameras ? cameras->GetCameraNo() : 0;
    return camera > 0 ? app_.GetCamera(camera) : nullptr;
}

std::vector<CZvcData*> MainWindowInformationHost::AllRecordings() {
    std::vector<CZvcData*> all;
    for (int n = 1; n <= main_.GetViewerCount(); ++n)
        if (CZvcData* r = main_.GetViewerFrame(n) ? main_.GetViewerFrame(n)->GetRecording() : nullptr)
            all.push_back(r);
    for (int n = 1; n <= app_.GetCameraCount(); ++n)
        if (CZvcData* r = app_.GetCamera(n)) all.push_back(r);
    return all;
}

int RunInformationSaveDlg(CKDXApp& app, CMainFrame& main, QWidget* parent) {
    // Declared before the dialog so that it outlives the logic, which keeps a reference to it.
    MainWindowInformationHost host(app, main);
    CKDXInformationSaveDlg dialog(host, parent);
    return main.Modal().RunModal(dialog) == IDOK ? IDOK : IDCANCEL;
}

}  // namespace kdx::viewer
