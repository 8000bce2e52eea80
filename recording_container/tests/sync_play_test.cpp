// Synchronised playback over several recordings in virtual time: the
// members show frames at the same distance from their own reference, a
// member with a shorter recording keeps its last frame, and the
// synchronised steps, go-tos and commands with their messages.
#include <gtest/gtest.h>

#include <memory>

#include "driver_api/driver_proc.h"
#include "recording_container/tests/support/thread_test_support.h"
#include "recording_container/zvc_messages.h"
#include "recording_container/zvc_sync_settings.h"

namespace {

using zvctest::Note;
using zvctest::Notes;
using zvctest::OwnerWindow;
using zvctest::TestRecording;
using zvctest::WaitForNotes;

constexpr UINT kSyncNewFrame = WM_ZVC_NEWFRAME;
constexpr UINT kSyncPaused = WM_ZVC_PLAYPAUSED;
constexpr UINT kSyncStopped = WM_ZVC_PLAYSTOPPED;

class SyncPlayTest : public zvctest::VirtualTimeTest {
protected:
    void SetUp() override {
        VirtualTimeTest::SetUp();
        for (int i = 0; i < 3; ++i) ASSERT_EQ(rec_[i].Init(window_[i].Hwnd()), 1);
    }
    void TearDown() override {
        for (auto& r : rec_) r.Exit();
        VirtualTimeTest::TearDown();
    }
    void Use(int i, int frames, int trigger, int current, bool member = true) {
        ASSERT_TRUE(rec_[i].SetFrames(frames, 8, 4, 8, trigger));
        rec_[i].SetInnerCurrentFrame(current);
        rec_[i].SetUseSyncPlay(member ? 1 : 0);
    }
    void Clear() {
        for (auto& w : window_) w.Sink().Clear();
    }
    void Tick(uint64_t ms) {
        Advance(ms);
        ASSERT_TRUE(zvctest::Settle(ZvcSyncPlayThread().ThreadId()));
    }

    OwnerWindow window_[3];
    TestRecording rec_[3];
};

TEST_F(SyncPlayTest, GoAnyFrameMovesEveryMemberByTheSameDistanceFromItsTrigger) {
    Use(0, 200, 40, 0);
    Use(1, 200, 100, 0);
    Use(2, 200, 0, 7, false);
    ASSERT_EQ(rec_[0].SyncGoAnyFrame(50), 1);
    EXPECT_EQ(Notes(window_[0]), (std::vector<Note>{{kSyncPaused, 50, 11}}));
    EXPECT_EQ(Notes(window_[1]), (std::vector<Note>{{kSyncPaused, 110, 11}}));
    EXPECT_TRUE(Notes(window_[2]).empty());
    EXPECT_EQ(rec_[2].GetInnerCurrentFrame(), 7);
    EXPECT_EQ(CZvcData::GetSyncPlayMode(), 1);

    // Held inside each member's recording.
    Clear();
    ASSERT_EQ(rec_[0].SyncGoAnyFrame(170), 1);
    EXPECT_EQ(Notes(window_[1]), (std::vector<Note>{{kSyncPaused, 199, 100}}));
}

TEST_F(SyncPlayTest, AMemberWithAShorterRecordingKeepsItsLastFrame) {
    Use(0, 100, 0, 18);
    Use(1, 20, 0, 0);
    ASSERT_EQ(rec_[0].SyncPlay(6, 0), 1);
    EXPECT_EQ(CZvcData::IsSyncPlay(), 1);
    ASSERT_TRUE(WaitForNotes(window_[0], 1));  // the first tick comes at once
    Tick(33);
    Tick(33);
    ASSERT_EQ(rec_[0].SyncPause(), 1);
    EXPECT_EQ(Notes(window_[0], false),
              (std::vector<Note>{{kSyncNewFrame, 18, 19}, {kSyncNewFrame, 19, 20}, {kSyncNewFrame, 20, 21},
                                 {kSyncPaused, 20, 21}, {kSyncPaused, 20, 21}}));
    // No frame 20 in the shorter recording: it stays at 19, and no error.
    EXPECT_EQ(Notes(window_[1], false),
              (std::vector<Note>{{kSyncNewFrame, 18, 19}, {kSyncNewFrame, 19, 20}, {kSyncNewFrame, 19, 20},
                                 {kSyncPaused, 19, 20}, {kSyncPaused, 19, 20}}));
    EXPECT_EQ(CZvcData::IsSyncPlay(), 0);
    EXPECT_EQ(CZvcData::GetSyncPlayMode(), 1);
}

TEST_F(SyncPlayTest, AStopShowsEveryMembersStartAndLeavesThemStopped) {
    Use(0, 100, 10, 30);
    Use(1, 100, 50, 0);
    rec_[1].SetInnerAreaStartFrame(5);
    ASSERT_EQ(rec_[0].SyncPlay(6, 0), 1);
    ASSERT_TRUE(WaitForNotes(window_[0], 1));
    ASSERT_EQ(rec_[0].SyncStop(), 1);
    ASSERT_TRUE(WaitForNotes(window_[1], 4));
    EXPECT_EQ(Notes(window_[1], false),
              (std::vector<Note>{{kSyncNewFrame, 70, 21}, {kSyncNewFrame, 5, -45}, {kSyncStopped, 5, -45}, {kSyncPaused, 5, -45}}));
    EXPECT_EQ(rec_[1].GetPlayMode(), 0);
    EXPECT_EQ(CZvcData::GetSyncPlayMode(), 1);
}

// While the starter's owner has not drawn its last frame (buffer locked) the
// thread shows nothing, however much time passes, and waits for the owner
// instead of looking again: the owner's clear alone, with the clock
// standing still, lets the frames that time is worth through. A command
// still reaches a thread that waits so.
TEST_F(SyncPlayTest, ALockedBufferHoldsTheThreadUntilTheOwnerClearsIt) {
    Use(0, 100, 0, 10);
    Use(1, 100, 20, 30);
    ASSERT_EQ(rec_[0].SyncPlay(6, 0), 1);
    ASSERT_TRUE(WaitForNotes(window_[1], 1));  // the first tick comes at once
    rec_[0].LockBuffer();
    Tick(33);
    Tick(33);
    Tick(33);
    EXPECT_EQ(Notes(window_[0], false), (std::vector<Note>{{kSyncNewFrame, 10, 11}}));
    EXPECT_EQ(Notes(window_[1], false), (std::vector<Note>{{kSyncNewFrame, 30, 11}}));

    // Drawn: the next frame comes, then three frames on for the 99 ms.
    rec_[0].UnLockBuffer();
    ASSERT_TRUE(WaitForNotes(window_[1], 2));
    Tick(33);
    EXPECT_EQ(Notes(window_[0], false),
              (std::vector<Note>{{kSyncNewFrame, 10, 11}, {kSyncNewFrame, 11, 12}, {kSyncNewFrame, 14, 15}}));
    EXPECT_EQ(Notes(window_[1], false),
              (std::vector<Note>{{kSyncNewFrame, 30, 11}, {kSyncNewFrame, 31, 12}, {kSyncNewFrame, 34, 15}}));

    rec_[0].LockBuffer();
    Tick(33);
    Clear();
    ASSERT_EQ(rec_[0].SyncPause(), 1);
    EXPECT_EQ(CZvcData::IsSyncPlay(), 0);
    EXPECT_EQ(Notes(window_[0], false), (std::vector<Note>{{kSyncPaused, 14, 15}, {kSyncPaused, 14, 15}}));
    rec_[0].UnLockBuffer();
}

TEST_F(SyncPlayTest, StateConflicts) {
    Use(0, 100, 0, 0);
    Use(1, 100, 0, 0);
    // Not a synchronised mode: refused without a message.
    EXPECT_EQ(rec_[0].SyncPlay(2, 0), 0);
    EXPECT_TRUE(Notes(window_[0]).empty());

    ASSERT_EQ(rec_[0].SyncPlay(7, 0), 1);
    EXPECT_EQ(rec_[1].Play(2, 0), 0);
    EXPECT_EQ(rec_[1].GetErrorCode(), -14);
    EXPECT_EQ(rec_[1].Stop(), 0);
    // Settings reach the running thread.
    ASSERT_EQ(rec_[1].SetSyncPlayRate(50), 1);
    ASSERT_TRUE(zvctest::Settle(ZvcSyncPlayThread().ThreadId()));
    EXPECT_EQ(CZvcData::GetSyncPlayRate(), 50);
    ASSERT_EQ(rec_[0].SyncPause(), 1);

    ASSERT_EQ(rec_[1].Play(2, 0), 1);
    EXPECT_EQ(rec_[1].SetSyncRepeatPlay(0), 0);
    EXPECT_EQ(rec_[1].SyncPlay(6, 0), 0);
    EXPECT_EQ(rec_[1].GetErrorCode(), -14);
    ASSERT_EQ(rec_[1].Pause(), 1);
}

TEST_F(SyncPlayTest, StepForwardMovesEveryMemberThatCan) {
    Use(0, 100, 0, 99);
    Use(1, 100, 0, 10);
    ASSERT_EQ(rec_[0].SyncStepFoward(), 1);
    EXPECT_EQ(Notes(window_[0]), (std::vector<Note>{{WM_ZVC_ERROR, -13, 0}}));
    EXPECT_EQ(Notes(window_[1]), (std::vector<Note>{{kSyncPaused, 11, 12}}));
}

TEST_F(SyncPlayTest, GoTriggerGoesToEachMembersTriggerOrNextSegment) {
    Use(0, 100, 20, 0);
    Use(1, 100, 0, 42);
    Use(2, 100, 0, 42);
    CAMERAINFOHEADER& random = *rec_[1].GetCameraInfoHeaderAddress();
    random.triggerMode = TRIGGER_RANDOM;
    random.randomFrames = 25;
    CAMERAINFOHEADER& noSegments = *rec_[2].GetCameraInfoHeaderAddress();
    noSegments.triggerMode = TRIGGER_RANDOM_CENTER;
    noSegments.randomFrames = 0;
    ASSERT_EQ(rec_[0].SyncGoTrigger(), 1);
    EXPECT_EQ(rec_[0].GetInnerCurrentFrame(), 20);
    EXPECT_EQ(rec_[1].GetInnerCurrentFrame(), 50);
    EXPECT_EQ(rec_[2].GetInnerCurrentFrame(), 0);
}

}  // namespace
