/*
 * Turns two modal dialogs into plain calls that give a value on OK and nothing otherwise. For the
 * captions, the cameras' names are copied into a vector, edited there and returned; no camera is
 * written to here, so storing the result is left to the caller.
 */
#include "viewer/shell/main_window_choosers.h"

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/shell/caption_editor_dlg.h"
#include "viewer/shell/folder_dialog_form.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

std::optional<std::string> ChooseFolder(CMainFrame& main, const std::string& initial, const std::string& filter) {
    CDirDialog dialog(FolderDialogModel::Form::Folder, initial, filter, main.MessageBoxes(), {}, &main);
    if (main.Modal().RunModal(dialog) != IDOK) return std::nullopt;
    return dialog.GetFolderPath();
}

std::vector<std::string> SceneNames(CKDXApp& app) {
    std::vector<std::string> names;
    for (int n = 1; n <= app.GetCameraCount(); ++n) {
        // Zeroed anew for each camera, so a missing one adds an empty name instead of being
        // skipped: camera 3 stays at index 2 even without camera 2.
        char scene[CZvcData::kTextBytes + 1] = {};
        if (CZvcDataFromCamera* camera = app.GetCamera(n)) camera->GetSceneName(scene);
        names.emplace_back(scene);
    }
    return names;
}

int RunCaptionEditor(CKDXApp& app, CMainFrame& main, std::vector<std::string>& names) {
    const int count = static_cast<int>(names.size());
    CKDXCaptionEditorDlg dialog(app.GetCameraCount(), app.GetAppDirectory(), main.MessageBoxes(), &main);
    dialog.SetCaptions(names, count);
    const int result = main.Modal().RunModal(dialog);
    // Without OK the vector is not touched, so it still holds what was passed in.
    if (result == IDOK) dialog.GetCaptions(&names, count);
    return result;
}

std::optional<std::vector<std::string>> EditSceneNames(CKDXApp& app, CMainFrame& main) {
    std::vector<std::string> names = SceneNames(app);
    if (RunCaptionEditor(app, main, names) != IDOK) return std::nullopt;
    return names;
}

}  // namespace kdx::viewer
