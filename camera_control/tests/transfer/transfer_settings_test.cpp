// The recording's date and time, capability queries, TRVA/IRIG enables,
// external input/output and monitor modes, and shading compensation.
#include <gtest/gtest.h>

#include "transfer_camera.h"

namespace {

using transfer_test::TestCamera;

// Checks the settings calls of the camera object, which either answer from the cached records or
// exchange a property with the scripted module. A test typically sets the capability flags in the
// cache, scripts the property, makes the call, and then compares the output, the cache and the
// recorded exchanges. The IRIG results also depend on process-wide board flags: the fixture starts
// without a board, and a test that wants one puts it in midway. The shading tests run a whole
// recording sequence on virtual time.
class TransferSettingsTest : public transfer_test::TransferCameraTest {};

TEST_F(TransferSettingsTest, DateAndTimeUnpackThreeBytes) {
    TestCamera camera;
    // Each value packs three plain binary bytes, the highest one first: 0x18, 0x0C, 0x1F read as
    // 24, 12, 31, and 0x17, 0x28, 0x3B as 23, 40, 59.
    scripted::Camera(1).Property(CP_DATE_OF_RECORDING, 0x180C1F).Property(CP_TIME_OF_RECORDING, 0x17283B);
    int a = 0, b = 0, c = 0;
    ASSERT_EQ(camera.GetDateOfRecording(a, b, c), ZVC_SUCCESS);
    EXPECT_EQ(a, 24);
    EXPECT_EQ(b, 12);
    EXPECT_EQ(c, 31);
    ASSERT_EQ(camera.GetTimeOfRecording(a, b, c), ZVC_SUCCESS);
    EXPECT_EQ(a, 23);
    EXPECT_EQ(b, 40);
    EXPECT_EQ(c, 59);

    scripted::Camera(1).Unsupported(CP_DATE_OF_RECORDING).PropertyBusy(CP_TIME_OF_RECORDING, 6000, 100);
    // The marker 7 is looked at after both failures, so neither the refused nor the timed out read
    // may write the first output.
    a = b = c = 7;
    EXPECT_EQ(camera.GetDateOfRecording(a, b, c), ZVC_FAILED);
    EXPECT_EQ(camera.GetTimeOfRecording(a, b, c), ZVC_TIMEOUT);
    EXPECT_EQ(a, 7);
}

TEST_F(TransferSettingsTest, CapabilityQueriesCopyTheirOwnFlag) {
    TestCamera camera;
    using Query = int (CCameraControl::*)(int&) const;
    // Pairs a query method with the cached field it must report, so that a single loop can check
    // them all through member pointers.
    struct Capability {
        Query query;
        int32_t CAMERA_PARAMS::*flag;
    };
    const Capability table[] = {
        {&CCameraControl::HaveGammaCorrection, &CAMERA_PARAMS::HaveGammaCorrection},
        {&CCameraControl::HaveGainLevel, &CAMERA_PARAMS::HaveGainLevel},
        {&CCameraControl::HaveColorTemperature, &CAMERA_PARAMS::HaveColorTemperature},
        {&CCameraControl::HaveExternalSyncMode, &CAMERA_PARAMS::HaveExternalSyncMode},
        {&CCameraControl::HaveExternalSyncInMode, &CAMERA_PARAMS::HaveExternalSyncInMode},
        {&CCameraControl::HaveExternalSyncOutMode, &CAMERA_PARAMS::HaveExternalSyncOutMode},
        {&CCameraControl::HaveExternalInput, &CAMERA_PARAMS::HaveExternalInput},
        {&CCameraControl::HaveExternalOutput, &CAMERA_PARAMS::HaveExternalOutput},
        {&CCameraControl::HaveBlockPlay, &CAMERA_PARAMS::HaveBlockPlay},
        {&CCameraControl::HaveMonitorOutMode, &CAMERA_PARAMS::HaveMonitorOutMode},
        {&CCameraControl::HaveTRVA, &CAMERA_PARAMS::HaveTRVA},
        {&CCameraControl::HaveIRIG, &CAMERA_PARAMS::HaveIRIG},
    };
    for (size_t i = 0; i < std::size(table); ++i) {
        SCOPED_TRACE(i);
        camera.Params().*table[i].flag = 1;
        int flag = -1;
        ASSERT_EQ((camera.*table[i].query)(flag), ZVC_SUCCESS);
        EXPECT_EQ(flag, 1);
        // Only its own flag: clearing it clears the answer.
        camera.Params().*table[i].flag = 0;
        ASSERT_EQ((camera.*table[i].query)(flag), ZVC_SUCCESS);
        EXPECT_EQ(flag, 0);
        // Left at 1 for the rows to come: a later query that wrongly read this flag would answer 1
        // in its cleared step and fail.
        camera.Params().*table[i].flag = 1;
    }
    // Edge enhancement and zoom: 0 on every camera.
    camera.Params().HaveEdgeEnhancement = 1;
    camera.Params().HaveZoomMode = 1;
    // With the cached flags at 1 and the output at -1, a 0 can only come from the query itself,
    // not from the cache.
    int flag = -1;
    EXPECT_EQ(camera.HaveEdgeEnhancement(flag), ZVC_SUCCESS);
    EXPECT_EQ(flag, 0);
    flag = -1;
    EXPECT_EQ(camera.HaveZoomMode(flag), ZVC_SUCCESS);
    EXPECT_EQ(flag, 0);
}

TEST_F(TransferSettingsTest, TrvaEnableGoesToTheCamera) {
    TestCamera camera;
    int on = 5;
    EXPECT_EQ(camera.GetEnableTRVA(on), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(on, 5);  // untouched when the camera has no TRVA
    EXPECT_EQ(camera.SetEnableTRVA(1), ZVC_NOT_SUPPORTED);
    EXPECT_TRUE(scripted::CallsOf(DP_SET_PROPERTY, CP_ENABLE_TRVA).empty());

    camera.Params().HaveTRVA = 1;
    scripted::Camera(1).Property(CP_ENABLE_TRVA, 0);
    ASSERT_EQ(camera.SetEnableTRVA(1), ZVC_SUCCESS);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_ENABLE_TRVA), 1);
    EXPECT_EQ(camera.Params().EnableTRVA, 1);
    // The camera now says 0 while the cache still holds 1, so the read below must take the
    // camera's value and correct the cache.
    scripted::Camera(1).Property(CP_ENABLE_TRVA, 0);
    ASSERT_EQ(camera.GetEnableTRVA(on), ZVC_SUCCESS);
    EXPECT_EQ(on, 0);
    EXPECT_EQ(camera.Params().EnableTRVA, 0);

    scripted::Camera(1).Unsupported(CP_ENABLE_TRVA);
    on = 5;
    EXPECT_EQ(camera.GetEnableTRVA(on), ZVC_FAILED);
    // When the camera has TRVA but refuses the property, the output is cleared; without TRVA, as
    // above, it keeps its old value.
    EXPECT_EQ(on, 0);
    EXPECT_EQ(camera.SetEnableTRVA(1), ZVC_FAILED);
    EXPECT_EQ(camera.Params().EnableTRVA, 0);
}

TEST_F(TransferSettingsTest, RecordingSwitchesKeepBothRecordsInStep) {
    TestCamera camera;
    CAMERA_PARAMS& p = camera.Params();
    CAMERA_PARAMS_EX& x = camera.ParamsEx();
    p.HaveTRVA = p.HaveIRIG = 1;
    x.HaveTRVA = x.HaveIRIG = 1;
    // One recording switch with its setter, its getter and its field in each of the two cached
    // records, which have to agree.
    struct Case {
        const char* name;
        int id;
        int (CCameraControl::*set)(int);
        int (CCameraControl::*get)(int&);
        int32_t CAMERA_PARAMS::*cache;
        int32_t CAMERA_PARAMS_EX::*cacheEx;
    };
    const Case cases[] = {
        {"TRVA", CP_ENABLE_TRVA, &CCameraControl::SetEnableTRVA, &CCameraControl::GetEnableTRVA,
         &CAMERA_PARAMS::EnableTRVA, &CAMERA_PARAMS_EX::EnableTRVA},
        {"IRIG", CP_ENABLE_IRIG, &CCameraControl::SetEnableIRIG, &CCameraControl::GetEnableIRIG,
         &CAMERA_PARAMS::EnableIRIG, &CAMERA_PARAMS_EX::EnableIRIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both fields start at 0, so the 1 expected after the write must have been put there by
        // the setter.
        p.*c.cache = x.*c.cacheEx = 0;
        scripted::Camera(1).Property(c.id, 0);
        ASSERT_EQ((camera.*c.set)(1), ZVC_SUCCESS);
        EXPECT_EQ(p.*c.cache, 1);
        EXPECT_EQ(x.*c.cacheEx, 1);

        // The camera switched off behind the library's back: a read brings
        // it into both.
        scripted::Camera(1).Property(c.id, 0);
        int on = -1;
        ASSERT_EQ((camera.*c.get)(on), ZVC_SUCCESS);
        EXPECT_EQ(on, 0);
        EXPECT_EQ(p.*c.cache, 0);
        EXPECT_EQ(x.*c.cacheEx, 0);

        // A refused write or read leaves both as they were.
        scripted::Camera(1).Unsupported(c.id);
        // The write asks for 1 while both records hold 0, so a setter that stored the value before
        // the camera accepted it would be caught.
        EXPECT_EQ((camera.*c.set)(1), ZVC_FAILED);
        EXPECT_EQ((camera.*c.get)(on), ZVC_FAILED);
        EXPECT_EQ(p.*c.cache, 0);
        EXPECT_EQ(x.*c.cacheEx, 0);
    }

    // The host-side IRIG switch of a board stays out of the camera's own
    // (extended) record.
    transfer_test::UseIrigBoard(true);
    x.EnableIRIG = 0;
    ASSERT_EQ(camera.SetEnableIRIG(1), ZVC_SUCCESS);
    EXPECT_EQ(p.EnableIRIG, 1);
    // The plain record takes the host's switch, so with a board the two records may differ.
    EXPECT_EQ(x.EnableIRIG, 0);
}

TEST_F(TransferSettingsTest, IrigEnableIsTheHostsWithABoard) {
    TestCamera camera;
    camera.Params().HaveIRIG = 1;
    scripted::Camera(1).Property(CP_ENABLE_IRIG, 0);

    // Without the board the camera keeps the setting.
    ASSERT_EQ(camera.SetEnableIRIG(1), ZVC_SUCCESS);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_ENABLE_IRIG), 1);
    int on = 0;
    ASSERT_EQ(camera.GetEnableIRIG(on), ZVC_SUCCESS);
    EXPECT_EQ(on, 1);

    // With the board: stored only, and reported on only after a trigger
    // event.
    transfer_test::UseIrigBoard(true);
    // Cleared after the exchanges made without a board, so the empty call lists at the end speak
    // for the board section alone.
    scripted::ClearCalls();
    ASSERT_EQ(camera.SetEnableIRIG(1), ZVC_SUCCESS);
    ASSERT_EQ(camera.GetEnableIRIG(on), ZVC_SUCCESS);
    EXPECT_EQ(on, 0);
    // A read without a trigger event does more than answer 0, it also drops the stored switch.
    // That is why the switch is set again below before the event is raised.
    EXPECT_EQ(camera.Params().EnableIRIG, 0);
    ASSERT_EQ(camera.SetEnableIRIG(1), ZVC_SUCCESS);
    IrigSimRaiseTriggerEvent();
    ASSERT_EQ(camera.GetEnableIRIG(on), ZVC_SUCCESS);
    EXPECT_EQ(on, 1);
    EXPECT_TRUE(scripted::CallsOf(DP_GET_PROPERTY, CP_ENABLE_IRIG).empty());
    EXPECT_TRUE(scripted::CallsOf(DP_SET_PROPERTY, CP_ENABLE_IRIG).empty());

    camera.Params().HaveIRIG = 0;
    on = 9;
    EXPECT_EQ(camera.GetEnableIRIG(on), ZVC_NOT_SUPPORTED);
    // Without IRIG the output is cleared, whereas GetEnableTRVA leaves it untouched in the same
    // situation.
    EXPECT_EQ(on, 0);
}

TEST_F(TransferSettingsTest, ExternalModesPerConnector) {
    TestCamera camera;
    CAMERA_PARAMS& p = camera.Params();
    p.HaveExternalInput = p.HaveExternalOutput = 1;
    // Valid indexes run from 0 up to and including the count, so 2 inputs allow 0, 1 and 2, and 3
    // outputs allow 0 to 3.
    p.ExternalInputCount = 2;
    p.ExternalOutputCount = 3;
    scripted::Camera(1)
        .IndexedProperty(CP_EXTERNAL_IN_MODE, 1, 4)
        .IndexedProperty(CP_EXTERNAL_OUT_MODE, 3, 6);

    int mode = 0;
    ASSERT_EQ(camera.GetExternalInMode(1, mode), ZVC_SUCCESS);
    EXPECT_EQ(mode, 4);
    EXPECT_EQ(p.ExternalInMode[1], 4);
    // Index 2 equals the input count and is the highest one accepted; index 3 is refused further
    // down.
    ASSERT_EQ(camera.SetExternalInMode(2, 9), ZVC_SUCCESS);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_EXTERNAL_IN_MODE, 2), 9);
    EXPECT_EQ(p.ExternalInMode[2], 9);
    ASSERT_EQ(camera.GetExternalOutMode(3, mode), ZVC_SUCCESS);
    EXPECT_EQ(mode, 6);
    ASSERT_EQ(camera.SetExternalOutMode(0, 2), ZVC_SUCCESS);
    EXPECT_EQ(p.ExternalOutMode[0], 2);

    // Indexes outside 0..count: -2 before any exchange.
    scripted::ClearCalls();
    EXPECT_EQ(camera.GetExternalInMode(3, mode), ZVC_FAILED);
    EXPECT_EQ(camera.SetExternalInMode(-1, 1), ZVC_FAILED);
    EXPECT_EQ(camera.GetExternalOutMode(4, mode), ZVC_FAILED);
    p.ExternalOutputCount = 1000;  // a count beyond the cache still stays inside it
    // The scripted count of 1000 would allow this index, so the refusal has to come from the limit
    // of the cached array.
    EXPECT_EQ(camera.SetExternalOutMode(kCameraListCapacity, 1), ZVC_FAILED);
    // The whole log is checked, not one property, so the refused calls sent nothing at all to the
    // module.
    EXPECT_TRUE(scripted::Calls().empty());

    // A refusal leaves the raw answer in the output and the cache alone.
    scripted::Camera(1).Unsupported(CP_EXTERNAL_IN_MODE);
    EXPECT_EQ(camera.GetExternalInMode(1, mode), ZVC_FAILED);
    EXPECT_EQ(mode, DP_RESULT_UNSUPPORTED);
    EXPECT_EQ(p.ExternalInMode[1], 4);

    p.HaveExternalInput = 0;
    EXPECT_EQ(camera.GetExternalInMode(1, mode), ZVC_NOT_SUPPORTED);
}

TEST_F(TransferSettingsTest, MonitorOutputNeedsBlockPlayback) {
    TestCamera camera;
    CAMERA_PARAMS& p = camera.Params();
    p.HaveMonitorOutMode = 1;
    scripted::Camera(1).Property(CP_MONITOR_OUT_MODE, 2);
    int mode = 5;
    // The camera reports a monitor output, but that flag alone is not enough: both calls are
    // refused until block playback is present too.
    EXPECT_EQ(camera.SetMonitorOutMode(1), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(camera.GetMonitorOutMode(mode), ZVC_NOT_SUPPORTED);
    // The refused read overwrites the 5 with 0, so a caller cannot count on its old value here.
    EXPECT_EQ(mode, 0);
    EXPECT_TRUE(scripted::CallsOf(DP_SET_PROPERTY, CP_MONITOR_OUT_MODE).empty());

    p.HaveBlockPlay = 1;
    ASSERT_EQ(camera.SetMonitorOutMode(3), ZVC_SUCCESS);
    EXPECT_EQ(p.MonitorOutMode, 3);
    EXPECT_EQ(camera.ParamsEx().MonitorOutMode, 3);
    // Changed on the camera after the write stored 3, so the 1 read below must come from the
    // module and reach the extended record as well.
    scripted::Camera(1).Property(CP_MONITOR_OUT_MODE, 1);
    ASSERT_EQ(camera.GetMonitorOutMode(mode), ZVC_SUCCESS);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(camera.ParamsEx().MonitorOutMode, 1);
}

using transfer_test::ClockDriver;

TEST_F(TransferSettingsTest, ShadingCompensationRecordsInManualModeAndRestores) {
    TestCamera camera;
    scripted::Camera(1).Mode(CM_NOT_LIVE).RecordFrames(100);
    // The device type decides whether the run is offered: 21 is refused, while 10 here and 101 in
    // the next test are accepted.
    camera.Params().DeviceType = 21;
    EXPECT_EQ(camera.ShadingCompensation(), ZVC_NOT_SUPPORTED);

    camera.Params().DeviceType = 10;
    int mode = 0;
    // Gives the run a mode other than manual to return to. Had it started in manual, the restoring
    // write could not be told from the first one.
    ASSERT_EQ(camera.SetTriggerMode(TRIGGER_END), ZVC_SUCCESS);
    ASSERT_EQ(camera.GetTriggerMode(mode), ZVC_SUCCESS);
    camera.Params().Live = 0;
    // Drops the setup's own End write, which would otherwise be the first trigger entry and break
    // the check for manual.
    scripted::ClearCalls();
    {
        // The clock driver exists only inside this block, so virtual time is driven while the call
        // waits and no longer when the results are checked.
        ClockDriver clock(25);
        EXPECT_EQ(camera.ShadingCompensation(), ZVC_SUCCESS);
    }
    // Live on, manual trigger, record ready, record; then live off and the
    // End trigger back.
    std::vector<int> modes;
    for (const auto& call : scripted::CallsOf(DP_SET_PROPERTY, CP_CAMERA_MODE)) {
        // A mode written several times in a row is kept once, so the comparison covers the order
        // of changes and not the number of writes: ready, ready, record becomes ready, record.
        if (modes.empty() || modes.back() != call.b) modes.push_back(static_cast<int>(call.b));
    }
    EXPECT_EQ(modes, (std::vector<int>{CM_SET_LIVE_ON, CM_SET_RECORD_READY, CM_SET_RECORD,
                                       CM_SET_LIVE_OFF}));
    const auto triggers = scripted::CallsOf(DP_SET_PROPERTY, CP_TRIGGER_MODE);
    // This must be an ASSERT, because front and back on an empty list are undefined. Two entries
    // are the least that can hold both the manual write and the restoring one.
    ASSERT_GE(triggers.size(), 2u);
    // The mask removes the extra bits that a trigger mode can carry, so only the mode itself is
    // compared.
    EXPECT_EQ(triggers.front().b & kTriggerModeMask, TRIGGER_MANUAL);
    EXPECT_EQ(triggers.back().b & kTriggerModeMask, TRIGGER_END);
    EXPECT_EQ(scripted::Camera(1).Mode(), CM_NOT_LIVE);
}

TEST_F(TransferSettingsTest, ShadingCompensationGivesUpAfterTenSeconds) {
    TestCamera camera;
    // The recording never ends by itself, so the wait inside the call has to run into its limit.
    // Live is on in the module and in the cache alike.
    scripted::Camera(1).Mode(CM_LIVE).RecordFrames(0);  // records until told
    camera.Params().DeviceType = 101;
    camera.Params().Live = 1;
    scripted::ClearCalls();
    {
        ClockDriver clock(25);
        EXPECT_EQ(camera.ShadingCompensation(), ZVC_TIMEOUT);
    }
    // The run ends there: the trigger mode is not put back.
    const auto triggers = scripted::CallsOf(DP_SET_PROPERTY, CP_TRIGGER_MODE);
    // The count is asserted before entry 0 is used; a second entry would mean that the mode had
    // been written again after the timeout.
    ASSERT_EQ(triggers.size(), 1u);
    EXPECT_EQ(triggers[0].b & kTriggerModeMask, TRIGGER_MANUAL);
}

}  // namespace
