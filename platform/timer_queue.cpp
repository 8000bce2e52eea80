/*
 * Runs one-shot callbacks one after another on a single thread that the first SetOneShot starts.
 * Run looks for the earliest entry, sleeps until it is due or the set of timers changes, and calls
 * it with the lock released. One mutex guards all the state; wake_ rouses the timer thread, and
 * done_ tells Kill and WaitIdle that a callback has finished.
 */
#include "platform/timer_queue.h"

#include <chrono>

#include "platform/clock.h"

namespace kdx {

TimerQueue& TimerQueue::Instance() {
    static TimerQueue queue;
    return queue;
}

TimerQueue::TimerQueue() = default;

TimerQueue::~TimerQueue() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        timers_.clear();
    }
    wake_.notify_all();
    // Waits for a callback in progress, which needs the mutex afterwards, so the lock must be gone
    // by now. Timers still armed were cleared and never fire.
    if (thread_.joinable()) thread_.join();
}

uint32_t TimerQueue::SetOneShot(uint32_t delayMs, Callback callback) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_) return 0;
    if (!thread_.joinable()) {
        try {
            // The new thread blocks on the mutex held here until the entry is in place. If the
            // start fails, no id is used up and a later call tries again.
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            return 0;
        }
    }
    uint32_t id = nextId_++;
    // Skips 0 when the counter wraps after 4294967295: 0 means failure to callers and "none
    // running" in runningId_.
    if (nextId_ == 0) nextId_ = 1;
    timers_[id] = Entry{Clock::Instance().NowMs() + delayMs, std::move(callback)};
    changed_ = true;
    wake_.notify_all();
    return id;
}

void TimerQueue::Kill(uint32_t timerId) {
    if (timerId == 0) return;
    std::unique_lock<std::mutex> lock(mutex_);
    if (timers_.erase(timerId) != 0) {
        changed_ = true;
        wake_.notify_all();
    }
    // A callback that waited for itself here would never finish.
    if (std::this_thread::get_id() == thread_.get_id()) return;
    // Waits for this timer only, not for another's callback. The caller must not hold a lock that
    // the callback needs.
    done_.wait(lock, [&] { return runningId_ != timerId; });
}

std::optional<uint64_t> TimerQueue::NextDueMs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::optional<uint64_t> due;
    for (const auto& [id, entry] : timers_) {
        if (!due || entry.dueMs < *due) due = entry.dueMs;
    }
    return due;
}

size_t TimerQueue::ArmedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return timers_.size();
}

bool TimerQueue::IdleLocked() const {
    if (runningId_ != 0) return false;
    const uint64_t now = Clock::Instance().NowMs();
    for (const auto& [id, entry] : timers_) {
        if (entry.dueMs <= now) return false;
    }
    return true;
}

bool TimerQueue::WaitIdle(uint32_t realTimeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realTimeoutMs);
    while (!IdleLocked()) {
        // Due timers are picked up within a real millisecond of the clock
        // passing them, so a short poll is enough.
        if (done_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() +
                                                          std::chrono::microseconds(200))) ==
                std::cv_status::timeout &&
            std::chrono::steady_clock::now() >= deadline) {
            return IdleLocked();
        }
    }
    return true;
}

void TimerQueue::Run() {
    Clock& clock = Clock::Instance();
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        if (timers_.empty()) {
            wake_.wait(lock, [&] { return stop_ || !timers_.empty(); });
            continue;
        }
        auto next = timers_.begin();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            // The strict comparison lets the lowest id win among equal due times, which is arming
            // order until the ids wrap.
            if (it->second.dueMs < next->second.dueMs) next = it;
        }
        if (clock.NowMs() < next->second.dueMs) {
            // Cleared under the lock, so a later change is not missed. If the thread sleeps until
            // 500 and a timer due at 200 is armed, changed_ ends the sleep and the search starts
            // over.
            changed_ = false;
            clock.WaitUntil(lock, wake_, next->second.dueMs, [&] { return stop_ || changed_; });
            continue;
        }
        const uint32_t id = next->first;
        Callback callback = std::move(next->second.callback);
        timers_.erase(next);
        runningId_ = id;
        lock.unlock();
        callback(id);
        // Destroys what the callback captured before runningId_ is cleared, so those objects are
        // gone when a waiting Kill returns. The lock is still open, so their destructors may call
        // the queue.
        callback = nullptr;
        lock.lock();
        runningId_ = 0;
        done_.notify_all();
    }
}

}  // namespace kdx
