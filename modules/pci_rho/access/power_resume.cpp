#include "modules/pci_rho/access/power_resume.h"

#include <mutex>

#include "platform/module_state.h"
#include "platform/thread.h"

namespace qlox_pci {

namespace {

// The module's hook and what it re-initialises, from the install at module
// start-up (which runs before the module's static objects are made) to the
// removal in the module's unload hook (which, at process exit, runs after
// they are gone).
struct HookState {
    std::mutex mutex;
    PowerResumeTarget target;
    HHOOK hook = nullptr;
};

constinit kdx::ModuleState<HookState> g_state;

}  // namespace

void InstallPowerResumeHook(PowerResumeTarget target) {
    HookState& s = g_state.Get();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.target = std::move(target);
    if (!s.hook) s.hook = SetWindowsHookExA(WH_CALLWNDPROC, PowerResumeHookProc, nullptr, GetCurrentThreadId());
}

void RemovePowerResumeHook() {
    HookState* s = g_state.Find();
    if (!s) return;
    HHOOK hook;
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        hook = s->hook;
        s->hook = nullptr;
        s->target = {};
    }
    // Waits for a resume running on the loading thread to end; no call of
    // the hook procedure reaches the state after that.
    if (hook) UnhookWindowsHookEx(hook);
    g_state.Reset();
}

bool PowerResumeHookInstalled() {
    HookState* s = g_state.Find();
    if (!s) return false;
    std::lock_guard<std::mutex> lock(s->mutex);
    return s->hook != nullptr;
}

LRESULT PowerResumeHookProc(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code >= HC_ACTION && call && call->message == WM_POWERBROADCAST && call->wParam == PBT_APMRESUMESUSPEND) {
        PowerResumeTarget target;
        if (HookState* s = g_state.Find()) {
            std::lock_guard<std::mutex> lock(s->mutex);
            target = s->target;
        }
        if (target.resumeBoard && target.boardCount) {
            const int count = target.boardCount();
            for (int board = 1; board <= count; ++board) target.resumeBoard(board);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace qlox_pci
