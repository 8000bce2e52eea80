// Playback operations of a recording: Play's checks and what it starts,
// Stop when paused, steps at the range ends, and the trigger and event
// navigation through the recording header.
#include <gtest/gtest.h>

#include <memory>

#include "driver_api/driver_proc.h"
#include "recording_container/tests/support/thread_test_support.h"
#include "recording_container/zvc_messages.h"

namespace {

using zvctest::Note;
using zvctest::Notes;
using zvctest::OwnerWindow;
using zvctest::TestRecording;

constexpr UINT kPlayPaused = WM_ZVC_PLAYPAUSED;
constexpr UINT kError = WM_ZVC_ERROR;

// Tests begin paused on inner frame 0 of a fresh 100-frame recording whose notes go to window_. A
// test that compares a whole note list clears the window's sink first, so that notes from its
// setup moves do not count.
class PlaybackTest : public zvctest::VirtualTimeTest {
protected:
    void SetUp() override {
        VirtualTimeTest::SetUp();
        ASSERT_EQ(rec_.Init(window_.Hwnd()), 1);
        ASSERT_TRUE(rec_.SetFrames(100, 8, 4, 8));
        rec_.SetInnerCurrentFrame(0);
    }
    void TearDown() override {
        rec_.Exit();
        VirtualTimeTest::TearDown();
    }
    void UseFrames(int count, int trigger, int current) {
        ASSERT_TRUE(rec_.SetFrames(count, 8, 4, 8, trigger));
        rec_.SetInnerCurrentFrame(current);
    }
    // This is a reference into the recording's own header, so what a test writes here is what
    // GoTrigger and GoEvent read.
    CAMERAINFOHEADER& Header() { return *rec_.GetCameraInfoHeaderAddress(); }

    // The window is declared before the recording and so destroyed after it: the handle given to
    // Init stays valid for the recording's whole life.
    OwnerWindow window_;
    TestRecording rec_;
};

TEST_F(PlaybackTest, PlayStartsOneThreadAndKeepsTheSkipRate) {
    rec_.SetSkip(2);
    ASSERT_EQ(rec_.Play(2, 0), 1);
    const DWORD thread = rec_.PlayThreadId();
    EXPECT_NE(thread, 0u);
    EXPECT_EQ(rec_.GetSkipRate(), 2);
    EXPECT_EQ(rec_.IsPlay(), 1);
    ASSERT_EQ(rec_.Play(2, 0), 1);  // already playing that way
    EXPECT_EQ(rec_.PlayThreadId(), thread);
    // Only the first note is compared, because the play thread is running and may add others
    // behind it.
    const std::vector<Note> notes = Notes(window_);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.front(), (Note{WM_ZVC_PLAYMODE, 2, 0}));
    EXPECT_EQ(rec_.Pause(), 1);
}

TEST_F(PlaybackTest, PlayRefusals) {
    struct Case {
        int mode;
        int areaStart, areaEnd;
        int code;
    };
    // Modes 6 and 1 are refused with -14 although the range 0-99 is fine. Mode 2 can be played,
    // but the range 5-5 holds a single frame, which gives -7. In each case Play returns 0, posts
    // one error note with the code and starts no thread.
    for (const Case& c : {Case{6, 0, 99, -14}, Case{1, 0, 99, -14}, Case{2, 5, 5, -7}}) {
        window_.Sink().Clear();
        rec_.SetAreaPlay(1);
        rec_.SetInnerAreaStartFrame(c.areaStart);
        rec_.SetInnerAreaEndFrame(c.areaEnd);
        EXPECT_EQ(rec_.Play(c.mode, 0), 0) << c.mode;
        EXPECT_EQ(rec_.GetErrorCode(), c.code);
        EXPECT_EQ(Notes(window_), (std::vector<Note>{{kError, c.code, 0}}));
        EXPECT_EQ(rec_.PlayThreadId(), 0u);
    }
}

TEST_F(PlaybackTest, StepsStopAtTheRangeEnds) {
    ASSERT_EQ(rec_.GoEnd(), 1);
    window_.Sink().Clear();
    EXPECT_EQ(rec_.StepFoward(), 0);
    EXPECT_EQ(Notes(window_), (std::vector<Note>{{kError, -13, 0}}));
    // Frame 98 leaves room for exactly one step. It lands on 99, which is shown as 100.
    ASSERT_EQ(rec_.GoAnyFrame(98), 1);
    window_.Sink().Clear();
    EXPECT_EQ(rec_.StepFoward(), 1);
    EXPECT_EQ(Notes(window_), (std::vector<Note>{{kPlayPaused, 99, 100}}));
    EXPECT_EQ(rec_.GetPlayMode(), 1);

    ASSERT_EQ(rec_.GoStart(), 1);
    window_.Sink().Clear();
    EXPECT_EQ(rec_.StepBack(), 0);
    // The frames run from 0 to 99, so 100 is one past the end. The jump fails with the same -13 as
    // the step back before it, and both errors are checked together.
    EXPECT_EQ(rec_.GoAnyFrame(100), 0);
    EXPECT_EQ(Notes(window_), (std::vector<Note>{{kError, -13, 0}, {kError, -13, 0}}));
}

TEST_F(PlaybackTest, StopWhenPausedGoesToTheStart) {
    rec_.SetAreaPlay(1);
    rec_.SetInnerAreaStartFrame(10);
    ASSERT_EQ(rec_.GoAnyFrame(50), 1);
    window_.Sink().Clear();
    ASSERT_EQ(rec_.Stop(), 1);
    // With no play thread to end, Stop only moves: one paused note for the area start, inner frame
    // 10 shown as 11, and no stopped note such as a stop during play posts.
    EXPECT_EQ(Notes(window_), (std::vector<Note>{{kPlayPaused, 10, 11}}));
}

TEST_F(PlaybackTest, GoTriggerInRandomModeGoesToTheNextSegment) {
    UseFrames(1000, 50, 120);
    Header().triggerMode = TRIGGER_RANDOM;
    // With the trigger at 50 and segments of 100 frames, the targets are 50, 150 and so on up to
    // 950. From 120 the next is 150; from 960 it would be 1050, outside the 1000 frames.
    Header().randomFrames = 100;
    ASSERT_EQ(rec_.GoTrigger(), 1);
    EXPECT_EQ(rec_.GetInnerCurrentFrame(), 150);
    rec_.SetInnerCurrentFrame(960);  // past the last segment: back to the first
    ASSERT_EQ(rec_.GoTrigger(), 1);
    EXPECT_EQ(rec_.GetInnerCurrentFrame(), 50);
}

TEST_F(PlaybackTest, GoTriggerTargets) {
    struct Case {
        int mode, n, m, current, expected;
    };
    const Case cases[] = {
        {TRIGGER_RANDOM_CENTER, 100, 0, 120, 200},  // series 50 - 50 + 100k, p = 170
        {TRIGGER_RANDOM_MANUAL, 100, 30, 120, 180}, // series 50 + 30 - 100 + 100k, p = 150
        {TRIGGER_RANDOM_CENTER, 0, 0, 120, 50},     // no segments: the trigger frame
        {TRIGGER_RANDOM_MANUAL, 0, 30, 120, 50},
        {TRIGGER_START, 100, 0, 120, 50},
    };
    // The target is the first member of the series after p. Center: 0, 100, 200 with p = 120 + 50
    // = 170 gives 200. Manual: -20, 80, 180 with p = 120 + 30 = 150 gives 180.
    for (const Case& c : cases) {
        UseFrames(1000, 50, c.current);
        Header().triggerMode = c.mode;
        Header().randomFrames = c.n;
        Header().randomMFrames2 = c.m;
        ASSERT_EQ(rec_.GoTrigger(), 1) << std::hex << c.mode;
        // std::hex stays in force for the rest of the message, so an N of 100 is printed as 64.
        EXPECT_EQ(rec_.GetInnerCurrentFrame(), c.expected) << std::hex << c.mode << " N " << c.n;
    }
}

TEST_F(PlaybackTest, GoEventGoesToTheNextMarkerOrWrapsToTheSmallest) {
    UseFrames(1000, 100, 105);
    // Markers count from the trigger at 100, and positive ones start at 1 on the trigger frame
    // itself: 10 is inner frame 109, 30 is 129 and -20 is 80. From 105 the next is 109; 130 lies
    // past all three, so the search wraps to 80.
    Header().eventFrames[0] = 10;
    Header().eventFrames[1] = -20;
    Header().eventFrames[2] = 30;
    Header().eventMarkerCount = 3;
    ASSERT_EQ(rec_.GoEvent(), 1);
    EXPECT_EQ(rec_.GetInnerCurrentFrame(), 109);
    rec_.SetInnerCurrentFrame(130);
    ASSERT_EQ(rec_.GoEvent(), 1);
    EXPECT_EQ(rec_.GetInnerCurrentFrame(), 80);

    // The count decides, not the slots, which still hold their values. Without markers GoEvent
    // returns 0 but posts no error, unlike a refused step.
    Header().eventMarkerCount = 0;
    window_.Sink().Clear();
    EXPECT_EQ(rec_.GoEvent(), 0);
    EXPECT_TRUE(Notes(window_).empty());
}

TEST_F(PlaybackTest, AreaAndKeySettersAndTheWholeRecord) {
    ASSERT_EQ(rec_.SetAreaStart(10), 1);
    ASSERT_EQ(rec_.SetAreaEnd(20), 1);
    ASSERT_EQ(rec_.SetKey(15), 1);
    // Both ends belong to the area: 20 - 10 + 1 = 11.
    EXPECT_EQ(rec_.GetInnerAreaTotalFrame(), 11);
    ASSERT_EQ(rec_.GoKey(), 1);
    EXPECT_EQ(rec_.GetInnerCurrentFrame(), 15);
    rec_.SetRepeatPlay(1);
    rec_.SetAreaPlay(1);
    rec_.SetPlayRateMode(2);
    // The test never calls Play or SetPlayRate, so mode 1 and rate 33 are the values a recording
    // has before anyone changes them.
    const MOVIE_PARAMS p = rec_.GetMovieParams();
    EXPECT_EQ(p.RepeatPlay, 1);
    EXPECT_EQ(p.AreaPlay, 1);
    EXPECT_EQ(p.PlayRateMode, 2);
    EXPECT_EQ(p.PlayMode, 1);
    EXPECT_EQ(p.PlayRate, 33);
}

}  // namespace
