/*
 * Lays out the shared controls and routes the user's input to two virtual handlers. Both do
 * nothing by default, so a derived class has to override them to react and has to end the dialog
 * itself.
 */
#include "viewer/shell/progress_dialog_base.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "viewer/shell/control_id.h"

namespace kdx::viewer {

ProgressDialogBase::ProgressDialogBase(const ProgressControlIds& ids, const QString& percentText,
                                       const QString& stopText, const QString& cancelText, QWidget* parent)
    : QDialog(parent) {
    auto* layout = new QGridLayout(this);
    bar_ = SetControlId(new QProgressBar(this), ids.bar);
    bar_->setTextVisible(false);
    percent_ = SetControlId(new QLabel(percentText, this), ids.percent);
    note_ = SetControlId(new QLabel(this), ids.note);
    stop_ = SetControlId(new QPushButton(stopText, this), 1);
    cancel_ = SetControlId(new QPushButton(cancelText, this), 2);
    layout->addWidget(bar_, 0, 0, 1, 2);
    layout->addWidget(percent_, 0, 2);
    layout->addWidget(note_, 1, 0, 1, 3);
    layout->addWidget(stop_, 2, 1);
    layout->addWidget(cancel_, 2, 2);
    // The handler is looked up at the click, so a derived override runs although the connection is
    // made in the base constructor.
    connect(stop_, &QPushButton::clicked, this, [this] { OnStopClicked(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { OnCancelClicked(); });
}

// QDialog::reject() is not called, so the dialog stays open. An OnCancelClicked() override that
// calls reject() would recurse without end.
void ProgressDialogBase::reject() { OnCancelClicked(); }

}  // namespace kdx::viewer
