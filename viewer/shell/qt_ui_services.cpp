#include "viewer/shell/qt_ui_services.h"

#include <QDialog>
#include <QMessageBox>
#include <QTimer>

namespace kdx::viewer {

namespace {

QMessageBox::Icon IconOf(UINT style) {
    switch (style & MB_ICONMASK) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

}  // namespace

int QtMessageBox::Show(const std::string& text, const std::string& caption, UINT style) {
    QMessageBox box(IconOf(style), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::NoButton, parent_);
    struct Button {
        QMessageBox::StandardButton qt;
        int id;
    };
    std::vector<Button> buttons;
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_YESNOCANCEL:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons all;
    for (const Button& b : buttons) all |= b.qt;
    box.setStandardButtons(all);
    box.setDefaultButton(buttons.front().qt);
    int pressed = box.exec();
    for (const Button& b : buttons)
        if (b.qt == pressed) return b.id;
    // Closed without a button: what Escape gives.
    return (style & MB_TYPEMASK) == MB_YESNO ? IDNO : (buttons.size() > 1 ? IDCANCEL : IDOK);
}

int QtModalRunner::RunModal(QDialog& dialog) {
    int result = dialog.exec();
    if (result == QDialog::Accepted) return IDOK;
    if (result == QDialog::Rejected) return IDCANCEL;
    return result;
}

int ScriptedModalRunner::RunModal(QDialog& dialog) {
    runs_.push_back(!dialog.objectName().isEmpty() ? dialog.objectName().toStdString()
                                                   : dialog.windowTitle().toStdString());
    if (scripts_.empty()) return IDCANCEL;
    Script script = std::move(scripts_.front());
    scripts_.pop_front();
    dialog.show();
    int result = script(dialog);
    dialog.hide();
    return result;
}

QtTimers::QtTimers() = default;
QtTimers::~QtTimers() = default;

void QtTimers::SetTimer(UINT id, UINT intervalMs, std::function<void()> onTimer) {
    auto& timer = timers_[id];
    if (!timer) timer = std::make_unique<QTimer>();
    timer->disconnect();
    QObject::connect(timer.get(), &QTimer::timeout, [onTimer = std::move(onTimer)] {
        if (onTimer) onTimer();
    });
    timer->start(static_cast<int>(intervalMs));
}

void QtTimers::KillTimer(UINT id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->stop();
    // The callback may be the one killing its own timer: delete later.
    it->second.release()->deleteLater();
    timers_.erase(it);
}

bool QtTimers::IsTimerRunning(UINT id) const {
    auto it = timers_.find(id);
    return it != timers_.end() && it->second->isActive();
}

}  // namespace kdx::viewer
