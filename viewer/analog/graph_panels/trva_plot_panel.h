// The TRVA plot panel (template 244): a child of the Graph Viewer dialog
// that draws a recording's TRVA channels into five plain child windows
// stacked vertically (four analog, one digital), scrolls horizontally
// through the frames and vertically through its windows, and reports mouse
// results to its owner. The rules live in TrvaPlotPanelLogic.
#pragma once

#include <array>

#include <QWidget>

#include "viewer/analog/graph_panels/trva_plot_panel_logic.h"

class QScrollBar;

namespace kdx::viewer {

class ModalRunner;

class CKDXTrvaPlotPanel : public QWidget, private TrvaPlotPanelView {
public:
    static constexpr int kTemplateId = 244;
    static constexpr int kChildId = 100000;

    // The scale dialog runs through `modal`.
    CKDXTrvaPlotPanel(TrvaPlotPanelOwner* owner, ModalRunner& modal, QWidget* parent = nullptr);
    ~CKDXTrvaPlotPanel() override;

    // Makes the child windows and sets the panel up; Destroy undoes it.
    void Create();
    void Destroy();

    TrvaPlotPanelLogic& Logic() { return logic_; }
    // Child window i (0-3 analog, 4 digital), null while not created.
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

    // TrvaPlotPanelView
    bool GetClientRect(RECT& rect) const override;
    void ShowHScrollBar(bool show) override;
    void SetHScrollRange(int low, int high) override;
    void SetHScrollPos(int position) override;
    int GetHScrollPos() const override;
    void ShowVScrollBar(bool show) override;
    void SetVScrollRange(int low, int high) override;
    void SetVScrollPos(int position) override;
    int GetVScrollPos() const override;
    void PlaceChild(int child, int x, int y, int width, int height, bool show) override;
    void ScrollChildren(int dy) override;
    void Invalidate() override;
    void RunScaleDialog(GraphScaleChoices& choices) override;

    void PlaceScrollBars();
    void OnScrollAction(QScrollBar* bar, int action);
    // The mouse rules, for messages of the panel or of a child window.
    bool HandleMouse(QEvent* event, bool overChild, QPoint panelPos);

    ModalRunner& modal_;
    TrvaPlotPanelLogic logic_;
    QScrollBar* hBar_;
    QScrollBar* vBar_;
    std::array<PlotWindow*, TrvaPlotPanelLogic::kChildWindows> children_{};
};

}  // namespace kdx::viewer
