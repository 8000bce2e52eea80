#include <gtest/gtest.h>

#include "platform/clock.h"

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

}  // namespace
