// The IRIG trigger-watch thread on the simulated IRIG library and the
// scripted camera: at most one per process, started only with a board,
// ended by its stop message, by a library error, or by the trigger event
// while the camera records.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "camera_control/camera/irig_trigger_watch.h"
#include "camera_control/tests/transfer/transfer_camera.h"
#include "platform/clock.h"

namespace {

using transfer_test::TestCamera;

class IrigTriggerWatchTest : public transfer_test::TransferCameraTest {
protected:
    // The watch waits 100 ms at a time for the board; the clock moves on
    // in the background so that those waits run out.
    transfer_test::ClockDriver clock_;

    // Polls (in real time, up to two seconds) until the condition holds.
    static bool Eventually(const std::function<bool()>& condition) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < limit) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return condition();
    }

    static void Stop(CCameraControl& camera) { ControlIrigTriggerThread(0, &camera); }
};

TEST_F(IrigTriggerWatchTest, NothingStartsWithoutABoardOrCamera) {
    TestCamera camera;
    EXPECT_EQ(ControlIrigTriggerThread(1, &camera), 0);
    EXPECT_FALSE(kdx::zvc::IrigTriggerWatchHeld());
    EXPECT_EQ(kdx::zvc::IrigTriggerThreadProc(&camera), -1);
    EXPECT_EQ(IrigSimCallCount(IRIG_SIM_WAIT_TRIGGER_EVENT), 0);

    transfer_test::UseIrigBoard(true);
    EXPECT_EQ(ControlIrigTriggerThread(1, nullptr), 0);
    EXPECT_EQ(ControlIrigTriggerThread(0, nullptr), 0);
    EXPECT_EQ(kdx::zvc::IrigTriggerThreadProc(nullptr), -1);
    EXPECT_FALSE(kdx::zvc::IrigTriggerWatchHeld());
}

TEST_F(IrigTriggerWatchTest, StartedTwiceRunsOnceAndStopEndsIt) {
    transfer_test::UseIrigBoard(true);
    TestCamera camera;
    ASSERT_EQ(ControlIrigTriggerThread(1, &camera), 1);
    ASSERT_TRUE(kdx::zvc::IrigTriggerWatchHeld());
    const DWORD id = kdx::zvc::IrigTriggerWatchThreadId();
    EXPECT_NE(id, 0u);
    ASSERT_TRUE(Eventually([] { return kdx::zvc::IrigTriggerWatchRunning(); }));

    TestCamera other;
    EXPECT_EQ(ControlIrigTriggerThread(1, &other), 1);
    EXPECT_EQ(kdx::zvc::IrigTriggerWatchThreadId(), id);
    // A second procedure refuses while one watch runs.
    EXPECT_EQ(kdx::zvc::IrigTriggerThreadProc(&other), -1);

    // The watch waits on the board and looks at the camera as it goes.
    ASSERT_TRUE(Eventually([] { return IrigSimCallCount(IRIG_SIM_WAIT_TRIGGER_EVENT) > 2; }));
    EXPECT_FALSE(scripted::CallsOf(DP_GET_PROPERTY, CP_CAMERA_MODE).empty());

    EXPECT_EQ(ControlIrigTriggerThread(0, &camera), 1);
    EXPECT_FALSE(kdx::zvc::IrigTriggerWatchHeld());
    EXPECT_FALSE(kdx::zvc::IrigTriggerWatchRunning());
    // Stopping again is harmless.
    EXPECT_EQ(ControlIrigTriggerThread(0, &camera), 1);
}

TEST_F(IrigTriggerWatchTest, TriggerWhileRecordingEndsTheWatch) {
    transfer_test::UseIrigBoard(true);
    scripted::Camera(1).Mode(CM_RECORD_READY);
    TestCamera camera;
    ASSERT_EQ(ControlIrigTriggerThread(1, &camera), 1);
    ASSERT_TRUE(Eventually([] { return IrigSimCallCount(IRIG_SIM_WAIT_TRIGGER_EVENT) > 2; }));

    // A trigger event before recording does not end it.
    IrigSimRaiseTriggerEvent();
    ASSERT_TRUE(Eventually([] { return IrigSimCallCount(IRIG_SIM_GET_EVENT_FLAG) > 5; }));
    EXPECT_TRUE(kdx::zvc::IrigTriggerWatchRunning());

    scripted::Camera(1).RecordFrames(0).Mode(CM_RECORDING);
    EXPECT_TRUE(Eventually([] { return !kdx::zvc::IrigTriggerWatchRunning(); }));
    // The handle stays held until the stop.
    EXPECT_TRUE(kdx::zvc::IrigTriggerWatchHeld());
    Stop(camera);
    EXPECT_FALSE(kdx::zvc::IrigTriggerWatchHeld());
}

TEST_F(IrigTriggerWatchTest, LibraryErrorsEndTheWatch) {
    for (int failing : {IRIG_SIM_WAIT_TRIGGER_EVENT, IRIG_SIM_GET_EVENT_FLAG}) {
        SCOPED_TRACE(failing);
        transfer_test::UseIrigBoard(true);
        TestCamera camera;
        ASSERT_EQ(ControlIrigTriggerThread(1, &camera), 1);
        ASSERT_TRUE(Eventually([] { return kdx::zvc::IrigTriggerWatchRunning(); }));
        if (failing == IRIG_SIM_WAIT_TRIGGER_EVENT) {
            IrigSimSetWaitError(3);
        } else {
            IrigSimSetEventFlagError(4);
        }
        EXPECT_TRUE(Eventually([] { return !kdx::zvc::IrigTriggerWatchRunning(); }));
        Stop(camera);
    }
}

TEST_F(IrigTriggerWatchTest, RecordReadyStartsAndLiveStopsTheWatch) {
    transfer_test::UseIrigBoard(true);
    TestCamera camera;
    ASSERT_EQ(camera.OnRecordReady(1), ZVC_SUCCESS);
    EXPECT_TRUE(kdx::zvc::IrigTriggerWatchHeld());
    ASSERT_EQ(camera.OnLive(0), ZVC_SUCCESS);
    EXPECT_FALSE(kdx::zvc::IrigTriggerWatchHeld());
    EXPECT_FALSE(kdx::zvc::IrigTriggerWatchRunning());
}

TEST_F(IrigTriggerWatchTest, DestroyingTheCameraStopsTheWatch) {
    transfer_test::UseIrigBoard(true);
    {
        TestCamera camera;
        ASSERT_EQ(ControlIrigTriggerThread(1, &camera), 1);
        ASSERT_TRUE(Eventually([] { return kdx::zvc::IrigTriggerWatchRunning(); }));
    }
    EXPECT_FALSE(kdx::zvc::IrigTriggerWatchHeld());
    EXPECT_FALSE(kdx::zvc::IrigTriggerWatchRunning());
}

}  // namespace
