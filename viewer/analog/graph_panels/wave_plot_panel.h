// The wave plot panel (template 248): a child of the graph form view that
// draws up to 32 analog wave channels into plain child windows stacked
// vertically, scrolls horizontally through the samples and vertically
// through its windows, runs the channel and sample offset dialogs on a
// right click and reports mouse results to its owner. The rules live in
// WavePlotPanelLogic.
#pragma once

#include "viewer/analog/graph_panels/graph_panel_window.h"
#include "viewer/analog/graph_panels/wave_plot_panel_logic.h"

namespace kdx::viewer {

class ModalRunner;

class CKDXWavePlotPanel : public GraphPanelWindow<WavePlotPanelView, WavePlotPanelLogic> {
public:
    static constexpr int kTemplateId = 248;

    // The dialogs run through `modal`.
    CKDXWavePlotPanel(WavePlotPanelOwner* owner, ModalRunner& modal, QWidget* parent = nullptr);
    ~CKDXWavePlotPanel() override;

    // Makes the child windows and sets the panel up; Destroy undoes it.
    void Create();
    void Destroy();

    WavePlotPanelLogic& Logic() { return logic_; }

private:
    // WavePlotPanelView
    void MakeChildren(int count) override { MakeChildWindows(count); }
    void RunChannelDialog(WaveChannelChoice& choice) override;
    void RunSampleOffsetDialog(WaveOffsetChoice& choice) override;

    ModalRunner& modal_;
    WavePlotPanelLogic logic_;
};

}  // namespace kdx::viewer
