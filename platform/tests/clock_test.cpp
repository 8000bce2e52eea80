#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/thread.h"
#include "platform/thread_messages.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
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

// How often thread `tid` of this process has given the processor away to
// wait (its voluntary context switches); -1 when unknown.
long VoluntarySwitches(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    return -1;
}

// Looks every real millisecond, for at most a minute, until `done` holds.
bool WaitUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Blocks until `stage` has reached `least` (the worker notifies each step).
void AwaitStage(const std::atomic<int>& stage, int least) {
    for (int seen = stage.load(); seen < least; seen = stage.load()) stage.wait(seen);
}

TEST(Clock, AWorkerWaitingForItsTickLeavesTheVirtualClockToTheTest) {
    VirtualTime vt(1000);
    kdx::Clock::Instance().SetAutoAdvance(true);
    // The worker's tick is an absolute clock time, fixed before it starts:
    // however late the worker begins its wait, the test's advance to that
    // time ends it.
    constexpr uint64_t kDueMs = 1030;
    std::atomic<int> stage{0};
    std::atomic<bool> timedOut{false}, woken{false};
    std::atomic<pid_t> workerTid{0};
    std::atomic<long> switchesBefore{-1};
    kdx::Thread worker;
    ASSERT_TRUE(worker.Start([&]() -> DWORD {
        workerTid = static_cast<pid_t>(::syscall(SYS_gettid));
        switchesBefore = VoluntarySwitches(workerTid);
        stage = 1;
        stage.notify_all();
        timedOut = !kdx::WaitThreadMessageUntil(kDueMs);
        stage = 2;
        stage.notify_all();
        woken = kdx::WaitThreadMessageUntil(kDueMs + INFINITE - 1);
        stage = 3;
        return 0;
    }));
    AwaitStage(stage, 1);
    // Auto-advance is for time-outs; a tick wait never moves the clock. A
    // wait that did would move it as soon as its first block ends, before it
    // blocks again: once the worker has blocked twice in its wait, it has
    // been once round its loop and either left the clock alone or ended.
    ASSERT_GE(switchesBefore.load(), 0);
    ASSERT_TRUE(WaitUntil([&] {
        return stage.load() != 1 || VoluntarySwitches(workerTid) >= switchesBefore.load() + 2;
    }));
    EXPECT_EQ(GetTickCount(), 1000u);
    EXPECT_EQ(stage.load(), 1);
    kdx::Clock::Instance().AdvanceMs(kDueMs - 1000);
    AwaitStage(stage, 2);
    EXPECT_TRUE(timedOut.load());
    // A thread message ends the wait at once, the clock untouched.
    ASSERT_TRUE(PostThreadMessage(worker.Id(), WM_NULL, 0, 0));
    ASSERT_TRUE(worker.Join(INFINITE));
    EXPECT_TRUE(woken.load());
    EXPECT_EQ(GetTickCount(), 1030u);
    kdx::Clock::Instance().SetAutoAdvance(false);
}

// With sleeps waiting for time, a sleeping thread waits for the test's
// advances, which decide when its sleep ends; leaving virtual time, or
// turning the waiting off, ends the sleeps still waiting.
TEST(Clock, SleepsWaitingForTimeEndWhenTheTestMovesTheClockToTheirEnd) {
    VirtualTime vt(1000);
    kdx::Clock& clock = kdx::Clock::Instance();
    clock.SetSleepsWaitForTime(true);
    std::atomic<uint64_t> wokeAt{0};
    std::thread sleeper([&] {
        Sleep(500);
        wokeAt = clock.NowMs();
    });
    const std::optional<uint64_t> end = clock.WaitForSleeper(60000);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(*end, 1500u);
    EXPECT_EQ(clock.NowMs(), 1000u) << "the sleeper leaves the clock to the test";
    clock.AdvanceMs(499);
    EXPECT_EQ(clock.WaitForSleeper(0), std::optional<uint64_t>(1500)) << "still asleep one short of its end";
    clock.AdvanceMs(1);
    sleeper.join();
    EXPECT_EQ(wokeAt.load(), 1500u);
    EXPECT_EQ(clock.NowMs(), 1500u);

    // Sleeps that wait end as virtual sleeps when the waiting is turned off,
    // and at once when the clock leaves virtual time.
    for (const bool leaveVirtualTime : {false, true}) {
        SCOPED_TRACE(leaveVirtualTime);
        clock.UseVirtualTime(true, 1000);
        clock.SetSleepsWaitForTime(true);
        std::thread late([] { Sleep(2000); });
        ASSERT_TRUE(clock.WaitForSleeper(60000).has_value());
        if (leaveVirtualTime)
            clock.UseVirtualTime(false);
        else
            clock.SetSleepsWaitForTime(false);
        late.join();
        if (!leaveVirtualTime) {
            EXPECT_EQ(clock.NowMs(), 3000u);
        }
        EXPECT_FALSE(clock.WaitForSleeper(0).has_value());
    }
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
