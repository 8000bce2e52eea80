#include "viewer/analog/export_commands.h"

#include <algorithm>
#include <cstring>

#include "recording_container/zvc_data_from_camera.h"
#include "recording_container/zvc_data_from_file.h"
#include "viewer/analog/export_adboard_dlg.h"
#include "viewer/analog/export_trva_dlg.h"
#include "viewer/analog/graph_series.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/playback/viewer_frame.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/qt_ui_services.h"

namespace kdx::viewer {

namespace {

// Graph Windows looked at for a scaling, as many as the search may pass.
constexpr int kGraphWindowsLooked = 10;
constexpr int kGraphWindowSlots = 64;

CKDXViewerFrameWnd* ViewerWindow(CMainFrame& frame, int n) {
    return dynamic_cast<CKDXViewerFrameWnd*>(frame.GetViewerFrame(n));
}

}  // namespace

::CKDXAnalogBoard* MainFrameExportHost::GetAnalogBoard() {
    CKDXAnalogBoard* open = frame_.GetAnalogBoard();
    return open ? open->Board() : nullptr;
}

int MainFrameExportHost::GetCameraCount() { return app_.GetCameraCount(); }

CZvcDataFromCamera* MainFrameExportHost::GetCamera(int n) { return app_.GetCamera(n); }

int MainFrameExportHost::GetCameraWindowCamera() {
    const CKDXCameraFrame* window = frame_.GetCameraFrame();
    if (!window) return 0;
    return window->IsMultiDisplay() ? 1 : window->GetCameraNo();
}

int MainFrameExportHost::GetViewerCount() { return frame_.GetViewerCount(); }

CZvcDataFromFile* MainFrameExportHost::GetViewerRecording(int n) {
    CKDXViewerFrameWnd* viewer = ViewerWindow(frame_, n);
    return viewer ? &viewer->Recording() : nullptr;
}

CKDXWaveDataFile* MainFrameExportHost::GetViewerWaveData(int n) {
    CKDXViewerFrameWnd* viewer = ViewerWindow(frame_, n);
    return viewer ? viewer->GetWaveData() : nullptr;
}

bool MainFrameExportHost::FindGraphScaling(bool camera, int number, GraphExportScaling& scaling) {
    if (!frame_.HasGraphWindows()) return false;
    int passed = 0;
    for (int slot = 1; slot <= kGraphWindowSlots && passed < kGraphWindowsLooked; ++slot) {
        CKDXGraphWindowDlg* window = frame_.GetGraphWindow(slot);
        if (!window) continue;
        ++passed;
        if (!camera && window->GetSourceNumber() != number) continue;
        const CKDXGraphSeries* series = window->GetSeries(number - 1);
        if (!series) return false;
        scaling.count = std::clamp(series->GetAnalogChannelCount(), 0, kAnalogMaxChannels);
        std::copy_n(series->GetSlopes(), scaling.count, scaling.slopes.begin());
        std::copy_n(series->GetIntercepts(), scaling.count, scaling.intercepts.begin());
        // The unit text keeps 19 characters.
        const std::string unit = window->GetUserYUnit();
        std::memset(scaling.unit, 0, sizeof scaling.unit);
        std::memcpy(scaling.unit, unit.data(), std::min(unit.size(), sizeof scaling.unit - 1));
        return true;
    }
    return false;
}

void RegisterExportCommands(CKDXApp& app, CMainFrame& frame) {
    CommandRouter& router = frame.Router();
    // The active viewer window, else the camera window.
    auto activeViewer = [&frame]() -> int {
        CKDXViewerFrame* active = frame.GetActiveViewerFrame();
        return active ? active->GetWindowNo() : 0;
    };
    auto hasData = [&app, &frame, activeViewer](bool needsBoard) {
        MainFrameExportHost host(app, frame);
        if (const int viewer = activeViewer()) {
            const CZvcDataFromFile* recording = host.GetViewerRecording(viewer);
            return recording && recording->GetInnerTotalFrame() > 0;
        }
        const int camera = host.GetCameraWindowCamera();
        return camera > 0 && host.GetCamera(camera) && (!needsBoard || host.GetAnalogBoard());
    };
    router.On(cmd::kExportWave, [&app, &frame, activeViewer](UINT) {
        MainFrameExportHost host(app, frame);
        CKDXExportAdBoardDlg dialog(nullptr, host, frame.MessageBoxes(),
                                    [&app](const FileDialogRequest& request) { return app.ChooseFile(request); });
        dialog.fromCamera = activeViewer() ? 0 : 1;
        dialog.OnInitDialog();
        frame.Modal().RunModal(dialog);
    });
    router.OnUpdate(cmd::kExportWave, [hasData](UINT, CommandUiState& state) { state.enabled = hasData(true); });
    router.On(cmd::kExportTrva, [&app, &frame, activeViewer](UINT) {
        MainFrameExportHost host(app, frame);
        CKDXExportTrvaDlg dialog(nullptr, host, frame.MessageBoxes(),
                                 [&app](const FileDialogRequest& request) { return app.ChooseFile(request); });
        dialog.cameraMode = activeViewer() ? 0 : 1;
        dialog.OnInitDialog();
        frame.Modal().RunModal(dialog);
    });
    router.OnUpdate(cmd::kExportTrva, [hasData](UINT, CommandUiState& state) { state.enabled = hasData(false); });
}

}  // namespace kdx::viewer
