/*
 * Keeps message boxes and timers in memory, so that calling code decides the answers and the
 * moment a timer fires.
 */
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

int ScriptedMessageBox::Show(const std::string& text, const std::string& caption, UINT style) {
    shown_.push_back({text, caption, style});
    if (!answers_.empty()) {
        int answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    // The mask drops the icon bits: 0x24, a question icon with Yes and No, becomes 0x4 and answers
    // IDYES.
    UINT buttons = style & MB_TYPEMASK;
    return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
}

void ManualTimers::SetTimer(UINT id, UINT intervalMs, std::function<void()> onTimer) {
    timers_[id] = Timer{intervalMs, std::move(onTimer)};
}

UINT ManualTimers::Interval(UINT id) const {
    auto it = timers_.find(id);
    return it == timers_.end() ? 0 : it->second.intervalMs;
}

bool ManualTimers::Fire(UINT id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return false;
    // A copy: the callback may kill or set its own timer.
    auto onTimer = it->second.onTimer;
    if (onTimer) onTimer();
    // The timer stays registered after firing unless its callback killed it.
    return true;
}

}  // namespace kdx::viewer
