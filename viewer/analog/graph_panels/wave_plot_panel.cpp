/*
 * Connects the panel's widget to its rules: Create and Destroy take the logic object through setup
 * and teardown, and the logic calls back here when it needs a modal dialog.
 */
#include "viewer/analog/graph_panels/wave_plot_panel.h"

#include "viewer/analog/graph_panels/wave_plot_panel_dlg.h"
#include "viewer/shell/qt_ui_services.h"

namespace kdx::viewer {

CKDXWavePlotPanel::CKDXWavePlotPanel(WavePlotPanelOwner* owner, ModalRunner& modal,
                                     QWidget* parent)
    : GraphPanelWindow(kTemplateId, logic_, parent), modal_(modal), logic_(*this, owner) {}

CKDXWavePlotPanel::~CKDXWavePlotPanel() = default;

void CKDXWavePlotPanel::Create() {
    if (logic_.Created()) return;
    logic_.OnInitDialog();
    PlaceScrollBars();
    // OnInitDialog lays out before the panel counts as created, so it is this call that fits the
    // children to the client width.
    logic_.OnSize();
}

void CKDXWavePlotPanel::Destroy() {
    if (logic_.Created()) logic_.OnDestroy();
}

void CKDXWavePlotPanel::RunChannelDialog(WaveChannelChoice& choice) {
    CKDXWaveChannelDlg dialog(this);
    // The dialog edits a copy, so a cancelled one leaves choice as it was.
    dialog.choice = choice;
    dialog.OnInitDialog();
    if (modal_.RunModal(dialog) == QDialog::Accepted) choice = dialog.choice;
}

void CKDXWavePlotPanel::RunSampleOffsetDialog(WaveOffsetChoice& choice) {
    CKDXSampleOffsetDlg dialog(this);
    static_cast<WaveOffsetChoice&>(dialog.choice) = choice;
    dialog.OnInitDialog();
    if (modal_.RunModal(dialog) == QDialog::Accepted) choice = dialog.choice;
}

}  // namespace kdx::viewer
