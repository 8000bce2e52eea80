#include "viewer/shell/setup_progress_dlg.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "viewer/shell/control_id.h"
#include "viewer/shell/ui_labels.h"

using kdx::viewer::SetControlId;

CKDXSetupProgressDlg::CKDXSetupProgressDlg(int templateId) : state_(templateId) {
    setObjectName(QStringLiteral("123"));
    auto* layout = new QGridLayout(this);
    bar_ = SetControlId(new QProgressBar(this), 1003);
    bar_->setTextVisible(false);
    percent_ = SetControlId(new QLabel(QString::fromStdString(state_.PercentText()), this), 1004);
    auto* note = SetControlId(new QLabel(this), 1005);
    stop_ = SetControlId(new QPushButton(QStringLiteral("Stop"), this), 1);
    cancel_ = SetControlId(new QPushButton(QString::fromUtf8(UiLabel(UI_CANCEL)), this), 2);
    layout->addWidget(bar_, 0, 0, 1, 2);
    layout->addWidget(percent_, 0, 2);
    layout->addWidget(note, 1, 0, 1, 3);
    layout->addWidget(stop_, 2, 1);
    layout->addWidget(cancel_, 2, 2);
    connect(stop_, &QPushButton::clicked, this, [this] { state_.OnOK(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { state_.OnCancel(); });
}

CKDXSetupProgressDlg::~CKDXSetupProgressDlg() { DestroyWindow(); }

int CKDXSetupProgressDlg::Create(QWidget* parent) {
    owner_ = parent ? parent->window() : nullptr;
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
    QCoreApplication::processEvents();
    bool changed = false;
    int previous = state_.SetPos(pos, &changed);
    bar_->setValue(pos);
    if (changed) percent_->setText(QString::fromStdString(state_.PercentText()));
    return previous;
}

void CKDXSetupProgressDlg::DestroyWindow() {
    if (ownerDisabled_ && owner_) owner_->setEnabled(true);
    ownerDisabled_ = false;
    hide();
}

void CKDXSetupProgressDlg::reject() { state_.OnCancel(); }
