// The wave plot panel (template 248): a child of the graph form view that
// draws up to 32 analog wave channels into plain child windows stacked
// vertically, scrolls horizontally through the samples and vertically
// through its windows, runs the channel and sample offset dialogs on a
// right click and reports mouse results to its owner. The rules live in
// WavePlotPanelLogic.
#pragma once

#include <memory>
#include <vector>

#include <QWidget>

#include "viewer/analog/graph_panels/wave_plot_panel_logic.h"

class QScrollBar;

namespace kdx::viewer {

class ModalRunner;

class CKDXWavePlotPanel : public QWidget, private WavePlotPanelView {
public:
    static constexpr int kTemplateId = 248;
    static constexpr int kChildId = 100000;

    // The dialogs run through `modal`.
    CKDXWavePlotPanel(WavePlotPanelOwner* owner, ModalRunner& modal, QWidget* parent = nullptr);
    ~CKDXWavePlotPanel() override;

    // Makes the child windows and sets the panel up; Destroy undoes it.
    void Create();
    void Destroy();

    WavePlotPanelLogic& Logic() { return logic_; }
    // Child window i, null while it does not exist.
    QWidget* Child(int i) const;
    QScrollBar* HScrollBar() const { return hBar_; }
    QScrollBar* VScrollBar() const { return vBar_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    class PlotWindow;

    // WavePlotPanelView
    bool GetClientRect(RECT& rect) const override;
    void ShowHScrollBar(bool show) override;
    void SetHScrollRange(int low, int high) override;
    void SetHScrollPos(int position) override;
    int GetHScrollPos() const override;
    void ShowVScrollBar(bool show) override;
    void SetVScrollRange(int low, int high) override;
    void SetVScrollPos(int position) override;
    int GetVScrollPos() const override;
    void MakeChildren(int count) override;
    void PlaceChild(int child, int x, int y, int width, int height, bool show) override;
    void ScrollChildren(int dy) override;
    void Invalidate() override;
    void RunChannelDialog(WaveChannelChoice& choice) override;
    void RunSampleOffsetDialog(WaveOffsetChoice& choice) override;

    void PlaceScrollBars();
    void OnScrollAction(QScrollBar* bar, int action);
    bool HandleMouse(QEvent* event, bool overChild, QPoint panelPos);

    ModalRunner& modal_;
    WavePlotPanelLogic logic_;
    QScrollBar* hBar_;
    QScrollBar* vBar_;
    std::vector<std::unique_ptr<PlotWindow>> children_;
};

}  // namespace kdx::viewer
