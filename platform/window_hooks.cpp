#include "platform/window_hooks.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/thread.h"

// The handle a caller holds is the address of the hook's record.
struct HHOOK__ {
    HOOKPROC proc = nullptr;
    DWORD thread = 0;
    bool installed = true;
    int activeCalls = 0;
};

namespace kdx {

namespace {

// The hooks of every thread, newest first within a thread. Records stay
// alive while a call runs; unhooking waits for the calls of other threads.
class HookTable {
public:
    static HookTable& Instance() {
        static HookTable table;
        return table;
    }

    HHOOK Add(HOOKPROC proc, DWORD thread) {
        auto hook = std::make_shared<HHOOK__>();
        hook->proc = proc;
        hook->thread = thread;
        std::lock_guard<std::mutex> lock(mutex_);
        hooks_.insert(hooks_.begin(), hook);
        return hook.get();
    }

    bool Remove(HHOOK handle, int ownCalls) {
        std::unique_lock<std::mutex> lock(mutex_);
        auto it = std::find_if(hooks_.begin(), hooks_.end(), [&](const auto& h) { return h.get() == handle; });
        if (it == hooks_.end()) return false;
        std::shared_ptr<HHOOK__> hook = *it;
        hooks_.erase(it);
        hook->installed = false;
        idle_.wait(lock, [&] { return hook->activeCalls <= ownCalls; });
        return true;
    }

    // The first installed hook of `thread` after `after` (from the start of
    // the chain when after is null), counted as running.
    std::shared_ptr<HHOOK__> Next(DWORD thread, HHOOK after) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = hooks_.begin();
        if (after) {
            it = std::find_if(hooks_.begin(), hooks_.end(), [&](const auto& h) { return h.get() == after; });
            if (it == hooks_.end()) return nullptr;
            ++it;
        }
        for (; it != hooks_.end(); ++it) {
            if ((*it)->thread != thread) continue;
            ++(*it)->activeCalls;
            return *it;
        }
        return nullptr;
    }

    void Done(HHOOK__& hook) {
        std::lock_guard<std::mutex> lock(mutex_);
        --hook.activeCalls;
        idle_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable idle_;
    std::vector<std::shared_ptr<HHOOK__>> hooks_;
};

// The hooks the calling thread is inside of, innermost last.
thread_local std::vector<const HHOOK__*> t_activeHooks;

LRESULT CallFrom(HHOOK after, int code, WPARAM wParam, LPARAM lParam) {
    HookTable& table = HookTable::Instance();
    std::shared_ptr<HHOOK__> hook = table.Next(GetCurrentThreadId(), after);
    if (!hook) return 0;
    t_activeHooks.push_back(hook.get());
    struct Leave {
        HookTable& table;
        HHOOK__& hook;
        ~Leave() {
            t_activeHooks.pop_back();
            table.Done(hook);
        }
    } leave{table, *hook};
    return hook->proc(code, wParam, lParam);
}

}  // namespace

void CallWndProcHooks(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CWPSTRUCT call{lParam, wParam, msg, hwnd};
    CallFrom(nullptr, HC_ACTION, 0, reinterpret_cast<LPARAM>(&call));
}

}  // namespace kdx

HHOOK SetWindowsHookExA(int idHook, HOOKPROC proc, void*, DWORD threadId) {
    if (idHook != WH_CALLWNDPROC || !proc || threadId == 0) return nullptr;
    return kdx::HookTable::Instance().Add(proc, threadId);
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    if (!hook) return FALSE;
    const int own = static_cast<int>(std::count(kdx::t_activeHooks.begin(), kdx::t_activeHooks.end(), hook));
    return kdx::HookTable::Instance().Remove(hook, own) ? TRUE : FALSE;
}

LRESULT CallNextHookEx(HHOOK, int code, WPARAM wParam, LPARAM lParam) {
    // The chain goes on after the hook this thread is inside of, whatever
    // handle the caller passes, as the system's own chain does.
    if (kdx::t_activeHooks.empty()) return 0;
    return kdx::CallFrom(const_cast<HHOOK>(kdx::t_activeHooks.back()), code, wParam, lParam);
}
