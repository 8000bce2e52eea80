// System sleep and wake-up as the program's windows see them: the
// WM_POWERBROADCAST message, sent to every top-level window of the process
// (top_level_windows.h) on the thread that handles the window, the
// thread's window hooks first (window_hooks.h).
//
// The notices come from the system's power source (the login manager's
// PrepareForSleep signal, power_watch.h) or, in tests, from
// platform/testing/power_events.h; both go through
// DeliverPrepareForSleep.
#pragma once

#include "platform/win_types.h"

#include "platform/platform_api.h"

KDX_PLATFORM_API_BEGIN

constexpr UINT WM_POWERBROADCAST = 0x0218;
constexpr WPARAM PBT_APMSUSPEND = 4;
constexpr WPARAM PBT_APMRESUMESUSPEND = 7;

namespace kdx {

// Sends WM_POWERBROADCAST (wParam = event, lParam 0) to each top-level
// window, oldest first; returns once every window has handled it.
void BroadcastPowerEvent(WPARAM event);

// The machine is about to sleep (true: suspend, returning when the windows
// are done with it) or has woken up (false: resume from suspend).
void DeliverPrepareForSleep(bool sleeping);

}  // namespace kdx

KDX_PLATFORM_API_END
