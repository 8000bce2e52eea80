#include "platform/kernel/kernel_sync.h"

#include <chrono>
#include <limits>

#include "platform/clock.h"
#include "platform/kernel/hardware_bus.h"

namespace kdx::kernel {

namespace {

// Stalls from this length on sleep; shorter ones keep the processor.
constexpr uint32_t kLongestSpinUs = 50;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

void KEVENT::Set() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        signalled_ = true;
    }
    cv_.notify_all();
}

void KEVENT::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = false;
}

bool KEVENT::ReadState() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return signalled_;
}

NTSTATUS KEVENT::Wait(std::optional<uint64_t> timeoutUs) {
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t deadline =
        timeoutUs ? Clock::Instance().NowUs() + *timeoutUs : std::numeric_limits<uint64_t>::max();
    bool ok = HardwareBus::Instance().WaitUntil(lock, cv_, deadline, [this] { return signalled_; });
    if (!ok) return STATUS_TIMEOUT;
    if (type_ == EVENT_TYPE::SynchronizationEvent) signalled_ = false;
    return STATUS_SUCCESS;
}

void KeStallExecutionProcessor(uint32_t us) {
    Clock& clock = Clock::Instance();
    if (clock.IsVirtual()) {
        clock.AdvanceUs(us);
    } else {
        const uint64_t end = clock.NowUs() + us;
        if (us >= kLongestSpinUs) {
            // Long enough for the timer to be exact: the thread sleeps.
            clock.SleepUntilUs(end);
        } else {
            // A few microseconds between two register accesses: far below
            // what a sleep can keep, so the processor stalls, as it does for
            // such a delay on the machine; no system call in between.
            while (clock.NowUs() < end) CpuRelax();
        }
    }
    HardwareBus::Instance().RunDueTimers();
}

}  // namespace kdx::kernel
