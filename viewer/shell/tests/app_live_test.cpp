// The viewer started the way main() starts it, over simulated cameras: a
// mono and a colour camera on the 1394 bus. The simulated hardware is read
// once per process, so every test of this program uses the same file.
#include <gtest/gtest.h>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/settings_registry.h"
#include "viewer/shell/tests/app_test_support.h"

namespace {

using kdx::test::AppEnvironment;
using kdx::test::ProcessEventsUntil;

constexpr const char* kTwoCameras = R"({
  "ieee1394": [
    {"name": "mono", "identity": "0x1005036", "kind": 23, "firmware": 112, "width": 256, "height": 256,
     "color": false, "memory_frames": 512, "camera_id": 1, "head_info": 1},
    {"name": "colour", "identity": "0x5036", "kind": 20, "firmware": 215, "width": 256, "height": 256,
     "color": true, "memory_frames": 512, "camera_id": 2, "head_info": 1}
  ]
})";

int g_argc = 1;
char g_name[] = "KDX";
char* g_argv[] = {g_name, nullptr};

class KdxAppLive : public testing::Test {
protected:
    static void SetUpTestSuite() {
        static kdx::test::TempFolder folder("kdx-hardware");
        const auto path = folder / "hardware.json";
        std::ofstream(path, std::ios::binary) << kTwoCameras;
        setenv("KDX_HARDWARE", path.c_str(), 1);
    }
};

TEST_F(KdxAppLive, CamerasGoLiveAndTheirTablesAreSavedAtExit) {
    AppEnvironment env;
    {
        CKDXApp app(g_argc, g_argv);
        ASSERT_TRUE(app.Start());
        ASSERT_EQ(app.GetCameraCount(), 2);
        EXPECT_EQ(app.GetCamera(3), nullptr);
        CZvcDataFromCamera* mono = app.GetCamera(1);
        CZvcDataFromCamera* colour = app.GetCamera(2);
        ASSERT_TRUE(mono && colour);
        EXPECT_EQ(mono->IsLive(), 1);
        EXPECT_EQ(colour->IsLive(), 1);
        EXPECT_EQ(colour->IsColor(), 1);
        EXPECT_EQ(app.GetDeviceType(), 23);
        int start = -1, end = -1, current = -1;
        app.GetMainFrame()->GetControlBar()->GetPlayArea(&start, &end, &current);
        EXPECT_EQ(start, 0);
        EXPECT_GT(end, 0);

        // A table changed while the viewer runs is what goes to the registry.
        for (int channel = 0; channel < 3; ++channel) colour->SetLutGamma(0.7, channel);
        colour->SetLutBrightness(5, 0);
        // Live for a while: the live threads post while the GUI runs.
        int spins = 0;
        ProcessEventsUntil([&spins] { return ++spins > 50; });
        // Closing while live.
        app.ExitInstance();
        EXPECT_EQ(app.GetCameraCount(), 0);
    }
    KdxSettings saved;
    kdx::viewer::KdxAppStoredValues stored;
    kdx::viewer::LoadKdxSettings(saved, stored);
    EXPECT_EQ(saved.GammaR[1], 7);
    EXPECT_EQ(saved.GammaG[1], 7);
    EXPECT_EQ(saved.BrightnessR[1], 5);
    EXPECT_EQ(saved.GammaR[0], 10);
}

}  // namespace
