// One process-wide clock behind GetTickCount, QueryPerformanceCounter and
// Sleep. Tests switch it to virtual time: a sleep then advances the clock at
// once, and a timed wait returns as soon as the clock passes its deadline, so
// a five-second busy retry runs in microseconds of real time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>

#include "platform/win_types.h"

#include "platform/platform_api.h"

KDX_PLATFORM_API_BEGIN

namespace kdx {

class Clock {
public:
    static Clock& Instance();

    // Milliseconds and microseconds since the clock started (or since the
    // virtual time was set).
    uint64_t NowMs() const;
    uint64_t NowUs() const;

    // Real sleep, or an immediate advance in virtual time. A zero sleep gives
    // the processor away for the shortest timer period instead of returning
    // at once, so a loop around it waits instead of spinning.
    void SleepMs(uint32_t ms);
    // Real sleep until NowUs() reaches the given value (a stall shorter than
    // a millisecond too), or an immediate advance in virtual time.
    void SleepUntilUs(uint64_t us);

    // Virtual time control, for tests.
    void UseVirtualTime(bool on, uint64_t startMs = 0);
    bool IsVirtual() const;
    void AdvanceMs(uint64_t ms);
    void AdvanceUs(uint64_t us);
    // When on, a virtual timed wait that would block jumps the clock to its
    // deadline instead (for single-threaded tests of time-outs).
    void SetAutoAdvance(bool on);
    bool AutoAdvance() const;
    // When on, a sleep in virtual time does not move the clock but waits,
    // as a tick wait does, until other threads have moved the clock to the
    // sleep's end: a test lets things happen while a thread sleeps and
    // decides when the sleep ends. Turned off (or virtual time left), the
    // sleeps still waiting end as virtual sleeps do.
    void SetSleepsWaitForTime(bool on);
    // With sleeps waiting for time: waits (real time, up to realTimeoutMs)
    // until a thread sleeps; the NowMs value the earliest sleep ends at, or
    // nothing when no thread began a sleep in time.
    std::optional<uint64_t> WaitForSleeper(uint32_t realTimeoutMs);

    // Waits on cv (with lock held) until pred() holds or the clock reaches
    // deadlineMs (a NowMs value). Returns pred(). In virtual time the wait
    // re-checks every real millisecond, so an advance by any thread ends it.
    template <class Pred>
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                   uint64_t deadlineMs, Pred pred);

    // As WaitUntil, for a thread that waits for time to pass (a worker's
    // next tick) rather than for a time-out: it never moves a virtual clock
    // on, also with auto-advance on, so the test's own advances decide.
    template <class Pred>
    bool WaitUntilTime(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                       uint64_t deadlineMs, Pred pred) {
        return Wait(lock, cv, deadlineMs, pred, false);
    }

    template <class Pred>
    bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 uint32_t timeoutMs, Pred pred) {
        if (timeoutMs == 0xFFFFFFFFu) {  // INFINITE
            cv.wait(lock, pred);
            return true;
        }
        return WaitUntil(lock, cv, NowMs() + timeoutMs, pred);
    }

private:
    Clock();
    template <class Pred>
    bool Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t deadlineMs,
              Pred pred, bool mayAdvance);
    // A sleep in virtual time, for `us` microseconds or (not relative)
    // until NowUs reaches `us`; false when the clock is real.
    bool SleepVirtual(uint64_t us, bool relative);
    mutable std::mutex mutex_;
    bool virtual_ = false;
    bool autoAdvance_ = false;
    bool sleepsWait_ = false;
    uint64_t virtualUs_ = 0;
    // Where the sleeps that wait for time end; signalled when one begins and
    // when the clock moves.
    std::multiset<uint64_t> sleepEndsUs_;
    std::condition_variable sleepChanged_;
    std::chrono::steady_clock::time_point start_;
};

template <class Pred>
bool Clock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                      uint64_t deadlineMs, Pred pred) {
    return Wait(lock, cv, deadlineMs, pred, true);
}

template <class Pred>
bool Clock::Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t deadlineMs,
                 Pred pred, bool mayAdvance) {
    for (;;) {
        if (pred()) return true;
        uint64_t now = NowMs();
        if (now >= deadlineMs) return pred();
        if (!IsVirtual()) {
            cv.wait_for(lock, std::chrono::milliseconds(deadlineMs - now));
        } else if (mayAdvance && AutoAdvance()) {
            cv.wait_for(lock, std::chrono::microseconds(200));
            if (!pred() && NowMs() < deadlineMs) AdvanceMs(deadlineMs - NowMs());
        } else {
            cv.wait_for(lock, std::chrono::milliseconds(1));
        }
    }
}

}  // namespace kdx

constexpr DWORD INFINITE = 0xFFFFFFFFu;

// The operating-system calls the camera code makes, on the clock above.
DWORD GetTickCount();
BOOL QueryPerformanceCounter(int64_t* count);    // microsecond counts
BOOL QueryPerformanceFrequency(int64_t* freq);   // 1,000,000
void Sleep(DWORD ms);

KDX_PLATFORM_API_END
