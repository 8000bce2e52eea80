/*
 * Joins the panel's window to its logic: creation makes the child windows before the logic places
 * them, and the scale dialog works on a copy of the choices.
 */
#include "viewer/analog/graph_panels/trva_plot_panel.h"

#include "viewer/analog/graph_panels/graph_scale_dlg.h"
#include "viewer/shell/qt_ui_services.h"

namespace kdx::viewer {

// The base is built before logic_, so its constructor may only keep the reference.
CKDXTrvaPlotPanel::CKDXTrvaPlotPanel(TrvaPlotPanelOwner* owner, ModalRunner& modal,
                                     QWidget* parent)
    : GraphPanelWindow(kTemplateId, logic_, parent), modal_(modal), logic_(*this, owner) {}

CKDXTrvaPlotPanel::~CKDXTrvaPlotPanel() = default;

void CKDXTrvaPlotPanel::Create() {
    if (HasChildWindows()) return;
    MakeChildWindows(TrvaPlotPanelLogic::kChildWindows);
    logic_.OnInitDialog();
    PlaceScrollBars();
    logic_.OnSize();
}

void CKDXTrvaPlotPanel::Destroy() {
    MakeChildWindows(0);
    logic_.OnDestroy();
}

void CKDXTrvaPlotPanel::RunScaleDialog(GraphScaleChoices& choices) {
    CKDXGraphScaleDlg dialog(this);
    dialog.choices = choices;
    dialog.OnInitDialog();
    modal_.RunModal(dialog);
    // Copied back whatever result the dialog closes with.
    choices = dialog.choices;
}

}  // namespace kdx::viewer
