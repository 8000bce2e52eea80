// Interrupt lines, service routines, deferred calls, and kernel waits that
// let the machine's timers run in virtual time.
#include <atomic>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/kernel/device_object.h"
#include "platform/kernel/interrupt.h"
#include "platform/kernel/kernel_sync.h"

namespace kdx::kernel {
namespace {

struct VirtualClock {
    VirtualClock() { Clock::Instance().UseVirtualTime(true, 1000); }
    ~VirtualClock() { Clock::Instance().UseVirtualTime(false); }
};

// A device that raises its line when a timer fires and drops it when its
// status is cleared, as a board's interrupt does.
struct TimerDevice {
    std::shared_ptr<InterruptLine> line = HardwareBus::Instance().AllocateInterruptLine();
    std::atomic<bool> pending{false};
    void FireIn(uint64_t us) {
        HardwareBus::Instance().At(Clock::Instance().NowUs() + us, [this] {
            pending = true;
            line->Set(true);
        });
    }
    void Clear() {
        pending = false;
        line->Set(false);
    }
};

struct DriverState {
    TimerDevice* device;
    KEVENT event;
    std::atomic<int> serviced{0};
    Dpc dpc;
};

TEST(KernelInterrupt, TheServiceRoutineRunsWhileTheLineIsHeldAndItsDeferredCallWakesTheWaiter) {
    VirtualClock clock;
    TimerDevice device;
    DriverState state;
    state.device = &device;
    state.dpc.SetRoutine([&state](void*, void*) { KeSetEvent(state.event); });
    std::unique_ptr<InterruptObject> interrupt;
    ASSERT_EQ(IoConnectInterrupt(
                  interrupt,
                  [](InterruptObject&, void* context) {
                      auto& s = *static_cast<DriverState*>(context);
                      if (!s.device->pending) return false;
                      s.device->Clear();
                      ++s.serviced;
                      s.dpc.Insert(nullptr, nullptr);
                      return true;
                  },
                  &state, device.line->Vector(), 5, 1, KINTERRUPT_MODE::LevelSensitive, true, false),
              STATUS_SUCCESS);

    // The device interrupts 3 ms from now; the wait moves the clock there.
    const uint64_t t0 = Clock::Instance().NowUs();
    device.FireIn(3000);
    ASSERT_EQ(KeWaitForSingleObject(state.event, 2000000), STATUS_SUCCESS);
    EXPECT_EQ(Clock::Instance().NowUs() - t0, 3000u);
    EXPECT_EQ(state.serviced, 1);

    // A wait nobody ends runs to its time-out at once.
    KeClearEvent(state.event);
    const uint64_t t1 = Clock::Instance().NowUs();
    EXPECT_EQ(KeWaitForSingleObject(state.event, 2000000), STATUS_TIMEOUT);
    EXPECT_EQ(Clock::Instance().NowUs() - t1, 2000000u);

    // A raised line that no routine claims is not serviced again until it rises anew.
    device.line->Set(true);
    for (int i = 0; i < 1000 && device.line->UnclaimedCount() == 0; ++i) std::this_thread::yield();
    HardwareBus::Instance().FlushDpcs();
    EXPECT_EQ(state.serviced, 1);
    device.line->Set(false);

    // A stall lets due timers run too.
    device.FireIn(5);
    KeClearEvent(state.event);
    KeStallExecutionProcessor(10);
    ASSERT_EQ(KeWaitForSingleObject(state.event, 1000), STATUS_SUCCESS) << "serviced while the machine was busy";
    EXPECT_EQ(state.serviced, 2);
    IoDisconnectInterrupt(interrupt);
}

TEST(KernelInterrupt, NoServiceRoutineRunsAfterDisconnectAndSynchronisedCallsExcludeIt) {
    TimerDevice device;
    std::atomic<int> calls{0};
    std::unique_ptr<InterruptObject> interrupt;
    ASSERT_EQ(IoConnectInterrupt(
                  interrupt,
                  [&](InterruptObject&, void*) {
                      ++calls;
                      device.Clear();
                      return true;
                  },
                  nullptr, device.line->Vector(), 5, 1, KINTERRUPT_MODE::LevelSensitive, true, false),
              STATUS_SUCCESS);
    bool inside = KeSynchronizeExecution(*interrupt, [&] {
        device.line->Set(true);
        return calls == 0;  // the routine waits until we are out
    });
    EXPECT_TRUE(inside);
    for (int i = 0; i < 100000 && calls == 0; ++i) std::this_thread::yield();
    EXPECT_EQ(calls, 1);
    IoDisconnectInterrupt(interrupt);
    device.line->Set(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(IoConnectInterrupt(interrupt, [](InterruptObject&, void*) { return true; }, nullptr, 0xFFFF, 0, 0,
                                 KINTERRUPT_MODE::LevelSensitive, true, false),
              STATUS_INVALID_PARAMETER)
        << "no line has that vector";
}

}  // namespace
}  // namespace kdx::kernel
