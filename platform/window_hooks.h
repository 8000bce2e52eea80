// Window-procedure hooks (WH_CALLWNDPROC) of one thread: a hook installed
// for a thread sees every message sent to a window that thread handles,
// before the window does. The most recently installed hook is called first
// and passes the call on with CallNextHookEx; whatever the hooks answer, the
// window then gets the message.
//
// Message sinks run the hooks: a sink that handles a sent message calls
// kdx::CallWndProcHooks on the thread that handles it, just before its
// handler (window_messages.h's recording sink, the viewer's Qt binding).
#pragma once

#include <cstdint>

#include "platform/win_types.h"

#include "platform/platform_api.h"

KDX_PLATFORM_API_BEGIN

struct HHOOK__;
using HHOOK = HHOOK__*;
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

constexpr int WH_CALLWNDPROC = 4;
constexpr int HC_ACTION = 0;

// What a WH_CALLWNDPROC hook receives through lParam.
struct CWPSTRUCT {
    LPARAM lParam;
    WPARAM wParam;
    UINT message;
    HWND hwnd;
};

// Installs proc as a hook of the given kind for the thread threadId (a
// GetCurrentThreadId value). Only WH_CALLWNDPROC hooks of one thread are
// kept; any other kind, or thread 0 (every thread), gives a null hook.
// The module argument is accepted for the system's spelling and unused.
HHOOK SetWindowsHookExA(int idHook, HOOKPROC proc, void* module, DWORD threadId);
// Removes the hook. When it returns, no call of the hook runs any more on
// another thread (a call this thread is inside of may still return). FALSE
// for a hook that is not installed.
BOOL UnhookWindowsHookEx(HHOOK hook);
// Called by a hook: calls the next hook of the calling thread's chain (the
// chain position is the thread's, as the system keeps it; the handle is
// accepted for the spelling); 0 at the end of the chain or outside a hook.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

namespace kdx {

// Runs the calling thread's WH_CALLWNDPROC hooks for a message sent to hwnd.
void CallWndProcHooks(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace kdx

KDX_PLATFORM_API_END
