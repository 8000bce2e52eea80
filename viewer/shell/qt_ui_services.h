// The Qt forms of the viewer's UI services: message boxes, modal runs of
// dialogs and window timers. Tests replace them with ScriptedMessageBox,
// ScriptedModalRunner and ManualTimers, so no test runs an event loop.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "viewer/shell/ui_services.h"

class QDialog;
class QTimer;
class QWidget;

namespace kdx::viewer {

// QMessageBox with the buttons and icon of the style, modal to `parent`.
class QtMessageBox : public MessageBoxService {
public:
    explicit QtMessageBox(QWidget* parent = nullptr) : parent_(parent) {}
    int Show(const std::string& text, const std::string& caption, UINT style) override;

private:
    QPointer<QWidget> parent_;
};

// Runs a dialog modally and gives IDOK when it was accepted, IDCANCEL when
// rejected, or the code it was ended with.
class ModalRunner {
public:
    virtual ~ModalRunner() = default;
    virtual int RunModal(QDialog& dialog) = 0;
};

class QtModalRunner : public ModalRunner {
public:
    int RunModal(QDialog& dialog) override;
};

// Runs each dialog through the next script instead of an event loop: the
// script may drive the dialog's controls (it is shown, not modal) and gives
// the result. Without a script the dialog is cancelled.
class ScriptedModalRunner : public ModalRunner {
public:
    using Script = std::function<int(QDialog&)>;
    int RunModal(QDialog& dialog) override;
    void Then(Script script) { scripts_.push_back(std::move(script)); }
    // objectName (else window title) of every dialog run, in order.
    const std::vector<std::string>& Runs() const { return runs_; }

private:
    std::deque<Script> scripts_;
    std::vector<std::string> runs_;
};

// Window timers as QTimers of the user-interface thread.
class QtTimers : public TimerService {
public:
    QtTimers();
    ~QtTimers() override;
    void SetTimer(UINT id, UINT intervalMs, std::function<void()> onTimer) override;
    void KillTimer(UINT id) override;
    bool IsTimerRunning(UINT id) const override;

private:
    std::map<UINT, std::unique_ptr<QTimer>> timers_;
};

}  // namespace kdx::viewer
