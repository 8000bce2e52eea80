// The simulated IRIG board: absent by default, and with a board the capture,
// event flag and trigger wait the camera-control library relies on.
#include "simulated/iriglib/iriglib_sim.h"

#include <gtest/gtest.h>

#include <thread>

#include "camera_control/camera/iriglib.h"
#include "platform/clock.h"

namespace {

// Board and clock are shared by the whole process, so each test starts from a reset board at
// virtual time 0 and hands the clock back in real time with auto-advance off.
class IrigSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        IrigSimReset();
        kdx::Clock::Instance().UseVirtualTime(true, 0);
    }
    void TearDown() override {
        kdx::Clock::Instance().SetAutoAdvance(false);
        kdx::Clock::Instance().UseVirtualTime(false);
    }
};

TEST_F(IrigSimTest, WithoutABoardEveryCallFails) {
    IRIGLIB_TIMECODE tc{};
    int flag = 0;
    EXPECT_NE(IRIGlibInit(), 0);
    EXPECT_NE(IRIGlibResetCapture(), 0);
    EXPECT_NE(IRIGlibGetCapturedTime(&tc), 0);
    EXPECT_NE(IRIGlibWaitTriggerEvent(100), 0);
    EXPECT_NE(IRIGlibGetEventFlag(&flag), 0);
    // The failed call was counted as well.
    EXPECT_EQ(IrigSimCallCount(IRIG_SIM_INIT), 1);
}

TEST_F(IrigSimTest, CapturedTimeAndEventFlagFollowTheBoard) {
    IrigSimSetBoardPresent(1);
    ASSERT_EQ(IRIGlibInit(), 0);
    IRIGLIB_TIMECODE want{};
    want.dayOfYear = 200;
    want.hour = 23;
    want.microseconds = 999999;
    IrigSimSetCapturedTime(&want);
    IRIGLIB_TIMECODE got{};
    EXPECT_EQ(IRIGlibGetCapturedTime(&got), 0);
    EXPECT_EQ(got.dayOfYear, 200);
    EXPECT_EQ(got.microseconds, 999999);
    EXPECT_NE(IRIGlibGetCapturedTime(nullptr), 0);

    // Starting at -1 shows that the call really wrote the 0.
    int flag = -1;
    EXPECT_EQ(IRIGlibGetEventFlag(&flag), 0);
    EXPECT_EQ(flag, 0);
    IrigSimRaiseTriggerEvent();
    EXPECT_EQ(IRIGlibGetEventFlag(&flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(IRIGlibResetCapture(), 0);
    EXPECT_EQ(IRIGlibGetEventFlag(&flag), 0);
    EXPECT_EQ(flag, 0);

    // Three different codes, so that an error delivered by the wrong function would be noticed.
    IrigSimSetEventFlagError(7);
    IrigSimSetCapturedTimeError(8);
    IrigSimSetWaitError(9);
    EXPECT_EQ(IRIGlibGetEventFlag(&flag), 7);
    EXPECT_EQ(IRIGlibGetCapturedTime(&got), 8);
    EXPECT_EQ(IRIGlibWaitTriggerEvent(100), 9);
    EXPECT_EQ(IRIGlibExit(), 0);
    // The board is still present; the call fails because IRIGlibExit closed the library.
    EXPECT_NE(IRIGlibResetCapture(), 0);
}

TEST_F(IrigSimTest, TriggerWaitEndsAtTheTimeOutOrTheEvent) {
    IrigSimSetBoardPresent(1);
    ASSERT_EQ(IRIGlibInit(), 0);
    kdx::Clock& clock = kdx::Clock::Instance();

    // Time-out in virtual time: the wait ends when the clock passes it.
    clock.SetAutoAdvance(true);
    EXPECT_EQ(IRIGlibWaitTriggerEvent(100), 0);
    EXPECT_EQ(clock.NowMs(), 100u);
    // With auto-advance off, time stands still, so the next wait can be ended only by the event.
    clock.SetAutoAdvance(false);

    // An event raised by another thread ends the wait before its time-out.
    std::thread raiser([] {
        // This sleep is real time, not virtual, and gives the main thread a chance to be waiting
        // already. The test does not depend on it: an event raised earlier leaves the flag set,
        // and the wait then returns at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        IrigSimRaiseTriggerEvent();
    });
    EXPECT_EQ(IRIGlibWaitTriggerEvent(INFINITE), 0);
    raiser.join();
    // The clock has not moved since the first wait, so the second one did not end by time.
    EXPECT_EQ(clock.NowMs(), 100u);
    int flag = 0;
    EXPECT_EQ(IRIGlibGetEventFlag(&flag), 0);
    EXPECT_EQ(flag, 1);
}

}  // namespace
