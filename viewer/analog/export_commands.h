// The export commands of the camera and viewer windows: File > Export >
// TRVA data (32858) and Wave data (32869), carried out by the main window
// for whichever of its windows is active, over the viewer's cameras,
// viewer windows, analog board and Graph Windows.
#pragma once

#include "viewer/analog/export_host.h"

class CKDXApp;
class CMainFrame;

namespace kdx::viewer {

namespace cmd {
constexpr unsigned kExportTrva = 32858;
constexpr unsigned kExportWave = 32869;
}  // namespace cmd

// The viewer as the export dialogs see it.
class MainFrameExportHost : public AnalogExportHost {
public:
    MainFrameExportHost(CKDXApp& app, CMainFrame& frame) : app_(app), frame_(frame) {}
    bool HasMainWindow() const override { return true; }
    ::CKDXAnalogBoard* GetAnalogBoard() override;
    int GetCameraCount() override;
    CZvcDataFromCamera* GetCamera(int n) override;
    int GetCameraWindowCamera() override;
    int GetViewerCount() override;
    CZvcDataFromFile* GetViewerRecording(int n) override;
    CKDXWaveDataFile* GetViewerWaveData(int n) override;
    bool FindGraphScaling(bool camera, int number, int board, GraphExportScaling& scaling) override;

private:
    CKDXApp& app_;
    CMainFrame& frame_;
};

// Registers both commands and their update handlers with the main window.
void RegisterExportCommands(CKDXApp& app, CMainFrame& frame);

}  // namespace kdx::viewer
