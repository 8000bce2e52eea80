// The modal Analog Board Open dialog (template 290): the board kind and the
// device names the main window opens an analog input board with.
#pragma once

#include <QDialog>

#include "viewer/analog/analog_open_dlg_logic.h"
#include "viewer/shell/kdx_settings.h"

class CKDXApp;

namespace kdx::viewer {

class CKDXAnalogBoardOpenDlg : public QDialog {
public:
    static constexpr int kTemplateId = 290;
    static constexpr int IDC_BOARD_KIND = 1421;
    static constexpr int IDC_DEVICE_LIST = 1454;
    static constexpr int IDC_DEVICE_NAME = 1401;
    static constexpr int IDC_RENAME = 1457;
    static constexpr int IDC_ADD_BOARD = 1455;
    static constexpr int IDC_DELETE_BOARD = 1456;

    // `settings` is a copy of the viewer's settings: the kinds found at
    // start-up and the kind opened last.
    CKDXAnalogBoardOpenDlg(QWidget* parent, const KdxSettings& settings);

    void OnInitDialog();
    // Takes the chosen kind and the listed names, remembers the kind as the
    // one opened last, and closes.
    void accept() override;

    AnalogBoardChoice choice;  // read after OK
    KdxSettings settings;      // with OpendAnalogBoard set on OK

private:
    int CurrentKind() const;
    void FillList();
    void UpdateButtons();
    void OnKindChanged();
    void OnSelectionChanged();
    void OnAddBoard();
    void OnDeleteBoard();
    void OnRename();

    AnalogBoardOpenModel model_;
};

class ModalRunner;

// Runs the dialog over the application's settings and stores them on OK.
bool RunAnalogBoardOpenDlg(QWidget* parent, ModalRunner& modal, CKDXApp& app, AnalogBoardChoice& choice);

}  // namespace kdx::viewer
