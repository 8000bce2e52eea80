// Camera state: reads of the camera mode and their caches, and the state
// changes live, record ready, recording and trigger against the scripted
// camera's state machine.
#include <string>
#include <vector>

#include "zvc_camera_fixture.h"

namespace {

using zvctest::CameraTest;
using zvctest::ClockPusher;
using zvctest::TestCamera;

// The scripted camera holds the real state and the library keeps its own copy in CameraMode, Live
// and RecordReady. The tests move one with the state calls and then compare both, together with
// the exact mode commands sent. Time runs on a clock the tests can push forward, so recordings and
// timeouts end without real waiting.
class StateTest : public CameraTest {
protected:
    // Returns the mode commands written since the log was last cleared, in order, so clear the log
    // before the step whose commands are to be checked.
    static std::vector<int> ModeValues() { return SetValues(CP_CAMERA_MODE); }
};

TEST_F(StateTest, ModeReadsAndTheirCaches) {
    struct Case {
        int value;
        int mode;        // GetCameraMode
        int live;        // IsLive
        int ready;       // IsRecordReady
        int recording;   // IsRecord
        int endless;     // IsEndressRec
    };
    // Most values pass through unchanged, but 8 is reported as 12. For 0x100 GetCameraMode caches
    // Live as 1, since the value is not zero, while IsLive finds 0 and then corrects the cache.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0},    {1, 1, 1, 0, 0, 0},  {2, 2, 1, 1, 0, 0},      {4, 4, 1, 0, 1, 0},
        {8, 12, 1, 0, 1, 1},   {16, 16, 1, 0, 1, 0}, {0x100, 0x100, 0, 0, 0, 0}, {0x101, 0x101, 1, 0, 0, 0},
    };
    TestCamera camera;
    const CAMERA_PARAMS& p = camera.Params();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        cam_.Mode(c.value);
        int out = -1;
        EXPECT_EQ(camera.GetCameraMode(out), 1);
        EXPECT_EQ(out, c.mode);
        EXPECT_EQ(p.CameraMode, c.mode);
        EXPECT_EQ(p.Live, c.mode != 0 ? 1 : 0);
        EXPECT_EQ(p.RecordReady, c.ready);
        EXPECT_EQ(camera.IsLive(out), 1);
        EXPECT_EQ(out, c.live);
        EXPECT_EQ(p.Live, c.live);
        EXPECT_EQ(camera.IsRecordReady(out), 1);
        EXPECT_EQ(out, c.ready);
        EXPECT_EQ(camera.IsRecord(out), 1);
        EXPECT_EQ(out, c.recording);
        EXPECT_EQ(camera.IsEndressRec(out), 1);
        EXPECT_EQ(out, c.endless);
    }
}

// Three calls produce exactly three reads, so a busy answer is not retried here. It gives
// ZVC_FAILED, where the settings wait and end in ZVC_TIMEOUT; an unsupported answer gives the same
// code.
TEST_F(StateTest, ModeReadsAreSingleAndBusyGivesMinusTwo) {
    cam_.PropertyBusy(CP_CAMERA_MODE, 1000);
    TestCamera camera;
    int out = 0;
    EXPECT_EQ(camera.GetCameraMode(out), ZVC_FAILED);
    EXPECT_EQ(camera.IsLive(out), ZVC_FAILED);
    EXPECT_EQ(camera.IsRecord(out), ZVC_FAILED);
    EXPECT_EQ(GetCount(CP_CAMERA_MODE), 3u);

    cam_.PropertyBusy(CP_CAMERA_MODE, 0).GetAnswer(CP_CAMERA_MODE, DP_RESULT_UNSUPPORTED);
    EXPECT_EQ(camera.IsLive(out), ZVC_FAILED);
    EXPECT_EQ(camera.IsRecordReady(out), ZVC_FAILED);
}

// The current state is read once before anything is sent. Not being live refuses the change, and
// already being ready succeeds without a command but still refreshes the cache.
TEST_F(StateTest, RecordReadyNeedsLive) {
    cam_.Mode(CM_NOT_LIVE);
    TestCamera camera;
    scripted::ClearCalls();
    EXPECT_EQ(camera.OnRecordReady(1), ZVC_WRONG_STATE);
    EXPECT_TRUE(ModeValues().empty());
    EXPECT_EQ(GetCount(CP_CAMERA_MODE), 1u);

    // Already ready: nothing is sent.
    cam_.Mode(CM_RECORD_READY);
    scripted::ClearCalls();
    EXPECT_EQ(camera.OnRecordReady(1), 1);
    EXPECT_TRUE(ModeValues().empty());
    // OnRecordReady caches 3, while GetCameraMode caches 2 for the same camera state. Code that
    // compares CameraMode must allow for both.
    EXPECT_EQ(camera.Params().CameraMode, 3);
    EXPECT_EQ(camera.Params().RecordReady, 1);
    EXPECT_EQ(camera.Params().Live, 1);
}

// Recording can be entered from record ready but not straight from live. The cache moves 1, 3, 5
// and back to 1, and RecordReady drops to 0 once the recording starts.
TEST_F(StateTest, LiveToReadyToRecordingAndBack) {
    TestCamera camera;  // the scripted camera starts live
    CAMERA_PARAMS& p = camera.Params();
    scripted::ClearCalls();

    int out = 0;
    EXPECT_EQ(camera.OnRecord(1), ZVC_WRONG_STATE);  // only live
    EXPECT_TRUE(ModeValues().empty());

    EXPECT_EQ(camera.OnRecordReady(1), 1);
    EXPECT_EQ(ModeValues(), std::vector<int>{CM_SET_RECORD_READY});
    EXPECT_EQ(cam_.Mode(), CM_RECORD_READY);
    EXPECT_EQ(p.CameraMode, 3);
    EXPECT_EQ(p.RecordReady, 1);

    scripted::ClearCalls();
    EXPECT_EQ(camera.OnRecord(1), 1);
    EXPECT_EQ(ModeValues(), std::vector<int>{CM_SET_RECORD});
    EXPECT_EQ(cam_.Mode(), CM_RECORDING);
    EXPECT_EQ(p.CameraMode, 5);
    EXPECT_EQ(p.RecordReady, 0);
    EXPECT_EQ(camera.IsRecord(out), 1);
    EXPECT_EQ(out, 1);

    // Already recording.
    scripted::ClearCalls();
    EXPECT_EQ(camera.OnRecord(1), 1);
    EXPECT_TRUE(ModeValues().empty());
    EXPECT_EQ(p.CameraMode, 5);

    // Stopping the recording goes back to live.
    EXPECT_EQ(camera.OnRecord(0), 1);
    EXPECT_EQ(ModeValues(), std::vector<int>{CM_SET_LIVE_ON});
    EXPECT_EQ(cam_.Mode(), CM_LIVE);
    EXPECT_EQ(p.CameraMode, 1);
}

TEST_F(StateTest, RecordingEndsInTheCamera) {
    cam_.RecordFrames(500);  // half a second at 1000 frames per second
    TestCamera camera;
    ASSERT_EQ(camera.OnRecordReady(1), 1);
    ASSERT_EQ(camera.OnRecord(1), 1);
    int recording = 0;
    EXPECT_EQ(camera.IsRecord(recording), 1);
    EXPECT_EQ(recording, 1);
    // 600 ms is past the 500 ms that 500 frames take, so the next read finds the recording over
    // although no command was sent.
    kdx::Clock::Instance().AdvanceMs(600);
    EXPECT_EQ(camera.IsRecord(recording), 1);
    EXPECT_EQ(recording, 0);
}

// The first trigger starts the endless loop from record ready, and the second turns it into an
// ordinary recording. The camera does not go back to live at that point.
TEST_F(StateTest, EndlessRecordingReadsAsTwelve) {
    cam_.EndlessRecordReady(true);
    TestCamera camera;
    ASSERT_EQ(camera.OnRecordReady(1), 1);
    ASSERT_EQ(camera.TriggerIn(), 1);
    int mode = 0, endless = 0;
    EXPECT_EQ(camera.GetCameraMode(mode), 1);
    EXPECT_EQ(mode, 12);
    EXPECT_EQ(camera.IsEndressRec(endless), 1);
    EXPECT_EQ(endless, 1);
    ASSERT_EQ(camera.TriggerIn(), 1);  // the trigger ends the endless loop
    EXPECT_EQ(cam_.Mode(), CM_RECORDING);
}

// For kind 10 one stop request sends live, record, live, record, in that order, where the stop in
// the test above needs a single live command.
TEST_F(StateTest, KindTenLeavesRecordingThroughRecordLiveRecord) {
    cam_.Property(CP_DEVICE_TYPE, 10);
    TestCamera camera;
    // Both the camera's answer and the cached kind are set to 10, so the special path does not
    // depend on which of them is looked at.
    camera.Params().DeviceType = 10;
    cam_.Mode(CM_RECORDING);
    scripted::ClearCalls();
    EXPECT_EQ(camera.OnRecord(0), 1);
    EXPECT_EQ(ModeValues(), (std::vector<int>{CM_SET_LIVE_ON, CM_SET_RECORD, CM_SET_LIVE_ON, CM_SET_RECORD}));
}

TEST_F(StateTest, RandomModeOnKinds10And101SendsTheRecordTwice) {
    for (int kind : {10, 101}) {
        SCOPED_TRACE(kind);
        scripted::Reset();
        cam_.Mode(CM_RECORD_READY);
        TestCamera camera;
        CAMERA_PARAMS& p = camera.Params();
        p.DeviceType = kind;
        // The doubled command needs this trigger mode as well as the kind, and both are taken from
        // the cache, which the test fills by hand.
        p.TriggerMode = TRIGGER_RANDOM;
        scripted::ClearCalls();
        EXPECT_EQ(camera.OnRecord(1), 1);
        EXPECT_EQ(ModeValues(), (std::vector<int>{CM_SET_RECORD, CM_SET_RECORD}));

        // A trigger while the cache says record ready is sent twice too.
        p.CameraMode = 3;
        scripted::ClearCalls();
        EXPECT_EQ(camera.TriggerIn(), 1);
        EXPECT_EQ(ModeValues(), (std::vector<int>{CM_SET_RECORD, CM_SET_RECORD}));
        // With 5 cached, meaning already recording, one command is enough. The pair of checks
        // shows that TriggerIn chooses by the cached mode, so a stale CameraMode would change what
        // is sent.
        p.CameraMode = 5;
        scripted::ClearCalls();
        EXPECT_EQ(camera.TriggerIn(), 1);
        EXPECT_EQ(ModeValues(), std::vector<int>{CM_SET_RECORD});
    }
}

// A busy answer to the command itself gives ZVC_FAILED for all three calls, and the camera stays
// live. This is not the timeout path, which needs the command to be accepted first.
TEST_F(StateTest, BusyStateChangeGivesMinusTwo) {
    TestCamera camera;
    cam_.SetAnswer(CP_CAMERA_MODE, DP_RESULT_BUSY);
    EXPECT_EQ(camera.OnRecordReady(1), ZVC_FAILED);
    EXPECT_EQ(camera.TriggerIn(), ZVC_FAILED);
    EXPECT_EQ(camera.OnLive(0), ZVC_FAILED);
    EXPECT_EQ(cam_.Mode(), CM_LIVE);
}

// Two calls that each sent their command once would log two values, so a count above two proves
// that commands were repeated while waiting.
TEST_F(StateTest, StateChangeTheCameraNeverReachesTimesOut) {
    TestCamera camera;
    // The camera takes the change but keeps reporting live.
    cam_.GetAnswer(CP_CAMERA_MODE, CM_LIVE);
    {
        ClockPusher pusher;
        EXPECT_EQ(camera.OnRecordReady(1), ZVC_TIMEOUT);
        EXPECT_EQ(camera.OnLive(0), ZVC_TIMEOUT);
    }
    // Each look that did not show the state sent the change again.
    EXPECT_GT(ModeValues().size(), 2u);
}

// A look that shows the state asked for ends the change, also when its
// answer came past the limit (the board was held by a frame read).
TEST_F(StateTest, AStateReachedIsTakenWhenItsAnswerCamePastTheLimit) {
    TestCamera camera;
    // Each exchange on the mode takes 6000 ms. If the time limit were tested before the state just
    // read, the calls below would return ZVC_TIMEOUT although the camera had arrived.
    cam_.PropertyTakes(CP_CAMERA_MODE, 6000);
    EXPECT_EQ(camera.OnLive(0), 1);
    EXPECT_EQ(cam_.Mode(), CM_NOT_LIVE);
    EXPECT_EQ(camera.Params().Live, 0);
    EXPECT_EQ(camera.OnLive(1), 1);
    EXPECT_EQ(camera.OnRecordReady(1), 1);
    EXPECT_EQ(cam_.Mode(), CM_RECORD_READY);
    EXPECT_EQ(camera.Params().RecordReady, 1);
    EXPECT_EQ(camera.OnRecordReady(0), 1);
    EXPECT_EQ(cam_.Mode(), CM_LIVE);
}

// Switching live changes the state and then refreshes the cached settings from the camera: rate
// 2000, 321 frames and the random frame counts. The random list is filled because
// HaveRandomTrigger is set beforehand.
TEST_F(StateTest, LiveOffAndOnRereadTheSettings) {
    cam_.Property(CP_RECORD_RATE, 2000).Property(CP_MAX_FRAME, 321);
    TestCamera camera;
    CAMERA_PARAMS& p = camera.Params();
    p.HaveRandomTrigger = 1;
    scripted::ClearCalls();

    EXPECT_EQ(camera.OnLive(0), 1);
    EXPECT_EQ(ModeValues(), std::vector<int>{CM_SET_LIVE_OFF});
    EXPECT_EQ(cam_.Mode(), CM_NOT_LIVE);
    EXPECT_EQ(p.Live, 0);
    EXPECT_EQ(p.CameraMode, 0);
    EXPECT_EQ(p.RecordRate, 2000);
    EXPECT_EQ(p.MaxFrame, 321);
    EXPECT_EQ(p.RandomTriggerNumberCount, 3);  // 1, 2, 4 of the default list
    // Only kinds that forget their settings get them written back.
    EXPECT_TRUE(SetValues(CP_RECORD_RATE).empty());

    // Cleared so that the command list below holds just the one sent by switching live on.
    scripted::ClearCalls();
    EXPECT_EQ(camera.OnLive(1), 1);
    EXPECT_EQ(ModeValues(), std::vector<int>{CM_SET_LIVE_ON});
    EXPECT_EQ(p.Live, 1);
    EXPECT_EQ(p.CameraMode, 1);
    EXPECT_EQ(p.RecordReady, 0);
}

// Here the settings travel the other way: rate, resolution and shutter are each written to the
// camera once after live comes on. 500 is the scripted rate, while the resolution and shutter are
// the scripted camera's defaults.
TEST_F(StateTest, KindsThatForgetTheirSettingsGetThemBack) {
    cam_.Property(CP_DEVICE_TYPE, 0xFF000A).Property(CP_RECORD_RATE, 500);
    TestCamera camera;
    camera.Params().DeviceType = 0xFF000A;
    scripted::ClearCalls();
    EXPECT_EQ(camera.OnLive(1), 1);
    EXPECT_EQ(SetValues(CP_RECORD_RATE), std::vector<int>{500});
    EXPECT_EQ(SetValues(CP_RESOLUTION), std::vector<int>{(64 << 16) | 32});
    EXPECT_EQ(SetValues(CP_SHUTTER_SPEED), std::vector<int>{1000});
}

}  // namespace
