// The camera setup file over the running viewer: the cameras' side comes
// from CameraSetupOverCameras; the settings and save options are the
// application's, the play area, view mode, memory timeline and loop-record
// flag the camera window's, the split mode and the control sheet's page
// the main window's. The camera window is looked up at every call, because
// a new split mode re-opens it.
#pragma once

#include "viewer/shell/camera_setup_cameras.h"

class CKDXApp;
class CMainFrame;

namespace kdx::viewer {

class CKDXCameraFrame;

class CameraSetupOverViewer : public CameraSetupOverCameras {
public:
    CameraSetupOverViewer(CKDXApp& app, KdxCameraTable& cameras, CMainFrame* mainFrame, FileDialogService& dialogs,
                          MessageBoxService& boxes)
        : CameraSetupOverCameras(cameras, dialogs, boxes), app_(app), mainFrame_(mainFrame) {}

    bool HasCameraWindow() const override { return Frame() != nullptr; }
    KdxSettings GetSettings() const override;
    void SetSettings(const KdxSettings& settings) override;
    KdxSaveDefaults GetSaveDefaults() const override;
    int32_t GetFileFormat() const override;
    void GetControlBarArea(int* start, int* end, int* current) override;
    void SetControlBarArea(int start, int end, int current) override;
    void UpdateControlBarRange() override;
    int GetViewMode() const override;
    void SetViewMode(int mode) override;
    void ShowMemoryTimeline(int on) override;
    void SetLoopRec(int on) override;
    void SetSplitMode(int mode) override;
    void ActivatePage(int page) override;

private:
    CKDXCameraFrame* Frame() const;

    CKDXApp& app_;
    CMainFrame* mainFrame_;
};

}  // namespace kdx::viewer
