// The busy retry: every exchange that repeats a busy answer goes through
// it, including those that need work before every try (a list buffer
// cleared again) or share one time window over several messages.
#pragma once

#include <atomic>

#include "camera_control/camera/camera_control.h"
#include "platform/clock.h"

namespace kdx::zvc {

// The flag that ends the calling thread's busy retries early: a thread that
// only tries a camera known to have stopped answering names it, and is
// stopped by setting it, so its stopper need not wait out the busy time.
// Null on every other thread.
inline thread_local const std::atomic<bool>* t_busyRetryGiveUp = nullptr;

// Names `flag` as the calling thread's give-up flag while it lives.
class ScopedBusyRetryGiveUp {
public:
    explicit ScopedBusyRetryGiveUp(const std::atomic<bool>& flag) : previous_(t_busyRetryGiveUp) {
        t_busyRetryGiveUp = &flag;
    }
    ~ScopedBusyRetryGiveUp() { t_busyRetryGiveUp = previous_; }
    ScopedBusyRetryGiveUp(const ScopedBusyRetryGiveUp&) = delete;
    ScopedBusyRetryGiveUp& operator=(const ScopedBusyRetryGiveUp&) = delete;

private:
    const std::atomic<bool>* previous_;
};

// Pause between two tries of a busy exchange: the module gets its lock
// back instead of a core spinning on it (in virtual time the clock moves on
// by the pause).
inline constexpr DWORD kBusyRetryPauseMs = 1;

// Calls `call` until it answers anything but busy (-1), or until more than
// kBusyRetryMs have passed since `start` (a GetTickCount value), pausing
// kBusyRetryPauseMs between tries; a set give-up flag of the thread ends it
// as a time-out at once.
template <class Call>
DriverAnswer RetryFrom(DWORD start, Call&& call) {
    DriverAnswer answer;
    for (;;) {
        answer.value = call();
        if (answer.value != DP_RESULT_BUSY) return answer;
        const std::atomic<bool>* giveUp = t_busyRetryGiveUp;
        if (static_cast<DWORD>(GetTickCount() - start) > kBusyRetryMs || (giveUp && giveUp->load())) {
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
