// Variable resolution through CCameraControl over the real Qlox1394 plug-in
// and a simulated camera of kind 33: store an entry, read it back, record
// with it, and the size limits the module computes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "camera_control/camera/camera_control.h"
#include "simulated/ieee1394/ieee1394_camera.h"
#include "simulated_camera_fixture.h"

namespace {

using e2e_test::Size;

class VariableResolution : public e2e_test::SimulatedCameraTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Bring(R"({ "name": "variable camera", "identity": "0x5036",
            "kind": 33, "firmware": 120, "width": 1024, "height": 1024, "color": false,
            "memory_frames": 100 })"));
        camera_->Head().SetValue(22, 2000, 0);
    }
};

TEST_F(VariableResolution, StoredEntryIsReadBackAndRecordedWith) {
    // An entry the camera already keeps arrives with Init.
    auto& head = camera_->Head();
    head.SetVariableEntry(1, 0, 500);
    head.SetVariableEntry(1, 2, static_cast<uint32_t>(Size(1024, 512)));
    head.SetVariableEntry(1, 3, 0);

    CCameraControl control(1);
    ASSERT_EQ(control.Init(1), 1);
    CAMERA_PARAMS p{};
    ASSERT_EQ(control.GetCameraParams(p), 1);
    ASSERT_EQ(p.HaveVariable, 1);
    EXPECT_EQ(p.VariableChannel, 0);

    int rate = 0, w = 0, h = 0, x = 0, y = 0;
    ASSERT_EQ(control.GetVariableSetting(1, &rate, &w, &h, &x, &y), 1);
    EXPECT_EQ(rate, 500);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 512);

    // A new entry: 768 x 400 at 2000 frames/s, placed at (128, 312).
    ASSERT_EQ(control.SetVariableSetting(4, 2000, 768, 400, 128, 312), 1);
    ASSERT_EQ(control.GetVariableSetting(4, &rate, &w, &h, &x, &y), 1);
    EXPECT_EQ(rate, 2000);
    EXPECT_EQ(w, 768);
    EXPECT_EQ(h, 400);
    EXPECT_EQ(x, 128);
    EXPECT_EQ(y, 312);
    EXPECT_EQ(head.VariableEntry(4, 1), 31500u) << "the frame period in 63 MHz clocks";

    // Record with it: the camera's frame and the size list follow.
    ASSERT_EQ(control.ExtraCommand(86, 4), 1);
    ASSERT_EQ(control.GetCameraParams(p), 1);
    EXPECT_EQ(p.VariableChannel, 4);
    EXPECT_EQ(p.Resolution, Size(768, 400));
    ASSERT_GT(p.ResolutionCount, 1);
    EXPECT_EQ(p.ResolutionList[0], Size(768, 400));
    EXPECT_EQ(p.ResolutionList[1], Size(512, 384)) << "the largest fixed size inside it";

    int first = -1, mode = -1;
    ASSERT_EQ(control.GetVariableCamMode(&first, &mode), 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(mode, 4);

    // Deleting the entry clears the module's copy.
    ASSERT_EQ(control.ExtraCommand(87, 4), 1);
    ASSERT_EQ(control.GetVariableSetting(4, &rate, &w, &h, &x, &y), 1);
    EXPECT_EQ(rate, 0);
    EXPECT_EQ(w, 0);
}

TEST_F(VariableResolution, RatesAndLimits) {
    CCameraControl control(1);
    ASSERT_EQ(control.Init(1), 1);
    int rates[128];
    ASSERT_EQ(control.GetVariableRateList(rates, 128), 1);
    EXPECT_EQ(rates[0], 60);
    EXPECT_EQ(rates[71], 250000);
    EXPECT_EQ(rates[72], 0) << "72 rates, the rest cleared";

    int rate = 0;
    ASSERT_EQ(control.GetVariableMaxFrameRate(1024, 1024, &rate), 1);
    EXPECT_EQ(rate, 3130);
    int w = 0, h = 0;
    ASSERT_EQ(control.GetVariableMaxResolution(250000, &w, &h), 1);
    EXPECT_EQ(Size(w, h), Size(128, 16));
    ASSERT_EQ(control.GetVariableMaxWidth(250000, 16, &w), 1);
    EXPECT_EQ(w, 128);
    ASSERT_EQ(control.GetVariableMaxHeight(60, 1024, &h), 1);
    EXPECT_EQ(h, 1024);
}

}  // namespace
