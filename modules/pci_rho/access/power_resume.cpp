#include "modules/pci_rho/access/power_resume.h"

#include <mutex>

#include "platform/thread.h"

namespace qlox_pci {

namespace {

// The module's hook and what it re-initialises. Made on first use: module
// start-up runs before the module's static objects are constructed.
struct HookState {
    std::mutex mutex;
    PowerResumeTarget target;
    HHOOK hook = nullptr;
};

HookState& State() {
    static HookState state;
    return state;
}

}  // namespace

void InstallPowerResumeHook(PowerResumeTarget target) {
    HookState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.target = std::move(target);
    if (!s.hook) s.hook = SetWindowsHookExA(WH_CALLWNDPROC, PowerResumeHookProc, nullptr, GetCurrentThreadId());
}

void RemovePowerResumeHook() {
    HookState& s = State();
    HHOOK hook;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        hook = s.hook;
        s.hook = nullptr;
        s.target = {};
    }
    // Waits for a resume running on the loading thread to end.
    if (hook) UnhookWindowsHookEx(hook);
}

bool PowerResumeHookInstalled() {
    HookState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.hook != nullptr;
}

LRESULT PowerResumeHookProc(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code >= HC_ACTION && call && call->message == WM_POWERBROADCAST && call->wParam == PBT_APMRESUMESUSPEND) {
        PowerResumeTarget target;
        {
            HookState& s = State();
            std::lock_guard<std::mutex> lock(s.mutex);
            target = s.target;
        }
        if (target.resumeBoard && target.boardCount) {
            const int count = target.boardCount();
            for (int board = 1; board <= count; ++board) target.resumeBoard(board);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace qlox_pci
