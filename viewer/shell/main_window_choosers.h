// The main window's choosers that several pages open: the folder picker for
// the save folder, and the Caption Editor over the cameras' scene names.
// Both run through the main window's modal runner.
#pragma once

#include <optional>
#include <string>
#include <vector>

class CKDXApp;
class CMainFrame;

namespace kdx::viewer {

// The folder picker started at `initial` with the file types `filter`: the
// chosen folder (ending in '/'), nothing when it was cancelled.
std::optional<std::string> ChooseFolder(CMainFrame& main, const std::string& initial, const std::string& filter);

// The scene names of cameras 1 to the camera count, in camera order (empty
// for a camera that is not there).
std::vector<std::string> SceneNames(CKDXApp& app);

// The Caption Editor over `names` (one per camera): IDOK with the edited
// names in `names`, else IDCANCEL and `names` unchanged.
int RunCaptionEditor(CKDXApp& app, CMainFrame& main, std::vector<std::string>& names);

// The Caption Editor over every camera's scene name: the edited names after
// OK, nothing after Cancel.
std::optional<std::vector<std::string>> EditSceneNames(CKDXApp& app, CMainFrame& main);

}  // namespace kdx::viewer
