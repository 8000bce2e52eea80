/*
 * Checks how messages posted or sent to a window id reach the handler of the binding that owns the
 * id, from the GUI thread and from workers. Posts wait in a queue until the GUI thread's event
 * loop runs, while a send returns the handler's result. The tests drive that loop themselves, so
 * nothing queued is handled until they pump it, and a worker blocked in a send has to be served or
 * released before it is joined. The rest covers what happens to queued, waiting and later messages
 * once the id is unbound, and how repeated notifications are merged.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

#include "platform/window_messages.h"
#include "viewer/shell/qt_window_binding.h"

namespace {

using kdx::viewer::QtWindowBinding;

constexpr UINT WM_ZVC_NEWFRAME = 2029;
constexpr UINT WM_ZVC_PLAYPAUSED = 2026;

// One handled message. The thread is compared inside the handler, at the moment of the call, since
// the test body could not tell afterwards.
struct Handled {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool onGuiThread;
};

// Runs the event loop's pending work until `done` or about five seconds.
template <class Pred>
bool PumpUntil(Pred done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000) {
        // Each pass is limited to 10 ms so that the condition and the time limit are checked again
        // even when events keep arriving.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Asked once more, so work finished in the last pass before the time limit still counts.
    return done();
}

TEST(QtWindowBinding, PostsFromAWorkerThreadAreHandledInOrderOnTheGuiThread) {
    std::vector<Handled> handled;
    QtWindowBinding window([&](UINT m, WPARAM w, LPARAM l) -> LRESULT {
        handled.push_back({m, w, l, QThread::currentThread() == QCoreApplication::instance()->thread()});
        return 0;
    });
    ASSERT_TRUE(window.IsBound());
    const HWND hwnd = window.Hwnd();

    std::atomic<int> failedPosts{0};
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            if (!PostMessage(hwnd, WM_ZVC_NEWFRAME, static_cast<WPARAM>(i), -1)) ++failedPosts;
    });
    // Joining before any pumping works because a post does not wait for its handler. All 100
    // messages are then queued at once, which makes the check for an empty list meaningful.
    worker.join();
    EXPECT_EQ(failedPosts, 0);
    EXPECT_TRUE(handled.empty()) << "nothing runs before the event loop does";

    ASSERT_TRUE(PumpUntil([&] { return handled.size() == 100; }));
    for (size_t i = 0; i < handled.size(); ++i) {
        EXPECT_EQ(handled[i].msg, WM_ZVC_NEWFRAME);
        EXPECT_EQ(handled[i].wParam, i) << "in posting order";
        EXPECT_EQ(handled[i].lParam, -1);
        EXPECT_TRUE(handled[i].onGuiThread);
    }
}

TEST(QtWindowBinding, AnUnboundIdDropsPostsAndWhatWasQueued) {
    int handled = 0;
    auto window = std::make_unique<QtWindowBinding>([&](UINT, WPARAM, LPARAM) -> LRESULT { return ++handled; });
    const HWND hwnd = window->Hwnd();
    ASSERT_TRUE(PostMessage(hwnd, WM_ZVC_PLAYPAUSED, 1, 1));
    EXPECT_EQ(window->PendingCount(), 1u);

    window->Unbind();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(PostMessage(hwnd, WM_ZVC_PLAYPAUSED, 2, 2));
    // The handler would return at least 1, so 0 shows that it was not run.
    EXPECT_EQ(SendMessage(hwnd, WM_ZVC_PLAYPAUSED, 3, 3), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, 0) << "a message queued before the unbind is never handled";

    // Destroying the object with a wake-up still queued is harmless.
    window = std::make_unique<QtWindowBinding>([&](UINT, WPARAM, LPARAM) -> LRESULT { return ++handled; });
    ASSERT_TRUE(PostMessage(window->Hwnd(), WM_ZVC_PLAYPAUSED, 4, 4));
    const HWND second = window->Hwnd();
    // The message is still queued here; the event pass below gives its wake-up the chance to run
    // after the object is gone.
    window.reset();
    EXPECT_FALSE(PostMessage(second, WM_ZVC_PLAYPAUSED, 5, 5));
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, 0);
}

TEST(QtWindowBinding, SendRunsTheHandlerOnTheGuiThreadAndReturnsItsResult) {
    std::vector<bool> onGui;
    QtWindowBinding window([&](UINT m, WPARAM w, LPARAM l) -> LRESULT {
        onGui.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
        return static_cast<LRESULT>(m + w + l);
    });
    // The handler returns the sum of its arguments, 1127 + 5 + 7 = 1139, so the result shows that
    // all three arrived.
    EXPECT_EQ(SendMessage(window.Hwnd(), 1127, 5, 7), 1139) << "from the GUI thread: at once";

    std::atomic<LRESULT> fromWorker{-1};
    const HWND hwnd = window.Hwnd();
    std::thread worker([&] { fromWorker = SendMessage(hwnd, 1132, 1, 2); });
    // The loop has to run before the join: the worker stays blocked until this thread handles its
    // message, and joining first would leave each waiting for the other. The -1 marks that no
    // answer has come yet; the answer is 1132 + 1 + 2 = 1135.
    ASSERT_TRUE(PumpUntil([&] { return fromWorker.load() != -1; }));
    worker.join();
    EXPECT_EQ(fromWorker.load(), 1135);
    ASSERT_EQ(onGui.size(), 2u);
    EXPECT_TRUE(onGui[0]);
    EXPECT_TRUE(onGui[1]) << "a send from a worker runs on the GUI thread";
}

TEST(QtWindowBinding, AWorkerWaitingInSendIsReleasedByTheUnbind) {
    // The handler's 7 and the initial -1 both differ from the 0 expected at the end, so 0 can only
    // come from a send released without being handled.
    QtWindowBinding window([](UINT, WPARAM, LPARAM) -> LRESULT { return 7; });
    const HWND hwnd = window.Hwnd();
    std::atomic<bool> sending{false};
    std::atomic<LRESULT> result{-1};
    std::thread worker([&] {
        sending = true;
        result = SendMessage(hwnd, 1132, 0, 0);
    });
    while (!sending || window.PendingCount() == 0) std::this_thread::yield();
    // The loop above waited without pumping events, so the message is still pending and the worker
    // has no other way out of its send.
    window.Unbind();  // must not wait for the worker forever
    worker.join();
    EXPECT_EQ(result.load(), 0);
}

// A window whose id is bound for its lifetime: the binding is its last
// member, so it is unbound before anything its handler uses goes away.
class PaneWidget : public QWidget {
public:
    explicit PaneWidget(std::atomic<int>& handled)
        : handled_(handled), binding_([this](UINT, WPARAM, LPARAM) -> LRESULT {
              // Touches a member on purpose: a call arriving after destruction would write into a
              // vector that no longer exists.
              frames_.push_back(1);
              ++handled_;
              return 0;
          }) {}
    HWND Hwnd() const { return binding_.Hwnd(); }

private:
    std::atomic<int>& handled_;
    std::vector<int> frames_;
    QtWindowBinding binding_;
};

TEST(QtWindowBinding, AWindowDestroyedWhileAWorkerPostsToItIsNeverCalledAgain) {
    std::atomic<int> handled{0};
    auto pane = std::make_unique<PaneWidget>(handled);
    const HWND hwnd = pane->Hwnd();
    std::atomic<bool> stop{false};
    std::atomic<int> posted{0};
    std::thread worker([&] {
        while (!stop && PostMessage(hwnd, WM_ZVC_NEWFRAME, static_cast<WPARAM>(-1), -1)) ++posted;
    });
    ASSERT_TRUE(PumpUntil([&] { return handled.load() >= 50; }));
    pane.reset();  // while the worker still posts
    const int atDestruction = handled.load();
    // The stop flag is still false here, so the worker's loop can end only through a failed post.
    worker.join();  // its next post fails: the id is gone
    stop = true;
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(handled.load(), atDestruction);
    EXPECT_FALSE(IsWindow(hwnd));
    // Every handled message was posted first, and after the join the worker's count is complete,
    // so it cannot be the smaller one.
    EXPECT_GE(posted.load(), atDestruction);
}

TEST(QtWindowBinding, CoalescedNotificationsQueueOnceUntilHandled) {
    std::vector<std::pair<UINT, WPARAM>> handled;
    QtWindowBinding window([&](UINT m, WPARAM w, LPARAM) -> LRESULT {
        handled.emplace_back(m, w);
        return 0;
    });
    window.SetCoalesced(WM_ZVC_NEWFRAME);
    const WPARAM live = static_cast<WPARAM>(-1);
    for (int i = 0; i < 5; ++i) PostMessage(window.Hwnd(), WM_ZVC_NEWFRAME, live, -1);
    PostMessage(window.Hwnd(), WM_ZVC_NEWFRAME, 3, 3);
    PostMessage(window.Hwnd(), WM_ZVC_PLAYPAUSED, live, -1);
    PostMessage(window.Hwnd(), WM_ZVC_PLAYPAUSED, live, -1);
    // The five equal NEWFRAME posts count once, the one with 3 is kept because its parameters
    // differ, and the two PLAYPAUSED posts both stay since that message was not set as coalesced:
    // 1 + 1 + 2 = 4.
    EXPECT_EQ(window.PendingCount(), 4u);
    // Takes out both PLAYPAUSED messages and leaves the two NEWFRAME ones in their order.
    EXPECT_EQ(kdx::RemovePostedMessages(window.Hwnd(), WM_ZVC_PLAYPAUSED), 2u);
    ASSERT_TRUE(PumpUntil([&] { return handled.size() == 2; }));
    EXPECT_EQ(handled[0], std::make_pair(WM_ZVC_NEWFRAME, live));
    EXPECT_EQ(handled[1], std::make_pair(WM_ZVC_NEWFRAME, WPARAM{3}));

    PostMessage(window.Hwnd(), WM_ZVC_NEWFRAME, live, -1);
    ASSERT_TRUE(PumpUntil([&] { return handled.size() == 3; })) << "handled ones no longer hold back a new one";
}

}  // namespace
