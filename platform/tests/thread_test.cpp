/*
 * Exercises a thread's life (start, exit code, timed join, priority, detaching) and the message
 * queue that belongs to it. Many cases hold the worker on a manual-reset event, look at it while
 * it is certainly running, then set the event and join. A started thread takes posts as soon as
 * Start returns, whereas the test thread calls EnsureThreadMessageQueue before it posts to itself.
 * Tests that use the test thread's own queue empty it again, since the next test may run on the
 * same thread and would find the leftovers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <vector>

#include "platform/clock.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "platform/thread_messages.h"
#include "virtual_time.h"

namespace {

constexpr UINT kStopMessage = WM_USER + 2000;  // 3024

using kdx::test::RealMsSince;
using kdx::test::VirtualTime;

TEST(Thread, MessagesPostedBeforeTheFirstPeekAreKept) {
    kdx::Event go(true);
    std::vector<MSG> got;
    kdx::Thread worker;
    ASSERT_TRUE(worker.Start([&]() -> DWORD {
        go.Wait(INFINITE);  // nothing is peeked until the posts are done
        MSG msg;
        // Peek without removing leaves the message at the head.
        if (!PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE) || msg.message != 2025) return 1;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) got.push_back(msg);
        // The exit code carries the verdict: 7 after draining the queue, 1 if the first peek did
        // not show message 2025.
        return 7;
    }));
    ASSERT_NE(worker.Id(), 0u);
    EXPECT_TRUE(PostThreadMessage(worker.Id(), 2025, 11, -12));
    EXPECT_TRUE(PostThreadMessage(worker.Id(), 2038, 0, 0));
    go.Set();
    ASSERT_TRUE(worker.Join(INFINITE));
    DWORD code = 0;
    ASSERT_TRUE(worker.GetExitCode(&code));
    EXPECT_EQ(code, 7u);
    // Two and not three: the peek with PM_NOREMOVE did not take the first message or add a copy.
    // got needs no lock because it is read only after the join.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, 2025u);
    EXPECT_EQ(got[0].wParam, 11u);
    EXPECT_EQ(got[0].lParam, -12);
    EXPECT_EQ(got[0].hwnd, 0u);
    EXPECT_EQ(got[1].message, 2038u);
}

TEST(Thread, StopsOnItsThreadMessageAndJoinsWithinTheTimeOut) {
    VirtualTime vt;
    std::atomic<int> loops{0};
    kdx::Thread worker;
    ASSERT_TRUE(worker.Start([&]() -> DWORD {
        for (;;) {
            MSG msg;
            while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
                // Tested after each removed message, so a stop request ends the thread from inside
                // the drain loop, before another Sleep.
                if (msg.message == kStopMessage) return 0;
            }
            ++loops;
            Sleep(100);
        }
    }));
    EXPECT_TRUE(worker.IsRunning());
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(PostThreadMessage(worker.Id(), kStopMessage, 0, 0));
    EXPECT_TRUE(worker.Join(5000));
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_LT(RealMsSince(t0), 2000.0);
    // The queue went with the thread.
    EXPECT_FALSE(PostThreadMessage(worker.Id(), kStopMessage, 0, 0));
    // -1 marks a thread without a queue, which a count could not express.
    EXPECT_EQ(kdx::ThreadMessageCount(worker.Id()), -1);
}

TEST(Thread, TimedJoinTimesOutInVirtualTimeWithinRealMilliseconds) {
    VirtualTime vt(/*autoAdvance=*/true);
    kdx::Event release(true);
    kdx::Thread worker;
    ASSERT_TRUE(worker.Start([&]() -> DWORD { return release.Wait(INFINITE) == WAIT_OBJECT_0 ? 3 : 4; }));
    const DWORD before = GetTickCount();
    auto t0 = std::chrono::steady_clock::now();
    // The worker waits without a deadline, so auto-advance can jump to the one set by this join.
    // With the next wait that adds up to 20000 + 5000 = 25000 ms of virtual time.
    EXPECT_FALSE(worker.Join(20000));
    EXPECT_EQ(WaitForSingleObject(&worker, 5000), WAIT_TIMEOUT);
    EXPECT_LT(RealMsSince(t0), 2000.0);
    EXPECT_GE(GetTickCount() - before, 25000u);
    DWORD code = 0;
    ASSERT_TRUE(worker.GetExitCode(&code));
    // Asking a running thread for its code succeeds and yields STILL_ACTIVE; the real code, 3, is
    // there only after it ends.
    EXPECT_EQ(code, STILL_ACTIVE);
    release.Set();
    EXPECT_EQ(WaitForSingleObject(&worker, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(worker.GetExitCode(&code));
    EXPECT_EQ(code, 3u);
}

TEST(Thread, IdsArePerThreadAndPostingToAnUnknownThreadFails) {
    std::atomic<DWORD> seen{0};
    kdx::Thread a, b;
    ASSERT_TRUE(a.Start([&]() -> DWORD {
        seen = GetCurrentThreadId();
        return 0;
    }));
    ASSERT_TRUE(b.Start([]() -> DWORD { return 0; }));
    ASSERT_TRUE(a.Join(INFINITE));
    ASSERT_TRUE(b.Join(INFINITE));
    // The id the thread saw itself equals the one its object reports, which stays readable after
    // the join.
    EXPECT_EQ(seen.load(), a.Id());
    std::set<DWORD> ids{a.Id(), b.Id(), GetCurrentThreadId()};
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids.count(0u), 0u);
    EXPECT_EQ(GetCurrentThreadId(), GetCurrentThreadId());
    EXPECT_FALSE(PostThreadMessage(0xFFFFFFF0u, 1, 0, 0));
    // Refused although a has already ended and been joined: the object cannot be used for a second
    // run.
    EXPECT_FALSE(a.Start([]() -> DWORD { return 0; })) << "a thread starts once";
}

TEST(Thread, PriorityIsRecordedAndOnlyTheSevenValuesAreAccepted) {
    kdx::Event release(true);
    kdx::Thread worker;
    ASSERT_TRUE(worker.Start([&]() -> DWORD { return release.Wait(INFINITE); }, THREAD_PRIORITY_BELOW_NORMAL));
    EXPECT_EQ(worker.Priority(), THREAD_PRIORITY_BELOW_NORMAL);
    // The Win32 priority values: the five from -2 to 2, plus -15 for idle and 15 for time
    // critical.
    for (int p : {-15, -2, -1, 0, 1, 2, 15}) {
        EXPECT_TRUE(worker.SetPriority(p)) << p;
        EXPECT_EQ(worker.Priority(), p);
    }
    // 3 and -3 lie just outside the middle range, 16 and -16 just past the extremes. A refused
    // value leaves the last accepted one, 15, in place.
    for (int p : {3, -3, 16, -16, 100}) EXPECT_FALSE(worker.SetPriority(p)) << p;
    EXPECT_EQ(worker.Priority(), 15);
    release.Set();
    EXPECT_TRUE(worker.Join(INFINITE));
}

TEST(Thread, DestroyingARunningThreadDetachesItAndItStillFinishes) {
    kdx::Event release(true);
    kdx::Event finished(true);
    DWORD id = 0;
    {
        kdx::Thread worker;
        // Captures the two events by name and nothing of worker, which is destroyed while the
        // thread runs. The events belong to the outer scope because the detached thread still uses
        // them.
        ASSERT_TRUE(worker.Start([&release, &finished]() -> DWORD {
            release.Wait(INFINITE);
            finished.Set();
            return 0;
        }));
        // Copied out because the post below needs the id after worker is gone.
        id = worker.Id();
    }  // does not block on the running thread
    EXPECT_TRUE(PostThreadMessage(id, 1, 0, 0)) << "the detached thread keeps its queue";
    release.Set();
    EXPECT_EQ(finished.Wait(INFINITE), WAIT_OBJECT_0);
}

TEST(ThreadMessages, FiltersSelectByMessageRangeAndThreadMessagesOnly) {
    kdx::EnsureThreadMessageQueue();
    const DWORD me = GetCurrentThreadId();
    ASSERT_TRUE(PostThreadMessage(me, 100, 1, 0));
    ASSERT_TRUE(PostThreadMessage(me, 200, 2, 0));
    ASSERT_TRUE(PostThreadMessage(me, 300, 3, 0));
    MSG msg{};
    EXPECT_FALSE(PeekMessage(&msg, 0, 400, 500, PM_REMOVE));
    // Takes 200 from between 100 and 300, so a filtered peek skips older messages and leaves them
    // queued in order.
    ASSERT_TRUE(PeekMessage(&msg, 0, 150, 250, PM_REMOVE));
    EXPECT_EQ(msg.message, 200u);
    EXPECT_FALSE(PeekMessage(&msg, 0x12345u, 0, 0, PM_REMOVE)) << "no window messages are queued here";
    // A window handle of -1 selects messages posted to the thread itself, and a range of 0 to 0
    // means no range filter, so the oldest one left, 100, comes out.
    ASSERT_TRUE(PeekMessage(&msg, static_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, 100u);
    EXPECT_EQ(kdx::ThreadMessageCount(me), 1);
    ASSERT_TRUE(GetMessageTimeout(&msg, 0));
    EXPECT_EQ(msg.message, 300u);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
}

TEST(ThreadMessages, BlockingWaitsEndOnAPostOrOnTheVirtualDeadline) {
    VirtualTime vt;
    kdx::EnsureThreadMessageQueue();
    const DWORD me = GetCurrentThreadId();

    // Time-out: another thread moves the clock past the deadline.
    kdx::Thread advancer;
    ASSERT_TRUE(advancer.Start([]() -> DWORD {
        // The two waits need 30000 + 10000 virtual ms, about 40 steps of 1000. The limit of 2000
        // steps makes the loop end in any case, so the join below cannot hang on it.
        for (int i = 0; i < 2000 && kdx::Clock::Instance().NowMs() < 100000; ++i) {
            kdx::Clock::Instance().AdvanceMs(1000);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return 0;
    }));
    auto t0 = std::chrono::steady_clock::now();
    MSG msg{};
    EXPECT_FALSE(GetMessageTimeout(&msg, 30000));
    EXPECT_FALSE(WaitMessageTimeout(10000));
    EXPECT_LT(RealMsSince(t0), 3000.0);
    ASSERT_TRUE(advancer.Join(INFINITE));

    // A post from another thread ends an endless wait.
    kdx::Thread poster;
    // me is captured by value, since GetCurrentThreadId inside the lambda would name the poster.
    // If the post comes before GetMessage is called, the message waits in the queue.
    ASSERT_TRUE(poster.Start([me]() -> DWORD { return PostThreadMessage(me, 2039, 5, 6) ? 0 : 1; }));
    ASSERT_EQ(GetMessage(&msg, 0, 0, 0), TRUE);
    EXPECT_EQ(msg.message, 2039u);
    ASSERT_TRUE(poster.Join(INFINITE));

    PostQuitMessage(9);
    // WM_QUIT makes GetMessage return FALSE but still fills msg, with the quit code in wParam.
    EXPECT_EQ(GetMessage(&msg, 0, 0, 0), FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 9u);
}

TEST(ThreadMessages, MsgWaitReportsTheObjectOrTheQueuedMessage) {
    kdx::EnsureThreadMessageQueue();
    kdx::Event event(false);
    const kdx::Waitable* objects[] = {&event};
    EXPECT_EQ(MsgWaitForMultipleObjects(1, objects, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
    event.Set();
    EXPECT_EQ(MsgWaitForMultipleObjects(1, objects, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0);
    EXPECT_FALSE(event.IsSet()) << "the auto-reset event was taken";
    ASSERT_TRUE(PostThreadMessage(GetCurrentThreadId(), 42, 0, 0));
    // A queued message is reported as the index just past the objects: 1 with one object, 0 in the
    // next call with none. Both calls see the same message, as neither removes it.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, objects, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0);
    MSG msg;
    EXPECT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) << "the wait leaves the message queued";
}

TEST(ThreadMessages, AFullQueueRefusesFurtherPosts) {
    kdx::Event release(true);
    kdx::Thread worker;
    // The worker does not peek, so nothing leaves its queue while the test fills it.
    ASSERT_TRUE(worker.Start([&]() -> DWORD { return release.Wait(INFINITE); }));
    for (uint32_t i = 0; i < kThreadMessageQueueLimit; ++i) {
        ASSERT_TRUE(PostThreadMessage(worker.Id(), 1, i, 0)) << i;
    }
    EXPECT_FALSE(PostThreadMessage(worker.Id(), 1, 0, 0));
    // The refused post changed nothing: no older message was dropped to make room for it.
    EXPECT_EQ(kdx::ThreadMessageCount(worker.Id()), static_cast<int32_t>(kThreadMessageQueueLimit));
    release.Set();
    // Messages left unread do not keep the thread from ending.
    EXPECT_TRUE(worker.Join(INFINITE));
}

}  // namespace
