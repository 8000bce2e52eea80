/*
 * Puts a window on a SetupProgressState: range and position go to both the state and the bar,
 * while button clicks reach only the state, which the caller polls. Create takes the owner's input
 * away and DestroyWindow, also run by the destructor, gives it back.
 */
#include "viewer/shell/setup_progress_dlg.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "viewer/shell/ui_labels.h"

CKDXSetupProgressDlg::CKDXSetupProgressDlg(int templateId)
    : ProgressDialogBase({1003, 1004, 1005}, QStringLiteral(" 0 %"), QStringLiteral("Stop"),
                         QString::fromUtf8(UiLabel(UI_CANCEL))),
      state_(templateId) {
    setObjectName(QStringLiteral("123"));
}

CKDXSetupProgressDlg::~CKDXSetupProgressDlg() { DestroyWindow(); }

int CKDXSetupProgressDlg::Create(QWidget* parent) {
    owner_ = parent ? parent->window() : nullptr;
    // Only an owner found enabled is disabled and noted, so one that was already disabled stays so
    // after closing.
    if (owner_ && owner_->isEnabled()) {
        owner_->setEnabled(false);
        ownerDisabled_ = true;
    }
    state_.caption = caption.toStdString();
    state_.stopEnabled = stopEnabled;
    state_.cancelEnabled = cancelEnabled;
    setWindowTitle(caption);
    bar_->setRange(state_.Lower(), state_.Upper());
    bar_->setValue(state_.Lower());
    stop_->setEnabled(stopEnabled != 0);
    cancel_->setEnabled(cancelEnabled != 0);
    setModal(false);
    show();
    return 1;
}

void CKDXSetupProgressDlg::SetRange(int lower, int upper) {
    state_.SetRange(lower, upper);
    bar_->setRange(lower, upper);
}

int CKDXSetupProgressDlg::SetPos(int pos) {
    // Runs before the move, so a waiting Cancel click is already in state_ when the caller looks
    // after this call.
    QCoreApplication::processEvents();
    bool changed = false;
    int previous = state_.SetPos(pos, &changed);
    bar_->setValue(pos);
    if (changed) percent_->setText(QString::fromStdString(state_.PercentText()));
    return previous;
}

void CKDXSetupProgressDlg::DestroyWindow() {
    // The flag is cleared afterwards, so a second call, such as the destructor's, does not enable
    // the owner again. The QPointer is null if the owner was destroyed meanwhile.
    if (ownerDisabled_ && owner_) owner_->setEnabled(true);
    ownerDisabled_ = false;
    hide();
}
