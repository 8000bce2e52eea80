// The play thread in virtual time: ticks, catching up after a late tick,
// wrapping or ending at the range ends, the stop-live flag, stop and pause
// commands, and the image lock between frame fills and display copies.
#include <gtest/gtest.h>

#include <memory>

#include "recording_container/tests/support/thread_test_support.h"
#include "recording_container/zvc_messages.h"

namespace {

using zvctest::CountingRecording;
using zvctest::Note;
using zvctest::Notes;
using zvctest::OwnerWindow;
using zvctest::Settle;
using zvctest::WaitForNotes;

constexpr UINT kNew = WM_ZVC_NEWFRAME;
constexpr UINT kPaused = WM_ZVC_PLAYPAUSED;
constexpr UINT kStopped = WM_ZVC_PLAYSTOPPED;

class PlayThreadTest : public zvctest::VirtualTimeTest {
protected:
    void SetUp() override {
        VirtualTimeTest::SetUp();
        rec_ = std::make_unique<CountingRecording>();
        ASSERT_EQ(rec_->Init(window_.Hwnd()), 1);
        // Frames 0-99, trigger 0: inner frame x is shown as x + 1.
        ASSERT_TRUE(rec_->SetFrames(100, 16, 8, 8));
        rec_->SetInnerCurrentFrame(0);
    }
    void TearDown() override {
        rec_->Exit();
        rec_.reset();
        VirtualTimeTest::TearDown();
    }
    // Moves the clock and lets the play thread take its tick.
    void Tick(uint64_t ms) {
        Advance(ms);
        ASSERT_TRUE(Settle(rec_->PlayThreadId()));
    }
    void StartAt(int frame, int period, int mode = 2) {
        if (frame != 0) {
            ASSERT_EQ(rec_->GoAnyFrame(frame), 1);
            window_.Sink().Clear();
        }
        rec_->SetPlayRate(period);
        ASSERT_EQ(rec_->Play(mode, 0), 1);
        // The thread has read the clock for its start.
        ASSERT_TRUE(Settle(rec_->PlayThreadId()));
    }

    OwnerWindow window_;
    std::unique_ptr<CountingRecording> rec_;
};

TEST_F(PlayThreadTest, AShortPeriodWaitsEightMsAndMovesOneFrameATick) {
    // The first tick comes at once (the thread starts 16 ms behind): 16 / 5
    // moves three frames.
    StartAt(0, 5);
    ASSERT_TRUE(WaitForNotes(window_, 1));
    Tick(7);  // below the 8 ms minimum: nothing
    EXPECT_EQ(Notes(window_, false).size(), 1u);
    Tick(1);
    Tick(8);
    ASSERT_TRUE(WaitForNotes(window_, 3));
    EXPECT_EQ(Notes(window_, false),
              (std::vector<Note>{{kNew, 0, 1}, {kNew, 3, 4}, {kNew, 4, 5}}));
}

TEST_F(PlayThreadTest, ALateTickCatchesUp) {
    StartAt(0, 10);
    ASSERT_TRUE(WaitForNotes(window_, 1));
    Tick(10);
    Tick(30);  // 30 ms late at period 10: three frames
    Tick(10);
    ASSERT_TRUE(WaitForNotes(window_, 4));
    EXPECT_EQ(Notes(window_, false),
              (std::vector<Note>{{kNew, 0, 1}, {kNew, 1, 2}, {kNew, 2, 3}, {kNew, 5, 6}}));
}

TEST_F(PlayThreadTest, ForwardWithoutRepeatEndsAtTheRangeEnd) {
    StartAt(95, 5);  // steps of 3 (16 / 5, then 15 / 5)
    ASSERT_TRUE(WaitForNotes(window_, 1));
    Advance(15);
    ASSERT_TRUE(WaitForNotes(window_, 3));
    ASSERT_TRUE(zvctest::WaitForFlag([&] { return rec_->GetPlayMode(); }, 1));
    EXPECT_EQ(Notes(window_, false),
              (std::vector<Note>{{kNew, 95, 96}, {kNew, 98, 99}, {kPaused, 98, 99}}));
    EXPECT_EQ(rec_->IsPlay(), 0);
}

TEST_F(PlayThreadTest, ReverseWithRepeatWrapsToTheEndAndAPausePostsTwice) {
    rec_->SetRepeatPlay(1);
    StartAt(1, 5, 3);
    ASSERT_TRUE(WaitForNotes(window_, 1));
    Tick(15);
    ASSERT_TRUE(WaitForNotes(window_, 2));
    ASSERT_EQ(rec_->Pause(), 1);
    EXPECT_EQ(Notes(window_, false), (std::vector<Note>{{kNew, 1, 2},
                                                        {kNew, 98, 99},
                                                        {kPaused, 98, 99},
                                                        {kPaused, 98, 99}}));
    EXPECT_EQ(rec_->GetPlayMode(), 1);
}

TEST_F(PlayThreadTest, WithStopLiveTheSameFrameIsShownAndNothingPosted) {
    rec_->SetStopLive(1);
    StartAt(0, 33);
    Tick(33);
    Tick(33);
    EXPECT_EQ(rec_->fills.load(), 2);
    EXPECT_EQ(rec_->lastFill.load(), 0);
    EXPECT_EQ(Notes(window_, false).size(), 0u);
    rec_->SetStopLive(0);
    Tick(33);
    ASSERT_TRUE(WaitForNotes(window_, 1));
    EXPECT_EQ(Notes(window_, false), (std::vector<Note>{{kNew, 0, 1}}));
}

TEST_F(PlayThreadTest, AStopShowsTheStartFrameThenReportsStopAndPause) {
    rec_->SetAreaPlay(1);
    rec_->SetAreaStart(20);
    StartAt(40, 33);
    Tick(33);
    ASSERT_TRUE(WaitForNotes(window_, 1));
    ASSERT_EQ(rec_->Stop(), 1);
    ASSERT_TRUE(WaitForNotes(window_, 4));
    EXPECT_EQ(Notes(window_, false), (std::vector<Note>{{kNew, 40, 41},
                                                        {kNew, 20, 21},
                                                        {kStopped, 20, 21},
                                                        {kPaused, 20, 21}}));
    EXPECT_EQ(rec_->GetPlayMode(), 1);
}

TEST_F(PlayThreadTest, WhileTheOwnerWaitsTheThreadSleepsInsteadOfShowing) {
    rec_->SetRepeatPlay(1);
    StartAt(0, 33);  // the thread clears the flag when it starts
    rec_->SetWaitThreadMessage(1);
    const DWORD before = GetTickCount();
    Tick(33);
    EXPECT_EQ(rec_->fills.load(), 0);
    EXPECT_GE(GetTickCount() - before, 133u);  // slept 100 ms at a time
    rec_->SetWaitThreadMessage(0);
    ASSERT_TRUE(Settle(rec_->PlayThreadId()));
    EXPECT_EQ(rec_->fills.load(), 1);
}

TEST_F(PlayThreadTest, APeriodOfZeroCountsAsOneMs) {
    // The step count divides by the period; 0 ms moves a frame a ms.
    StartAt(0, 0);
    ASSERT_TRUE(WaitForNotes(window_, 1));
    Tick(8);
    ASSERT_TRUE(WaitForNotes(window_, 2));
    EXPECT_EQ(Notes(window_, false), (std::vector<Note>{{kNew, 0, 1}, {kNew, 16, 17}}));
}

TEST_F(PlayThreadTest, SetPlayRateActsFromTheNextTickWhilePlaying) {
    StartAt(0, 33);
    Tick(33);
    ASSERT_EQ(rec_->SetPlayRate(16), 1);
    ASSERT_TRUE(Settle(rec_->PlayThreadId()));
    EXPECT_EQ(rec_->GetPlayRate(), 16);
    Tick(16);
    ASSERT_TRUE(WaitForNotes(window_, 2));
    EXPECT_EQ(Notes(window_, false), (std::vector<Note>{{kNew, 0, 1}, {kNew, 1, 2}}));
    ASSERT_EQ(rec_->Pause(), 1);
    // While paused the value is stored at once.
    ASSERT_EQ(rec_->SetPlayRate(40), 1);
    EXPECT_EQ(rec_->GetPlayRate(), 40);
}

TEST_F(PlayThreadTest, DisplayCopiesNeverShowAHalfWrittenFrame) {
    // 24-bit frames: every row starts with the frame number. The owner
    // copies the picture while the thread fills frame after frame.
    ASSERT_TRUE(rec_->SetFrames(100, 128, 128, 24));
    rec_->SetRepeatPlay(1);
    StartAt(0, 8);
    const uint64_t stride = CImageData::RowBytes(128, 24);
    for (int i = 0; i < 1000; ++i) {
        Advance(8);
        const BYTE* copy = rec_->GetWindowsImage(nullptr, nullptr);
        ASSERT_NE(copy, nullptr);
        const int32_t first = zvctest::TestRecording::FrameNumberOfRow(copy);
        for (int y = 1; y < 128; ++y)
            ASSERT_EQ(zvctest::TestRecording::FrameNumberOfRow(copy + y * stride), first) << i;
    }
}

TEST_F(PlayThreadTest, DeletingARecordingWhosePauseTimedOutStopsItsThreadFirst) {
    StartAt(0, 33);
    rec_->Hold();
    Advance(33);
    ASSERT_TRUE(rec_->WaitUntilHeld());
    // The thread hangs in a frame fill: the pause in Exit gives up after
    // 5000 ms, and Exit fails.
    kdx::Clock::Instance().SetAutoAdvance(true);
    EXPECT_EQ(rec_->Pause(), -3);
    EXPECT_EQ(rec_->Exit(), 0);
    EXPECT_EQ(rec_->IsPlay(), 1);
    kdx::Clock::Instance().SetAutoAdvance(false);
    // The owner deletes it anyway: the destructor lets the fill finish,
    // stops the thread and waits for it before anything is freed.
    rec_.reset();
    const std::vector<Note> notes = Notes(window_, false);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().message, kPaused);
    rec_ = std::make_unique<CountingRecording>();  // for TearDown
}

}  // namespace
