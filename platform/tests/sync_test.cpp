/*
 * Drives events, timed waits, waits on several objects and the recursive mutex, both through their
 * own methods and through the Win32-style functions, and expects the two to agree. The threaded
 * cases block or contend on objects that live on the test's stack, so the threads are joined
 * before those locals go out of scope. Long time-outs run inside a VirtualTime scope, where
 * ClockDriver or auto-advance moves the clock and the steady clock only bounds the real duration.
 * Signals latch until a wait takes them, so most cases need no handshake to learn that a thread
 * has started waiting.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "virtual_time.h"

namespace {

using kdx::test::RealMsSince;
using kdx::test::VirtualTime;

// Moves virtual time on in 100 ms steps until stopped, as a simulated
// device polling the clock would.
class ClockDriver {
public:
    // The thread starts in the constructor body, once stop_ and thread_ both exist, because the
    // lambda reads stop_ through this straight away.
    ClockDriver() {
        thread_.Start([this]() -> DWORD {
            while (!stop_) {
                kdx::Clock::Instance().AdvanceMs(100);
                // The short real sleep paces the steps: a 5000 ms virtual wait takes about 50 of
                // them, so at least 10 ms of real time.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            return 0;
        });
    }
    // The flag has to be set before the join, since the loop has no other way out. Tests declare
    // the driver after VirtualTime, so it is joined while virtual time is still in force.
    ~ClockDriver() {
        stop_ = true;
        thread_.Join(INFINITE);
    }

private:
    std::atomic<bool> stop_{false};
    kdx::Thread thread_;
};

TEST(Event, AutoAndManualResetSemantics) {
    struct Case {
        bool manual;
        bool initial;
        DWORD first, second;  // two zero-time waits after construction
    };
    const Case cases[] = {
        {false, false, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {false, true, WAIT_OBJECT_0, WAIT_TIMEOUT},   // one waiter passes, the event clears
        {true, false, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {true, true, WAIT_OBJECT_0, WAIT_OBJECT_0},   // stays set for every waiter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "manual " << c.manual << " initial " << c.initial);
        kdx::Event e(c.manual, c.initial);
        EXPECT_EQ(e.IsManualReset(), c.manual);
        EXPECT_EQ(WaitForSingleObject(&e, 0), c.first);
        EXPECT_EQ(WaitForSingleObject(&e, 0), c.second);
        // Three of the four rows are clear by now and {true, true} is still set; setting it again
        // must succeed as well, and brings all rows to the same state.
        ASSERT_TRUE(SetEvent(&e));
        EXPECT_EQ(e.Wait(0), WAIT_OBJECT_0);
        // The wait above consumed an auto-reset signal but left a manual-reset one, so IsSet
        // equals the manual flag.
        EXPECT_EQ(e.IsSet(), c.manual);
        ASSERT_TRUE(ResetEvent(&e));
        EXPECT_EQ(e.Wait(0), WAIT_TIMEOUT);
    }
    EXPECT_FALSE(SetEvent(nullptr));
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
}

TEST(Event, AutoResetLetsExactlyOneWaiterThroughPerSet) {
    kdx::Event e(false);
    std::atomic<int> passed{0};
    kdx::Thread a, b;
    auto waiter = [&]() -> DWORD {
        if (e.Wait(INFINITE) == WAIT_OBJECT_0) ++passed;
        return 0;
    };
    ASSERT_TRUE(a.Start(waiter));
    ASSERT_TRUE(b.Start(waiter));
    // This may run before either thread has reached Wait; the signal is then kept for the first
    // one that does.
    e.Set();
    const kdx::Waitable* threads[] = {&a, &b};
    // One of the two ends; the other stays blocked until the second Set.
    DWORD first = WaitForMultipleObjects(2, threads, FALSE, INFINITE);
    // A wait for any one object returns its index, so this also rules out WAIT_TIMEOUT and
    // WAIT_FAILED, which are both far above 2.
    ASSERT_LT(first, 2u);
    // Gives the second waiter real time to slip through if one Set could release both. The first
    // has already counted itself, as it increments passed before it ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(passed.load(), 1);
    EXPECT_FALSE(e.IsSet());
    e.Set();
    // The thread that ended earlier still counts as signalled, so waiting for both can succeed.
    EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(passed.load(), 2);
}

TEST(Event, ManualResetReleasesEveryWaiter) {
    kdx::Event e(true);
    std::atomic<int> passed{0};
    kdx::Thread threads[3];
    for (auto& t : threads) {
        ASSERT_TRUE(t.Start([&]() -> DWORD {
            if (e.Wait(INFINITE) == WAIT_OBJECT_0) ++passed;
            return 0;
        }));
    }
    // Threads that reach Wait after this call pass too, because a manual-reset event stays set.
    e.Set();
    for (auto& t : threads) ASSERT_TRUE(t.Join(INFINITE));
    EXPECT_EQ(passed.load(), 3);
    EXPECT_TRUE(e.IsSet());
}

TEST(Wait, TimedWaitsInVirtualTimeEndWithinRealMilliseconds) {
    {
        VirtualTime vt;
        ClockDriver driver;
        kdx::Event never(true);
        auto t0 = std::chrono::steady_clock::now();
        const uint64_t v0 = kdx::Clock::Instance().NowMs();
        EXPECT_EQ(never.Wait(5000), WAIT_TIMEOUT);
        // A lower bound only: the driver moves in 100 ms steps and keeps running between the end
        // of the wait and this reading.
        EXPECT_GE(kdx::Clock::Instance().NowMs() - v0, 5000u);
        EXPECT_LT(RealMsSince(t0), 2000.0);
    }
    {
        // With auto-advance a lone thread's wait jumps to its deadline.
        VirtualTime vt(/*autoAdvance=*/true);
        kdx::Event never(false);
        auto t0 = std::chrono::steady_clock::now();
        const DWORD before = GetTickCount();
        EXPECT_EQ(never.Wait(60000), WAIT_TIMEOUT);
        // Exact here, since no driver runs and the jump to the deadline is the only thing that
        // moves the clock.
        EXPECT_EQ(GetTickCount() - before, 60000u);
        EXPECT_LT(RealMsSince(t0), 1000.0);
    }
}

TEST(Wait, SetFromAnotherThreadEndsAWaitBeforeItsDeadline) {
    VirtualTime vt;
    kdx::Event e(false);
    kdx::Thread setter;
    ASSERT_TRUE(setter.Start([&]() -> DWORD {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        e.Set();
        return 0;
    }));
    const uint64_t v0 = kdx::Clock::Instance().NowMs();
    // With the clock standing still the 3000 ms deadline cannot arrive, so a lost wake-up would
    // show as a hang and not as WAIT_TIMEOUT.
    EXPECT_EQ(e.Wait(3000), WAIT_OBJECT_0);
    EXPECT_EQ(kdx::Clock::Instance().NowMs(), v0) << "no virtual time passes without an advance";
    EXPECT_TRUE(setter.Join(INFINITE));
}

TEST(Wait, WaiterCountTellsWhileAThreadIsBlockedOnTheObject) {
    kdx::Event e(false);
    EXPECT_EQ(e.WaiterCount(), 0u);
    // A signalled event is taken without blocking.
    e.Set();
    EXPECT_EQ(e.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(e.WaiterCount(), 0u);
    kdx::Thread waiter;
    ASSERT_TRUE(waiter.Start([&]() -> DWORD { return e.Wait(INFINITE); }));
    while (e.WaiterCount() == 0) std::this_thread::yield();
    // The loop above ends only once the waiter is counted, so the Set below meets a blocked thread
    // and not one still starting.
    EXPECT_EQ(e.WaiterCount(), 1u);
    e.Set();
    EXPECT_TRUE(waiter.Join(INFINITE));
    EXPECT_EQ(e.WaiterCount(), 0u);
    EXPECT_FALSE(e.IsSet()) << "the waiter took the signal";
}

TEST(Wait, SeveralObjects) {
    kdx::Event a(false), b(true), c(false);
    const kdx::Waitable* objs[] = {&a, &b, &c};

    EXPECT_EQ(WaitForMultipleObjects(3, objs, FALSE, 0), WAIT_TIMEOUT);
    c.Set();
    b.Set();
    // c was set first, yet b is reported: position in the array decides, not the order of
    // signalling. Only the reported object is consumed, so c is still set for the wait after
    // b.Reset().
    EXPECT_EQ(WaitForMultipleObjects(3, objs, FALSE, 0), WAIT_OBJECT_0 + 1) << "lowest signalled index";
    EXPECT_TRUE(b.IsSet());
    b.Reset();
    EXPECT_EQ(WaitForMultipleObjects(3, objs, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_FALSE(c.IsSet());

    // Wait-all takes all or nothing: with a missing, c is not consumed.
    b.Set();
    c.Set();
    EXPECT_EQ(WaitForMultipleObjects(3, objs, TRUE, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(c.IsSet());
    a.Set();
    EXPECT_EQ(WaitForMultipleObjects(3, objs, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_FALSE(a.IsSet());
    EXPECT_FALSE(c.IsSet());
    EXPECT_TRUE(b.IsSet());

    // Naming one object twice is refused when waiting for all, but accepted when waiting for any;
    // b is still set, so index 0 comes back.
    const kdx::Waitable* twice[] = {&b, &b};
    EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);
    const kdx::Waitable* withNull[] = {&a, nullptr};
    EXPECT_EQ(WaitForMultipleObjects(2, withNull, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(0, objs, FALSE, 0), WAIT_FAILED);
    // objs holds three pointers, so the count has to be rejected before the array is read that
    // far.
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, objs, FALSE, 0), WAIT_FAILED);
}

TEST(Wait, WaitAllEndsOnlyWhenTheLastObjectIsSignalled) {
    kdx::Event a(false), b(false);
    // Starts at something other than WAIT_OBJECT_0, which is 0, so a result that was not written
    // cannot pass.
    std::atomic<DWORD> result{0xDEAD};
    kdx::Thread waiter;
    ASSERT_TRUE(waiter.Start([&]() -> DWORD {
        const kdx::Waitable* objs[] = {&a, &b};
        result = WaitForMultipleObjects(2, objs, TRUE, INFINITE);
        return 0;
    }));
    a.Set();
    // Must time out: with only a signalled, the waiter is still blocked.
    EXPECT_FALSE(waiter.Join(30));
    b.Set();
    ASSERT_TRUE(waiter.Join(INFINITE));
    EXPECT_EQ(result.load(), WAIT_OBJECT_0);
}

TEST(RecursiveTimedMutex, OwnerReentersAndMustUnlockAsOften) {
    kdx::RecursiveTimedMutex m;
    EXPECT_EQ(m.OwnerThreadId(), 0u);
    EXPECT_FALSE(m.Unlock()) << "not owned";
    // Each successful acquisition by the owner adds one level, whichever call made it: Lock, Lock
    // and WaitForSingleObject give 3. The releases below go 3, 2, 1, 0, and one more is refused
    // because nobody owns the mutex then.
    ASSERT_TRUE(m.Lock(0));
    ASSERT_TRUE(m.Lock(3000));
    ASSERT_EQ(WaitForSingleObject(&m, 0), WAIT_OBJECT_0);
    EXPECT_EQ(m.RecursionCount(), 3u);
    EXPECT_EQ(m.OwnerThreadId(), GetCurrentThreadId());

    // Both flags start as the opposite of what is expected, so they pass only if the other thread
    // wrote them. The attempt needs a thread of its own because the owner would simply re-enter.
    std::atomic<bool> otherGot{true};
    std::atomic<BOOL> otherRelease{TRUE};
    kdx::Thread other;
    ASSERT_TRUE(other.Start([&]() -> DWORD {
        otherGot = m.Lock(0);
        otherRelease = ReleaseMutex(&m);  // not the owner
        return 0;
    }));
    ASSERT_TRUE(other.Join(INFINITE));
    EXPECT_FALSE(otherGot.load());
    EXPECT_FALSE(otherRelease.load());

    EXPECT_TRUE(ReleaseMutex(&m));
    EXPECT_TRUE(m.Unlock());
    EXPECT_EQ(m.RecursionCount(), 1u);
    EXPECT_TRUE(m.Unlock());
    EXPECT_EQ(m.OwnerThreadId(), 0u);
    EXPECT_FALSE(m.Unlock());
}

TEST(RecursiveTimedMutex, AnotherThreadTimesOutInVirtualTimeThenGetsItAfterRelease) {
    VirtualTime vt;
    kdx::RecursiveTimedMutex m;
    ASSERT_TRUE(m.Lock(INFINITE));
    // -1 means not tried yet, 0 timed out and 1 acquired.
    std::atomic<int> firstTry{-1};
    std::atomic<uint64_t> waitedMs{0};
    kdx::Event timedOut(true), released(true);
    kdx::Thread other;
    ASSERT_TRUE(other.Start([&]() -> DWORD {
        const uint64_t v0 = kdx::Clock::Instance().NowMs();
        firstTry = m.Lock(3000) ? 1 : 0;  // a camera module's wait, then "busy"
        waitedMs = kdx::Clock::Instance().NowMs() - v0;
        timedOut.Set();
        released.Wait(INFINITE);
        if (!m.Lock(3000)) return 2;
        m.Unlock();
        return 1;
    }));
    auto t0 = std::chrono::steady_clock::now();
    {
        // The clock moves only while the first attempt has to time out. The driver is gone before
        // the second attempt, whose 3000 ms then cannot run out.
        ClockDriver driver;
        ASSERT_EQ(timedOut.Wait(INFINITE), WAIT_OBJECT_0);
    }
    EXPECT_EQ(firstTry.load(), 0);
    EXPECT_GE(waitedMs.load(), 3000u);
    EXPECT_LT(RealMsSince(t0), 2000.0);
    // Unlocked before released is set, so the other thread's second Lock finds the mutex free.
    m.Unlock();
    released.Set();
    ASSERT_TRUE(other.Join(INFINITE));
    DWORD code = 0;
    ASSERT_TRUE(other.GetExitCode(&code));
    EXPECT_EQ(code, 1u);
}

TEST(RecursiveTimedMutex, GuardsReleaseOnScopeExitAndSerialiseThreads) {
    kdx::RecursiveTimedMutex m;
    {
        kdx::TimedLockGuard guard(m, 3000);
        ASSERT_TRUE(guard.Owns());
        // Same thread, so even a zero time-out re-enters. The guards are destroyed in reverse
        // order and take the count from 2 to 1 to 0.
        kdx::TimedLockGuard nested(m, 0);
        EXPECT_TRUE(nested);
        EXPECT_EQ(m.RecursionCount(), 2u);
    }
    EXPECT_EQ(m.OwnerThreadId(), 0u);

    // A plain int on purpose: if m let two threads in together, increments could be lost and the
    // total fall short of 4 * 2000 = 8000.
    int counter = 0;  // guarded by m only
    kdx::Thread threads[4];
    for (auto& t : threads) {
        ASSERT_TRUE(t.Start([&]() -> DWORD {
            for (int i = 0; i < 2000; ++i) {
                std::lock_guard<kdx::RecursiveTimedMutex> lock(m);
                // Uses the timed interface of the standard lock on a mutex this thread already
                // holds, so it must own it at once; a failure ends the thread with code 1.
                std::unique_lock<kdx::RecursiveTimedMutex> again(m, std::chrono::milliseconds(100));
                if (!again.owns_lock()) return 1;
                ++counter;
            }
            return 0;
        }));
    }
    for (auto& t : threads) {
        ASSERT_TRUE(t.Join(INFINITE));
        // Preset to a value the threads do not return, so an exit code that was not filled in
        // fails the check.
        DWORD code = 9;
        t.GetExitCode(&code);
        EXPECT_EQ(code, 0u);
    }
    EXPECT_EQ(counter, 8000);
}

}  // namespace
