/*
 * Gives the process one time source that follows the steady clock or, in virtual time, stands
 * still until a sleep, an advance or UseVirtualTime changes it. Both sleep methods try
 * SleepVirtual first and sleep for real only when it answers false. The mutex guards the mode
 * flags, the virtual time and the set of pending sleep ends; sleepChanged_ wakes waiting sleepers
 * and WaitForSleeper when these change. The Windows-style functions at the end read and sleep on
 * the same instance, so they follow virtual time too.
 */
#include "platform/clock.h"

#include <thread>

namespace kdx {

namespace {

// What a zero sleep gives away: about one timer period of the kernel.
constexpr auto kShortestSleep = std::chrono::microseconds(100);

}  // namespace

Clock& Clock::Instance() {
    static Clock clock;
    return clock;
}

Clock::Clock() : start_(std::chrono::steady_clock::now()) {}

uint64_t Clock::NowUs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (virtual_) return virtualUs_;
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now() - start_)
                                     .count());
}

uint64_t Clock::NowMs() const { return NowUs() / 1000; }

bool Clock::SleepVirtual(uint64_t us, bool relative) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!virtual_) return false;
    const uint64_t endUs = relative ? virtualUs_ + us : us;
    // A sleep that is already over does not enter the set, so WaitForSleeper sees only sleeps that
    // still need the clock to move.
    if (sleepsWait_ && endUs > virtualUs_) {
        const auto entry = sleepEndsUs_.insert(endUs);
        sleepChanged_.notify_all();
        sleepChanged_.wait(lock, [&] { return !virtual_ || !sleepsWait_ || virtualUs_ >= endUs; });
        // Erasing by iterator takes out this sleep alone, even when another ends at the same
        // microsecond.
        sleepEndsUs_.erase(entry);
        // Virtual time was switched off meanwhile; true keeps the caller from adding a real sleep.
        if (!virtual_) return true;
    }
    // A sleep never turns the clock back: a target in the past leaves it as it is.
    if (endUs > virtualUs_) virtualUs_ = endUs;
    return true;
}

void Clock::SleepMs(uint32_t ms) {
    // Widening first keeps the product from wrapping: 5,000,000 ms are 5,000,000,000 us, beyond 32
    // bits.
    if (SleepVirtual(uint64_t{ms} * 1000, true)) {
        std::this_thread::yield();
        return;
    }
    // A zero sleep is a request to let others run: the thread sleeps for the
    // shortest timer period, so a loop around it polls instead of spinning.
    if (ms == 0) {
        std::this_thread::sleep_for(kShortestSleep);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void Clock::SleepUntilUs(uint64_t us) {
    if (SleepVirtual(us, false)) return;
    std::this_thread::sleep_until(start_ + std::chrono::microseconds(us));
}

void Clock::UseVirtualTime(bool on, uint64_t startMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    virtual_ = on;
    virtualUs_ = startMs * 1000;
    if (!on) {
        // The next switch to virtual time then starts with plain sleeps and no auto-advance.
        autoAdvance_ = false;
        sleepsWait_ = false;
    }
    sleepChanged_.notify_all();
}

bool Clock::IsVirtual() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return virtual_;
}

void Clock::AdvanceMs(uint64_t ms) { AdvanceUs(ms * 1000); }

void Clock::AdvanceUs(uint64_t us) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!virtual_) return;
    virtualUs_ += us;
    if (!sleepEndsUs_.empty()) sleepChanged_.notify_all();
}

void Clock::SetAutoAdvance(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    autoAdvance_ = on;
}

bool Clock::AutoAdvance() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return autoAdvance_;
}

void Clock::SetSleepsWaitForTime(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    sleepsWait_ = on;
    sleepChanged_.notify_all();
}

std::optional<uint64_t> Clock::WaitForSleeper(uint32_t realTimeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The timeout runs in real time because the virtual clock may be standing still.
    if (!sleepChanged_.wait_for(lock, std::chrono::milliseconds(realTimeoutMs),
                                [this] { return !sleepEndsUs_.empty(); }))
        return std::nullopt;
    return *sleepEndsUs_.begin() / 1000;
}

}  // namespace kdx

// The narrowing to 32 bits wraps the count about every 49.7 days.
DWORD GetTickCount() { return static_cast<DWORD>(kdx::Clock::Instance().NowMs()); }

BOOL QueryPerformanceCounter(int64_t* count) {
    if (!count) return FALSE;
    *count = static_cast<int64_t>(kdx::Clock::Instance().NowUs());
    return TRUE;
}

BOOL QueryPerformanceFrequency(int64_t* freq) {
    if (!freq) return FALSE;
    *freq = 1000000;
    return TRUE;
}

void Sleep(DWORD ms) { kdx::Clock::Instance().SleepMs(ms); }
