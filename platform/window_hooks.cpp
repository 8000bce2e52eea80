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
    // Never destroyed: a module still loaded when the process exits removes
    // its hook from its unload hook, which runs after the statics are gone.
    static HookTable& Instance() {
        static HookTable* const table = new HookTable;
        return *table;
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

// One hook call the calling thread is inside of, on that call's stack.
struct ActiveCall {
    const HHOOK__* hook;
    const ActiveCall* outer;
};

// The innermost hook call of the calling thread. A plain pointer: it has no
// destructor, so it is still there for an unload hook that runs while the
// process exits, after the thread's own objects are gone.
thread_local const ActiveCall* t_innermost = nullptr;

LRESULT CallFrom(HHOOK after, int code, WPARAM wParam, LPARAM lParam) {
    HookTable& table = HookTable::Instance();
    std::shared_ptr<HHOOK__> hook = table.Next(GetCurrentThreadId(), after);
    if (!hook) return 0;
    const ActiveCall call{hook.get(), t_innermost};
    t_innermost = &call;
    struct Leave {
        HookTable& table;
        HHOOK__& hook;
        const ActiveCall& call;
        ~Leave() {
            t_innermost = call.outer;
            table.Done(hook);
        }
    } leave{table, *hook, call};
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
    int own = 0;
    for (const kdx::ActiveCall* call = kdx::t_innermost; call; call = call->outer)
        if (call->hook == hook) ++own;
    return kdx::HookTable::Instance().Remove(hook, own) ? TRUE : FALSE;
}

LRESULT CallNextHookEx(HHOOK, int code, WPARAM wParam, LPARAM lParam) {
    // The chain goes on after the hook this thread is inside of, whatever
    // handle the caller passes, as the system's own chain does.
    if (!kdx::t_innermost) return 0;
    return kdx::CallFrom(const_cast<HHOOK>(kdx::t_innermost->hook), code, wParam, lParam);
}
