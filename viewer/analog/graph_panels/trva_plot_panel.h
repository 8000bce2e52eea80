// The TRVA plot panel (template 244): a child of the Graph Viewer dialog
// that draws a recording's TRVA channels into five plain child windows
// stacked vertically (four analog, one digital), scrolls horizontally
// through the frames and vertically through its windows, and reports mouse
// results to its owner. The rules live in TrvaPlotPanelLogic.
#pragma once

#include "viewer/analog/graph_panels/graph_panel_window.h"
#include "viewer/analog/graph_panels/trva_plot_panel_logic.h"

namespace kdx::viewer {

class ModalRunner;

class CKDXTrvaPlotPanel : public GraphPanelWindow<TrvaPlotPanelView, TrvaPlotPanelLogic> {
public:
    static constexpr int kTemplateId = 244;

    // The scale dialog runs through `modal`.
    CKDXTrvaPlotPanel(TrvaPlotPanelOwner* owner, ModalRunner& modal, QWidget* parent = nullptr);
    ~CKDXTrvaPlotPanel() override;

    // Makes the child windows and sets the panel up; Destroy undoes it.
    void Create();
    void Destroy();

    TrvaPlotPanelLogic& Logic() { return logic_; }

private:
    // TrvaPlotPanelView
    void RunScaleDialog(GraphScaleChoices& choices) override;

    ModalRunner& modal_;
    TrvaPlotPanelLogic logic_;
};

}  // namespace kdx::viewer
