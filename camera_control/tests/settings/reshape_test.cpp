// Settings that reshape the camera memory or its timing: record rate,
// resolution and the external synchronisation input. After the change the
// dependent settings are read back; a failing read-back is the result.
#include <string>
#include <vector>

#include "zvc_camera_fixture.h"

namespace {

using zvctest::CameraTest;
using zvctest::TestCamera;

// Two sides are set up in these tests: cam_ holds what the camera will answer, and Params() or
// ParamsEx() what the library remembers. A setter sends the new value, then rereads dependent
// settings into the caches, and the checks follow both the calls sent and the cached results. The
// order of those rereads matters, because a failing one ends the change with the earlier steps
// kept.
class ReshapeTest : public CameraTest {};

// Setting the rate pulls in kind, lists, memory size and trigger. With a centre trigger the
// trigger frame is derived from the reread memory, 400 / 2 = 200, and the selected variable
// channel drops from 3 to 0.
TEST_F(ReshapeTest, RecordRateChangeRereadsWhatDependsOnIt) {
    // At the new rate the camera memory holds fewer frames.
    cam_.Property(CP_MAX_FRAME, 400).Property(CP_TRIGGER_MODE, TRIGGER_CENTER);
    TestCamera camera;
    CAMERA_PARAMS& p = camera.Params();
    p.TriggerMode = TRIGGER_CENTER;
    p.VariableChannel = 3;
    scripted::ClearCalls();

    EXPECT_EQ(camera.SetRecordRate(2000), 1);
    EXPECT_EQ(SetValues(CP_RECORD_RATE), std::vector<int>{2000});
    EXPECT_EQ(p.RecordRate, 2000);
    EXPECT_EQ(p.DeviceType, 21);
    EXPECT_EQ(p.ResolutionCount, 2);
    EXPECT_EQ(p.ShutterSpeedCount, 6);
    EXPECT_EQ(p.MaxFrame, 400);
    EXPECT_EQ(p.TriggerFrame, 200);  // centre of the new memory
    EXPECT_EQ(p.VariableChannel, 0);
}

// An unsupported answer to the rate does not stop the change, and the read-back stores that answer
// as the rate. Code using Params().RecordRate must allow for this negative result code.
TEST_F(ReshapeTest, RecordRateWithoutTheCameraPropertyGoesOn) {
    cam_.Unsupported(CP_RECORD_RATE);
    TestCamera camera;
    EXPECT_EQ(camera.SetRecordRate(500), 1);
    EXPECT_EQ(camera.Params().RecordRate, DP_RESULT_UNSUPPORTED);  // what the camera answered
}

// The rate is sent and cached before the shutter is read, and nothing is rolled back when that
// read is refused. An error from SetRecordRate therefore does not mean the old rate is still in
// force.
TEST_F(ReshapeTest, FailingReadBackIsTheResult) {
    cam_.Unsupported(CP_SHUTTER_SPEED);
    TestCamera camera;
    EXPECT_EQ(camera.SetRecordRate(500), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(cam_.PropertyValue(CP_RECORD_RATE), 500);  // the rate itself was set
    EXPECT_EQ(camera.Params().RecordRate, 500);

    // Here the rate itself stays busy past the retry limit, so the change ends before the cache is
    // touched and 500 remains instead of 1000.
    cam_.PropertyBusy(CP_RECORD_RATE, 6000);
    EXPECT_EQ(camera.SetRecordRate(1000), ZVC_TIMEOUT);
    EXPECT_EQ(camera.Params().RecordRate, 500);
}

// In random mode the change also rereads the frames per event, once. That read passes through its
// own capability gate, so clearing the flag turns the same change into ZVC_NOT_SUPPORTED.
TEST_F(ReshapeTest, RandomModeRereadsTheFramesPerEvent) {
    cam_.Property(CP_TRIGGER_MODE, TRIGGER_RANDOM | 2).Property(CP_RANDOM_TRIGGER_NUMBER, 2);
    TestCamera camera;
    camera.Params().HaveRandomTrigger = 1;
    camera.Params().TriggerMode = TRIGGER_RANDOM;
    scripted::ClearCalls();
    EXPECT_EQ(camera.SetRecordRate(500), 1);
    EXPECT_EQ(GetCount(CP_RANDOM_TRIGGER_NUMBER), 1u);
    // Without the random capability the read-back fails the change.
    camera.Params().HaveRandomTrigger = 0;
    EXPECT_EQ(camera.SetRecordRate(500), ZVC_NOT_SUPPORTED);
}

// Each of the three partition reads is refused, yet the later ones are still made and the result
// stays 1. This differs from the shutter read-back, whose failure becomes the result.
TEST_F(ReshapeTest, PartitionReadsAreMadeButNotChecked) {
    TestCamera camera;
    camera.ParamsEx().HavePartition = 1;
    scripted::ClearCalls();
    // The default camera has no partitions: every read is refused.
    EXPECT_EQ(camera.SetRecordRate(500), 1);
    EXPECT_EQ(GetCount(CP_PARTITION), 1u);
    EXPECT_EQ(scripted::CallsOf(DP_GET_PARTITION_INFO).size(), 1u);
    EXPECT_EQ(scripted::CallsOf(DP_GET_PARTITION_BLOCK_LIST).size(), 1u);

    // With partitions scripted the same reads fill the cache, here through SetResolution:
    // partition 2, and a block count of 2 from the list {4, 4}.
    cam_.Property(CP_PARTITION, 2).List(DP_GET_PARTITION_BLOCK_LIST, {4, 4});
    EXPECT_EQ(camera.SetResolution((32u << 16) | 16), 1);
    EXPECT_EQ(camera.ParamsEx().Partition, 2);
    EXPECT_EQ(camera.ParamsEx().PartitionBlockCount, 2);
}

// The intensifier gain is already cached when the refusal comes, while VariableChannel keeps its
// 3. The channel reset thus belongs after the intensifier reads.
TEST_F(ReshapeTest, IntensifierReadBackMustSucceed) {
    cam_.Property(CP_II_POWER, 2).Property(CP_II_GAIN, 10).Property(CP_II_GATE_MODE, 0);
    TestCamera camera;
    camera.ParamsEx().HaveII = 1;
    camera.Params().VariableChannel = 3;
    // The gate cycle and the further intensifier values are missing: the
    // refusal is the result and the change stops there.
    EXPECT_EQ(camera.SetRecordRate(500), ZVC_NO_EXTENDED);
    EXPECT_EQ(camera.ParamsEx().IIGain, 10);
    EXPECT_EQ(camera.Params().VariableChannel, 3);
}

// 0x800010 packs 128 in the upper half and 16 in the lower. On kind 21 this size switches off TRVA
// and IRIG, in both parameter structures, as part of the resolution read-back.
TEST_F(ReshapeTest, ResolutionChangeWaitsAndRereadsTheMemory) {
    cam_.Property(CP_MAX_FRAME, 2000);
    TestCamera camera;
    CAMERA_PARAMS& p = camera.Params();
    CAMERA_PARAMS_EX& ex = camera.ParamsEx();
    p.DeviceType = 21;
    p.EnableTRVA = p.EnableIRIG = ex.EnableTRVA = ex.EnableIRIG = 1;
    const uint64_t start = NowMs();

    EXPECT_EQ(camera.SetResolution(0x800010), 1);
    EXPECT_GE(NowMs() - start, 20u);
    EXPECT_EQ(SetValues(CP_RESOLUTION), std::vector<int>{0x800010});
    EXPECT_EQ(static_cast<uint32_t>(p.Resolution), 0x800010u);
    EXPECT_EQ(p.MaxFrame, 2000);
    EXPECT_EQ(p.EnableTRVA, 0);
    EXPECT_EQ(p.EnableIRIG, 0);
    EXPECT_EQ(ex.EnableTRVA, 0);
    EXPECT_EQ(ex.EnableIRIG, 0);
    // The shutter list follows the resolution on kinds 41 and 42 only.
    EXPECT_TRUE(scripted::CallsOf(DP_GET_SHUTTER_SPEED_LIST).empty());

    // Only the camera's own answer changes to 42; nobody writes the cache. The shutter list is
    // read all the same, so the kind must be reread during the change before it is tested.
    cam_.Property(CP_DEVICE_TYPE, 42);
    EXPECT_EQ(camera.SetResolution((32u << 16) | 16), 1);
    EXPECT_EQ(scripted::CallsOf(DP_GET_SHUTTER_SPEED_LIST).size(), 1u);
}

// The camera reports 40 in the low bits of the trigger mode with 50 frames of memory, and the
// cached position is 50 - 40 = 10. The memory size must therefore be current when the position is
// worked out.
TEST_F(ReshapeTest, ManualTriggerIsReadBackAfterAResolutionChange) {
    cam_.Property(CP_TRIGGER_MODE, TRIGGER_MANUAL | 40).Property(CP_MAX_FRAME, 50);
    TestCamera camera;
    camera.Params().TriggerMode = TRIGGER_MANUAL;
    EXPECT_EQ(camera.SetResolution((32u << 16) | 16), 1);
    EXPECT_EQ(camera.Params().ManualTriggerPosition, 10);
    EXPECT_EQ(camera.Params().TriggerFrame, 10);
}

TEST_F(ReshapeTest, ExternalTimingModesLetTheCameraSettle) {
    struct Case {
        int from;
        int to;
        bool settles;
    };
    // The wait applies when either the old or the new mode is 3 or 4, so 3 -> 0 and 4 -> 1 settle
    // as well. Moves among 0, 1 and 2 do not.
    const Case cases[] = {{0, 1, false}, {0, 2, false}, {0, 3, true}, {1, 4, true}, {3, 0, true}, {4, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        scripted::Reset();
        cam_.Property(CP_EXTERNAL_SYNC_MODE, c.from);
        TestCamera camera;
        CAMERA_PARAMS& p = camera.Params();
        p.HaveExternalSyncMode = 1;
        // The old mode is set in the camera and in the cache alike, so the starting point is the
        // same from whichever side the setter takes it.
        p.ExternalSyncInMode = c.from;
        scripted::ClearCalls();
        const uint64_t start = NowMs();

        EXPECT_EQ(camera.SetExternalSyncInMode(c.to), 1);
        EXPECT_EQ(cam_.PropertyValue(CP_EXTERNAL_SYNC_MODE), c.to);
        EXPECT_EQ(p.ExternalSyncInMode, c.to);
        // One mode fills three fields: mode 2 gives 1 here and 1 in the second-mode field, mode 3
        // gives 1 and 0, and mode 0 gives 0 and 0.
        EXPECT_EQ(p.ExternalSyncMode, c.to != 0 ? 1 : 0);
        EXPECT_EQ(p.ExternalSyncSecondMode, c.to == 2 ? 1 : 0);
        if (c.settles) {
            EXPECT_GE(NowMs() - start, 3000u);
        } else {
            EXPECT_LT(NowMs() - start, 3000u);
        }
    }
}

}  // namespace
