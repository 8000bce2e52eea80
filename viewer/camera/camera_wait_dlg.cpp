/*
 * Shows a text while a camera works and closes itself when the polling rule says the wait is over.
 * OnInitDialog fills in the texts and starts a timer, each timer tick asks CameraWaitLogic, and
 * Finish stops the timer and ends the modal run. Caption, text and camera have to be set before
 * OnInitDialog, as RunCameraWait does, because it reads them once.
 */
#include "viewer/camera/camera_wait_dlg.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QVBoxLayout>

#include "viewer/shell/control_id.h"
#include "viewer/shell/qt_ui_services.h"

namespace kdx::viewer {

CKDXCameraWaitDlg::CKDXCameraWaitDlg(QWidget* parent, TimerService* timers)
    : QDialog(parent), timers_(timers) {
    if (!timers_) {
        ownTimers_ = std::make_unique<QtTimers>();
        timers_ = ownTimers_.get();
    }
    SetControlId(this, kTemplateId);
    auto* layout = new QVBoxLayout(this);
    auto* text = SetControlId(new QPlainTextEdit(this), kIdText);
    text->setReadOnly(true);
    layout->addWidget(text);
    for (int id : {1, 2}) {
        auto* button = SetControlId(new QPushButton(id == 1 ? "OK" : "Cancel", this), id);
        button->setEnabled(false);
        button->hide();
    }
}

// The timer callback captures this, and a timer service passed in can outlive the dialog.
CKDXCameraWaitDlg::~CKDXCameraWaitDlg() { timers_->KillTimer(kPollTimer); }

void CKDXCameraWaitDlg::OnInitDialog() {
    if (!logic_.Start()) return;
    setWindowTitle(QString::fromStdString(caption_));
    auto* text = FindControl<QPlainTextEdit>(this, kIdText);
    text->setPlainText(QString::fromStdString(text_));
    // Alignment belongs to the document's blocks, so it is merged in after the text is set.
    QTextCursor cursor(text->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignCenter);
    cursor.mergeBlockFormat(centred);
    timers_->SetTimer(kPollTimer, CameraWaitLogic::kPollMs, [this] { OnTimer(); });
}

// Only Start resets the failure count, so ten failed polls end the wait even with good answers
// between them; each failure also blocks here for a second.
void CKDXCameraWaitDlg::OnTimer() {
    if (logic_.Tick()) Finish();
}

void CKDXCameraWaitDlg::Finish() {
    timers_->KillTimer(kPollTimer);
    done(1);
}

void CKDXCameraWaitDlg::closeEvent(QCloseEvent* event) {
    event->accept();
    Finish();
}

int RunCameraWait(ModalRunner& modal, QWidget* owner, const std::string& caption, const std::string& text,
                  CZvcDataFromCamera* camera, int cameraNo) {
    CKDXCameraWaitDlg wait(owner);
    wait.SetCaption(caption);
    wait.SetText(text);
    wait.SetCamera(camera, cameraNo);
    wait.OnInitDialog();
    return modal.RunModal(wait);
}

}  // namespace kdx::viewer
