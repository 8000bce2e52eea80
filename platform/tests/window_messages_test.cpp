/*
 * Checks how messages travel to a window that is backed by a recording sink. Posted messages are
 * queued in the sink and taken out later, while sent ones run the sink's handler at once on the
 * calling thread and return its result. The tests follow both paths through binding, unbinding,
 * removal from the queue and use from several threads. The last one puts the process-wide clock on
 * virtual time, so that long timeouts pass without real waiting, and must switch it back for the
 * tests after it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "platform/thread_messages.h"
#include "platform/window_messages.h"

namespace {

constexpr UINT WM_ZVC_NEWFRAME = 2029;
constexpr UINT WM_ZVC_PLAYPAUSED = 2026;
constexpr UINT WM_ZVC_IMAGESIZE = 2031;

TEST(WindowMessages, PostedMessagesReachTheBoundSinkFromAnyThread) {
    auto sink = std::make_shared<kdx::RecordingMessageSink>();
    kdx::WindowBinding window(sink);
    ASSERT_NE(window.Hwnd(), 0u);
    EXPECT_TRUE(IsWindow(window.Hwnd()));

    kdx::Thread poster;
    const HWND hwnd = window.Hwnd();
    ASSERT_TRUE(poster.Start([hwnd]() -> DWORD {
        // The exit code is 0 when the post succeeded, which the check after Join relies on.
        return PostMessage(hwnd, WM_ZVC_NEWFRAME, static_cast<WPARAM>(-1), -1) ? 0 : 1;
    }));
    MSG msg{};
    // The poster may not have run yet, so this waits up to 5000 ms for its message.
    ASSERT_TRUE(sink->Take(&msg, 5000));
    EXPECT_EQ(msg.hwnd, hwnd);
    EXPECT_EQ(msg.message, WM_ZVC_NEWFRAME);
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(-1));
    EXPECT_EQ(msg.lParam, -1);
    ASSERT_TRUE(poster.Join(INFINITE));
    // Starts at a value the thread never returns, so a GetExitCode that wrote nothing would fail
    // the check below.
    DWORD code = 9;
    poster.GetExitCode(&code);
    EXPECT_EQ(code, 0u);
}

TEST(WindowMessages, MessagesToAGoneWindowAreDropped) {
    auto sink = std::make_shared<kdx::RecordingMessageSink>();
    HWND hwnd;
    {
        kdx::WindowBinding window(sink);
        hwnd = window.Hwnd();
        EXPECT_TRUE(PostMessage(hwnd, WM_ZVC_PLAYPAUSED, 1, 1));
    }
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(PostMessage(hwnd, WM_ZVC_PLAYPAUSED, 2, 2));
    EXPECT_EQ(SendMessage(hwnd, WM_ZVC_PLAYPAUSED, 3, 3), 0);
    // The message posted while bound is still in the sink, as the count below shows, but once the
    // window is gone its handle no longer leads there, so nothing is removed.
    EXPECT_EQ(kdx::RemovePostedMessages(hwnd, WM_ZVC_PLAYPAUSED), 0u);
    EXPECT_EQ(sink->Count(), 1u) << "only the message posted while bound";
    // SendMessage returning 0 could also be a handler's answer; the empty list shows that the
    // message never got to the sink.
    EXPECT_TRUE(sink->Sent().empty());
    EXPECT_FALSE(kdx::UnregisterWindow(hwnd));
    EXPECT_FALSE(PostMessage(0x7FFFFFF0u, 1, 0, 0)) << "never bound";
    EXPECT_EQ(kdx::RegisterWindow(nullptr), 0u);
}

TEST(WindowMessages, SendCallsTheHandlerOnTheCallingThreadAndReturnsItsResult) {
    auto sink = std::make_shared<kdx::RecordingMessageSink>();
    kdx::WindowBinding window(sink);
    std::thread::id handlerThread;
    sink->SetSendHandler([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        handlerThread = std::this_thread::get_id();
        // Adding up the arguments proves that each one arrived: 1127 + 5 + 7 = 1139 for the send,
        // 1138 + 1 + 2 = 1141 for the dispatch.
        return static_cast<LRESULT>(h == window.Hwnd() ? m + w + l : -1);
    });
    EXPECT_EQ(SendMessage(window.Hwnd(), 1127, 5, 7), 1139);
    EXPECT_EQ(handlerThread, std::this_thread::get_id());
    ASSERT_EQ(sink->Sent().size(), 1u);
    EXPECT_EQ(sink->Sent()[0].message, 1127u);
    EXPECT_EQ(sink->Count(), 0u) << "sent messages are not queued";

    // A window message taken from a thread queue is dispatched to its window.
    MSG msg{window.Hwnd(), 1138, 1, 2, 0};
    EXPECT_EQ(DispatchMessage(&msg), 1141);
    MSG threadMsg{0, 1138, 1, 2, 0};
    EXPECT_EQ(DispatchMessage(&threadMsg), 0);
    // One from SendMessage and one from the first dispatch; the message without a window added
    // none.
    EXPECT_EQ(sink->Sent().size(), 2u);
}

TEST(WindowMessages, RemovesQueuedMessagesOfOneKindForOneWindow) {
    auto sinkA = std::make_shared<kdx::RecordingMessageSink>();
    auto sinkB = std::make_shared<kdx::RecordingMessageSink>();
    kdx::WindowBinding a(sinkA), b(sinkB);
    for (UINT m : {WM_ZVC_NEWFRAME, WM_ZVC_IMAGESIZE, WM_ZVC_NEWFRAME, WM_ZVC_NEWFRAME}) {
        ASSERT_TRUE(PostMessage(a.Hwnd(), m, 0, 0));
        ASSERT_TRUE(PostMessage(b.Hwnd(), m, 0, 0));
    }
    EXPECT_EQ(kdx::RemovePostedMessages(a.Hwnd(), WM_ZVC_NEWFRAME), 3u);
    ASSERT_EQ(sinkA->Count(), 1u);
    EXPECT_EQ(sinkA->Posted()[0].message, WM_ZVC_IMAGESIZE);
    EXPECT_EQ(sinkB->Count(), 4u) << "the other window keeps its messages";
    // WM_NULL matches every kind here, so all four messages go, not just those numbered 0.
    EXPECT_EQ(kdx::RemovePostedMessages(b.Hwnd(), WM_NULL), 4u);
    EXPECT_EQ(sinkB->Count(), 0u);
}

TEST(WindowMessages, ManyThreadsPostWithoutLoss) {
    auto sink = std::make_shared<kdx::RecordingMessageSink>();
    kdx::WindowBinding window(sink);
    const HWND hwnd = window.Hwnd();
    kdx::Thread threads[4];
    for (int t = 0; t < 4; ++t) {
        ASSERT_TRUE(threads[t].Start([hwnd, t]() -> DWORD {
            for (int i = 0; i < 500; ++i) {
                // wParam names the poster and lParam counts its messages from 0, so the loop at
                // the end can check each poster's sequence separately.
                if (!PostMessage(hwnd, WM_ZVC_NEWFRAME, static_cast<WPARAM>(t), i)) return 1;
            }
            return 0;
        }));
    }
    for (auto& t : threads) ASSERT_TRUE(t.Join(INFINITE));
    // All four posters have been joined, so the 4 * 500 messages must be there already and a
    // timeout of 0 is enough.
    ASSERT_TRUE(sink->WaitForCount(2000, 0));
    // Each poster's messages arrive in its own order.
    LPARAM last[4] = {-1, -1, -1, -1};
    for (const MSG& m : sink->Posted()) {
        // Guards the index into last, which starts at -1 so that the first message expected from
        // each poster is 0. A lost, repeated or reordered message breaks the step of one.
        ASSERT_LT(m.wParam, 4u);
        EXPECT_EQ(m.lParam, last[m.wParam] + 1);
        last[m.wParam] = m.lParam;
    }
}

TEST(WindowMessages, UnbindingWaitsForAnOtherThreadsSendButNotForItsOwn) {
    auto sink = std::make_shared<kdx::RecordingMessageSink>();
    auto window = std::make_unique<kdx::WindowBinding>(sink);
    const HWND hwnd = window->Hwnd();
    kdx::Event inHandler(true), leaveHandler(true);
    std::atomic<bool> handlerDone{false};
    sink->SetSendHandler([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        inHandler.Set();
        leaveHandler.Wait(INFINITE);
        handlerDone = true;
        return 1;
    });
    kdx::Thread sender;
    ASSERT_TRUE(sender.Start([hwnd]() -> DWORD { return static_cast<DWORD>(SendMessage(hwnd, 1, 0, 0)); }));
    // The send must be inside the handler before the unbinding starts, or there would be nothing
    // for it to wait for.
    ASSERT_EQ(inHandler.Wait(INFINITE), WAIT_OBJECT_0);
    // A post is not held up by the send in progress.
    EXPECT_TRUE(PostMessage(hwnd, 2, 0, 0));
    kdx::Thread unbinder;
    ASSERT_TRUE(unbinder.Start([&]() -> DWORD {
        window.reset();
        // Read after reset has returned, so exit code 1 means that the handler had finished by
        // then.
        return handlerDone ? 1 : 0;
    }));
    // The handler is still held, so this Join has to time out; the refused post below relies on
    // the unbinding having begun in that time.
    EXPECT_FALSE(unbinder.Join(30)) << "unbinding waits for the running handler";
    EXPECT_FALSE(PostMessage(hwnd, 3, 0, 0)) << "but new messages are already refused";
    // Must come before the unlimited Join: the unbinder waits for the handler, and the handler
    // waits for this event.
    leaveHandler.Set();
    ASSERT_TRUE(unbinder.Join(INFINITE));
    DWORD code = 0;
    unbinder.GetExitCode(&code);
    EXPECT_EQ(code, 1u);
    ASSERT_TRUE(sender.Join(INFINITE));

    // A handler may unbind its own window.
    auto sink2 = std::make_shared<kdx::RecordingMessageSink>();
    HWND self = kdx::RegisterWindow(sink2);
    sink2->SetSendHandler([self](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        // Gives 5 only if the window was unregistered and a later post to it is refused. Waiting
        // for the running send here would never end, since this is that send.
        return kdx::UnregisterWindow(self) && !PostMessage(self, 4, 0, 0) ? 5 : 6;
    });
    EXPECT_EQ(SendMessage(self, 1, 0, 0), 5);
    EXPECT_FALSE(IsWindow(self));
}

TEST(WindowMessages, NullWindowPostsAThreadMessageToTheCaller) {
    // The test's own thread was not started through kdx::Thread, which sets up a queue for its
    // workers, so it asks for one itself.
    kdx::EnsureThreadMessageQueue();
    ASSERT_TRUE(PostMessage(0, 1500, 8, 9));
    MSG msg{};
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, 0u);
    EXPECT_EQ(msg.message, 1500u);
}

TEST(RecordingMessageSink, WaitsEndOnTheVirtualDeadline) {
    kdx::Clock::Instance().UseVirtualTime(true, 0);
    kdx::Clock::Instance().SetAutoAdvance(true);
    auto sink = std::make_shared<kdx::RecordingMessageSink>();
    kdx::WindowBinding window(sink);
    auto t0 = std::chrono::steady_clock::now();
    MSG msg{};
    EXPECT_FALSE(sink->Take(&msg, 20000));
    ASSERT_TRUE(PostMessage(window.Hwnd(), WM_ZVC_IMAGESIZE, 640, 480));
    ASSERT_TRUE(PostMessage(window.Hwnd(), WM_ZVC_NEWFRAME, 0, 0));
    EXPECT_FALSE(sink->TakeMessage(WM_ZVC_PLAYPAUSED, &msg, 10000));
    // Takes the later message from behind WM_ZVC_IMAGESIZE, which stays queued and is the one
    // counted next.
    ASSERT_TRUE(sink->TakeMessage(WM_ZVC_NEWFRAME, &msg, 10000));
    EXPECT_EQ(sink->Count(), 1u);
    EXPECT_FALSE(sink->WaitForCount(2, 5000));
    // The three waits that fail use up 20000 + 10000 + 5000 ms of virtual time from 0; the
    // successful one need not add any.
    EXPECT_GE(GetTickCount(), 35000u);
    const double realMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(realMs, 2000.0);
    kdx::Clock::Instance().UseVirtualTime(false);
}

}  // namespace
