// CCameraControl::Init over the real Qlox1394 plug-in and a simulated
// camera that a hardware file brings up: the camera's kind, sensor, value
// lists and current settings arrive in the parameter records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "camera_control/camera/camera_control.h"
#include "simulated/ieee1394/ieee1394_camera.h"
#include "simulated_camera_fixture.h"

namespace {

using e2e_test::Size;

using CameraInit = e2e_test::SimulatedCameraTest;

// Each test describes a camera, plants its current rate, shutter and sometimes trigger in the
// head, runs Init and compares the parameter records with what was planted. The values go in
// before Init, since the records are expected to show them straight afterwards. Setting 22 is the
// record rate, 21 the shutter as the n of 1/n s, and 25 the trigger mode with its frame count. The
// three cameras differ in kind and firmware, which changes the lists they offer.
TEST_F(CameraInit, FillsTheParametersOfAColourCamera) {
    Bring(R"({ "name": "colour camera", "identity": "0x5036", "kind": 20, "firmware": 150,
               "width": 512, "height": 512, "color": true, "memory_frames": 4000 })");
    // The camera runs at 4500 frames/s, 1/9000 s, trigger manual with 300
    // frames.
    camera_->Head().SetValue(22, 4500, 0);
    camera_->Head().SetValue(21, 9000, 0);
    camera_->Head().SetValue(25, 3u << 24, 300);

    CCameraControl control(1);
    ASSERT_EQ(control.Init(1), 1);
    EXPECT_EQ(camera_->Head().State(), kdx::sim::HeadState::Live);
    CAMERA_PARAMS p{};
    ASSERT_EQ(control.GetCameraParams(p), 1);

    EXPECT_EQ(p.DeviceType, 20);
    EXPECT_EQ(p.Color, 1);
    EXPECT_STREQ(p.DeviceName, "QUILLOX-RUR 120KC");
    EXPECT_EQ(p.RecordRate, 4500);
    EXPECT_EQ(p.ShutterSpeed, 9000);
    EXPECT_EQ(p.Resolution, Size(512, 512));
    EXPECT_EQ(p.MaxFrame, 4000);
    // The head's code 3 comes back as 4 in the top byte, so the two numberings must not be mixed.
    EXPECT_EQ(p.TriggerMode, 0x4000000);
    // 4000 frames of memory less 300 gives position 3700.
    EXPECT_EQ(p.ManualTriggerPosition, 4000 - 300) << "the manual frame count, from the memory's end";

    ASSERT_EQ(p.RecordRateCount, 20);
    EXPECT_EQ(p.RecordRateList[0], 60);
    EXPECT_EQ(p.RecordRateList[19], 120000);
    ASSERT_EQ(p.ResolutionCount, 10);
    EXPECT_EQ(p.ResolutionList[0], Size(512, 512));
    EXPECT_EQ(p.ResolutionList[9], Size(128, 16));
    // Shutters: the rates from 6000 up, then 1, 1000, 5000 and 250000.
    ASSERT_GE(p.ShutterSpeedCount, 4);
    EXPECT_EQ(p.ShutterSpeedList[0], 6000);
    // The length of the list is not fixed by this test, so its tail is addressed from the count.
    // The count check above keeps these indexes inside the list.
    EXPECT_EQ(p.ShutterSpeedList[p.ShutterSpeedCount - 2], 5000);
    EXPECT_EQ(p.ShutterSpeedList[p.ShutterSpeedCount - 1], 250000);
    ASSERT_EQ(p.TriggerModeCount, 11);
    EXPECT_EQ(p.TriggerModeList[3], 0x4000000);
    EXPECT_EQ(p.HaveManualTrigger, 1);
    EXPECT_EQ(p.HaveRandomTrigger, 1);
    EXPECT_EQ(p.HaveGainLevel, 0) << "kind 20 has no gain levels";
}

TEST_F(CameraInit, FillsTheParametersOfAMonochromeLine2Camera) {
    Bring(R"({ "name": "monochrome camera", "identity": "0x5036", "kind": 23, "firmware": 100,
               "width": 256, "height": 256, "color": false, "memory_frames": 100 })");
    camera_->Head().SetValue(22, 32000, 0);
    camera_->Head().SetValue(21, 32000, 0);

    CCameraControl control(1);
    ASSERT_EQ(control.Init(1), 1);
    CAMERA_PARAMS p{};
    ASSERT_EQ(control.GetCameraParams(p), 1);
    EXPECT_EQ(p.DeviceType, 23);
    EXPECT_EQ(p.Color, 0);
    EXPECT_STREQ(p.DeviceName, "QUILLOX-LYN 32K");
    EXPECT_EQ(p.RecordRateCount, 10);
    ASSERT_EQ(p.ResolutionCount, 4);
    // The sizes offered are not limited to the 256 x 256 of the description: the first is 512
    // wide.
    EXPECT_EQ(p.ResolutionList[0], Size(512, 32));
    EXPECT_EQ(p.ResolutionList[3], Size(64, 32));
    // Firmware 100 offers no RandomR trigger.
    ASSERT_EQ(p.TriggerModeCount, 10);
    // Only the ten counted entries are searched.
    EXPECT_EQ(std::count(p.TriggerModeList, p.TriggerModeList + 10, 0x5000000), 0);
    // At a rate of 32000 the list starts at 32000, while the first camera at 4500 starts at 6000.
    EXPECT_EQ(p.ShutterSpeedList[0], 32000);
}

}  // namespace

namespace {

TEST_F(CameraInit, Line3CameraGivesItsMicrosecondShutters) {
    Bring(R"({ "name": "line 3 camera", "identity": "0x5036", "kind": 34, "firmware": 120,
               "width": 1024, "height": 1024, "color": false, "memory_frames": 100 })");
    auto& head = camera_->Head();
    head.SetValue(22, 60, 0);
    head.SetValue(21, 60, 2);                   // 1/60 s in calibration column 2
    // The count is 63 per microsecond plus 64, so 1008064 stands for 16000 us. The last argument
    // is the calibration column and has to match the 2 given with the shutter above.
    head.SetValue(72, 63 * 16000 + 64, 2);      // the camera exposes 16000 us

    CCameraControl control(1);
    ASSERT_EQ(control.Init(1), 1);
    CAMERA_PARAMS p{};
    CAMERA_PARAMS_EX x{};
    ASSERT_EQ(control.GetCameraParams(p), 1);
    ASSERT_EQ(control.GetCameraParamsEx(x), 1);
    EXPECT_EQ(p.DeviceType, 34);
    EXPECT_STREQ(p.DeviceName, "QUILLOX-ORX RS 250KC");
    EXPECT_EQ(p.RecordRateCount, 26);
    ASSERT_EQ(p.ResolutionCount, 23);
    EXPECT_EQ(p.ResolutionList[4], Size(640, 480));
    EXPECT_EQ(x.HaveShutterSpeedType2, 1);
    EXPECT_EQ(x.ShutterSpeedType2List[0], 16000);
    // 1/60 s is about 16667 us, so 16000 shows that the value came from the camera's count and was
    // not worked out from the shutter speed.
    EXPECT_EQ(x.ShutterSpeedType2, 16000) << "the shutter equals the rate: the camera's count";
}

}  // namespace
