// The worker threads over camera recordings of the scripted camera module
// with three cameras, in virtual time: the multi-window live thread
// refreshing every live camera into its own window, and synchronised play
// of the cameras' memories, each showing the frame at the same distance
// from its own trigger, with the exact messages each window receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>

#include "recording_container/tests/support/scripted_container.h"
#include "recording_container/tests/support/thread_test_support.h"
#include "recording_container/zvc_sync_settings.h"

namespace {

using zvctest::Note;
using zvctest::Notes;
using zvctest::OwnerWindow;
using zvctest::ScriptedContainer;
using zvctest::Settle;
using zvctest::WaitForFlag;
using zvctest::WaitForNotes;

constexpr Note kImageSize{WM_ZVC_IMAGESIZE, 64, 32};
constexpr Note kLiveFrame{WM_ZVC_NEWFRAME, -1, -1};
constexpr UINT kNew = WM_ZVC_NEWFRAME;
constexpr UINT kPaused = WM_ZVC_PLAYPAUSED;

// Device frame number at the start of a scripted frame.
int32_t ThreadDeviceFrameOf(const BYTE* bits) {
    int32_t n;
    std::memcpy(&n, bits, 4);
    return n;
}

class CameraThreadsTest : public camtest::ScriptedModuleTest {
protected:
    void SetUp() override {
        scripted::Reset(3);
        ZvcCameraBusyFlag().store(0);
        zvctest::ResetSyncSettings();
        for (int i = 0; i < 3; ++i) {
            camera_[i] = std::make_unique<ScriptedContainer>();
            ASSERT_EQ(camera_[i]->Init(window_[i].Hwnd(), 0), 1);
            ASSERT_EQ(camera_[i]->InitCamera(i + 1), 1);
            window_[i].Sink().Clear();
        }
    }
    void TearDown() override {
        camera_[0]->OnMultiLiveThread(0, 0);
        for (auto& c : camera_) {
            c->Exit();
            c.reset();
        }
        camtest::ScriptedModuleTest::TearDown();
    }
    static void Advance(uint64_t ms) { kdx::Clock::Instance().AdvanceMs(ms); }
    // A camera recording of frames 0 .. end with its trigger, at `current`,
    // taking part in synchronised play.
    void Memory(int i, int end, int trigger, int current) {
        ScriptedContainer& c = *camera_[i];
        c.SetData(1);
        c.SetInnerFrame(FRAME_PARAMS{0, end, end + 1, 0, end, end + 1, current, trigger, trigger});
        c.SetUseSyncPlay(1);
    }

    std::array<OwnerWindow, 3> window_;
    std::array<std::unique_ptr<ScriptedContainer>, 3> camera_;
};

TEST_F(CameraThreadsTest, MultiLiveRefreshesEachCameraIntoItsOwnWindow) {
    ASSERT_EQ(camera_[0]->OnMultiLiveThread(1, 0), 1);
    const DWORD thread = ZvcMultiLiveThread().ThreadId();
    for (auto& c : camera_) EXPECT_EQ(c->IsLive(), 1);
    Advance(32);
    ASSERT_TRUE(Settle(thread));
    for (auto& w : window_) EXPECT_EQ(Notes(w), (std::vector<Note>{kImageSize}));
    Advance(1);
    for (auto& w : window_) ASSERT_TRUE(WaitForNotes(w, 2));
    // Each picture is its camera's live frame (device frame 0).
    for (auto& c : camera_) EXPECT_EQ(ThreadDeviceFrameOf(c->GetImageBuff()), 0);

    // A window that is drawing (stop-live) is refreshed but not told.
    camera_[1]->SetStopLive(1);
    Advance(33);
    ASSERT_TRUE(WaitForNotes(window_[0], 3));
    ASSERT_TRUE(WaitForNotes(window_[2], 3));
    ASSERT_TRUE(Settle(thread));
    camera_[1]->SetStopLive(0);

    // Camera 3's live transfer fails: it is passed over with the module's
    // answer as its error (and tried again on the side a retry period
    // later), the others go on.
    scripted::Camera(3).Answer(DP_TRANSFER_FRAME, DP_RESULT_UNSUPPORTED);
    Advance(33);
    ASSERT_TRUE(WaitForNotes(window_[0], 4));
    ASSERT_TRUE(WaitForNotes(window_[1], 3));
    ASSERT_TRUE(Settle(thread));
    Advance(33);
    ASSERT_TRUE(WaitForNotes(window_[0], 5));
    ASSERT_TRUE(Settle(thread));
    EXPECT_EQ(Notes(window_[0]), (std::vector<Note>{kImageSize, kLiveFrame, kLiveFrame, kLiveFrame, kLiveFrame}));
    EXPECT_EQ(Notes(window_[1]), (std::vector<Note>{kImageSize, kLiveFrame, kLiveFrame, kLiveFrame}));
    EXPECT_EQ(Notes(window_[2]),
              (std::vector<Note>{kImageSize, kLiveFrame, kLiveFrame, Note{WM_ZVC_ERROR, DP_RESULT_UNSUPPORTED, 0}}));

    // The starting camera's transfer fails as well: camera 2 goes on.
    scripted::Camera(1).Answer(DP_TRANSFER_FRAME, DP_RESULT_UNSUPPORTED);
    Advance(33);
    ASSERT_TRUE(WaitForNotes(window_[1], 4));
    Advance(33);
    ASSERT_TRUE(WaitForNotes(window_[1], 5));
    ASSERT_TRUE(Settle(thread));
    EXPECT_EQ(CZvcData::IsMultiLiveThreadRunning(), 1);
    EXPECT_EQ(Notes(window_[0]).back(), (Note{WM_ZVC_ERROR, DP_RESULT_UNSUPPORTED, 0}));
}

// Lets the clock run on in live periods, each one seen by the multi-window
// live thread, until `done` holds; false when it never does.
bool RunLiveTicksUntil(DWORD thread, const std::function<bool()>& done, int maxTicks = 2000) {
    for (int tick = 0; tick < maxTicks; ++tick) {
        if (done()) return true;
        kdx::Clock::Instance().AdvanceMs(33);
        if (!Settle(thread)) return false;
    }
    return done();
}

size_t CountOf(const std::vector<Note>& notes, const Note& note) {
    return static_cast<size_t>(std::count(notes.begin(), notes.end(), note));
}

constexpr Note kNoAnswer{WM_ZVC_ERROR, ZVC_TIMEOUT, 0};

// Camera 1, which started the multi-window live thread, stops answering for
// seven seconds: the module answers busy, and a try waits out the
// camera-control library's whole busy wait before it fails. Its window is
// told, camera 1 is passed over while it is tried on the side, cameras 2 and
// 3 keep their live pictures every period, and camera 1's live pictures come
// back once it answers again.
TEST_F(CameraThreadsTest, MultiLivePassesOverACameraThatStopsAnsweringUntilItAnswersAgain) {
    ASSERT_EQ(camera_[0]->OnMultiLiveThread(1, 0), 1);
    const DWORD thread = ZvcMultiLiveThread().ThreadId();
    Advance(33);
    for (auto& w : window_) ASSERT_TRUE(WaitForNotes(w, 2));
    ASSERT_TRUE(Settle(thread));
    for (auto& w : window_) w.Sink().Clear();

    scripted::Camera(1).MessageBusy(DP_TRANSFER_FRAME, 7000, 50);
    Advance(33);
    // The round goes on past camera 1's failure to cameras 2 and 3.
    for (auto& w : window_) ASSERT_TRUE(WaitForNotes(w, 1));
    EXPECT_EQ(Notes(window_[0]), (std::vector<Note>{kNoAnswer}));
    // That round lasted the busy wait: the next is due at once, and comes
    // before the thread waits for a period again.
    ASSERT_TRUE(Settle(thread));
    EXPECT_EQ(CountOf(Notes(window_[1]), kLiveFrame), 2u);
    EXPECT_EQ(CountOf(Notes(window_[2]), kLiveFrame), 2u);
    window_[1].Sink().Clear();
    window_[2].Sink().Clear();

    // Twenty live periods while camera 1 is lost: a live picture of camera
    // 2 and camera 3 in each, none of camera 1.
    for (size_t tick = 1; tick <= 20; ++tick) {
        Advance(33);
        ASSERT_TRUE(WaitForNotes(window_[1], tick));
        ASSERT_TRUE(WaitForNotes(window_[2], tick));
    }
    ASSERT_TRUE(Settle(thread));
    EXPECT_EQ(CountOf(Notes(window_[1]), kLiveFrame), 20u);
    EXPECT_EQ(CountOf(Notes(window_[2]), kLiveFrame), 20u);
    EXPECT_EQ(Notes(window_[0]), (std::vector<Note>{kNoAnswer}));

    // Camera 1 answers again: it is live again, and was told of the loss
    // once.
    ASSERT_TRUE(RunLiveTicksUntil(thread, [&] { return CountOf(Notes(window_[0]), kLiveFrame) >= 2; }));
    EXPECT_EQ(Notes(window_[0]).front(), kNoAnswer);
    EXPECT_EQ(CountOf(Notes(window_[0]), kNoAnswer), 1u);
    EXPECT_EQ(ThreadDeviceFrameOf(camera_[0]->GetImageBuff()), 0);
    EXPECT_EQ(CZvcData::IsMultiLiveThreadRunning(), 1);
}

// A camera's own live thread tries its camera again after a failed live
// update, one retry period after the failure, until it answers.
TEST_F(CameraThreadsTest, TheOwnLiveThreadTriesALostCameraAgainUntilItAnswers) {
    ScriptedContainer& c = *camera_[1];
    ASSERT_EQ(c.OnLiveThread(1, 0), 1);
    const DWORD thread = c.LiveThreadId();
    ASSERT_TRUE(RunLiveTicksUntil(thread, [&] { return CountOf(Notes(window_[1]), kLiveFrame) >= 1; }));
    window_[1].Sink().Clear();

    scripted::Camera(2).MessageBusy(DP_TRANSFER_FRAME, 7000, 50);
    ASSERT_TRUE(RunLiveTicksUntil(thread, [&] { return !Notes(window_[1]).empty(); }));
    EXPECT_EQ(Notes(window_[1]), (std::vector<Note>{kNoAnswer}));
    ASSERT_TRUE(RunLiveTicksUntil(thread, [&] { return CountOf(Notes(window_[1]), kLiveFrame) >= 2; }));
    EXPECT_EQ(CountOf(Notes(window_[1]), kNoAnswer), 1u);
    EXPECT_EQ(c.IsLiveThread(), 1);
    c.OnLiveThread(0, 0);
}

// The GUI asks each camera for its kind and name while the live thread
// copies the same cameras' cached parameter records (a dialog opened over a
// live camera window): the getters rewrite those records, so both sides
// take the recording's camera record lock. A race here shows in the thread
// checker's build; in every build the answers stay right and nothing stops.
TEST_F(CameraThreadsTest, GettersOnTheGuiThreadRunBesideTheLiveThread) {
    ASSERT_EQ(camera_[0]->OnMultiLiveThread(1, 0), 1);
    const DWORD thread = ZvcMultiLiveThread().ThreadId();
    const int kind = camera_[1]->GetDeviceType();
    for (int tick = 0; tick < 40; ++tick) {
        Advance(33);
        for (auto& c : camera_) {
            EXPECT_EQ(c->GetDeviceType(), kind);
            char name[64] = {};
            EXPECT_EQ(c->GetDeviceName(name), 1);
            EXPECT_GE(c->GetGainLevel(), -1);
        }
    }
    for (auto& w : window_) ASSERT_TRUE(WaitForNotes(w, 2));
    ASSERT_TRUE(Settle(thread));
    for (auto& c : camera_) EXPECT_EQ(c->IsLive(), 1);
}

TEST_F(CameraThreadsTest, SynchronisedPlayShowsEachCamerasFrameAtTheSameDistanceFromItsTrigger) {
    Memory(0, 99, 40, 40);
    Memory(1, 99, 60, 0);
    Memory(2, 11, 10, 0);  // ends one frame after its trigger
    ASSERT_EQ(camera_[0]->SyncPlay(6, 0), 1);
    // The first tick comes at once; each later one once the clock has moved
    // on by a frame's time, and it is over when every window has its frame.
    for (auto& w : window_) ASSERT_TRUE(WaitForNotes(w, 1));
    for (size_t tick = 1; tick < 3; ++tick) {
        Advance(33);
        for (auto& w : window_) ASSERT_TRUE(WaitForNotes(w, tick + 1)) << tick;
    }
    ASSERT_EQ(camera_[0]->SyncPause(), 1);
    EXPECT_EQ(CZvcData::IsSyncPlay(), 0);
    // Display numbers count from each camera's trigger frame (frame 1).
    EXPECT_EQ(Notes(window_[0], false), (std::vector<Note>{{kNew, 40, 1}, {kNew, 41, 2}, {kNew, 42, 3},
                                                           {kPaused, 42, 3}, {kPaused, 42, 3}}));
    EXPECT_EQ(Notes(window_[1], false), (std::vector<Note>{{kNew, 60, 1}, {kNew, 61, 2}, {kNew, 62, 3},
                                                           {kPaused, 62, 3}, {kPaused, 62, 3}}));
    // Camera 3 has no frame 42: it keeps frame 41.
    EXPECT_EQ(Notes(window_[2], false), (std::vector<Note>{{kNew, 10, 1}, {kNew, 11, 2}, {kNew, 11, 2},
                                                           {kPaused, 11, 2}, {kPaused, 11, 2}}));
    // Each picture is its own camera's memory frame.
    for (int i = 0; i < 3; ++i) {
        ScriptedContainer& c = *camera_[i];
        EXPECT_EQ(ThreadDeviceFrameOf(c.GetImageBuff()), c.Camera().InnerToDeviceFrame(c.GetInnerCurrentFrame())) << i;
    }
}

TEST_F(CameraThreadsTest, ALiveTransferLargerThanThePictureStaysInsideTheBackBuffer) {
    ScriptedContainer& c = *camera_[0];
    ASSERT_EQ(c.OnLive(1), 1);
    // The camera went to 2048 x 1024 on another thread; the picture's
    // geometry (64 x 32) and image buffer have not followed yet.
    const int large = 2048 << 16 | 1024;
    scripted::Camera(1).Property(CP_RESOLUTION, large);
    c.Camera().Params().Resolution = large;
    ASSERT_LT(static_cast<size_t>(c.GetImageBufferSize()), size_t{2048} * 1024);
    ASSERT_EQ(c.UpdateLiveImage(), 1);
    EXPECT_EQ(ThreadDeviceFrameOf(c.GetImageBuff()), 0);
    int w = 0, h = 0;
    c.GetImageSize(w, h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);

    // A resolution whose picture no buffer may hold is refused.
    c.Camera().Params().Resolution = static_cast<int32_t>(0xFFFFFFFFu);
    window_[0].Sink().Clear();
    EXPECT_EQ(c.UpdateLiveImage(), 0);
    EXPECT_EQ(Notes(window_[0]), (std::vector<Note>{{WM_ZVC_ERROR, ZVC_FAILED, 0}}));
}

}  // namespace
