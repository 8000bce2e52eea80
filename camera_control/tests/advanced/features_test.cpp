// Image-intensifier ranges and safety, variable resolution, pixel-gain and
// shading tables, colour matrix and automatic exposure through the scripted
// module.
#include <cstdint>
#include <vector>

#include "camera_fixture.h"

namespace {

using zvctest::BoundCamera;

// These tests check how the camera object turns calls into messages for the scripted module and
// turns the module's replies into outputs, cached records and return codes. A typical case scripts
// answers through cam_, builds a BoundCamera, sets the capability flags or caches by hand, calls a
// member, then inspects both its result and the recorded calls. Flags have to be set before the
// call, because the gated members refuse without sending anything when theirs is clear. The
// recorded calls are shared by the whole test, so a count covers everything since the last
// ClearCalls.
class FeatureTest : public zvctest::ScriptedCameraTest {};

// ---- Image intensifier -------------------------------------------------------

struct IIRangeCase {
    // The ints are the inputs, copied into the cached records, and the unsigned fields are the
    // limits expected back. The lower limits for delay and times are the same in every case, so
    // they are checked as constants and have no field here.
    const char* name;
    int rate, width, cycle, times, widthMin;
    uint32_t cycleMin, cycleMax, widthLo, widthHi, delayMax, timesMax;
};

// Every limit is computed from the cached values alone. The longest cycle is 1000000000 / rate, so
// 5000 gives 200000. The shortest cycle is the gate width plus 20, but at least 6666: width 100
// gives 6666 and width 10000 gives 10020. While the cycles fit the frame, the widest gate is the
// cycle less 20, so 50000 gives 49980. The number of cycles rounds up: 1000000 / 300000 gives 4.
TEST_F(FeatureTest, IIRangesFollowTheFramePeriodAndGateCaches) {
    // In the overrun case the last of four cycles starts at 3 * 300000 = 900000, which leaves
    // 100000 of the frame, and that remainder becomes the width limit without the 20 being taken
    // off. When the minimum width is larger than the remainder, the minimum wins, so the upper
    // limit never falls below the lower one. With no rate or no cycle the ranges collapse to their
    // lower limits instead of dividing by zero.
    const IIRangeCase cases[] = {
        // 5000 frames/s: 200000 ns a frame.
        {"narrow gate", 5000, 100, 50000, 2, 50, 6666, 200000, 50, 49980, 200000, 4},
        {"wide gate", 5000, 10000, 50000, 2, 50, 10020, 200000, 50, 49980, 200000, 4},
        // 1000 frames/s with 300000 ns cycles: four cycles do not fit the
        // 1000000 ns frame, the last one is 100000 ns long.
        {"cycles overrun the frame", 1000, 100, 300000, 4, 50, 6666, 1000000, 50, 100000, 1000000, 4},
        {"short last cycle below the minimum width", 1000, 100, 300000, 4, 200000, 6666, 1000000, 200000,
         200000, 1000000, 4},
        {"no cycle", 1000, 100, 0, 1, 80, 6666, 1000000, 80, 80, 1000000, 1},
        {"no rate", 0, 100, 300000, 4, 80, 6666, 6666, 80, 80, 20, 1},
        // 3 frames/s: 333333333 ns, truncated.
        {"truncated period", 3, 100, 1000, 1, 10, 6666, 333333333, 10, 980, 333333333, 333334},
    };
    // One camera serves all cases, so each pass has to write all five inputs; one left out would
    // carry over from the case before.
    BoundCamera camera;
    for (const IIRangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        camera.Params().RecordRate = c.rate;
        CAMERA_PARAMS_EX& x = camera.ParamsEx();
        x.IIGateWidth = c.width;
        x.IIGateCycle = c.cycle;
        x.IIGateTimes = c.times;
        x.IIGateWidthMin = c.widthMin;
        uint32_t lo = 1, hi = 1;
        camera.GetIICycleRange(&lo, &hi);
        EXPECT_EQ(lo, c.cycleMin);
        EXPECT_EQ(hi, c.cycleMax);
        camera.GetIIWidthRange(&lo, &hi);
        EXPECT_EQ(lo, c.widthLo);
        EXPECT_EQ(hi, c.widthHi);
        camera.GetIIDelayRange(&lo, &hi);
        EXPECT_EQ(lo, 20u);
        EXPECT_EQ(hi, c.delayMax);
        camera.GetIITimesRange(&lo, &hi);
        EXPECT_EQ(lo, 1u);
        EXPECT_EQ(hi, c.timesMax);
    }
}

// The range members are plain arithmetic and still answer on an unbound camera: 1000000 / 300000
// rounded up is 4. The members that would have to talk to the module return without sending.
TEST_F(FeatureTest, IIRangesNeedNoCameraAndSendNothing) {
    // The device count has to be zero before the camera is constructed, since binding happens
    // during construction.
    scripted::SetDeviceCount(0);
    BoundCamera unbound;  // no device: the loader leaves it unbound
    scripted::ClearCalls();
    unbound.Params().RecordRate = 1000;
    unbound.ParamsEx().IIGateCycle = 300000;
    uint32_t lo = 0, hi = 0;
    unbound.GetIITimesRange(&lo, &hi);
    EXPECT_EQ(hi, 4u);
    unbound.SetIIPowerSafetyParam(1, nullptr, 1, 2);
    unbound.GetVSensorPosition(&lo, &hi);
    EXPECT_TRUE(scripted::Calls().empty());
}

// Only the low 16 bits of each limit survive. 0x12345 becomes 0x2345 in the low half and 0xABCDE
// becomes 0xBCDE in the high half, which gives 0xBCDE2345.
TEST_F(FeatureTest, PowerSafetyPacksTheLimitsIntoOneWord) {
    // The message is made busy so that a retry loop, if the member had one, would show up as more
    // than one recorded call.
    cam_.MessageBusy(DP_SET_II_POWER_SAFETY, 1000);
    BoundCamera camera;
    uint32_t values[10] = {1, 2, 3, 4};  // the block is ten values
    scripted::ClearCalls();
    camera.SetIIPowerSafetyParam(5, values, 0x12345, 0xABCDE);
    const auto calls = scripted::CallsOf(DP_SET_II_POWER_SAFETY);
    ASSERT_EQ(calls.size(), 1u);  // one try, busy or not
    EXPECT_EQ(calls[0].a, 5);
    // The pointer itself is compared, which shows that the caller's block is handed over in place
    // and not through a copy.
    EXPECT_EQ(calls[0].b, reinterpret_cast<intptr_t>(values));
    EXPECT_EQ(static_cast<uint32_t>(calls[0].c), 0xBCDE2345u);

    cam_.Outputs(DP_GET_VSENSOR_POSITION, {7, 9});
    uint32_t first = 0, second = 0;
    camera.GetVSensorPosition(&first, &second);
    EXPECT_EQ(first, 7u);
    EXPECT_EQ(second, 9u);
    EXPECT_EQ(scripted::CallsOf(DP_GET_VSENSOR_POSITION).back().c, 0);
}

// ---- Variable resolution -------------------------------------------------------

TEST_F(FeatureTest, VariableMembersNeedTheVariableFlag) {
    BoundCamera camera;
    scripted::ClearCalls();
    int a = 0, b = 0, c = 0, d = 0, e = 0;
    int list[4] = {};
    EXPECT_EQ(camera.GetVariableRateList(list, 4), ZVC_NO_EXTENDED);
    EXPECT_EQ(camera.GetVariableMaxResolution(1000, &a, &b), ZVC_NO_EXTENDED);
    EXPECT_EQ(camera.GetVariableMaxWidth(1000, 16, &a), ZVC_NO_EXTENDED);
    EXPECT_EQ(camera.GetVariableMaxHeight(1000, 16, &a), ZVC_NO_EXTENDED);
    EXPECT_EQ(camera.GetVariableMaxFrameRate(16, 16, &a), ZVC_NO_EXTENDED);
    EXPECT_EQ(camera.GetVariableSetting(1, &a, &b, &c, &d, &e), ZVC_NO_EXTENDED);
    EXPECT_EQ(camera.SetVariableSetting(1, 1000, 16, 16, 0, 0), ZVC_NO_EXTENDED);
    EXPECT_EQ(camera.GetVariableCamMode(&a, &b), ZVC_NO_EXTENDED);
    EXPECT_TRUE(scripted::Calls().empty());
}

// Width and height share one word and the two offsets another, with the first of each pair in the
// high half. The rate is not among the outputs; it is the answer to the message itself.
TEST_F(FeatureTest, VariableSettingsArePackedAndUnpackedByHalves) {
    // The offset 0x8000 sets the top bit of its word. It must come back as 32768; a signed shift
    // without a mask would give -32768.
    cam_.Outputs(DP_GET_VARIABLE_SETTING, {static_cast<int>((512u << 16) | 256u), static_cast<int>((0x8000u << 16) | 8u)})
        .Answer(DP_GET_VARIABLE_SETTING, 4000)
        .Answer(DP_SET_VARIABLE_SETTING, 1)
        .Outputs(DP_GET_VARIABLE_CAM_MODE, {1, 3});
    BoundCamera camera;
    camera.Params().HaveVariable = 1;

    int rate = 0, width = 0, height = 0, x = 0, y = 0;
    ASSERT_EQ(camera.GetVariableSetting(2, &rate, &width, &height, &x, &y), 1);
    EXPECT_EQ(std::vector<int>({rate, width, height, x, y}), std::vector<int>({4000, 512, 256, 0x8000, 8}));
    EXPECT_EQ(scripted::CallsOf(DP_GET_VARIABLE_SETTING).back().a, 2);

    ASSERT_EQ(camera.SetVariableSetting(3, 4000, 512, 256, 16, 8), 1);
    const scripted::Call set = scripted::CallsOf(DP_SET_VARIABLE_SETTING).back();
    // The rate sits above an eight-bit channel number: 4000 * 256 + 3 = 1024003.
    EXPECT_EQ(static_cast<uint32_t>(set.a), (4000u << 8) + 3u);
    EXPECT_EQ(static_cast<uint32_t>(set.b), (512u << 16) + 256u);
    EXPECT_EQ(static_cast<uint32_t>(set.c), (16u << 16) + 8u);

    int first = 0, mode = 0;
    ASSERT_EQ(camera.GetVariableCamMode(&first, &mode), 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(mode, 3);
    // Reading the mode also updates the cached channel, which takes the second output and not the
    // first.
    EXPECT_EQ(camera.Params().VariableChannel, 3);

    cam_.Answer(DP_GET_VARIABLE_SETTING, DP_RESULT_BUSY);
    EXPECT_EQ(camera.GetVariableSetting(2, &rate, &width, &height, &x, &y), ZVC_NOT_BOUND);
    // One call belongs to the successful read above and one to the busy read, as the list was not
    // cleared in between.
    EXPECT_EQ(scripted::CallsOf(DP_GET_VARIABLE_SETTING).size(), 2u);  // single attempt
}

// The resolution, width and height limits arrive through output pointers, while the frame rate is
// the answer to its message. That difference decides how a refusal looks to the caller, as the
// second half of the test shows.
TEST_F(FeatureTest, VariableLimitsAreSingleAttempts) {
    cam_.Outputs(DP_GET_VARIABLE_MAX_RESOLUTION, {1024, 512})
        .Outputs(DP_GET_VARIABLE_MAX_WIDTH, {640})
        .Outputs(DP_GET_VARIABLE_MAX_HEIGHT, {480})
        .Answer(DP_GET_VARIABLE_MAX_FRAME_RATE, 30000);
    BoundCamera camera;
    camera.Params().HaveVariable = 1;
    int width = 0, height = 0, rate = 0;
    ASSERT_EQ(camera.GetVariableMaxResolution(2000, &width, &height), 1);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 512);
    ASSERT_EQ(camera.GetVariableMaxWidth(2000, 480, &width), 1);
    EXPECT_EQ(width, 640);
    const scripted::Call w = scripted::CallsOf(DP_GET_VARIABLE_MAX_WIDTH).back();
    EXPECT_EQ(w.a, 2000);
    EXPECT_EQ(w.b, 480);
    ASSERT_EQ(camera.GetVariableMaxHeight(2000, 640, &height), 1);
    EXPECT_EQ(height, 480);
    ASSERT_EQ(camera.GetVariableMaxFrameRate(640, 480, &rate), 1);
    EXPECT_EQ(rate, 30000);
    const scripted::Call r = scripted::CallsOf(DP_GET_VARIABLE_MAX_FRAME_RATE).back();
    EXPECT_EQ(std::vector<intptr_t>({r.a, r.b, r.c}), std::vector<intptr_t>({640, 480, 0}));

    // The same refusal is treated in two ways. The frame rate member hands the raw answer to the
    // caller and reports it as not supported, while the width member still returns 1, so a caller
    // cannot tell from that code that the width was refused.
    cam_.Answer(DP_GET_VARIABLE_MAX_FRAME_RATE, DP_RESULT_UNSUPPORTED)
        .Answer(DP_GET_VARIABLE_MAX_RESOLUTION, DP_RESULT_BUSY)
        .Answer(DP_GET_VARIABLE_MAX_WIDTH, DP_RESULT_UNSUPPORTED);
    EXPECT_EQ(camera.GetVariableMaxFrameRate(640, 480, &rate), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(rate, DP_RESULT_UNSUPPORTED);
    EXPECT_EQ(camera.GetVariableMaxResolution(2000, &width, &height), ZVC_NOT_BOUND);
    EXPECT_EQ(camera.GetVariableMaxWidth(2000, 480, &width), 1);  // only busy fails
    EXPECT_EQ(scripted::CallsOf(DP_GET_VARIABLE_MAX_RESOLUTION).size(), 2u);
}

// The member works on 128 entries whatever length the caller passes. The two rates are followed by
// zeros up to entry 127, and entry 128 of the caller's 200 keeps its marker.
TEST_F(FeatureTest, VariableRateListIsClearedBeforeEachTry) {
    // The busy time is short enough to be outlasted by the retry, so the call still succeeds.
    cam_.List(DP_GET_VARIABLE_RATE_LIST, {1000, 2000}).MessageBusy(DP_GET_VARIABLE_RATE_LIST, 200);
    BoundCamera camera;
    camera.Params().HaveVariable = 1;
    std::vector<int> list(200, 99);
    ASSERT_EQ(camera.GetVariableRateList(list.data(), 200), 1);
    EXPECT_EQ(scripted::CallsOf(DP_GET_VARIABLE_RATE_LIST).back().b, 128);  // the library's own list
    EXPECT_EQ(list[0], 1000);
    EXPECT_EQ(list[1], 2000);
    EXPECT_EQ(list[2], 0);
    EXPECT_EQ(list[127], 0);
    EXPECT_EQ(list[128], 99);

    // This busy time outlasts the retry window, so the member gives up with a timeout.
    cam_.MessageBusy(DP_GET_VARIABLE_RATE_LIST, 6000);
    EXPECT_EQ(camera.GetVariableRateList(list.data(), 200), ZVC_TIMEOUT);
}

// ---- Pixel gain and shading ------------------------------------------------------

TEST_F(FeatureTest, TableMembersSendTheCallersBufferUnderTheBusyRetry) {
    using Member = int (CCameraControl::*)(unsigned short*);
    // All seven members share one signature and one contract, so a single loop covers them. A new
    // member of the same kind needs only a row here.
    const struct {
        Member member;
        int msg;
    } cases[] = {
        {&CCameraControl::CreatePixelGain, DP_CREATE_PIXEL_GAIN},
        {&CCameraControl::TransferFrameUseGain, DP_TRANSFER_FRAME_USE_GAIN},
        {&CCameraControl::GetPixelGainParam, DP_GET_PIXEL_GAIN_PARAM},
        {&CCameraControl::SetPixelGainParam, DP_SET_PIXEL_GAIN_PARAM},
        {&CCameraControl::GetShadingParam, DP_GET_SHADING_PARAM},
        {&CCameraControl::SetPixelGainParamDefault, DP_SET_PIXEL_GAIN_DEFAULT},
        {&CCameraControl::SetShadingParamDefault, DP_SET_SHADING_DEFAULT},
    };
    BoundCamera camera;
    std::vector<unsigned short> table(64 * 32);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.msg);
        // Refused (-2) still counts as done; only busy fails.
        cam_.Answer(c.msg, DP_RESULT_UNSUPPORTED).MessageBusy(c.msg, 300);
        // Clearing in each pass keeps the check for more than one call tied to the busy period of
        // this case.
        scripted::ClearCalls();
        EXPECT_EQ((camera.*c.member)(table.data()), 1);
        const auto calls = scripted::CallsOf(c.msg);
        ASSERT_GT(calls.size(), 1u);
        EXPECT_EQ(calls.back().a, reinterpret_cast<intptr_t>(table.data()));
        EXPECT_EQ(calls.back().b, 0);
        EXPECT_EQ(calls.back().c, 0);
        cam_.MessageBusy(c.msg, 6000);
        EXPECT_EQ((camera.*c.member)(table.data()), ZVC_TIMEOUT);
    }
}

// ---- Colour matrix -----------------------------------------------------------------

TEST_F(FeatureTest, ColorMatrixRowsFillTheirThirdOfTheCache) {
    cam_.Outputs(DP_GET_COLOR_MATRIX_R, {1, 2, 3})
        .Outputs(DP_GET_COLOR_MATRIX_G, {4, 5, 6})
        .Outputs(DP_GET_COLOR_MATRIX_B, {7, 8, 9});
    BoundCamera camera;
    int32_t* m = camera.ParamsEx().ColorMatrix;
    // Starting from zeros makes a write outside the requested row visible.
    std::fill(m, m + 9, 0);
    int a = 0, b = 0, c = 0;
    ASSERT_EQ(camera.GetColorMatrixParam(1, &a, &b, &c), 1);
    EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>({4, 5, 6}));
    EXPECT_EQ(std::vector<int32_t>(m, m + 9), std::vector<int32_t>({0, 0, 0, 4, 5, 6, 0, 0, 0}));
    ASSERT_EQ(camera.GetColorMatrixParam(2, &a, &b, &c), 1);
    EXPECT_EQ(m[8], 9);
}

// A failed read spoils the whole cache, not just the row asked for, so no mix of old and new rows
// remains. This holds both for a row number out of range, which sends nothing, and for a busy
// module.
TEST_F(FeatureTest, UnreadableColorMatrixMarksAllNineUnknown) {
    cam_.Outputs(DP_GET_COLOR_MATRIX_R, {1, 2, 3});
    BoundCamera camera;
    int32_t* m = camera.ParamsEx().ColorMatrix;
    int a = 0, b = 0, c = 0;
    ASSERT_EQ(camera.GetColorMatrixParam(0, &a, &b, &c), 1);

    scripted::ClearCalls();
    EXPECT_EQ(camera.GetColorMatrixParam(3, &a, &b, &c), ZVC_NO_EXTENDED);
    EXPECT_TRUE(scripted::Calls().empty());
    EXPECT_EQ(std::vector<int32_t>(m, m + 9), std::vector<int32_t>(9, -1));

    // A good read puts real values back in row 0, so the second failure has something to overwrite
    // with -1.
    ASSERT_EQ(camera.GetColorMatrixParam(0, &a, &b, &c), 1);
    cam_.MessageBusy(DP_GET_COLOR_MATRIX_G, 1000);
    EXPECT_EQ(camera.GetColorMatrixParam(1, &a, &b, &c), ZVC_NO_EXTENDED);
    EXPECT_EQ(scripted::CallsOf(DP_GET_COLOR_MATRIX_G).size(), 1u);  // no retry
    EXPECT_EQ(std::vector<int32_t>(m, m + 9), std::vector<int32_t>(9, -1));
}

// ---- Automatic exposure ---------------------------------------------------------------

class AutoExposureTest : public zvctest::ScriptedCameraTest {
protected:
    // The three steps of a set are answered with success by default; a test that needs a refusal
    // or a busy step scripts it on top.
    void SetUp() override {
        cam_.Answer(DP_SET_AE_AREA, 1).Answer(DP_SET_AE_PARAM, 1).Answer(DP_APPLY_AE, 1);
    }
};

// Size and position are packed with the first value in the high half: 320 * 65536 + 240 = 20971760
// and 16 * 65536 + 8 = 1048584. Level and range travel unpacked in the second message, and the
// apply message carries no arguments.
TEST_F(AutoExposureTest, SetSendsAreaParametersThenApply) {
    BoundCamera camera;
    camera.ParamsEx().HaveAutoExposure = 1;
    scripted::ClearCalls();
    ASSERT_EQ(camera.SetAutoExposure(320, 240, 16, 8, 128, 3), 1);
    EXPECT_EQ(Conversation(), std::vector<int>({DP_SET_AE_AREA, DP_SET_AE_PARAM, DP_APPLY_AE}));
    const auto calls = scripted::Calls();
    EXPECT_EQ(static_cast<uint32_t>(calls[0].a), (320u << 16) + 240u);
    EXPECT_EQ(static_cast<uint32_t>(calls[0].b), (16u << 16) + 8u);
    EXPECT_EQ(calls[1].a, 128);
    EXPECT_EQ(calls[1].b, 3);
    EXPECT_EQ(std::vector<intptr_t>({calls[2].a, calls[2].b, calls[2].c}), std::vector<intptr_t>({0, 0, 0}));
}

// The time limit belongs to the whole call and does not start again with each message. The area
// step uses up 3000 of it, the parameter step then runs out, and the apply message is never sent.
TEST_F(AutoExposureTest, OneBusyWindowCoversAllThreeSteps) {
    BoundCamera camera;
    camera.ParamsEx().HaveAutoExposure = 1;
    // Each step alone is busy for less than the window, together for more.
    cam_.MessageBusy(DP_SET_AE_AREA, 3000).MessageBusy(DP_SET_AE_PARAM, 3000);
    scripted::ClearCalls();
    EXPECT_EQ(camera.SetAutoExposure(320, 240, 16, 8, 128, 3), ZVC_TIMEOUT);
    EXPECT_TRUE(scripted::CallsOf(DP_APPLY_AE).empty());

    // A refusal moves on like a success.
    cam_.Answer(DP_SET_AE_PARAM, DP_RESULT_UNSUPPORTED);
    scripted::ClearCalls();
    EXPECT_EQ(camera.SetAutoExposure(1, 1, 0, 0, 1, 1), 1);
    EXPECT_EQ(scripted::CallsOf(DP_APPLY_AE).size(), 1u);

    camera.ParamsEx().HaveAutoExposure = 0;
    scripted::ClearCalls();
    EXPECT_EQ(camera.SetAutoExposure(1, 1, 0, 0, 1, 1), ZVC_NO_EXTENDED);
    EXPECT_TRUE(scripted::Calls().empty());
}

// The cache keeps area and position in the packed form the module sent, while the caller gets the
// halves separately. Level and range are stored as they are.
TEST_F(AutoExposureTest, AreaAndParametersAreReadIntoTheCache) {
    cam_.Outputs(DP_GET_AE_AREA, {static_cast<int>((320u << 16) | 240u), static_cast<int>((16u << 16) | 8u)})
        .Outputs(DP_GET_AE_PARAM, {128, 3});
    BoundCamera camera;
    CAMERA_PARAMS_EX& x = camera.ParamsEx();
    x.HaveAutoExposure = 1;
    int w = 0, h = 0, px = 0, py = 0, level = 0, range = 0;
    ASSERT_EQ(camera.GetAutoExposureArea(&w, &h, &px, &py), 1);
    EXPECT_EQ(std::vector<int>({w, h, px, py}), std::vector<int>({320, 240, 16, 8}));
    EXPECT_EQ(static_cast<uint32_t>(x.AEArea), (320u << 16) | 240u);
    EXPECT_EQ(static_cast<uint32_t>(x.AEPosition), (16u << 16) | 8u);
    ASSERT_EQ(camera.GetAutoExposureParam(&level, &range), 1);
    EXPECT_EQ(level, 128);
    EXPECT_EQ(range, 3);
    EXPECT_EQ(x.AELevel, 128);
    EXPECT_EQ(x.AERange, 3);

    cam_.Answer(DP_GET_AE_AREA, DP_RESULT_BUSY).Answer(DP_GET_AE_PARAM, DP_RESULT_BUSY);
    // The value 5 differs from the 128 the module gave earlier, so a cache write during the failed
    // read would be noticed.
    x.AELevel = 5;
    EXPECT_EQ(camera.GetAutoExposureArea(&w, &h, &px, &py), ZVC_NOT_BOUND);
    EXPECT_EQ(camera.GetAutoExposureParam(&level, &range), ZVC_NOT_BOUND);
    EXPECT_EQ(x.AELevel, 5);
    EXPECT_EQ(scripted::CallsOf(DP_GET_AE_PARAM).size(), 2u);
}

}  // namespace
