// The buffer-locked flag of a recording: the owner window sets it while a
// frame waits to be drawn and clears it once drawn. Beside the flag an event
// is signalled whenever the flag is clear, so a worker thread that must not
// move on while the flag is set blocks until the owner clears it instead of
// looking again and again.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/sync.h"

class BufferLockFlag {
public:
    // Flag and event change together, whichever thread sets or clears.
    void Set() {
        std::lock_guard<std::mutex> lock(mutex_);
        on_.store(1);
        cleared_.Reset();
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        on_.store(0);
        cleared_.Set();
    }
    int IsSet() const { return on_.load(); }
    // Signalled while the flag is clear (manual reset).
    const kdx::Event& Cleared() const { return cleared_; }

private:
    std::mutex mutex_;
    std::atomic<int> on_{0};
    kdx::Event cleared_{true, true};
};
