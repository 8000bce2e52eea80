// CKDXSetupProgressDlg: the modeless progress window of long camera set-up
// steps. While it lives its owner is disabled; each position handles the
// user's waiting input first, so Cancel can be clicked, and the caller reads
// the cancel request after each step.
#pragma once

#include <QPointer>

#include "viewer/shell/progress_dialog_base.h"
#include "viewer/shell/setup_progress.h"

class CKDXSetupProgressDlg : public kdx::viewer::ProgressDialogBase {
    Q_OBJECT
public:
    // templateId 0: the default.
    explicit CKDXSetupProgressDlg(int templateId = 0);
    ~CKDXSetupProgressDlg() override;

    // Set before Create.
    QString caption;
    int stopEnabled = 1;
    int cancelEnabled = 1;

    // Shows the window; the owner (the parent's top-level window) is
    // disabled when it was enabled. Always 1 here.
    int Create(QWidget* parent);
    void SetRange(int lower, int upper);
    // Handles waiting input, then moves the bar and rewrites the percentage
    // when it changed; returns the previous position.
    int SetPos(int pos);
    // Enables the owner again (when Create disabled it) and closes.
    void DestroyWindow();

    bool CancelRequested() const { return state_.CancelRequested(); }
    const kdx::viewer::SetupProgressState& State() const { return state_; }

protected:
    void OnStopClicked() override { state_.OnOK(); }
    void OnCancelClicked() override { state_.OnCancel(); }

private:
    kdx::viewer::SetupProgressState state_;
    QPointer<QWidget> owner_;
    bool ownerDisabled_ = false;
};
