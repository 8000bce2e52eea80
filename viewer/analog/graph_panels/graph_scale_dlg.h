// The small modal dialog (template 245) the TRVA plot panel opens on a right
// click: which analog channels (and the digital ones) are shown, with a
// vertical and a horizontal scale list that are shown and read back.
#pragma once

#include <QDialog>

#include "viewer/analog/graph_panels/trva_plot_panel_logic.h"

namespace kdx::viewer {

class CKDXGraphScaleDlg : public QDialog {
public:
    static constexpr int kTemplateId = 245;
    static constexpr int IDC_ANALOG_A = 1153;
    static constexpr int IDC_ANALOG_B = 1154;
    static constexpr int IDC_ANALOG_C = 1247;
    static constexpr int IDC_ANALOG_D = 1248;
    static constexpr int IDC_DIGITAL = 1152;
    static constexpr int IDC_V_SCALE = 1256;
    static constexpr int IDC_H_SCALE = 1257;

    explicit CKDXGraphScaleDlg(QWidget* parent = nullptr);

    // Sets the controls from the members.
    void OnInitDialog();
    // Reads the controls back into the members and closes.
    void accept() override;

    GraphScaleChoices choices;
    int vScaleSel = 0;
    int hScaleSel = 0;
};

}  // namespace kdx::viewer
