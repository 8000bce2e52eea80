// A graph document: a saved wave data file (.wvb or .txt) in its own MDI
// child window, played back like a recording. The frame owns the container
// that holds and plays the samples and receives its frame notifications;
// the form view (template 101) embeds the wave plot panel and shows the
// samples at the current position as numbers (rules in GraphFormViewLogic).
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "recording_container/zvc_data_from_file.h"
#include "viewer/analog/graph_document_logic.h"
#include "viewer/analog/graph_panels/wave_plot_panel.h"
#include "viewer/shell/child_frames.h"

class CMainFrame;
class QMdiSubWindow;
class QSlider;

namespace kdx::viewer {

class QtWindowBinding;

class CKDXGraphFormView : public QWidget, public WavePlotPanelOwner, private GraphFormViewView {
public:
    static constexpr int kTemplateId = 101;

    CKDXGraphFormView(GraphFormViewHost& host, ModalRunner& modal, QWidget* parent);
    ~CKDXGraphFormView() override;

    void BindData(CZvcDataFromFile& data);
    void SetCurrentFrame(int frame) { logic_.SetCurrentFrame(frame); }
    void SetTriggerFrame(int frame) { logic_.SetTriggerFrame(frame); }
    // WavePlotPanelOwner
    void SetSampleOffset(int offset) override { logic_.SetSampleOffset(offset); }
    void SetCurrentSample(int sample) override { logic_.SetCurrentSample(sample); }
    void GoToFrame(int frame) override { logic_.GoToFrame(frame); }

    GraphFormViewLogic& Logic() { return logic_; }
    CKDXWavePlotPanel& Panel() { return panel_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // GraphFormViewView
    KDX_GRAPH_FORM_CONTROLS_FORWARD
    bool IsChecked(int id) const override { return controls_.IsChecked(id); }
    void ShowControl(int id, bool show) override { controls_.ShowControl(id, show); }
    void CreatePanel() override;
    void LayoutPanel(int groupId) override;

    CKDXWavePlotPanel panel_;
    GraphFormViewLogic logic_;
    QSlider* slider_ = nullptr;
    QtGraphFormControls controls_{this, nullptr};
    bool filling_ = false;
};

class CKDXGraphFrameWnd : public QWidget, public CKDXGraphFrame, private GraphFormViewHost {
public:
    explicit CKDXGraphFrameWnd(CMainFrame& main);
    ~CKDXGraphFrameWnd() override;

    // The main window's factory of graph documents.
    static std::function<std::unique_ptr<CKDXGraphFrame>()> Factory(CMainFrame& main);

    // CKDXGraphFrame
    QWidget* Widget() override { return this; }
    void Init(int number) override;
    int GetWindowNo() const override { return graphNumber_; }
    void SetUseSyncPlay(int on) override;
    BOOL LoadWaveDataFile(const std::string& path) override;
    int DispatchPlayCommand(int code, int a, int b, int c) override;
    CZvcData* GetRecording() override { return &waveData_; }

    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    HWND Hwnd() const;
    CKDXGraphFormView& FormView() { return *formView_; }
    CZvcDataFromFile& WaveData() { return waveData_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // GraphFormViewHost
    void GoToFrame(int frame) override { DispatchPlayCommand(8, frame, 0, 0); }

    QMdiSubWindow* SubWindow() const;
    void RewriteTitle();
    void BindControlBar();
    void OnMDIActivate(bool activate);
    void ForEachGraphRecording(const std::function<void(CZvcData&)>& act);
    void RefreshBoxes(bool current, bool start, bool end);

    CMainFrame& main_;
    int graphNumber_ = 0;
    std::string waveFile_;
    CZvcDataFromFile waveData_;
    std::unique_ptr<QtWindowBinding> binding_;
    CKDXGraphFormView* formView_ = nullptr;  // child widget
    bool ready_ = false;
    bool active_ = false;
    bool closing_ = false;
    int syncPlay_ = 0;
};

}  // namespace kdx::viewer
