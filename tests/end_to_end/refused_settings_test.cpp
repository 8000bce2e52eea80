// What a caller of CCameraControl sees when the real Qlox1394 plug-in
// refuses a setting, over a simulated camera of a hardware file with
// virtual time.
//
// The module answers a refused orientation code as invalid (-2): the
// library does not retry it and reports the refusal at once. A refused
// frame size is answered -1 instead, because the library takes -2 to a
// resolution change as accepted and would then keep the refused size as
// the camera's: the library retries the -1 for its whole busy window and
// reports the time-out, and its cached size stays the camera's.
#include <gtest/gtest.h>

#include <cstdint>

#include "camera_control/camera/camera_control.h"
#include "platform/clock.h"
#include "simulated/ieee1394/ieee1394_camera.h"
#include "simulated_camera_fixture.h"

namespace {

constexpr uint64_t kBusyWindowMs = 5000;

class RefusedSettings : public e2e_test::SimulatedCameraTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Bring(R"({ "name": "monochrome camera", "identity": "0x5036",
            "kind": 21, "firmware": 215, "width": 128, "height": 64, "color": false,
            "memory_frames": 100 })"));
    }
    static uint64_t Now() { return kdx::Clock::Instance().NowMs(); }
};

TEST_F(RefusedSettings, AnOrientationCodeOutsideTheTableIsRefusedAtOnceAndTheOldCodeStays) {
    CCameraControl control(1);
    ASSERT_EQ(control.Init(1), 1);
    ASSERT_EQ(control.SetGeometricConvert(1), 1);
    for (int code : {3, 5, 7, 27, -1}) {
        SCOPED_TRACE(code);
        const uint64_t start = Now();
        EXPECT_EQ(control.SetGeometricConvert(code), ZVC_NOT_SUPPORTED);
        EXPECT_LT(Now() - start, kBusyWindowMs) << "not retried as busy";
        int mode = -7;
        EXPECT_EQ(control.GetGeometricConvert(mode), 1);
        EXPECT_EQ(mode, 1);
        uint32_t resolution = 0;
        EXPECT_EQ(control.GetResolution(resolution), 1);
        EXPECT_EQ(resolution, static_cast<uint32_t>(e2e_test::Size(64, 128))) << "still turned by the old code";
    }
}

TEST_F(RefusedSettings, ARefusedFrameSizeTimesOutAndTheCachedSizeStaysTheCameras) {
    CCameraControl control(1);
    ASSERT_EQ(control.Init(1), 1);
    for (int32_t size : {e2e_test::Size(100, 64), e2e_test::Size(2048, 64), e2e_test::Size(128, 0)}) {
        SCOPED_TRACE(size);
        const uint64_t start = Now();
        EXPECT_EQ(control.SetResolution(static_cast<uint32_t>(size)), ZVC_TIMEOUT);
        EXPECT_GE(Now() - start, kBusyWindowMs) << "retried for the whole busy window";
        CAMERA_PARAMS p{};
        ASSERT_EQ(control.GetCameraParams(p), 1);
        EXPECT_EQ(p.Resolution, e2e_test::Size(128, 64));
        uint32_t resolution = 0;
        EXPECT_EQ(control.GetResolution(resolution), 1);
        EXPECT_EQ(resolution, static_cast<uint32_t>(e2e_test::Size(128, 64)));
    }
    EXPECT_EQ(control.SetResolution(static_cast<uint32_t>(e2e_test::Size(64, 32))), 1);
}

}  // namespace
