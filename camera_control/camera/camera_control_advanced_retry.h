// The busy retry: every exchange that repeats a busy answer goes through
// it, including those that need work before every try (a list buffer
// cleared again) or share one time window over several messages.
#pragma once

#include "camera_control/camera/camera_control.h"
#include "platform/clock.h"

namespace kdx::zvc {

// Pause between two tries of a busy exchange: the module gets its lock
// back instead of a core spinning on it (in virtual time the clock moves on
// by the pause).
inline constexpr DWORD kBusyRetryPauseMs = 1;

// Calls `call` until it answers anything but busy (-1), or until more than
// kBusyRetryMs have passed since `start` (a GetTickCount value), pausing
// kBusyRetryPauseMs between tries.
template <class Call>
DriverAnswer RetryFrom(DWORD start, Call&& call) {
    DriverAnswer answer;
    for (;;) {
        answer.value = call();
        if (answer.value != DP_RESULT_BUSY) return answer;
        if (static_cast<DWORD>(GetTickCount() - start) > kBusyRetryMs) {
            answer.timedOut = true;
            return answer;
        }
        Sleep(kBusyRetryPauseMs);
    }
}

template <class Call>
DriverAnswer Retry(Call&& call) {
    return RetryFrom(GetTickCount(), static_cast<Call&&>(call));
}

}  // namespace kdx::zvc
