// The live and multi-window live threads over a simulated live source, in
// virtual time: starting, priorities, the camera-busy skip, a failed live
// update tried again, stopping, and notifications that follow a recording across
// another recording's Exit.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "recording_container/camera_busy_flag.h"
#include "recording_container/tests/support/thread_test_support.h"
#include "recording_container/zvc_live_probe.h"
#include "recording_container/zvc_messages.h"
#include "recording_container/zvc_sync_settings.h"
#include "recording_container/zvc_worker_threads.h"

namespace {

using zvctest::LiveRecording;
using zvctest::Note;
using zvctest::Notes;
using zvctest::OwnerWindow;
using zvctest::Settle;
using zvctest::TestRecording;
using zvctest::WaitForFlag;
using zvctest::WaitForNotes;

constexpr Note kLiveFrame{WM_ZVC_NEWFRAME, -1, -1};

class LiveThreadTest : public zvctest::VirtualTimeTest {
protected:
    void SetUp() override {
        VirtualTimeTest::SetUp();
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(live_[i].Init(window_[i].Hwnd()), 1);
            ASSERT_TRUE(live_[i].SetFrames(1, 16, 8, 8));
        }
    }
    void TearDown() override {
        live_[0].OnMultiLiveThread(0, 0);
        for (auto& r : live_) {
            r.OnLiveThread(0, 0);
            r.Exit();
        }
        VirtualTimeTest::TearDown();
    }

    OwnerWindow window_[2];
    LiveRecording live_[2];
};

TEST_F(LiveThreadTest, ARefusedPriorityLeavesTheCameraLive) {
    EXPECT_EQ(live_[0].OnLiveThread(1, 3), 0);
    EXPECT_EQ(live_[0].IsLive(), 1);
    EXPECT_EQ(live_[0].IsLiveThread(), 0);
    live_[1].refuseLive = 1;
    EXPECT_EQ(live_[1].OnLiveThread(1, 0), 0);
    EXPECT_EQ(live_[1].IsLiveThread(), 0);
    live_[0].refuseLive = 1;
    EXPECT_EQ(live_[0].OnLiveThread(1, 0), 1);  // already live
}

TEST_F(LiveThreadTest, TheThreadPostsALiveFrameEachPeriodAndSkipsWhileTheCameraIsBusy) {
    ASSERT_EQ(live_[0].OnLiveThread(1, THREAD_PRIORITY_BELOW_NORMAL), 1);
    EXPECT_EQ(live_[0].IsLiveThread(), 1);
    const DWORD thread = live_[0].LiveThreadId();
    Advance(11);
    ASSERT_TRUE(Settle(thread));
    EXPECT_EQ(live_[0].updates.load(), 0);
    Advance(1);
    ASSERT_TRUE(WaitForNotes(window_[0], 1));
    ZvcCameraBusyFlag() = 1;
    Advance(12);
    ASSERT_TRUE(Settle(thread));
    EXPECT_EQ(live_[0].updates.load(), 1);
    ZvcCameraBusyFlag() = 0;
    Advance(12);
    ASSERT_TRUE(WaitForNotes(window_[0], 2));
    EXPECT_EQ(Notes(window_[0]), (std::vector<Note>{kLiveFrame, kLiveFrame}));
    // The picture is the live source's second one.
    EXPECT_EQ(TestRecording::FrameNumberOfRow(live_[0].GetWindowsImage(nullptr, nullptr)), 2);

    // A running thread only gets the new priority.
    ASSERT_EQ(live_[0].OnLiveThread(1, THREAD_PRIORITY_HIGHEST), 1);
    EXPECT_EQ(live_[0].LiveThreadId(), thread);
    EXPECT_EQ(live_[0].LiveThreadPriority(), THREAD_PRIORITY_HIGHEST);
    EXPECT_EQ(ZvcLastLivePriority().load(), THREAD_PRIORITY_HIGHEST);

    ASSERT_EQ(live_[0].OnLiveThread(0, 0), 1);
    EXPECT_EQ(live_[0].IsLiveThread(), 0);
}

// A live picture that cannot be fetched does not end the thread: the
// camera is tried again one retry period after the failure, and its
// pictures come again once it answers.
TEST_F(LiveThreadTest, AFailedLiveUpdateIsTriedAgainAfterTheRetryPeriod) {
    live_[0].failAtUpdate = 2;
    ASSERT_EQ(live_[0].OnLiveThread(1, 0), 1);
    const DWORD thread = live_[0].LiveThreadId();
    Advance(12);
    ASSERT_TRUE(WaitForNotes(window_[0], 1));
    Advance(12);
    ASSERT_TRUE(WaitForFlag([&] { return live_[0].updates.load(); }, 2));
    // Live periods pass without a try until the retry period is over.
    Advance(12);
    ASSERT_TRUE(Settle(thread));
    Advance(zvc::kLostCameraRetryMs - 24);
    ASSERT_TRUE(Settle(thread));
    EXPECT_EQ(live_[0].updates.load(), 2);
    EXPECT_EQ(live_[0].IsLiveThread(), 1);
    Advance(12);
    ASSERT_TRUE(WaitForNotes(window_[0], 2));
    // Back at the live period.
    Advance(12);
    ASSERT_TRUE(WaitForNotes(window_[0], 3));
    EXPECT_EQ(Notes(window_[0]), (std::vector<Note>{kLiveFrame, kLiveFrame, kLiveFrame}));
    EXPECT_EQ(live_[0].updates.load(), 4);
}

// Every row of a display copy (bottom-up) shows the same frame; that frame,
// or -1 when the rows differ.
int WholeFrameOf(const BYTE* copy, int width, int height, int bits) {
    const uint64_t stride = CImageData::RowBytes(width, bits);
    const int32_t first = TestRecording::FrameNumberOfRow(copy);
    for (int y = 1; y < height; ++y)
        if (TestRecording::FrameNumberOfRow(copy + y * stride) != first) return -1;
    return first;
}

TEST_F(LiveThreadTest, ADisplayCopyDoesNotWaitOutALiveTransfer) {
    ASSERT_EQ(live_[0].OnLiveThread(1, 0), 1);
    Advance(12);
    ASSERT_TRUE(WaitForNotes(window_[0], 1));

    // The next transfer stops half-way through its picture.
    live_[0].Hold();
    Advance(12);
    ASSERT_TRUE(live_[0].WaitUntilHeld());
    auto copy = std::async(std::launch::async, [&] {
        return WholeFrameOf(live_[0].GetWindowsImage(nullptr, nullptr), 16, 8, 8);
    });
    const bool waited = copy.wait_for(std::chrono::seconds(5)) != std::future_status::ready;
    live_[0].Release();
    ASSERT_FALSE(waited) << "the display copy waited for the camera transfer";
    // The copy is the last whole picture.
    EXPECT_EQ(copy.get(), 1);

    ASSERT_TRUE(WaitForNotes(window_[0], 2));
    EXPECT_EQ(WholeFrameOf(live_[0].GetWindowsImage(nullptr, nullptr), 16, 8, 8), 2);
}

TEST_F(LiveThreadTest, LiveDisplayCopiesAreAlwaysWholePictures) {
    ASSERT_TRUE(live_[0].SetFrames(1, 128, 128, 24));
    ASSERT_EQ(live_[0].OnLiveThread(1, 0), 1);
    // Time runs on by itself while the owner copies picture after picture.
    std::atomic<bool> stop{false};
    std::thread clock([&] {
        while (!stop) {
            Advance(12);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    int last = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int i = 0; live_[0].updates.load() < 200 && std::chrono::steady_clock::now() < deadline; ++i) {
        const int frame = WholeFrameOf(live_[0].GetWindowsImage(nullptr, nullptr), 128, 128, 24);
        EXPECT_NE(frame, -1) << i;
        EXPECT_GE(frame, last) << i;
        if (frame == -1 || frame < last) break;
        last = frame;
    }
    stop = true;
    clock.join();
    EXPECT_GE(live_[0].updates.load(), 200);
    EXPECT_GT(last, 0);
}

// The worker threads look at the tick counter, then wait for their next
// tick: a clock move that lands between the look and the wait is not waited
// for again, also where the counter wraps. Measured from the start of the
// wait, the thread would sleep a further period the test never gives it.
TEST_F(LiveThreadTest, ATickWaitEndsAtItsDueTickWhereverTheWaitBegins) {
    for (const uint64_t startMs : {uint64_t{1000}, uint64_t{0xFFFFFFF8}}) {
        SCOPED_TRACE(startMs);
        kdx::Clock::Instance().UseVirtualTime(true, startMs);
        std::atomic<int> stage{0};
        kdx::Thread worker;
        ASSERT_TRUE(worker.Start([&]() -> DWORD {
            const DWORD last = GetTickCount();
            stage = 1;
            WaitForFlag([&] { return stage.load(); }, 2);  // the clock moves here
            zvc::WaitForTick(last + 12);  // due already
            stage = 3;
            zvc::WaitForTick(last + 24);
            stage = 4;
            return 0;
        }));
        ASSERT_TRUE(WaitForFlag([&] { return stage.load(); }, 1));
        Advance(12);
        stage = 2;
        EXPECT_TRUE(WaitForFlag([&] { return stage.load(); }, 3));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(stage.load(), 3);  // the next tick is 12 ms of clock away
        Advance(12);
        EXPECT_TRUE(WaitForFlag([&] { return stage.load(); }, 4));
        if (stage.load() != 4) PostThreadMessage(worker.Id(), WM_NULL, 0, 0);
        ASSERT_TRUE(worker.Join(INFINITE));
    }
}

TEST_F(LiveThreadTest, TheMultiLiveThreadRefreshesEveryLiveCamera) {
    OwnerWindow fileWindow;
    TestRecording file;  // not a camera: left alone
    ASSERT_EQ(file.Init(fileWindow.Hwnd()), 1);
    ASSERT_EQ(live_[0].OnMultiLiveThread(1, 0), 1);
    EXPECT_EQ(live_[1].IsMultiLiveThread(), 1);
    EXPECT_EQ(live_[0].IsLive(), 1);
    EXPECT_EQ(live_[1].IsLive(), 1);
    Advance(33);
    ASSERT_TRUE(WaitForNotes(window_[0], 1));
    ASSERT_TRUE(WaitForNotes(window_[1], 1));
    EXPECT_EQ(live_[1].updates.load(), 1);

    // A zoomed view lengthens the period: 33 x 2.
    live_[1].SetZoomRate(2.0);
    Advance(33);
    ASSERT_TRUE(Settle(ZvcMultiLiveThread().ThreadId()));
    EXPECT_EQ(live_[1].updates.load(), 1);
    Advance(33);
    ASSERT_TRUE(WaitForNotes(window_[1], 2));

    // The starter's live update fails once: the other camera goes on, the
    // starter is tried again on the side and comes back when it answers.
    const int failed = live_[0].updates.load() + 1;
    live_[0].failAtUpdate = failed;
    const size_t starterNotes = Notes(window_[0]).size();
    for (size_t tick = 1; tick <= 3; ++tick) {
        Advance(66);
        ASSERT_TRUE(WaitForNotes(window_[1], 2 + tick));
        ASSERT_TRUE(Settle(ZvcMultiLiveThread().ThreadId()));
    }
    EXPECT_EQ(Notes(window_[0]).size(), starterNotes);
    EXPECT_EQ(live_[0].updates.load(), failed);
    Advance(zvc::kLostCameraRetryMs);
    ASSERT_TRUE(WaitForFlag([&] { return live_[0].updates.load() > failed ? 1 : 0; }, 1));
    // The probe's answer is taken at the next tick after the probe has
    // returned, which may be a tick after its update.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Notes(window_[0]).size() <= starterNotes && std::chrono::steady_clock::now() < deadline) {
        Advance(66);
        ASSERT_TRUE(Settle(ZvcMultiLiveThread().ThreadId()));
    }
    ASSERT_TRUE(WaitForNotes(window_[0], starterNotes + 1));
    EXPECT_EQ(CZvcData::IsMultiLiveThreadRunning(), 1);
    EXPECT_TRUE(Notes(fileWindow).empty());
    file.Exit();
}

TEST_F(LiveThreadTest, StoppingMultiLiveLeavesSynchronisedPlayRunning) {
    OwnerWindow w0, w1;
    TestRecording a, b;
    ASSERT_EQ(a.Init(w0.Hwnd()), 1);
    ASSERT_EQ(b.Init(w1.Hwnd()), 1);
    for (TestRecording* r : {&a, &b}) {
        ASSERT_TRUE(r->SetFrames(50, 8, 4, 8));
        r->SetUseSyncPlay(1);
    }
    ASSERT_EQ(a.SyncPlay(6, 0), 1);
    ASSERT_EQ(live_[0].OnMultiLiveThread(1, 0), 1);
    ASSERT_EQ(live_[0].OnMultiLiveThread(0, 0), 1);
    EXPECT_EQ(CZvcData::IsMultiLiveThreadRunning(), 0);
    EXPECT_EQ(CZvcData::IsSyncPlay(), 1);
    Advance(33);
    ASSERT_TRUE(Settle(ZvcSyncPlayThread().ThreadId()));
    EXPECT_EQ(a.SyncPause(), 1);
    EXPECT_EQ(CZvcData::IsSyncPlay(), 0);
    a.Exit();
    b.Exit();
}

TEST_F(LiveThreadTest, NotificationsFollowTheirRecordingAcrossAnotherExit) {
    // Window numbers: first 0, live_[0] 1, live_[1] 2, player 3.
    live_[0].Exit();
    live_[1].Exit();
    OwnerWindow firstWindow, playerWindow;
    TestRecording first, player;
    ASSERT_EQ(first.Init(firstWindow.Hwnd()), 1);
    ASSERT_EQ(live_[0].Init(window_[0].Hwnd()), 1);
    ASSERT_TRUE(live_[0].SetFrames(1, 16, 8, 8));
    ASSERT_EQ(player.Init(playerWindow.Hwnd()), 1);
    ASSERT_TRUE(player.SetFrames(100, 8, 4, 8));
    player.SetInnerCurrentFrame(0);

    ASSERT_EQ(live_[0].OnLiveThread(1, 0), 1);
    ASSERT_EQ(player.Play(2, 0), 1);
    ASSERT_TRUE(Settle(player.PlayThreadId()));
    ASSERT_EQ(first.Exit(), 1);  // live_[0] becomes 0, player 1
    EXPECT_EQ(player.GetWindowNumber(), 1);
    Advance(33);
    ASSERT_TRUE(WaitForNotes(window_[0], 1));
    ASSERT_TRUE(WaitForNotes(playerWindow, 1));
    EXPECT_EQ(Notes(window_[0]).front(), kLiveFrame);
    EXPECT_EQ(Notes(playerWindow, false).front(), (Note{WM_ZVC_NEWFRAME, 0, 1}));
    EXPECT_TRUE(Notes(firstWindow).empty());
    ASSERT_EQ(player.Pause(), 1);
    player.Exit();
}

}  // namespace
