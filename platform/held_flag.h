// Waits for a flag that another thread of the process holds: a module's
// busy flag over a frame read and its conversion, or the mark a property
// call leaves so that the next frame read lets it go first. The holder's
// work takes real time whatever the clock says, so these waits pause in
// real time and never move a virtual clock: a waiter that moved it would
// carry every time limit of the process past its end while it waits, and
// a state change whose answer had come would be told as a time-out.
// A board protocol's own pauses stay on the clock (kdx::Clock::SleepMs).
#pragma once

#include <atomic>

#include "platform/platform_api.h"

KDX_PLATFORM_API_BEGIN

namespace kdx {

// One pause of a thread that waits for another thread's flag: a
// millisecond of real time, in virtual time too.
void PauseForFlagHolder();

// Waits while the flag (or count of waiters) is set.
template <class T>
void WaitWhileFlagSet(const std::atomic<T>& flag) {
    while (flag.load() != T{}) PauseForFlagHolder();
}

// Takes the flag; while another thread holds it, calls whileWaiting
// before each pause (to tell the holder's next taker that this one waits).
template <class WhileWaiting>
void TakeFlag(std::atomic<bool>& flag, WhileWaiting whileWaiting) {
    while (flag.exchange(true)) {
        whileWaiting();
        PauseForFlagHolder();
    }
}

inline void TakeFlag(std::atomic<bool>& flag) {
    TakeFlag(flag, [] {});
}

}  // namespace kdx

KDX_PLATFORM_API_END
