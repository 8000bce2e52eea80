// Go to the trigger in camera recordings over the scripted camera module:
// inner positions, absolute two-stage change frames, the first trigger frame
// after the current one in RandomC and RandomM, random segments of varying
// length on the segmented kinds, and the synchronised jump of every member
// by this camera's kind and the member's own header.
#include <gtest/gtest.h>

#include <vector>

#include "recording_container/tests/support/scripted_container.h"
#include "recording_container/tests/support/test_recording.h"

namespace {

using zvctest::OwnerWindow;
using zvctest::ScriptedContainer;
using zvctest::TestRecording;

struct TriggerSetup {
    int mode;
    int n;         // random frames
    int m;         // random-manual position
    int l = -1;    // two-stage low-to-high
    int h = -1;    // two-stage high-to-low
    int trigger = 50;
};

void ApplyHeader(CZvcData& r, const TriggerSetup& s) {
    CAMERAINFOHEADER* h = r.GetCameraInfoHeaderAddress();
    h->triggerMode = s.mode;
    h->randomFrames = s.n;
    h->randomMFrames2 = s.m;
    h->twoStageLtoH = s.l;
    h->twoStageHtoL = s.h;
}

// The last WM_ZVC_PLAYPAUSED frame posted to a window; -1000 when none.
int LastShown(const OwnerWindow& w) {
    int frame = -1000;
    for (const MSG& m : w.Posted())
        if (m.message == WM_ZVC_PLAYPAUSED) frame = static_cast<int>(static_cast<intptr_t>(m.wParam));
    return frame;
}

class CameraTriggerTest : public zvctest::ScriptedContainerTest {
protected:
    // A camera recording of frames 0-99 of the given kind whose random
    // segments (RandomC, RandomM on the segmented kinds) are `segments`.
    ScriptedContainer& OpenKind(int kind, const std::vector<int>& segments, const TriggerSetup& s) {
        scripted::Camera(1)
            .Property(CP_RANDOM_TRIGGER_TIMES, static_cast<int>(segments.size()))
            .List(DP_GET_RAND_CENTER_MANUAL_FRAMES, segments);
        ScriptedContainer& r = Open();
        r.Camera().Params().DeviceType = kind;
        r.SetData(1);
        r.SetInnerFrame(FRAME_PARAMS{0, 99, 100, 0, 99, 100, 0, s.trigger, s.trigger});
        ApplyHeader(r, s);
        return r;
    }
};

TEST_F(CameraTriggerTest, GoTriggerTargets) {
    const std::vector<int> segments{30, 25, 40};  // sums 30, 55, 95
    struct Case {
        const char* what;
        int kind;
        TriggerSetup setup;
        int current;
        int expected;
    };
    const Case cases[] = {
        {"random: next series frame", 21, {TRIGGER_RANDOM, 20, 0, -1, -1, 10}, 25, 30},
        {"random: past the end wraps to the first", 21, {TRIGGER_RANDOM, 20, 0, -1, -1, 10}, 95, 10},
        {"random N 1: the next frame", 21, {TRIGGER_RANDOM, 1, 0}, 25, 26},
        {"random-manual: first trigger after the current", 21, {TRIGGER_RANDOM_MANUAL, 20, 5}, 34, 35},
        {"random-centre: first trigger after the current", 21, {TRIGGER_RANDOM_CENTER, 20, 0}, 39, 40},
        {"random-centre N 0: the trigger frame", 21, {TRIGGER_RANDOM_CENTER, 0, 0}, 10, 50},
        {"random-manual N -1: the trigger frame", 21, {TRIGGER_RANDOM_MANUAL, -1, 5}, 10, 50},
        {"two-stage after the trigger: absolute LtoH", 21, {TRIGGER_TWO_STAGE_1_2, 0, 0, 70, 90}, 60, 70},
        {"two-stage: absolute HtoL next", 21, {TRIGGER_TWO_STAGE_1_4, 0, 0, 70, 90}, 80, 90},
        {"two-stage: beyond both, the trigger", 21, {TRIGGER_TWO_STAGE_1_8, 0, 0, 70, 90}, 95, 50},
        {"two-stage before the trigger", 21, {TRIGGER_TWO_STAGE_1_2, 0, 0, 20, 40}, 30, 40},
        {"two-stage: negative trigger kept", 21, {TRIGGER_TWO_STAGE_1_2, 0, 0, -1, -1, -5}, 30, -5},
        {"start mode: the trigger", 21, {TRIGGER_START, 20, 0}, 60, 50},
        // Segmented kind: trigger frames sum + M - N = 15, 40, 80.
        {"segments: random-manual", 41, {TRIGGER_RANDOM_MANUAL, 20, 5}, 20, 40},
        {"segments: past the last wraps", 41, {TRIGGER_RANDOM_MANUAL, 20, 5}, 85, 15},
        // sum - N / 2 = 20, 45, 85.
        {"segments: random-centre", 18, {TRIGGER_RANDOM_CENTER, 20, 0}, 50, 85},
        {"segments: random keeps its series", 42, {TRIGGER_RANDOM, 20, 0, -1, -1, 10}, 25, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedContainer& r = OpenKind(c.kind, segments, c.setup);
        r.SetInnerCurrentFrame(c.current);
        const int result = r.GoTrigger();
        if (c.expected < 0) {
            // Outside the recording: the frame cannot be shown.
            EXPECT_EQ(result, 0);
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(r.GetInnerCurrentFrame(), c.expected);
            EXPECT_EQ(LastShown(owner_), c.expected);
        }
        container_.reset();
        camtest::ReleaseModules();
        scripted::Reset();
    }
}

TEST_F(CameraTriggerTest, SegmentsRunningPastTheEndWrapToTheStart) {
    // Trigger frames 15, 40, 100: the last lies beyond frame 99.
    ScriptedContainer& r = OpenKind(41, {30, 25, 60}, {TRIGGER_RANDOM_MANUAL, 20, 5});
    r.SetInnerCurrentFrame(50);
    scripted::ClearCalls();
    ASSERT_EQ(r.GoTrigger(), 1);
    EXPECT_EQ(r.GetInnerCurrentFrame(), 15);
    // The camera was asked for the segments up to the one past the current
    // frame, then for the first again.
    EXPECT_EQ(scripted::CallsOf(DP_GET_RAND_CENTER_MANUAL_FRAMES).size(), 4u);
}

TEST_F(CameraTriggerTest, SyncGoTriggerChoosesByThisCameraAndEachMembersHeader) {
    struct Member {
        TriggerSetup setup;
        int current;
        int onSegmentedKind;  // this camera of kind 41
        int onCurrentKind;    // kind 21
        int onOtherKind;      // kind 10
    };
    const Member members[] = {
        // RandomM N 20 M 5: segments 15, 40, 80 against the series 35, 55 ...
        {{TRIGGER_RANDOM_MANUAL, 20, 5}, 50, 80, 60, 60},
        {{TRIGGER_RANDOM, 20, 0}, 25, 40, 40, 40},
        {{TRIGGER_RANDOM, 0, 0}, 25, 50, 50, 50},
        {{TRIGGER_TWO_STAGE_1_2, 0, 0, 70, 90}, 60, 70, 70, 50},
        {{TRIGGER_START, 0, 0, -1, -1, 7}, 60, 7, 7, 7},
    };
    for (const int kind : {41, 21, 10}) {
        SCOPED_TRACE(kind);
        // This camera: RandomM too, current 50.
        ScriptedContainer& r = OpenKind(kind, {30, 25, 40}, {TRIGGER_RANDOM_MANUAL, 20, 5});
        r.SetInnerCurrentFrame(50);
        r.SetUseSyncPlay(1);
        std::vector<std::unique_ptr<OwnerWindow>> windows;
        std::vector<std::unique_ptr<TestRecording>> recordings;
        for (const Member& m : members) {
            windows.push_back(std::make_unique<OwnerWindow>());
            recordings.push_back(std::make_unique<TestRecording>());
            TestRecording& t = *recordings.back();
            ASSERT_EQ(t.Init(windows.back()->Hwnd()), 1);
            ASSERT_TRUE(t.SetFrames(100, 8, 4, 8, m.setup.trigger));
            ApplyHeader(t, m.setup);
            t.SetInnerCurrentFrame(m.current);
            t.SetUseSyncPlay(1);
        }
        ASSERT_EQ(r.SyncGoTrigger(), 1);
        EXPECT_EQ(r.GetInnerCurrentFrame(), kind == 41 ? 80 : 60);
        for (size_t i = 0; i < recordings.size(); ++i) {
            const Member& m = members[i];
            const int expected = kind == 41 ? m.onSegmentedKind : kind == 21 ? m.onCurrentKind : m.onOtherKind;
            EXPECT_EQ(recordings[i]->GetInnerCurrentFrame(), expected) << i;
            EXPECT_EQ(LastShown(*windows[i]), expected) << i;
            recordings[i]->Exit();
        }
        EXPECT_EQ(CZvcData::GetSyncPlayMode(), ZVC_PLAY_PAUSED);
        container_.reset();
        camtest::ReleaseModules();
        scripted::Reset();
    }
}

}  // namespace
