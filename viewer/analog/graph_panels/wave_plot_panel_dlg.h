// The modal dialogs of the wave plot panel: the sample offset dialog
// (template 251, Separate mode) and the channel dialog (template 249, Multi
// mode), which adds the 32 channel check boxes to it.
#pragma once

#include <QDialog>

#include "viewer/analog/graph_panels/wave_plot_panel_logic.h"

namespace kdx::viewer {

class CKDXSampleOffsetDlg : public QDialog {
public:
    static constexpr int kTemplateId = 251;
    static constexpr int IDC_SPIN = 1303;
    static constexpr int IDC_OFFSET = 1304;
    static constexpr int IDC_CURRENT = 1065;
    static constexpr int IDC_CLEAR = 1066;

    explicit CKDXSampleOffsetDlg(QWidget* parent = nullptr);

    // Sets the controls from the members.
    virtual void OnInitDialog();
    // Reads the controls back into the members and closes with OK.
    void accept() override;
    // "Current": the current sample; "Clear": 0.
    void OnCurrent();
    void OnClear();

    // The sample offset dialog uses lower, upper, value and current only.
    WaveChannelChoice choice;

protected:
    CKDXSampleOffsetDlg(QWidget* parent, int templateId, bool channelBoxes);

private:
    void ShowValue();
};

class CKDXWaveChannelDlg : public CKDXSampleOffsetDlg {
public:
    static constexpr int kTemplateId = 249;
    static constexpr int IDC_FIRST_CHANNEL = 1265;  // .. 1296, "01ch" .. "32ch"

    explicit CKDXWaveChannelDlg(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void accept() override;
};

}  // namespace kdx::viewer
