// Narrow services the viewer's logic talks to instead of the window system:
// message boxes and timers. The viewer installs the Qt forms; tests install
// the scripted ones below and answer or fire them.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/win_types.h"

namespace kdx::viewer {

// Message box styles and answers, with their usual numbers.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONERROR = 0x10;  // also the stop icon
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    // Shows the box modally and returns the button pressed (IDOK ...).
    virtual int Show(const std::string& text, const std::string& caption, UINT style) = 0;
};

// Records every box and answers from a script; without a scripted answer it
// presses the first button of the box (OK or Yes).
class ScriptedMessageBox : public MessageBoxService {
public:
    struct Shown {
        std::string text;
        std::string caption;
        UINT style;
    };
    int Show(const std::string& text, const std::string& caption, UINT style) override;
    void Answer(int button) { answers_.push_back(button); }
    const std::vector<Shown>& Boxes() const { return shown_; }

private:
    std::deque<int> answers_;
    std::vector<Shown> shown_;
};

// Window timers of one owner, by id: a timer set again restarts with the new
// interval; a killed one never fires again. Callbacks run on the owner's
// (user-interface) thread.
class TimerService {
public:
    virtual ~TimerService() = default;
    virtual void SetTimer(UINT id, UINT intervalMs, std::function<void()> onTimer) = 0;
    virtual void KillTimer(UINT id) = 0;
    virtual bool IsTimerRunning(UINT id) const = 0;
};

// Timers that fire only when a test says so.
class ManualTimers : public TimerService {
public:
    void SetTimer(UINT id, UINT intervalMs, std::function<void()> onTimer) override;
    void KillTimer(UINT id) override { timers_.erase(id); }
    bool IsTimerRunning(UINT id) const override { return timers_.count(id) != 0; }
    // The interval of a running timer, 0 when it does not run.
    UINT Interval(UINT id) const;
    // Runs the timer's callback once; false when it does not run.
    bool Fire(UINT id);

private:
    struct Timer {
        UINT intervalMs;
        std::function<void()> onTimer;
    };
    std::map<UINT, Timer> timers_;
};

}  // namespace kdx::viewer
