#include "viewer/analog/export_commands.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include <QMdiArea>
#include <QMdiSubWindow>

#include "recording_container/zvc_data_from_camera.h"
#include "recording_container/zvc_data_from_file.h"
#include "viewer/analog/export_adboard_dlg.h"
#include "viewer/analog/export_trva_dlg.h"
#include "viewer/analog/graph_series.h"
#include "viewer/analog/trva_series.h"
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

namespace {

// The main window's open Graph Windows, frontmost first: by the stacking
// order of the MDI area holding them, those outside one last, by slot.
std::vector<CKDXGraphWindowDlg*> GraphWindowsFrontToBack(CMainFrame& frame) {
    std::vector<std::pair<int, CKDXGraphWindowDlg*>> ranked;
    for (int slot = 1; slot <= kGraphWindowSlots; ++slot) {
        CKDXGraphWindowDlg* window = frame.GetGraphWindow(slot);
        if (!window) continue;
        int depth = kGraphWindowSlots + slot;
        QWidget* widget = window->Widget();
        auto* sub = widget ? qobject_cast<QMdiSubWindow*>(widget->parentWidget()) : nullptr;
        if (QMdiArea* area = sub ? sub->mdiArea() : nullptr) {
            const QList<QMdiSubWindow*> stack = area->subWindowList(QMdiArea::StackingOrder);
            const qsizetype at = stack.indexOf(sub);
            if (at >= 0) depth = static_cast<int>(stack.size() - 1 - at);
        }
        ranked.emplace_back(depth, window);
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CKDXGraphWindowDlg*> windows;
    for (const auto& [depth, window] : ranked) windows.push_back(window);
    return windows;
}

}  // namespace

bool MainFrameExportHost::FindGraphScaling(bool camera, int number, int board, GraphExportScaling& scaling) {
    if (!frame_.HasGraphWindows()) return false;
    int passed = 0;
    for (CKDXGraphWindowDlg* window : GraphWindowsFrontToBack(frame_)) {
        if (passed++ == kGraphWindowsLooked) break;
        // Only a window plotting the data exported lends its scaling: a
        // camera's window never to a viewer's export nor the other way
        // round, the TRVA channels' never to a board's, one board's never to
        // another's.
        if ((window->IsCameraSource() != 0) != camera) continue;
        if (!camera && window->GetSourceNumber() != number) continue;
        const CKDXGraphSeries* series =
            board == kGraphScalingTrva ? window->GetSeries(number - 1) : window->GetBoardSeries(board);
        if (board == kGraphScalingTrva && !dynamic_cast<const CKDXTrvaSeries*>(series)) continue;
        if (!series) continue;
        // Read through the checked accessors: the count may claim more
        // channels than the series holds conversions for.
        scaling.count = std::clamp(series->GetAnalogChannelCount(), 0, kAnalogMaxChannels);
        for (int c = 0; c < scaling.count; ++c) {
            scaling.slopes[static_cast<size_t>(c)] = series->GetSlope(c);
            scaling.intercepts[static_cast<size_t>(c)] = series->GetIntercept(c);
        }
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
        // The camera window exports what its cameras hold in memory: only
        // while it plays camera memory and no save or download has it.
        const CKDXCameraFrame* window = frame.GetCameraFrame();
        if (!window || !window->IsReady() || window->IsBusy() || window->GetViewMode() != kViewMemory) return false;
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
