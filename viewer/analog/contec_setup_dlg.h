// The CONTEC board's "Analog Board Setup" window (template 1307). Its rules
// live in contec_setup_dlg_logic.h; this form shows the model's values and
// states and passes the user's actions in. Controls carry their ids.
#pragma once

#include <map>

#include <QDialog>

#include "viewer/analog/contec_board.h"
#include "viewer/analog/contec_setup_dlg_logic.h"

class QWidget;

namespace kdx::viewer {

class CKDXContecSetupDlg : public QDialog {
    Q_OBJECT
public:
    CKDXContecSetupDlg(CKDXContecBoard& board, int16_t deviceId, AnalogBoardHost& host, QWidget* parent = nullptr);
    ContecSetupModel& Model() { return model_; }

private:
    template <class T>
    T* Add(T* control, int id);
    // Controls to the model, and the model's values and states back.
    void Pull();
    void Push();
    // Runs a handler between the two.
    template <class F>
    void Handle(F handler);

    ContecSetupModel model_;
    std::map<int, QWidget*> controls_;
    bool pushing_ = false;
};

class ModalRunner;

// The board's setup dialog as the board runs it: modal, with this parent,
// through `modal` when given.
ContecSetupDialog MakeContecSetupDialog(AnalogBoardHost& host, QWidget* parent = nullptr,
                                        ModalRunner* modal = nullptr);

}  // namespace kdx::viewer
