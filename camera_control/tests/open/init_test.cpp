// Init: the device checks before the camera is touched, the features a
// plain and a fully equipped camera report, and where a failed Init stops.
#include <algorithm>
#include <vector>

#include "camera_fixture.h"

namespace {

using zvctest::BoundCamera;

// Runs Init against a scripted camera and checks three things: the result, the messages sent and
// the feature fields it leaves in Params and ParamsEx. A test scripts the camera through cam_,
// builds a BoundCamera, calls Init and then reads the fields or the call log. Where the log
// matters, it is cleared after construction so that it holds only Init's traffic. The IRIG board
// flag lives outside the camera object, so tests that need a board raise it after construction and
// the fixture lowers it afterwards.
class InitTest : public zvctest::ScriptedCameraTest {
protected:
    // Init lowers the flag itself when it succeeds in the tests that raise it, but an ASSERT that
    // fails earlier leaves it at 1. Resetting it here keeps that board from showing up in the next
    // test.
    void TearDown() override {
        kdx::zvc::IrigBoardFlag() = 0;
        ScriptedCameraTest::TearDown();
    }
    // Searches everything logged since the last clear, so it answers whether a message was sent at
    // all, not when or how often. The conversation is held in one local vector because both
    // iterators must come from the same container.
    static bool Sent(int code) {
        const std::vector<int> all = Conversation();
        return std::find(all.begin(), all.end(), code) != all.end();
    }
};

TEST_F(InitTest, DeviceNumberBelowOneSendsNothing) {
    BoundCamera camera;
    // With the log emptied after construction, an empty log below proves that Init refuses the
    // number before it sends anything.
    scripted::ClearCalls();
    EXPECT_EQ(camera.Init(0), ZVC_NO_DEVICE);
    EXPECT_EQ(camera.Init(-3), ZVC_NO_DEVICE);
    EXPECT_TRUE(scripted::Calls().empty());
    EXPECT_EQ(camera.IsInit(), 0);
}

TEST_F(InitTest, UnboundObjectHasNoModule) {
    // The count has to be zero before the object is built: the object is then unbound from the
    // start, and Init reports that without asking the library again.
    scripted::SetDeviceCount(0);
    BoundCamera camera;
    scripted::ClearCalls();
    EXPECT_EQ(camera.Init(1), ZVC_NO_MODULE);
    EXPECT_TRUE(scripted::Calls().empty());
}

TEST_F(InitTest, DeviceBeyondTheCountStopsAfterCountingTheDevices) {
    BoundCamera camera;
    scripted::ClearCalls();
    // Init(1) succeeds with the same script, so 2 is the first number past the end.
    EXPECT_EQ(camera.Init(2), ZVC_NO_DEVICE);
    // The whole conversation is compared, so any further message after the count would fail the
    // test.
    EXPECT_EQ(Conversation(), std::vector<int>({DP_OPEN, DP_OPEN, DP_GET_DEVICE_COUNT}));
    // No device has been chosen at this point, so the calls carry device 0; after a successful
    // Init the last call carries 1.
    for (const scripted::Call& c : scripted::Calls()) EXPECT_EQ(c.device, 0);
    EXPECT_EQ(camera.IsInit(), 0);
}

TEST_F(InitTest, RefusedOpenGivesMinusOne) {
    BoundCamera camera;
    // Set after construction, so the refusal meets the open that Init itself sends.
    scripted::SetOpenAnswers({DP_RESULT_UNSUPPORTED});
    scripted::ClearCalls();
    EXPECT_EQ(camera.Init(1), ZVC_NOT_BOUND);
    // A single open means that Init neither tries again nor goes on to count the devices.
    EXPECT_EQ(Conversation(), std::vector<int>({DP_OPEN}));
}

TEST_F(InitTest, PlainMonochromeCamera) {
    BoundCamera camera;
    scripted::ClearCalls();
    // ASSERT rather than EXPECT, because the fields below mean nothing after a failed Init.
    ASSERT_EQ(camera.Init(1), 1);
    EXPECT_EQ(camera.IsInit(), 1);
    EXPECT_EQ(camera.DeviceNumber(), 1);
    EXPECT_EQ(scripted::Calls().back().device, 1);
    EXPECT_EQ(cam_.Mode(), CM_LIVE);

    const CAMERA_PARAMS& p = camera.Params();
    const CAMERA_PARAMS_EX& x = camera.ParamsEx();
    EXPECT_EQ(p.DeviceType, 21);
    EXPECT_EQ(p.DeviceVersion, 215);
    EXPECT_STREQ(p.DeviceName, "Scripted Camera");
    EXPECT_EQ(p.Color, 0);
    // A monochrome sensor is never asked for its colour temperature.
    EXPECT_EQ(p.HaveColorTemperature, 0);
    EXPECT_FALSE(Sent(Get(CP_COLOR_TEMPERATURE)));
    EXPECT_FALSE(Sent(Set(CP_COLOR_TEMPERATURE)));
    // The trigger modes on offer: Start, Center, End, Manual, Random and
    // Random-Manual.
    EXPECT_EQ(p.HaveRandomTrigger, 1);
    EXPECT_EQ(p.HaveManualTrigger, 1);
    EXPECT_EQ(p.HaveRandomManualTrigger, 1);
    EXPECT_EQ(p.HaveGammaCorrection, 1);
    EXPECT_EQ(p.HaveGainLevel, 1);
    EXPECT_EQ(p.RecordRate, 1000);
    EXPECT_EQ(p.MaxFrame, 100);
    // Nothing optional answers on this camera.
    EXPECT_EQ(p.HaveExternalSyncMode, 0);
    EXPECT_EQ(p.HaveExternalInput, 0);
    EXPECT_EQ(p.ExternalInputCount, 0);
    EXPECT_EQ(p.HaveExternalOutput, 0);
    EXPECT_EQ(p.ExternalOutputCount, 0);
    EXPECT_EQ(p.HaveBlockPlay, 1);  // kind 21 plays its memory back
    EXPECT_EQ(p.HaveMonitorOutMode, 0);
    EXPECT_EQ(p.HaveTRVA, 0);
    EXPECT_EQ(p.HaveIRIG, 0);
    EXPECT_EQ(p.HaveVariable, 0);
    EXPECT_EQ(x.HavePartition, 0);
    // Without partition support the current partition still reads 1, not 0.
    EXPECT_EQ(x.Partition, 1);
    EXPECT_EQ(x.HaveShading, 1);
    EXPECT_EQ(x.HaveCameraLut, 1);
    EXPECT_EQ(x.HaveII, 0);
    EXPECT_EQ(x.IIPowerOn, 0);
    EXPECT_EQ(x.HeadType, 0);
    EXPECT_EQ(x.HeadInfo, 0);
    EXPECT_EQ(x.HaveShutterSpeedType2, 0);
    // -1 marks a value that was never read, which keeps it apart from a real setting.
    EXPECT_EQ(x.ShutterSpeedType2, -1);
    EXPECT_EQ(x.HaveAutoExposure, 0);
    EXPECT_EQ(x.AEShutterLimit, 60);
    // Protection is reported although HaveII is 0 above, so neither flag can be derived from the
    // other.
    EXPECT_EQ(x.HaveIIProtection, 1);
    EXPECT_EQ(x.IIProtectionLevel, 1);
    // Kind 21 has no colour matrix: it stays unknown.
    EXPECT_EQ(x.HaveColorMatrix, 0);
    EXPECT_TRUE(std::all_of(x.ColorMatrix, x.ColorMatrix + 9, [](int v) { return v == -1; }));
}

TEST_F(InitTest, FullyEquippedColourCamera) {
    // Support is judged by whether a property answers, not by its value: the sync output mode, the
    // restriction time and the geometric conversion all answer 0 here, and their Have fields are
    // still expected to be 1.
    cam_.Property(CP_DEVICE_TYPE, 34)
        .Property(CP_DEVICE_VERSION, 300)
        .Property(CP_COLOR, 1)
        .Property(CP_EXTERNAL_SYNC_MODE, 1)
        .Property(CP_EXTERNAL_SYNC_OUT_MODE, 0)
        .IndexedProperty(CP_EXTERNAL_IN_MODE, 1, 3)
        .IndexedProperty(CP_EXTERNAL_OUT_MODE, 0, 2)
        .IndexedProperty(CP_EXTERNAL_OUT_MODE, 1, 4)
        .Property(CP_MONITOR_OUT_MODE, 1)
        .Property(CP_ENABLE_RESTRICTION_TIME, 0)
        .Property(CP_ENABLE_TRVA, 1)
        .Property(CP_ENABLE_IRIG, 1)
        .Property(CP_IRIG_OFFSET, static_cast<int>(0x80000005u))
        .Outputs(DP_GET_PARTITION_INFO, {4, 1, 2})
        .Property(CP_PARTITION, 2)
        .List(DP_GET_PARTITION_BLOCK_LIST, {10, 20, 30, 40})
        .Property(CP_GEOMETRIC_CONVERT, 0)
        .Property(CP_II_POWER, 2)
        .Property(CP_II_GAIN, 5)
        .Property(CP_II_GATE_MODE, 1)
        .Property(CP_II_GATE_CYCLE, 300000)
        .Property(CP_II_GATE_WIDTH, 1000)
        .Property(CP_II_GATE_TIMES, 3)
        .Property(CP_II_GATE_DELAY, 20)
        .Property(CP_II_GAIN_MIN, 1)
        .Property(CP_II_GATE_WIDTH_MIN, 50)
        .Property(CP_II_PROTECTION_LEVEL, 4)
        .Property(CP_HEAD_TYPE, 2)
        .Property(CP_HEAD_INFO, 7)
        .Outputs(DP_GET_VARIABLE_CAM_MODE, {0, 3})
        .Property(CP_EDGE_LEVEL, 2)
        .List(DP_GET_SHUTTER_SPEED_TYPE2_LIST, {10, 20})
        .Property(CP_SHUTTER_SPEED_TYPE2, 20)
        .Property(CP_COLOR_MATRIX_ENABLE, 1)
        .Outputs(DP_GET_COLOR_MATRIX_R, {1, 2, 3})
        .Outputs(DP_GET_COLOR_MATRIX_G, {4, 5, 6})
        .Outputs(DP_GET_COLOR_MATRIX_B, {7, 8, 9})
        .Property(CP_AUTO_EXPOSURE, 1)
        .Outputs(DP_GET_AE_AREA, {static_cast<int>((320u << 16) | 240u), static_cast<int>((16u << 16) | 8u)})
        .Outputs(DP_GET_AE_PARAM, {100, 2})
        .Property(CP_AE_SHUTTER_LIMIT, 500);
    BoundCamera camera;
    kdx::zvc::IrigBoardFlag() = 1;  // after the first object looked for a board
    ASSERT_EQ(camera.Init(1), 1);
    const CAMERA_PARAMS& p = camera.Params();
    const CAMERA_PARAMS_EX& x = camera.ParamsEx();

    EXPECT_EQ(p.Color, 1);
    EXPECT_EQ(p.HaveColorTemperature, 1);
    EXPECT_EQ(p.ColorTemperatureCount, 4);
    EXPECT_EQ(p.HaveExternalSyncMode, 1);
    EXPECT_EQ(p.HaveExternalSyncOutMode, 1);
    EXPECT_EQ(p.HaveExternalInput, 1);
    EXPECT_EQ(p.ExternalInputCount, 1);
    EXPECT_EQ(p.HaveExternalOutput, 1);
    EXPECT_EQ(p.ExternalOutputCount, 1);
    EXPECT_EQ(p.ExternalOutMode[0], 2);
    EXPECT_EQ(p.HaveMonitorOutMode, 1);
    EXPECT_EQ(x.HaveMonitorOutMode, 1);
    EXPECT_EQ(p.HaveRestrictionTime, 1);
    EXPECT_EQ(p.HaveTRVA, 1);
    EXPECT_EQ(x.EnableTRVA, 1);
    // The camera's own IRIG input replaces the board.
    EXPECT_EQ(kdx::zvc::IrigBoardFlag(), 0);
    EXPECT_EQ(p.HaveIRIG, 1);
    EXPECT_EQ(x.EnableIRIG, 1);
    EXPECT_EQ(x.HaveIrigOffset, 1);
    // The offset is sign and magnitude: in 0x80000005 the top bit gives the minus and the rest
    // gives 5. Read as two's complement it would be -2147483643.
    EXPECT_EQ(x.IrigOffset, -5);
    EXPECT_EQ(x.HavePartition, 1);
    EXPECT_EQ(x.Partition, 2);
    EXPECT_EQ(std::vector<int>(x.PartitionInfo, x.PartitionInfo + 3), std::vector<int>({4, 1, 2}));
    EXPECT_EQ(x.PartitionBlockCount, 4);
    EXPECT_EQ(x.PartitionBlockList[3], 40);
    EXPECT_EQ(x.HaveGeometricConvert, 1);
    EXPECT_EQ(x.HaveII, 1);
    // The camera's power value 2 means on and becomes 1 in this field; the value 1 means off.
    EXPECT_EQ(x.IIPowerOn, 1);
    EXPECT_EQ(x.IIGain, 5);
    EXPECT_EQ(x.IIGateCycle, 300000);
    EXPECT_EQ(x.IIGateDelay, 20);
    EXPECT_EQ(x.IIGateWidthMin, 50);
    EXPECT_EQ(x.IIProtectionLevel, 4);
    EXPECT_EQ(x.HeadType, 2);
    EXPECT_EQ(x.HeadInfo, 7);
    EXPECT_EQ(p.HaveVariable, 1);
    // The channel is the second of the two scripted outputs {0, 3}.
    EXPECT_EQ(p.VariableChannel, 3);
    EXPECT_EQ(x.HaveEdgeLevel, 1);
    EXPECT_EQ(x.EdgeLevel, 2);
    EXPECT_EQ(x.HaveShutterSpeedType2, 1);
    EXPECT_EQ(x.ShutterSpeedType2, 20);
    EXPECT_EQ(x.HaveColorMatrix, 1);
    EXPECT_EQ(x.ColorMatrixEnable, 1);
    // The three answers are stored one after the other, red row first, so ColorMatrix[3] is 4, the
    // first green entry.
    EXPECT_EQ(std::vector<int>(x.ColorMatrix, x.ColorMatrix + 9), std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(x.HaveAutoExposure, 1);
    EXPECT_EQ(x.AutoExposure, 1);
    // The first output word is kept packed, 320 in the upper half and 240 in the lower, which
    // makes 20971760. The cast gives both sides of the comparison the same signedness.
    EXPECT_EQ(static_cast<uint32_t>(x.AEArea), (320u << 16) | 240u);
    EXPECT_EQ(x.AELevel, 100);
    EXPECT_EQ(x.AERange, 2);
    EXPECT_EQ(x.AEShutterLimit, 500);
    // Not offered by this camera.
    EXPECT_EQ(x.HaveDefectCorrection, 0);
    EXPECT_EQ(x.HaveEventFrame, 0);
    EXPECT_EQ(x.HaveLiveResolution, 0);
}

TEST_F(InitTest, CameraWithoutItsOwnIrigTakesTheBoard) {
    cam_.Property(CP_DEVICE_TYPE, 41);
    BoundCamera camera;
    kdx::zvc::IrigBoardFlag() = 1;  // after the first object looked for a board
    ASSERT_EQ(camera.Init(1), 1);
    // Kind 41 has shading, which takes the board flag away again.
    EXPECT_EQ(camera.Params().HaveIRIG, 1);
    EXPECT_EQ(camera.Params().EnableIRIG, 1);
    // The extended field speaks only for the camera's own input, so it stays 0 while the plain
    // structure reports the board.
    EXPECT_EQ(camera.ParamsEx().HaveIRIG, 0);
    EXPECT_EQ(camera.ParamsEx().HaveShading, 1);
    EXPECT_EQ(kdx::zvc::IrigBoardFlag(), 0);
    EXPECT_EQ(camera.Params().HaveBlockPlay, 0);
    // This comes with the kind: the test scripts no variable mode answer.
    EXPECT_EQ(camera.Params().HaveVariable, 1);
}

TEST_F(InitTest, FailedRequiredStepStopsWithItsResult) {
    {
        // The property stays busy for longer than Init is willing to wait, which gives a timeout
        // and not the plain failure of an unsupported property.
        cam_.PropertyBusy(CP_DEVICE_VERSION, 6000);
        BoundCamera camera;
        EXPECT_EQ(camera.Init(1), ZVC_TIMEOUT);
        EXPECT_EQ(camera.Params().DeviceVersion, 0);
        EXPECT_EQ(camera.IsInit(), 0);
        // The device number was set before the first camera operation.
        EXPECT_EQ(camera.DeviceNumber(), 1);
        // Nothing after the version was asked.
        EXPECT_TRUE(scripted::CallsOf(DP_GET_PARTITION_INFO).empty());
    }
    {
        // Clears the busy version from the block above; otherwise Init would stop there again and
        // never reach the frame count.
        scripted::Reset();
        // An unsupported optional property only leaves its Have field at 0, but the frame count is
        // required, so the same answer ends Init.
        cam_.Unsupported(CP_MAX_FRAME);
        BoundCamera camera;
        EXPECT_EQ(camera.Init(1), ZVC_FAILED);
        EXPECT_EQ(camera.IsInit(), 0);
    }
    {
        // Kinds 33 and 34 must read their second shutter unit.
        scripted::Reset();
        // The list is busy, not missing, so the timeout shows that Init insists on it for this
        // kind.
        cam_.Property(CP_DEVICE_TYPE, 33).MessageBusy(DP_GET_SHUTTER_SPEED_TYPE2_LIST, 6000);
        BoundCamera camera;
        EXPECT_EQ(camera.Init(1), ZVC_TIMEOUT);
        EXPECT_EQ(camera.ParamsEx().ShutterSpeedType2, -1);
        EXPECT_EQ(camera.IsInit(), 0);
    }
}

}  // namespace
