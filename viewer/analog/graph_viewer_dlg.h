// The Graph Viewer window (template 241): a resizable tool window of the
// main window with the display-mode radios, the horizontal and vertical
// scale controls, the current-value texts and the embedded TRVA plot
// panel. The rules live in GraphViewerLogic; this widget builds the
// controls (found by id) and hands their messages on.
#pragma once

#include <QDialog>
#include <memory>

#include "viewer/analog/graph_panels/trva_plot_panel.h"
#include "viewer/analog/graph_viewer_dlg_logic.h"
#include "viewer/shell/child_frames.h"

class CMainFrame;
class QSlider;

namespace kdx::viewer {

// GraphViewerHost over the viewer's main window.
class MainFrameGraphViewerHost : public GraphViewerHost {
public:
    explicit MainFrameGraphViewerHost(CMainFrame& frame) : frame_(frame) {}
    CZvcDataFromCamera* GetCamera(int n) override;
    bool GetViewerRecording(int n, CZvcData** recording) override;
    int GetControlBarMode() const override;
    void DispatchToCameraFrame(int code, int a, int b, int c) override;
    void DispatchToActiveViewer(int code, int a, int b, int c) override;
    void CloseGraphViewer(int n) override;
    void SelectCurrentPage() override;

private:
    CMainFrame& frame_;
};

class GraphViewerDlg : public QDialog,
                       public CKDXGraphViewerDlg,
                       public TrvaPlotPanelOwner,
                       private GraphViewerView {
public:
    GraphViewerDlg(std::unique_ptr<GraphViewerHost> host, ModalRunner& modal);
    ~GraphViewerDlg() override;

    // The main window's factory of Graph Viewers.
    static std::function<std::unique_ptr<CKDXGraphViewerDlg>()> Factory(CMainFrame& frame);

    // CKDXGraphViewerDlg
    QWidget* Widget() override { return this; }
    void SetSource(int cameraSource, int number) override { logic_.SetSource(cameraSource, number); }
    void SetCurrentFrame(int frame) override { logic_.SetCurrentFrame(frame); }

    // TrvaPlotPanelOwner: the panel's cursor, and its data before it reads them.
    void MoveCursor(int frame, int sample) override { logic_.MoveCursor(frame, sample); }
    void GoToFrame(int frame) override { logic_.GoToFrame(frame); }
    void CheckTrvaData() override { logic_.CheckTrvaData(); }

    GraphViewerLogic& Logic() { return logic_; }
    CKDXTrvaPlotPanel& Panel() { return panel_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // GraphViewerView
    void SetTitle(const std::string& title) override;
    // GraphFormControls. The rules set the slider again when the recording's
    // TRVA data change: the slider they set sends no message back.
    void SetControlText(int id, const std::string& text) override { controls_.SetControlText(id, text); }
    void SetChecked(int id, bool checked) override { controls_.SetChecked(id, checked); }
    void EnableControl(int id, bool enable) override { controls_.EnableControl(id, enable); }
    void SelectCombo(int id, int index) override { controls_.SelectCombo(id, index); }
    void SetSliderRange(int low, int high) override;
    void SetSliderPos(int position) override;
    int GetSliderPos() const override { return controls_.GetSliderPos(); }
    void CreatePanel() override;
    void PlacePanel() override;
    std::unique_ptr<GraphViewerHost> host_;
    CKDXTrvaPlotPanel panel_;
    GraphViewerLogic logic_;
    QSlider* slider_ = nullptr;
    QtGraphFormControls controls_{this, nullptr};
    bool initDone_ = false;
    bool filling_ = false;  // controls set by the rules send no messages back
};

}  // namespace kdx::viewer
