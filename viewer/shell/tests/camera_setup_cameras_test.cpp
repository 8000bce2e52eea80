// A camera setup saved and loaded back over two cameras of the scripted
// camera module: parameters, tone parameters and look-up tables go through
// the real recordings and camera control down to the module.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "driver_api/driver_proc.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/zvc_data_from_camera.h"
#include "tests/support/temp_folder.h"
#include "viewer/shell/camera_setup_cameras.h"
#include "viewer/shell/camera_table.h"
#include "viewer/shell/file_dialog_service.h"
#include "viewer/shell/ui_services.h"

namespace {

using namespace kdx::viewer;

// Of everything start-up asks of the frame, only the window handle is real; the bar calls do
// nothing. The window is a member, so the frame has to outlive the cameras that were given its
// handle.
class SetupStartupFrame : public CameraStartupFrame {
public:
    HWND MainWindowHandle() override { return owner.Hwnd(); }
    void SetControlBarPlayArea(int, int, int) override {}
    void EnableIIBar(bool) override {}
    void UpdateIIBarFromCamera() override {}
    void ShowIIBar(bool) override {}
    zvctest::OwnerWindow owner;
};

// The application's settings and a camera window kept in the host itself.
class ViewerSetupHost : public CameraSetupOverCameras {
public:
    using CameraSetupOverCameras::CameraSetupOverCameras;
    bool HasCameraWindow() const override { return true; }
    KdxSettings GetSettings() const override { return settings; }
    void SetSettings(const KdxSettings& s) override { settings = s; }
    KdxSaveDefaults GetSaveDefaults() const override { return {}; }
    int32_t GetFileFormat() const override { return 9; }
    void GetControlBarArea(int* s, int* e, int* c) override { *s = area[0], *e = area[1], *c = area[2]; }
    void SetControlBarArea(int s, int e, int c) override { area = {s, e, c}; }
    void UpdateControlBarRange() override {}
    int GetViewMode() const override { return 1; }
    void SetViewMode(int) override {}
    void ShowMemoryTimeline(int) override {}
    void SetLoopRec(int) override {}
    // The split mode lands in the same settings that SetSettings replaces, so a check on settings
    // sees it whichever way it was restored.
    void SetSplitMode(int mode) override { settings.SplitMode = mode; }
    void ActivatePage(int) override {}

    KdxSettings settings;
    // This is the area the save reads. The test zeroes it before loading, so 1, 50, 20 at the end
    // can only have come from the file.
    std::array<int, 3> area{1, 50, 20};
};

class CameraSetupCamerasTest : public camtest::ScriptedModuleTest {};

TEST_F(CameraSetupCamerasTest, SetupOfTwoCamerasIsSavedAndRestoredThroughTheModule) {
    // Declared first and therefore destroyed last, so the clock stays in place while the table
    // goes away.
    camtest::VirtualClockDriver clock;
    scripted::Reset(2);
    // Sixty equal bytes make fifteen 32-bit words of 0x5A5A5A5A, the value looked for in the
    // module call at the end.
    scripted::Camera(2).Fill(DP_GET_LUT_PARAM, 1, std::vector<uint8_t>(60, 0x5A));
    KdxSettings settings;
    NetDetectionSettings net;
    SetupStartupFrame frame;
    KdxCameraTable table;
    table.Discover(settings, net);
    ASSERT_EQ(table.InitializeAll(frame, settings), 2);

    ScriptedFileDialogs dialogs;
    ScriptedMessageBox boxes;
    ViewerSetupHost host(table, dialogs, boxes);
    // The host gets its own copy. The local settings keep the original split mode and serve below
    // to undo the host's changes.
    host.settings = settings;
    host.settings.SplitMode = 1;
    table.Get(1)->SetShutterSpeed(500);
    // The triples are gamma, contrast and brightness, with one value per channel.
    SetCameraLut(*table.Get(1), {{1.5, 1.5, 1.5}, {3, 3, 3}, {-4, -4, -4}});
    SetCameraLut(*table.Get(2), {{0.7, 0.7, 0.7}, {0, 0, 0}, {12, 12, 12}});

    kdx::test::TempFolder folder("kcs-cameras");
    const auto path = (folder / "two.kcs").string();
    // An answer is queued before each call that opens a chooser; the load needs its own, or it
    // would count as cancelled.
    dialogs.Answer(path);
    ASSERT_EQ(SaveCameraSetupFile(host), 1);

    // Everything changed afterwards comes back from the file.
    table.Get(1)->SetShutterSpeed(2000);
    // Default tables replace the saved ones, so the values checked later cannot be left over from
    // before the save.
    SetCameraLut(*table.Get(1), CameraLutValues{});
    SetCameraLut(*table.Get(2), CameraLutValues{});
    host.settings = settings;
    host.area = {0, 0, 0};
    // Drops the calls made by start-up and by the setters above, so that a tone parameter call
    // found later comes from the load.
    scripted::ClearCalls();

    dialogs.Answer(path);
    ASSERT_EQ(LoadCameraSetupFile(host), 1);
    EXPECT_EQ(table.Get(1)->GetCameraParams().ShutterSpeed, 500);
    EXPECT_DOUBLE_EQ(table.Get(1)->GetLutGamma(0), 1.5);
    EXPECT_EQ(table.Get(1)->GetLutBrightness(2), -4);
    EXPECT_DOUBLE_EQ(table.Get(2)->GetLutGamma(1), 0.7);
    EXPECT_EQ(table.Get(2)->GetLutBrightness(0), 12);
    EXPECT_EQ(table.Get(2)->GetUseLut(), 1);
    // Settings hold gamma as tenths and are indexed by camera number minus one: camera 1's 1.5
    // becomes 15 at [0], camera 2's 0.7 becomes 7 at [1].
    EXPECT_EQ(host.settings.GammaR[0], 15);
    EXPECT_EQ(host.settings.GammaB[1], 7);
    EXPECT_EQ(host.settings.SplitMode, 1);
    EXPECT_EQ(host.area, (std::array<int, 3>{1, 50, 20}));
    // Camera 2 offers tone parameters: its block goes back to the module.
    ASSERT_TRUE(table.Get(2)->GetCameraParamsEx().HaveCameraLut);
    auto sets = scripted::CallsOf(DP_SET_LUT_PARAM);
    // Stops here on an empty list, because back() on an empty vector is undefined.
    ASSERT_FALSE(sets.empty());
    ASSERT_EQ(sets.back().payload.size(), 15u);
    EXPECT_EQ(static_cast<uint32_t>(sets.back().payload[0]), 0x5A5A5A5Au);
    table.Shutdown(settings);
}

}  // namespace
