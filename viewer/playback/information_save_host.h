// The running viewer as the Information Save dialog sees it: the
// application's settings, the recording it previews on (the active viewer
// window's, else the camera window's shown camera's) and every open
// recording OK applies the choice to. The File Viewer page, the Data Save
// page and the Auto Download Check all open the dialog through here.
#pragma once

#include "viewer/playback/information_save_logic.h"

class CKDXApp;
class CMainFrame;
class QWidget;

namespace kdx::viewer {

class MainWindowInformationHost : public InformationSaveHost {
public:
    MainWindowInformationHost(CKDXApp& app, CMainFrame& main) : app_(app), main_(main) {}

    KdxSettings GetSettings() override;
    void SetSettings(const KdxSettings& settings) override;
    CZvcData* PreviewTarget() override;
    std::vector<CZvcData*> AllRecordings() override;

private:
    CKDXApp& app_;
    CMainFrame& main_;
};

// Runs the Information Save dialog over the running viewer through the main
// window's modal runner, as a child of `parent`: IDOK when its choice was
// stored and applied, else IDCANCEL (the previewed recording restored).
int RunInformationSaveDlg(CKDXApp& app, CMainFrame& main, QWidget* parent);

}  // namespace kdx::viewer
