#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/thread.h"
#include "platform/thread_messages.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct VirtualTime {
    explicit VirtualTime(uint64_t startMs = 0) { kdx::Clock::Instance().UseVirtualTime(true, startMs); }
    ~VirtualTime() { kdx::Clock::Instance().UseVirtualTime(false); }
};

TEST(Clock, SleepAdvancesVirtualTimeAtOnce) {
    VirtualTime vt;
    DWORD before = GetTickCount();
    Sleep(5000);
    EXPECT_EQ(GetTickCount() - before, 5000u);
    int64_t freq = 0, count = 0;
    ASSERT_TRUE(QueryPerformanceFrequency(&freq));
    ASSERT_TRUE(QueryPerformanceCounter(&count));
    EXPECT_EQ(freq, 1000000);
    EXPECT_EQ(count, 5000 * 1000);
}

TEST(Clock, TickCountWrapsAt32Bits) {
    VirtualTime vt(0xFFFFFF00ull);
    DWORD before = GetTickCount();
    Sleep(0x200);
    DWORD after = GetTickCount();
    EXPECT_LT(after, before);
    EXPECT_EQ(static_cast<DWORD>(after - before), 0x200u);
}

TEST(Clock, VirtualTimedWaitEndsWhenAnotherThreadAdvances) {
    VirtualTime vt;
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lock(m);
    std::thread advancer([] { kdx::Clock::Instance().AdvanceMs(20000); });
    // The deadline is fixed before the other thread may advance the clock.
    bool ok = kdx::Clock::Instance().WaitUntil(lock, cv, 10000, [] { return false; });
    advancer.join();
    EXPECT_FALSE(ok);
    EXPECT_GE(GetTickCount(), 10000u);
}

TEST(Clock, AutoAdvanceJumpsToTheDeadline) {
    VirtualTime vt;
    kdx::Clock::Instance().SetAutoAdvance(true);
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lock(m);
    EXPECT_FALSE(kdx::Clock::Instance().WaitFor(lock, cv, 3000, [] { return false; }));
    EXPECT_EQ(GetTickCount(), 3000u);
}

TEST(Clock, AWorkerWaitingForItsTickLeavesTheVirtualClockToTheTest) {
    VirtualTime vt(1000);
    kdx::Clock::Instance().SetAutoAdvance(true);
    std::atomic<int> stage{0};
    std::atomic<bool> timedOut{false}, woken{false};
    kdx::Thread worker;
    ASSERT_TRUE(worker.Start([&]() -> DWORD {
        stage = 1;
        timedOut = !kdx::WaitThreadMessageFor(30);
        stage = 2;
        woken = kdx::WaitThreadMessageFor(INFINITE - 1);
        stage = 3;
        return 0;
    }));
    while (stage.load() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Auto-advance is for time-outs; a tick wait never moves the clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(stage.load(), 1);
    EXPECT_EQ(GetTickCount(), 1000u);
    kdx::Clock::Instance().AdvanceMs(30);
    while (stage.load() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(timedOut.load());
    // A thread message ends the wait at once, the clock untouched.
    ASSERT_TRUE(PostThreadMessage(worker.Id(), WM_NULL, 0, 0));
    ASSERT_TRUE(worker.Join(INFINITE));
    EXPECT_TRUE(woken.load());
    EXPECT_EQ(GetTickCount(), 1030u);
    kdx::Clock::Instance().SetAutoAdvance(false);
}

TEST(Clock, RealSleepsLastTheirLength) {
    kdx::Clock& clock = kdx::Clock::Instance();
    uint64_t start = clock.NowUs();
    clock.SleepUntilUs(start + 3000);
    EXPECT_GE(clock.NowUs(), start + 3000);
    // A zero sleep gives the processor away instead of returning at once.
    start = clock.NowUs();
    Sleep(0);
    EXPECT_GT(clock.NowUs(), start);
}

}  // namespace
