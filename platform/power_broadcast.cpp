/*
 * Turns a sleep or wake-up notice into WM_POWERBROADCAST, sent window by window, so a slow window
 * delays the rest.
 */
#include "platform/power_broadcast.h"

#include "platform/top_level_windows.h"
#include "platform/window_messages.h"

namespace kdx {

void BroadcastPowerEvent(WPARAM event) {
    for (HWND hwnd : TopLevelWindows()) SendMessage(hwnd, WM_POWERBROADCAST, event, 0);
}

void DeliverPrepareForSleep(bool sleeping) { BroadcastPowerEvent(sleeping ? PBT_APMSUSPEND : PBT_APMRESUMESUSPEND); }

}  // namespace kdx
