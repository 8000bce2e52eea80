// The busy retry for exchanges that need work before every try (a list
// buffer cleared again) or share one time window over several messages.
#pragma once

#include "camera_control/camera/camera_control.h"
#include "platform/clock.h"

namespace kdx::zvc {

// Calls `call` until it answers anything but busy (-1), or until more than
// kBusyRetryMs have passed since `start` (a GetTickCount value).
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
    }
}

template <class Call>
DriverAnswer Retry(Call&& call) {
    return RetryFrom(GetTickCount(), static_cast<Call&&>(call));
}

}  // namespace kdx::zvc
