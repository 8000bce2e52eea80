// Binds the control sheet's Camera page to the application's main window:
// the page then reaches the cameras, the settings, the camera window, the
// control bar and the analog board through them.
#pragma once

class CKDXApp;
class CMainFrame;

namespace kdx::viewer {

// Binds the Camera page of the main window's control bar (nothing without
// a control bar). The page keeps what it needs until it goes.
void AttachCameraPage(CKDXApp& app, CMainFrame& main);

}  // namespace kdx::viewer
