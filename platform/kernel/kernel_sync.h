// Kernel events, waits and stalls on the process clock. A wait or a stall
// lets the machine's hardware timers run (platform/kernel/hardware_bus.h),
// so a board's time-out is seen by a driver that waits or polls for it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/kernel/nt_status.h"

namespace kdx::kernel {

enum class EVENT_TYPE { NotificationEvent, SynchronizationEvent };

// KEVENT: a notification event stays signalled until cleared; a
// synchronisation event lets one wait through and clears itself.
class KEVENT {
public:
    explicit KEVENT(EVENT_TYPE type = EVENT_TYPE::NotificationEvent, bool signalled = false)
        : type_(type), signalled_(signalled) {}
    KEVENT(const KEVENT&) = delete;
    KEVENT& operator=(const KEVENT&) = delete;

    void Set();
    void Clear();
    bool ReadState() const;
    // STATUS_SUCCESS when signalled, STATUS_TIMEOUT after timeoutUs
    // (nothing: wait for ever).
    NTSTATUS Wait(std::optional<uint64_t> timeoutUs);

private:
    const EVENT_TYPE type_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_;
};

inline void KeInitializeEvent(KEVENT& event, EVENT_TYPE type, bool state) {
    event.Clear();
    if (state) event.Set();
}
inline void KeSetEvent(KEVENT& event) { event.Set(); }
inline void KeClearEvent(KEVENT& event) { event.Clear(); }
// A relative time-out in microseconds; none waits for ever.
inline NTSTATUS KeWaitForSingleObject(KEVENT& event, std::optional<uint64_t> timeoutUs) {
    return event.Wait(timeoutUs);
}

// Waits `us` microseconds: a stall below 50 us keeps the processor (a
// sleep cannot be that short), a longer one sleeps; in virtual time it
// moves the clock on.
void KeStallExecutionProcessor(uint32_t us);

}  // namespace kdx::kernel
