/*
 * Serves the auto-download check dialog from the running application: settings and file format
 * come from the app object, captions and camera parameters go through the camera window, and scene
 * names and frame counts belong to the camera recordings. The window and the recordings may be
 * absent, so they are looked up at the time of use, and absence yields 0, empty text or no action.
 * RunAutoDownloadCheck joins host and dialog for one modal run.
 */
#include "viewer/camera/auto_download_check_host.h"

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/playback/information_save_host.h"
#include "viewer/playback/save_option_runner.h"
#include "viewer/shell/auto_download_dlg.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/main_window_choosers.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {
// Raw Bayer save of the camera window's cameras.
constexpr int kParamRawBayerSave = 27;
}  // namespace

// May be null, so callers test it before use. Asking the main window anew avoids holding a pointer
// to a camera window that has since been replaced.
CKDXCameraFrame* MainWindowDownloadCheckHost::Frame() const { return main_.GetCameraFrame(); }

KdxSettings MainWindowDownloadCheckHost::GetSettings() const { return app_.GetSettings(); }
void MainWindowDownloadCheckHost::SetSettings(const KdxSettings& settings) { app_.SetSettings(settings); }
int32_t MainWindowDownloadCheckHost::GetFileFormat() const { return app_.StoredValues().FileFormat; }
// Writes straight into the app's stored values, unlike SetSettings, which hands over a whole
// settings object.
void MainWindowDownloadCheckHost::SetFileFormat(int32_t format) { app_.StoredValues().FileFormat = format; }

bool MainWindowDownloadCheckHost::IsFrameReady() const { return Frame() && Frame()->IsReady(); }
int MainWindowDownloadCheckHost::CameraCount() const { return app_.GetCameraCount(); }
// Camera numbers start at 1; smaller ones are turned away before the app is asked, here and in the
// other camera lookups.
bool MainWindowDownloadCheckHost::HasCamera(int n) const { return n >= 1 && app_.GetCamera(n) != nullptr; }

int32_t MainWindowDownloadCheckHost::CameraDeviceType(int n) {
    CZvcDataFromCamera* camera = n >= 1 ? app_.GetCamera(n) : nullptr;
    // A result of 0 also stands for a missing camera.
    return camera ? static_cast<int32_t>(camera->GetCameraParams().DeviceType) : 0;
}

std::string MainWindowDownloadCheckHost::GetSceneName(int n) {
    // The buffer starts zeroed and has one byte beyond kTextBytes, so a name filling all
    // kTextBytes still ends in a zero, and a missing camera gives an empty string.
    char scene[CZvcData::kTextBytes + 1] = {};
    if (CZvcDataFromCamera* camera = n >= 1 ? app_.GetCamera(n) : nullptr) camera->GetSceneName(scene);
    return scene;
}

void MainWindowDownloadCheckHost::SetSceneName(int n, const std::string& name) {
    if (CZvcDataFromCamera* camera = n >= 1 ? app_.GetCamera(n) : nullptr) camera->SetSceneName(name.c_str());
}

int64_t MainWindowDownloadCheckHost::GetInnerTotalFrame(int n) {
    CZvcDataFromCamera* camera = n >= 1 ? app_.GetCamera(n) : nullptr;
    return camera ? camera->GetInnerTotalFrame() : 0;
}

void MainWindowDownloadCheckHost::SetTextEmbedding(int n, int on) {
    if (CZvcDataFromCamera* camera = n >= 1 ? app_.GetCamera(n) : nullptr) camera->SetTextEmbedding(on);
}

std::string MainWindowDownloadCheckHost::GetCameraCaption(int n) {
    std::string caption;
    if (Frame()) Frame()->GetCameraCaption(n, caption);
    return caption;
}

void MainWindowDownloadCheckHost::SetCameraCaption(int n, const std::string& name) {
    if (Frame()) Frame()->SetCameraCaption(n, name);
}

void MainWindowDownloadCheckHost::ApplyRawBayerSave(int on) {
    if (Frame()) Frame()->ApplyCameraParameterAll(kParamRawBayerSave, on);
}

// The camera number is ignored because the editor returns names for a whole row of cameras. Entry
// 0 belongs to camera 1, so three names go to cameras 1, 2 and 3; SetSceneName passes over a
// number without a camera. No result leaves the names as they were.
void MainWindowDownloadCheckHost::EditCaption(int /*camera*/) {
    const auto names = EditSceneNames(app_, main_);
    if (!names) return;
    for (int n = 1; n <= static_cast<int>(names->size()); ++n)
        SetSceneName(n, (*names)[static_cast<size_t>(n - 1)]);
}

std::optional<std::string> MainWindowDownloadCheckHost::ChooseFolder(const std::string& initial,
                                                                     const std::string& filter) {
    // The qualification is needed: inside this class the plain name finds the member, which hides
    // the free function and takes other arguments.
    return kdx::viewer::ChooseFolder(main_, initial, filter);
}

bool MainWindowDownloadCheckHost::HasFormatOptions(int32_t format) const {
    return format == kFormatTiff || format == kFormatJpeg || format == kFormatAvi || format == kFormatRaww ||
           format == kFormatPng;
}

void MainWindowDownloadCheckHost::OpenFormatOptions(int32_t format) {
    // Both pointers lead to the app's own save defaults, so the options dialog works on them
    // directly and nothing is copied back afterwards.
    SaveOptionTargets targets;
    targets.options = &app_.SaveDefaults();
    targets.openDml = &app_.SaveDefaults();
    // The check offers the AVI compression options, as with divided AVI.
    RunSaveFormatOptions(&main_, format, true, targets, [this](QDialog& dialog) { return main_.Modal().RunModal(dialog); });
}

void MainWindowDownloadCheckHost::EditInformation() { RunInformationSaveDlg(app_, main_, &main_); }

MessageBoxService& MainWindowDownloadCheckHost::MessageBoxes() { return main_.MessageBoxes(); }

// The host is declared before the dialog that refers to it, so it is destroyed after it. An empty
// title keeps the one the dialog gave itself. Results other than IDOK are folded into IDCANCEL, so
// callers have two cases to handle.
int RunAutoDownloadCheck(CKDXApp& app, CMainFrame& main, const std::string& title) {
    MainWindowDownloadCheckHost host(app, main);
    CKDXAutoDownloadCheckDlg dialog(host, &main);
    if (!title.empty()) dialog.setWindowTitle(QString::fromStdString(title));
    return main.Modal().RunModal(dialog) == IDOK ? IDOK : IDCANCEL;
}

}  // namespace kdx::viewer
