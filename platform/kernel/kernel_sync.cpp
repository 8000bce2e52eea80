#include "platform/kernel/kernel_sync.h"

#include <chrono>
#include <limits>
#include <thread>

#include "platform/clock.h"
#include "platform/kernel/hardware_bus.h"

namespace kdx::kernel {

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
        if (us >= 1000) std::this_thread::sleep_for(std::chrono::microseconds(us));
        while (clock.NowUs() < end) std::this_thread::yield();
    }
    HardwareBus::Instance().RunDueTimers();
}

}  // namespace kdx::kernel
