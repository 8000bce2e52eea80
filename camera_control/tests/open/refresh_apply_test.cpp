// UpdateCameraParams(Ex) and SetCameraParams(Ex): what is re-read, what is
// written in which order, what is skipped and where a failure stops.
#include <algorithm>
#include <vector>

#include "camera_fixture.h"

namespace {

using zvctest::BoundCamera;

// Checks how a camera object's parameters are re-read and written back, using the log and state of
// a scripted camera. Init or an update fills the object, the Get calls copy its fields into a
// caller's structure, the test edits that copy, and the Set calls write it to the camera. The Have
// flags found by Init decide which parts take part, so optional features must be scripted before
// Init. The log is cleared just before the call under test, and order is checked by filtering the
// property writes.
class RefreshApplyTest : public zvctest::ScriptedCameraTest {
protected:
    // The property writes among `ids`, in the order they were sent.
    static std::vector<int> SetOrder(std::initializer_list<int> ids) {
        // In a logged property write, a is the property, b the value and c the index. Repeats are
        // kept, so a property written twice appears twice and breaks an exact comparison.
        std::vector<int> order;
        for (const scripted::Call& c : scripted::CallsOf(DP_SET_PROPERTY)) {
            if (std::find(ids.begin(), ids.end(), static_cast<int>(c.a)) != ids.end()) {
                order.push_back(static_cast<int>(c.a));
            }
        }
        return order;
    }
};

// ---- Refresh ------------------------------------------------------------------

TEST_F(RefreshApplyTest, UpdateRereadsTheCameraAndMarksTheObjectInitialised) {
    // Init is never called on this object, so the initialised mark can come only from the update.
    BoundCamera camera;
    EXPECT_EQ(camera.IsInit(), 0);
    // Changed after construction, so the new rate can reach the object only through the re-read.
    cam_.Property(CP_RECORD_RATE, 2000).Property(CP_COLOR, 1);
    scripted::ClearCalls();
    ASSERT_EQ(camera.UpdateCameraParams(), 1);
    EXPECT_EQ(camera.IsInit(), 1);
    EXPECT_EQ(camera.Params().RecordRate, 2000);
    // The sensor is asked even though the object was marked initialised.
    EXPECT_EQ(scripted::CallsOf(DP_GET_PROPERTY, CP_COLOR).size(), 1u);
    EXPECT_EQ(camera.Params().Color, 1);

    // The frame count is required here as it is in Init, and a failure is returned even though the
    // object is already marked initialised.
    cam_.Unsupported(CP_MAX_FRAME);
    EXPECT_EQ(camera.UpdateCameraParams(), ZVC_FAILED);

    // Binding is settled at construction, so a second object is needed; the first one stays bound.
    scripted::SetDeviceCount(0);
    BoundCamera unbound;
    EXPECT_EQ(unbound.UpdateCameraParams(), ZVC_NOT_BOUND);
    EXPECT_EQ(unbound.UpdateCameraParamsEx(), ZVC_NOT_BOUND);
}

TEST_F(RefreshApplyTest, UpdateExReadsOnlyWhatTheFlagsAllow) {
    cam_.Property(CP_ENABLE_TRVA, 1)
        .Property(CP_SHADING_MODE, 2)
        .Property(CP_HEAD_TYPE, 1)
        .Property(CP_HEAD_INFO, 9)
        .Property(CP_AUTO_EXPOSURE, 1)
        .Outputs(DP_GET_AE_AREA, {0x00400020, 0})
        .Outputs(DP_GET_AE_PARAM, {50, 1})
        .Property(CP_AE_SHUTTER_LIMIT, 250);
    BoundCamera camera;
    ASSERT_EQ(camera.Init(1), 1);
    // A reference to the object's own fields, so the checks after the update see the new values
    // without fetching them again.
    CAMERA_PARAMS_EX& x = camera.ParamsEx();
    ASSERT_EQ(x.HaveTRVA, 1);
    ASSERT_EQ(x.HaveIRIG, 0);
    // The three values differ from what Init read, so fields filled by Init cannot pass for a
    // refresh.
    cam_.Property(CP_ENABLE_TRVA, 0).Property(CP_HEAD_INFO, 4).Property(CP_AE_SHUTTER_LIMIT, 500);
    scripted::ClearCalls();
    ASSERT_EQ(camera.UpdateCameraParamsEx(), 1);
    EXPECT_EQ(x.EnableTRVA, 0);
    EXPECT_EQ(x.HeadInfo, 4);
    EXPECT_EQ(x.AEShutterLimit, 500);
    // HaveIRIG is 0, so the property is not even asked for; the update relies on Init's flags and
    // does not probe again.
    EXPECT_TRUE(scripted::CallsOf(DP_GET_PROPERTY, CP_ENABLE_IRIG).empty());
    EXPECT_TRUE(scripted::CallsOf(DP_GET_PARTITION_INFO).empty());
    // Kind 21 holds calibration data (state 2): the module loads it again.
    EXPECT_EQ(SetValues(CP_SHADING_MODE), std::vector<int>({6}));

    // A read that fails is the result.
    cam_.PropertyBusy(CP_ENABLE_TRVA, 6000);
    EXPECT_EQ(camera.UpdateCameraParamsEx(), ZVC_TIMEOUT);
}

// ---- SetCameraParams ---------------------------------------------------------------

TEST_F(RefreshApplyTest, PlainApplyWritesRateResolutionShutterBeforeTheTrigger) {
    // Makes input 0 available at Init; without HaveExternalInput the two input checks below would
    // prove nothing.
    cam_.IndexedProperty(CP_EXTERNAL_IN_MODE, 1, 0);
    BoundCamera camera;
    ASSERT_EQ(camera.Init(1), 1);
    ASSERT_EQ(camera.Params().HaveExternalInput, 1);
    CAMERA_PARAMS params{};
    // Starting from the current values means that only the fields edited below differ from the
    // camera's state.
    ASSERT_EQ(camera.GetCameraParams(params), 1);
    params.RecordRate = 500;
    // Two numbers share one word, 32 in the upper half and 16 in the lower, which makes 2097168.
    params.Resolution = (32 << 16) | 16;
    params.ShutterSpeed = 250;
    params.TriggerMode = TRIGGER_END;
    params.ExternalInMode[0] = -1;  // never read: left alone
    scripted::ClearCalls();
    ASSERT_EQ(camera.SetCameraParams(params), 1);
    // Compares the sequence and not just the final values, since the same values written in
    // another order would leave the camera looking identical.
    EXPECT_EQ(SetOrder({CP_RECORD_RATE, CP_RESOLUTION, CP_SHUTTER_SPEED, CP_TRIGGER_MODE}),
              std::vector<int>({CP_RECORD_RATE, CP_RESOLUTION, CP_SHUTTER_SPEED, CP_TRIGGER_MODE}));
    EXPECT_EQ(cam_.PropertyValue(CP_RECORD_RATE), 500);
    EXPECT_EQ(cam_.PropertyValue(CP_RESOLUTION), (32 << 16) | 16);
    EXPECT_EQ(cam_.PropertyValue(CP_SHUTTER_SPEED), 250);
    EXPECT_TRUE(scripted::CallsOf(DP_SET_PROPERTY, CP_EXTERNAL_IN_MODE).empty());
    EXPECT_EQ(cam_.Mode(), CM_LIVE);

    // A mode the camera accepts is written for input 0.
    params.ExternalInMode[0] = 3;
    scripted::ClearCalls();
    ASSERT_EQ(camera.SetCameraParams(params), 1);
    const auto inputs = scripted::CallsOf(DP_SET_PROPERTY, CP_EXTERNAL_IN_MODE);
    ASSERT_EQ(inputs.size(), 1u);
    // The value travels in b and the input's index in c.
    EXPECT_EQ(inputs[0].b, 3);
    EXPECT_EQ(inputs[0].c, 0);
}

TEST_F(RefreshApplyTest, RecordReadyIsAppliedOnlyFromLive) {
    BoundCamera camera;
    ASSERT_EQ(camera.Init(1), 1);
    CAMERA_PARAMS params{};
    camera.GetCameraParams(params);
    params.Live = 1;
    params.RecordReady = 1;
    // Both flags are set, so the camera ends in record-ready and not in live.
    ASSERT_EQ(camera.SetCameraParams(params), 1);
    EXPECT_EQ(cam_.Mode(), CM_RECORD_READY);

    // RecordReady is still 1 in the copy and the camera is still in record-ready, so this apply
    // has to take the camera out of that mode, not merely skip entering it.
    params.Live = 0;
    ASSERT_EQ(camera.SetCameraParams(params), 1);
    EXPECT_NE(cam_.Mode(), CM_RECORD_READY);
}

TEST_F(RefreshApplyTest, VariableEntryReplacesTheRateWrite) {
    // Init must find the variable channel for the apply to take this path; 0 is the starting
    // channel.
    cam_.Property(CP_VARIABLE_CHANNEL, 0);
    BoundCamera camera;
    ASSERT_EQ(camera.Init(1), 1);
    CAMERA_PARAMS params{};
    camera.GetCameraParams(params);
    // Choosing entry 2 makes the apply write the channel where the rate would go, so the 250 below
    // must never be sent.
    params.VariableChannel = 2;
    params.RecordRate = 250;
    params.Resolution = (32 << 16) | 16;
    params.ShutterSpeed = 500;
    scripted::ClearCalls();
    ASSERT_EQ(camera.SetCameraParams(params), 1);
    EXPECT_EQ(SetValues(CP_VARIABLE_CHANNEL), std::vector<int>({2}));
    EXPECT_TRUE(scripted::CallsOf(DP_SET_PROPERTY, CP_RECORD_RATE).empty());
    EXPECT_EQ(SetOrder({CP_VARIABLE_CHANNEL, CP_RESOLUTION, CP_SHUTTER_SPEED}),
              std::vector<int>({CP_VARIABLE_CHANNEL, CP_RESOLUTION, CP_SHUTTER_SPEED}));

    // The entry's resolution already in place is not written again.
    params.Resolution = camera.Params().Resolution;
    scripted::ClearCalls();
    ASSERT_EQ(camera.SetCameraParams(params), 1);
    EXPECT_TRUE(scripted::CallsOf(DP_SET_PROPERTY, CP_RESOLUTION).empty());
}

TEST_F(RefreshApplyTest, ApplyStopsAtTheFirstFailedWrite) {
    BoundCamera camera;
    ASSERT_EQ(camera.Init(1), 1);
    CAMERA_PARAMS params{};
    camera.GetCameraParams(params);
    params.RecordRate = 500;
    // Set after Init, which has to read the resolution itself.
    cam_.PropertyBusy(CP_RESOLUTION, 6000);
    scripted::ClearCalls();
    EXPECT_EQ(camera.SetCameraParams(params), ZVC_TIMEOUT);
    // The rate goes out before the resolution, and a later failure does not roll it back.
    EXPECT_EQ(cam_.PropertyValue(CP_RECORD_RATE), 500);  // stays applied
    // The shutter and the trigger come after the resolution, so neither may be sent once it has
    // timed out.
    EXPECT_TRUE(scripted::CallsOf(DP_SET_PROPERTY, CP_SHUTTER_SPEED).empty());
    EXPECT_TRUE(scripted::CallsOf(DP_SET_PROPERTY, CP_TRIGGER_MODE).empty());
}

TEST_F(RefreshApplyTest, ColourBalancesAreWrittenBetweenTwoTemperatureWrites) {
    cam_.Property(CP_COLOR, 1).Property(CP_DEVICE_TYPE, 20);
    BoundCamera camera;
    ASSERT_EQ(camera.Init(1), 1);
    ASSERT_EQ(camera.Params().ColorTemperatureCount, 4);
    CAMERA_PARAMS params{};
    camera.GetCameraParams(params);
    // Four writes are expected: temperature 2, the balance of index 2, the balance of index 3,
    // then temperature 2 again. The last one is needed because the write for index 3 would
    // otherwise be the camera's latest.
    params.ColorTemperature = 2;
    params.ColorBalance[2][0] = 10;
    params.ColorBalance[3][2] = 30;
    scripted::ClearCalls();
    ASSERT_EQ(camera.SetCameraParams(params), 1);
    const std::vector<int> writes = SetValues(CP_COLOR_TEMPERATURE);
    ASSERT_EQ(writes.size(), 4u);
    // Index in the top byte; the user balances of indexes 2 and 3 between.
    EXPECT_EQ(static_cast<uint32_t>(writes[1]) >> 24, 2u);
    // Below the index byte, the first balance component fills bits 16 to 23, so ColorBalance[2][0]
    // = 10 appears there as 0x0A.
    EXPECT_EQ((static_cast<uint32_t>(writes[1]) >> 16) & 0xFF, 10u);
    EXPECT_EQ(static_cast<uint32_t>(writes[2]) >> 24, 3u);
    // The third component fills the lowest byte, so ColorBalance[3][2] = 30 appears there as 0x1E.
    EXPECT_EQ(static_cast<uint32_t>(writes[2]) & 0xFF, 30u);
    EXPECT_EQ(static_cast<uint32_t>(writes[0]) >> 24, 2u);
    EXPECT_EQ(static_cast<uint32_t>(writes[3]) >> 24, 2u);
}

// ---- SetCameraParamsEx ---------------------------------------------------------------

class ApplyExTest : public RefreshApplyTest {
protected:
    // Scripts a camera with two partition blocks, an intensifier that is switched off (power 1)
    // and automatic exposure, then lets the tests choose the kind, on which the block list rule
    // depends. The Answer entries make the set messages succeed. Call it before Init, which
    // derives the Have flags from these answers.
    void Equip(int kind) {
        cam_.Property(CP_DEVICE_TYPE, kind)
            .Outputs(DP_GET_PARTITION_INFO, {2, 1, 1})
            .Property(CP_PARTITION, 1)
            .List(DP_GET_PARTITION_BLOCK_LIST, {10, 20})
            .Answer(DP_SET_PARTITION_BLOCK_LIST, 1)
            .Property(CP_ENABLE_TRVA, 0)
            .Property(CP_II_POWER, 1)
            .Property(CP_II_GAIN, 3)
            .Property(CP_II_GATE_MODE, 0)
            .Property(CP_II_GATE_CYCLE, 1000)
            .Property(CP_II_GATE_WIDTH, 100)
            .Property(CP_II_GATE_TIMES, 1)
            .Property(CP_II_GATE_DELAY, 20)
            .Property(CP_II_GAIN_MIN, 1)
            .Property(CP_II_GATE_WIDTH_MIN, 50)
            .Property(CP_AUTO_EXPOSURE, 0)
            .Answer(DP_SET_AE_AREA, 1)
            .Answer(DP_SET_AE_PARAM, 1)
            .Answer(DP_APPLY_AE, 1)
            .Property(CP_AE_SHUTTER_LIMIT, 60);
    }
};

TEST_F(ApplyExTest, CurrentCameraKeepsItsBlockListWhileTheCountStays) {
    Equip(20);
    BoundCamera camera;
    ASSERT_EQ(camera.Init(1), 1);
    CAMERA_PARAMS_EX ex{};
    camera.GetCameraParamsEx(ex);
    ex.PartitionBlockList[0] = 15;  // entries differ, count the same
    ex.Partition = 2;
    scripted::ClearCalls();
    ASSERT_EQ(camera.SetCameraParamsEx(ex), 1);
    // This kind compares only the counts: 2 equals 2, so the changed first entry, 15 in place of
    // 10, is not sent, while the new partition number still is.
    EXPECT_TRUE(scripted::CallsOf(DP_SET_PARTITION_BLOCK_LIST).empty());
    EXPECT_EQ(SetValues(CP_PARTITION), std::vector<int>({2}));

    // A new count is written.
    ex.PartitionBlockCount = 3;
    ex.PartitionBlockList[2] = 5;
    scripted::ClearCalls();
    ASSERT_EQ(camera.SetCameraParamsEx(ex), 1);
    const auto lists = scripted::CallsOf(DP_SET_PARTITION_BLOCK_LIST);
    ASSERT_EQ(lists.size(), 1u);
    // The payload is as long as the new count and comes from the caller's copy, so the 15 that was
    // held back before now goes out too.
    EXPECT_EQ(lists[0].payload, std::vector<int32_t>({15, 20, 5}));
}

TEST_F(ApplyExTest, OtherKindsRewriteAChangedBlockList) {
    Equip(41);
    BoundCamera camera;
    ASSERT_EQ(camera.Init(1), 1);
    CAMERA_PARAMS_EX ex{};
    camera.GetCameraParamsEx(ex);
    scripted::ClearCalls();
    ASSERT_EQ(camera.SetCameraParamsEx(ex), 1);
    // An unedited copy sends no list, so this kind does compare before it writes.
    EXPECT_TRUE(scripted::CallsOf(DP_SET_PARTITION_BLOCK_LIST).empty());  // unchanged

    ex.PartitionBlockList[1] = 25;
    scripted::ClearCalls();
    ASSERT_EQ(camera.SetCameraParamsEx(ex), 1);
    const auto lists = scripted::CallsOf(DP_SET_PARTITION_BLOCK_LIST);
    ASSERT_EQ(lists.size(), 1u);
    // The count is still 2, but one differing entry is enough here, and the list is sent whole,
    // with the unchanged 10.
    EXPECT_EQ(lists[0].payload, std::vector<int32_t>({10, 25}));
}

TEST_F(ApplyExTest, IntensifierPowerAndGateAreWrittenInOrder) {
    Equip(21);
    BoundCamera camera;
    ASSERT_EQ(camera.Init(1), 1);
    ASSERT_EQ(camera.ParamsEx().HaveII, 1);
    CAMERA_PARAMS_EX ex{};
    camera.GetCameraParamsEx(ex);
    // The field is 0 or 1 while the camera takes 1 for off and 2 for on, so this becomes a write
    // of 2.
    ex.IIPowerOn = 1;
    ex.IIGateCycle = 2000;
    scripted::ClearCalls();
    ASSERT_EQ(camera.SetCameraParamsEx(ex), 1);
    EXPECT_EQ(SetValues(CP_II_POWER), std::vector<int>({2}));
    // Only the power and the gate cycle were edited, yet all seven properties are expected, once
    // each: the intensifier settings are written as a group.
    EXPECT_EQ(SetOrder({CP_II_POWER, CP_II_GAIN, CP_II_GATE_MODE, CP_II_GATE_CYCLE, CP_II_GATE_WIDTH,
                        CP_II_GATE_TIMES, CP_II_GATE_DELAY}),
              std::vector<int>({CP_II_POWER, CP_II_GAIN, CP_II_GATE_MODE, CP_II_GATE_CYCLE, CP_II_GATE_WIDTH,
                                CP_II_GATE_TIMES, CP_II_GATE_DELAY}));
    EXPECT_EQ(cam_.PropertyValue(CP_II_GATE_CYCLE), 2000);
    // Automatic exposure is applied last, unchecked.
    EXPECT_EQ(Conversation().back(), Set(CP_AE_SHUTTER_LIMIT));

    ex.IIPowerOn = 0;
    scripted::ClearCalls();
    ASSERT_EQ(camera.SetCameraParamsEx(ex), 1);
    // Switching off writes 1, not 0.
    EXPECT_EQ(SetValues(CP_II_POWER), std::vector<int>({1}));
}

TEST_F(ApplyExTest, StopsAtTheFirstRefusedWrite) {
    Equip(21);
    BoundCamera camera;
    ASSERT_EQ(camera.Init(1), 1);
    ASSERT_EQ(camera.ParamsEx().HaveTRVA, 1);
    CAMERA_PARAMS_EX ex{};
    camera.GetCameraParamsEx(ex);
    // Made read-only after Init, so the property can still be read and HaveTRVA is 1; only the
    // write in the apply is refused.
    cam_.ReadOnly(CP_ENABLE_TRVA);
    scripted::ClearCalls();
    EXPECT_EQ(camera.SetCameraParamsEx(ex), ZVC_FAILED);
    // The refusal ends the apply, so neither the partition nor the intensifier power may be
    // written after it.
    EXPECT_TRUE(scripted::CallsOf(DP_SET_PROPERTY, CP_PARTITION).empty());
    EXPECT_TRUE(scripted::CallsOf(DP_SET_PROPERTY, CP_II_POWER).empty());
}

TEST_F(ApplyExTest, OversizedBlockCountInTheCallersCopyIsRefused) {
    Equip(41);
    BoundCamera camera;
    ASSERT_EQ(camera.Init(1), 1);
    CAMERA_PARAMS_EX ex{};
    camera.GetCameraParamsEx(ex);
    // Only the caller's copy is damaged; the camera and the object still hold two blocks.
    ex.PartitionBlockCount = 1000;
    scripted::ClearCalls();
    EXPECT_EQ(camera.SetCameraParamsEx(ex), ZVC_NO_EXTENDED);
    EXPECT_TRUE(scripted::CallsOf(DP_SET_PARTITION_BLOCK_LIST).empty());
    // The object's own count is unchanged, so a refused structure does not replace the parameters
    // already held.
    EXPECT_EQ(camera.ParamsEx().PartitionBlockCount, 2);
}

}  // namespace
