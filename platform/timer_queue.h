// One-shot timers, as the multimedia timer service gives them: a callback
// runs once, on the one timer thread of the process, when its delay has
// passed on kdx::Clock (1 ms resolution). In virtual time the timers fire as
// the clock is advanced, so a test drives a schedule of seconds in
// microseconds.
//
// Kill may be called from any thread, also from inside a callback (its own
// or another timer's). Called from any thread but the timer thread, it
// returns only when the timer's callback is not running, so the callback's
// objects may be freed right after.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/platform_api.h"

KDX_PLATFORM_API_BEGIN

namespace kdx {

class TimerQueue {
public:
    using Callback = std::function<void(uint32_t timerId)>;

    // The process's timer service.
    static TimerQueue& Instance();

    TimerQueue();
    ~TimerQueue();
    TimerQueue(const TimerQueue&) = delete;
    TimerQueue& operator=(const TimerQueue&) = delete;

    // Arms a one-shot timer; its id (never 0), or 0 when no timer thread
    // could be started.
    uint32_t SetOneShot(uint32_t delayMs, Callback callback);
    // Disarms a timer. Unknown and already fired ids are ignored.
    void Kill(uint32_t timerId);

    // For tests that drive timers in virtual time: the clock time (NowMs) of
    // the earliest armed timer, and a wait (in real time) until no timer
    // that is due is waiting or running. False when that did not happen
    // within realTimeoutMs.
    std::optional<uint64_t> NextDueMs() const;
    bool WaitIdle(uint32_t realTimeoutMs) const;
    size_t ArmedCount() const;

private:
    struct Entry {
        uint64_t dueMs;
        Callback callback;
    };

    void Run();
    bool IdleLocked() const;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    mutable std::condition_variable done_;
    std::map<uint32_t, Entry> timers_;
    uint32_t nextId_ = 1;
    uint32_t runningId_ = 0;
    bool changed_ = false;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace kdx

KDX_PLATFORM_API_END
