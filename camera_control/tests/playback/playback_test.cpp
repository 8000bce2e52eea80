// Camera-memory playback: the order of the checks, the camera-mode values
// sent, single exchanges (busy gives -2), the inner/device frame numbers on
// the wire and the caches and FRAME_PARAMS kept.
#include <string>
#include <vector>

#include "zvc_camera_fixture.h"

namespace {

using zvctest::CameraTest;
using zvctest::TestCamera;

// A camera out of live that can play its memory: 1000 frames, trigger Start.
class PlaybackTest : public CameraTest {
protected:
    // The camera object and the scripted camera hold separate state, so both are put out of live
    // by hand: Mode changes the scripted side without a driver message, and Params().Live changes
    // the object's own flag.
    void SetUp() override {
        cam_.Mode(CM_NOT_LIVE).Property(CP_MAX_FRAME, 1000);
        CAMERA_PARAMS& p = camera_.Params();
        p.HaveBlockPlay = 1;
        p.Live = 0;
        int frames = 0;
        ASSERT_EQ(camera_.GetMaxFrame(frames), 1);
        // Drops the calls logged during setup. Tests that expect an empty log or an exact number
        // of calls would otherwise count them too.
        scripted::ClearCalls();
    }
    // Trigger at the end of the memory: inner frame N-1 is device frame 1.
    void EndTrigger() {
        // Changing TriggerMode alone does not move the cached trigger frame. UpdateTriggerFrame
        // derives it from the mode and the 1000 frames read in SetUp, which gives inner frame 999.
        camera_.Params().TriggerMode = TRIGGER_END;
        camera_.UpdateTriggerFrame();
        ASSERT_EQ(camera_.Frames().Trigger, 999);
    }
    static std::vector<int> ModeValues() { return SetValues(CP_CAMERA_MODE); }
    TestCamera camera_;
};

TEST_F(PlaybackTest, PlayStopsTheRunningPlaybackThenStartsTheType) {
    // The mode values do not follow the order of the types: type 4 has the lowest value, 0x100, so
    // the mapping has to be listed pair by pair.
    const std::pair<int, int> types[] = {{2, 0x200}, {3, 0x300}, {4, 0x100}, {5, 0x400}};
    for (const auto& [type, value] : types) {
        SCOPED_TRACE(type);
        scripted::ClearCalls();
        const uint64_t start = NowMs();
        EXPECT_EQ(camera_.Play(type), 1);
        EXPECT_EQ(ModeValues(), (std::vector<int>{CM_PAUSE, value}));
        // Entry 0 is the pause, sent with a third argument of 0. The time check below expects Play
        // to take at least 100 ms in total.
        EXPECT_EQ(scripted::CallsOf(DP_SET_PROPERTY, CP_CAMERA_MODE)[0].c, 0);
        EXPECT_GE(NowMs() - start, 100u);
        // The scripted camera records this value when a play message reaches it, so a match shows
        // that the start arrived as well as the pause.
        EXPECT_EQ(cam_.PlayType(), value);
    }
}

TEST_F(PlaybackTest, ChecksRunBoundLiveCapabilityRange) {
    // Accepted types run from 2 to 5, so these values lie just below, just above and far outside
    // the range.
    for (int type : {0, 1, 6, -3}) EXPECT_EQ(camera_.Play(type), ZVC_UNKNOWN_PLAY_TYPE) << type;
    EXPECT_EQ(camera_.GoAnyFrame(-1), ZVC_OUT_OF_RANGE);
    // With 1000 frames the inner numbers are 0 to 999, which makes 1000 the first one past the
    // end.
    EXPECT_EQ(camera_.GoAnyFrame(1000), ZVC_OUT_OF_RANGE);
    EXPECT_EQ(camera_.SetFrame(1000), ZVC_OUT_OF_RANGE);
    EXPECT_TRUE(scripted::Calls().empty());

    // Without memory playback the capability answers before the range.
    camera_.Params().HaveBlockPlay = 0;
    // Type 1 is invalid as well, so this call breaks two rules at once and the answer shows which
    // check comes first.
    EXPECT_EQ(camera_.Play(1), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(camera_.GoAnyFrame(-1), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(camera_.SetFrame(1000), ZVC_OUT_OF_RANGE);  // SetFrame has no capability gate

    // While live the state answers first.
    camera_.Params().Live = 1;
    // HaveBlockPlay is still 0 here and the type is still invalid, so the live check has to win
    // over both.
    EXPECT_EQ(camera_.Play(1), ZVC_WRONG_STATE);
    EXPECT_EQ(camera_.SetFrame(1000), ZVC_WRONG_STATE);
    int frame = 0;
    EXPECT_EQ(camera_.GetFrame(frame), ZVC_WRONG_STATE);
    EXPECT_TRUE(scripted::Calls().empty());

    scripted::Reset(1);
    // Reset gives one camera, then the module reports none, so the new object finds nothing to
    // bind to. The object is created after this line for that reason.
    scripted::SetDeviceCount(0);
    TestCamera unbound;
    EXPECT_EQ(unbound.Play(2), ZVC_NOT_BOUND);
    EXPECT_EQ(unbound.GetRestrictionTime(frame, frame), ZVC_NOT_BOUND);
}

TEST_F(PlaybackTest, BusyCameraIsNotAskedAgain) {
    cam_.PropertyBusy(CP_CAMERA_MODE, 1000);
    EXPECT_EQ(camera_.Play(2), ZVC_FAILED);
    // One logged set means two things: the busy pause was not repeated, and the play value that
    // would follow it was not sent.
    EXPECT_EQ(scripted::CallsOf(DP_SET_PROPERTY, CP_CAMERA_MODE).size(), 1u);
    cam_.PropertyBusy(CP_CURRENT_FRAME, 1000);
    scripted::ClearCalls();
    EXPECT_EQ(camera_.GoEnd(), ZVC_FAILED);
    EXPECT_EQ(scripted::Calls().size(), 1u);
}

TEST_F(PlaybackTest, GoEndAndGoStartFollowTheBlockArea) {
    EXPECT_EQ(camera_.GoEnd(), 1);
    // With the trigger at the start, the device number is the inner number plus one, so 999 goes
    // out as 1000.
    EXPECT_EQ(SetValues(CP_CURRENT_FRAME), std::vector<int>{1000});  // inner 999, trigger Start
    EXPECT_EQ(camera_.Frames().Current, 999);
    EXPECT_EQ(camera_.GoStart(), 1);
    EXPECT_EQ(camera_.Frames().Current, 0);

    // The default camera does not support these three properties. Storing a value makes them
    // supported; without it the sets below would be refused.
    cam_.Property(CP_BLOCK_MODE, 0).Property(CP_BLOCK_AREA_START, 0).Property(CP_BLOCK_AREA_END, 0);
    ASSERT_EQ(camera_.SetBlockMode(1), 1);
    ASSERT_EQ(camera_.SetBlockArea(100, 200), 1);
    scripted::ClearCalls();
    EXPECT_EQ(camera_.GoEnd(), 1);
    EXPECT_EQ(camera_.Frames().Current, 200);
    EXPECT_EQ(camera_.GoStart(), 1);
    EXPECT_EQ(camera_.Frames().Current, 100);
    EXPECT_EQ(SetValues(CP_CURRENT_FRAME), (std::vector<int>{201, 101}));

    // With the trigger at the end the same inner frames have other device numbers.
    EndTrigger();
    scripted::ClearCalls();
    camera_.GoEnd();
    camera_.GoStart();
    // Inner frame 999 is now device 1 and the numbering wraps from there: inner 0 is device 2,
    // inner 100 is 102 and inner 200 is 202.
    EXPECT_EQ(SetValues(CP_CURRENT_FRAME), (std::vector<int>{202, 102}));
}

TEST_F(PlaybackTest, SetFrameMinusOneAsksForTheLiveImage) {
    EXPECT_EQ(camera_.SetFrame(-1), 1);
    // Inner -1 goes out as device frame 0, one below the first frame in memory.
    EXPECT_EQ(SetValues(CP_CURRENT_FRAME), std::vector<int>{0});
    EXPECT_EQ(camera_.Frames().Current, -1);

    // Only an answer of exactly 1 counts for SetFrame.
    cam_.SetAnswer(CP_CURRENT_FRAME, 2);
    EXPECT_EQ(camera_.SetFrame(5), ZVC_FAILED);
    // The refused SetFrame(5) leaves the cached frame at -1, although the scripted camera has
    // stored the new device frame, because answer 2 does not stop it from storing.
    EXPECT_EQ(camera_.Frames().Current, -1);
    // GoAnyFrame takes any answer but busy.
    EXPECT_EQ(camera_.GoAnyFrame(5), 1);
    EXPECT_EQ(camera_.Frames().Current, 5);
}

TEST_F(PlaybackTest, ReadFramesComeBackAsInnerNumbers) {
    EndTrigger();
    ASSERT_EQ(camera_.GoTrigger(), 1);  // the camera's current frame is now device 1
    EXPECT_EQ(scripted::CallsOf(DP_SET_PROPERTY, CP_CAMERA_MODE).back().c, 255);
    int frame = -5;
    EXPECT_EQ(camera_.GetFrame(frame), 1);
    // The camera reports device 1, which is the last inner frame with this trigger. The starting
    // value of -5 shows that the output was really written.
    EXPECT_EQ(frame, 999);
    EXPECT_EQ(camera_.StepFoward(), 1);  // device 2
    EXPECT_EQ(camera_.Frames().Current, 0);
    EXPECT_EQ(camera_.StepBack(), 1);
    // Two steps back from device 2 pass through 1 and wrap to 1000, which is inner 998.
    EXPECT_EQ(camera_.StepBack(), 1);  // device 1000
    EXPECT_EQ(camera_.Frames().Current, 998);
    EXPECT_EQ(camera_.Pause(7), 1);
    EXPECT_EQ(camera_.Frames().Current, 998);
    const auto pause = scripted::CallsOf(DP_SET_PROPERTY, CP_CAMERA_MODE).back();
    EXPECT_EQ(pause.b, CM_PAUSE);
    // The argument of Pause travels as the third message argument, and the frame position stays
    // where it was.
    EXPECT_EQ(pause.c, 7);
    EXPECT_EQ(ModeValues(), (std::vector<int>{CM_GO_TRIGGER, CM_STEP_FORWARD, CM_STEP_BACK, CM_STEP_BACK, CM_PAUSE}));

    // A refused read is still taken as a frame number.
    cam_.GetAnswer(CP_CURRENT_FRAME, DP_RESULT_UNSUPPORTED);
    EXPECT_EQ(camera_.GetFrame(frame), 1);
    // The unsupported answer goes through the same conversion as a real number and ends up as
    // inner frame 0, with the call still reporting 1.
    EXPECT_EQ(frame, 0);
}

TEST_F(PlaybackTest, StopAndGoTriggerReturnToTheTriggerEvenWhenRefused) {
    EndTrigger();
    cam_.SetAnswer(CP_CAMERA_MODE, DP_RESULT_UNSUPPORTED);
    // Moves the cached frame away from the trigger so that the return to 999 can be seen. The same
    // is done again before GoTrigger.
    camera_.Frames().Current = 3;
    EXPECT_EQ(camera_.Stop(), 1);
    EXPECT_EQ(camera_.Frames().Current, 999);
    camera_.Frames().Current = 3;
    EXPECT_EQ(camera_.GoTrigger(), 1);
    EXPECT_EQ(camera_.Frames().Current, 999);
    EXPECT_EQ(ModeValues(), (std::vector<int>{CM_SET_LIVE_OFF, CM_GO_TRIGGER}));
}

TEST_F(PlaybackTest, BlockAreaCachesEachEndAsItGoes) {
    // The start is accepted and the end is refused, so the call stops halfway.
    cam_.Property(CP_BLOCK_AREA_START, 0).ReadOnly(CP_BLOCK_AREA_END);
    EXPECT_EQ(camera_.SetBlockArea(10, 20), ZVC_FAILED);
    const CAMERA_PARAMS& p = camera_.Params();
    EXPECT_EQ(p.BlockAreaStart, 10);
    EXPECT_EQ(camera_.Frames().AreaStart, 10);
    // The start was cached before the end was sent, so a failed call leaves a new start next to
    // the old end.
    EXPECT_NE(p.BlockAreaEnd, 20);

    // A refused start leaves the end unsent.
    cam_.ReadOnly(CP_BLOCK_AREA_START);
    scripted::ClearCalls();
    EXPECT_EQ(camera_.SetBlockArea(30, 40), ZVC_FAILED);
    EXPECT_EQ(scripted::Calls().size(), 1u);

    // The start is still read-only, but that flag blocks sets and not reads, so the new values can
    // be fetched.
    cam_.Property(CP_BLOCK_AREA_START, 15).Property(CP_BLOCK_AREA_END, 25);
    int start = 0, end = 0;
    EXPECT_EQ(camera_.GetBlockArea(start, end), 1);
    EXPECT_EQ(start, 15);
    EXPECT_EQ(end, 25);
    EXPECT_EQ(camera_.Frames().AreaStart, 15);
    EXPECT_EQ(camera_.Frames().AreaEnd, 25);
    EXPECT_EQ(p.BlockAreaEnd, 25);
}

TEST_F(PlaybackTest, BlockModeSetRetriesBusyOthersDoNot) {
    cam_.Property(CP_BLOCK_MODE, 0).Property(CP_PLAY_RATE, 30);
    cam_.PropertyBusy(CP_BLOCK_MODE, 400);
    // A busy spell of 400 ms is outlasted by repeated attempts, while 6000 ms is too long and ends
    // in a timeout that leaves the cached mode at 1.
    EXPECT_EQ(camera_.SetBlockMode(1), 1);
    EXPECT_EQ(camera_.Params().BlockMode, 1);
    cam_.PropertyBusy(CP_BLOCK_MODE, 6000);
    EXPECT_EQ(camera_.SetBlockMode(0), ZVC_TIMEOUT);
    EXPECT_EQ(camera_.Params().BlockMode, 1);

    cam_.PropertyBusy(CP_PLAY_RATE, 400);
    int rate = 0;
    // The same 400 ms that SetBlockMode survives makes this read fail, since it makes a single
    // attempt.
    EXPECT_EQ(camera_.GetPlayRate(rate), ZVC_FAILED);
    cam_.PropertyBusy(CP_PLAY_RATE, 0);
    EXPECT_EQ(camera_.SetPlayRate(60), 1);
    EXPECT_EQ(camera_.GetPlayRate(rate), 1);
    EXPECT_EQ(rate, 60);
    EXPECT_EQ(camera_.Params().PlayRate, 60);
    cam_.Unsupported(CP_PLAY_RATE);
    EXPECT_EQ(camera_.SetPlayRate(90), ZVC_FAILED);
    // The refused 90 does not reach the cache, which keeps the last accepted rate.
    EXPECT_EQ(camera_.Params().PlayRate, 60);
}

TEST_F(PlaybackTest, BlockModeReadIsOnOnlyForOne) {
    for (const auto& [answer, expected] : std::vector<std::pair<int, int>>{{1, 1}, {0, 0}, {2, 0}}) {
        cam_.Property(CP_BLOCK_MODE, answer);
        int mode = -1;
        EXPECT_EQ(camera_.GetBlockMode(mode), 1);
        EXPECT_EQ(mode, expected) << answer;
        EXPECT_EQ(camera_.Params().BlockMode, expected);
    }
}

TEST_F(PlaybackTest, EdgeEnhancementAndZoomAreNeverOffered) {
    // The camera supports both properties, so the refusals below come from the object's own
    // capability flags and not from the driver.
    cam_.Property(CP_EDGE_ENHANCEMENT, 1).Property(CP_ZOOM_MODE, 1);
    camera_.Params().Live = 1;  // these members do not look at live
    int mode = 0;
    EXPECT_EQ(camera_.SetEdgeEnhancementMode(1), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(camera_.GetEdgeEnhancementMode(mode), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(camera_.SetZoomMode(1), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(camera_.GetZoomMode(mode), ZVC_NOT_SUPPORTED);
    EXPECT_TRUE(scripted::Calls().empty());

    // Were the flags set, the exchanges would go through while live.
    camera_.Params().HaveEdgeEnhancement = 1;
    camera_.Params().HaveZoomMode = 1;
    EXPECT_EQ(camera_.SetZoomMode(1), 1);
    EXPECT_EQ(camera_.GetZoomMode(mode), 1);
    EXPECT_EQ(mode, 1);
}

TEST_F(PlaybackTest, RestrictionTimeHandsAnswersThrough) {
    int on = 5, first = 5, second = 5;
    EXPECT_EQ(camera_.GetEnableRestrictionTime(on), ZVC_NOT_SUPPORTED);
    // The output is cleared from 5 to 0 even though the call is refused.
    EXPECT_EQ(on, 0);
    EXPECT_EQ(camera_.GetRestrictionTime(first, second), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);

    camera_.Params().HaveRestrictionTime = 1;
    camera_.Params().Live = 1;
    // The second restriction time is left out on purpose, so its read is answered as unsupported.
    cam_.Property(CP_ENABLE_RESTRICTION_TIME, 0).Property(CP_RESTRICTION_TIME_1, 12);
    EXPECT_EQ(camera_.SetEnableRestrictionTime(1), 1);
    EXPECT_EQ(camera_.GetEnableRestrictionTime(on), 1);
    EXPECT_EQ(on, 1);
    // The second value is unsupported: -2 is handed through as a value.
    EXPECT_EQ(camera_.GetRestrictionTime(first, second), 1);
    EXPECT_EQ(first, 12);
    EXPECT_EQ(second, DP_RESULT_UNSUPPORTED);

    // A busy first read fails and leaves the second unsent, its output -1.
    cam_.PropertyBusy(CP_RESTRICTION_TIME_1, 1000);
    scripted::ClearCalls();
    second = 5;
    EXPECT_EQ(camera_.GetRestrictionTime(first, second), ZVC_FAILED);
    EXPECT_EQ(first, DP_RESULT_BUSY);
    // Once the capability is present the outputs are not cleared up front: second keeps its 5
    // because its read is not reached.
    EXPECT_EQ(second, 5);
    EXPECT_EQ(scripted::Calls().size(), 1u);
}

}  // namespace
