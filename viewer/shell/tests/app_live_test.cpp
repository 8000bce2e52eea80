// The viewer started the way main() starts it, over simulated cameras: a
// moving monochrome and a colour camera on the 1394 bus, in virtual time,
// offscreen. The camera window comes up with both cameras live in a 1 x 2
// grid; a grab of the monochrome pane is one whole live frame (every row of
// the moving pattern with one seed), and the seed advances. Closing while
// live ends cleanly and writes the settings.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <QMdiArea>
#include <QMdiSubWindow>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "platform/clock.h"
#include "platform/device_registry.h"
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/tests/support/scripted_camera_host.h"
#include "viewer/playback/zoom_view.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/file_dialog_service.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/settings_registry.h"
#include "viewer/shell/ui_services.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/camera/tests/support/moving_pattern.h"

namespace {

using kdx::test::AppEnvironment;
using kdx::viewer::CKDXCameraFrame;
using kdx::viewer::CKDXZoomView;

constexpr int kWidth = 64;
constexpr int kHeight = 32;

int g_argc = 1;
char g_name[] = "KDX";
char* g_argv[] = {g_name, nullptr};

using kdx::viewer::test::SeedOf;

class KdxAppLive : public testing::Test {
protected:
    void SetUp() override {
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
        const std::string mono = R"({ "identity": "0x5036", "kind": 21, "width": 64, "height": 32,
            "color": false, "memory_frames": 100, "moving_live": true })";
        const std::string colour = R"({ "identity": "0x5036", "kind": 20, "width": 64, "height": 32,
            "color": true, "memory_frames": 100 })";
        ASSERT_TRUE(kdx::viewer::test::BringIeee1394Cameras(env_ / "hardware.json", mono + "," + colour, 2));
    }
    void TearDown() override {
        kdx::Clock::Instance().UseVirtualTime(false);
        unsetenv("KDX_HARDWARE");
        kdx::DeviceRegistry::Instance().Clear();
    }

    static void Pump() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Lets the live threads run in virtual time until `done` holds; the
    // real-time bound only keeps a broken run from hanging (sanitizer
    // builds on a busy machine are slow).
    template <class Done>
    static bool LiveUntil(Done done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < end) {
            kdx::Clock::Instance().AdvanceMs(40);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Pump();
            if (done()) return true;
        }
        return false;
    }

    AppEnvironment env_;
};

TEST_F(KdxAppLive, StartsWithBothCamerasLiveAndClosesWhileLive) {
    {
        CKDXApp app(g_argc, g_argv);
        {
            camtest::VirtualClockDriver clock;
            ASSERT_TRUE(app.Start());
        }
        ASSERT_EQ(app.GetCameraCount(), 2);
        EXPECT_EQ(app.GetCamera(3), nullptr);
        CZvcDataFromCamera* colour = app.GetCamera(2);
        EXPECT_EQ(colour->IsColor(), 1);
        EXPECT_EQ(app.GetDeviceType(), 21);

        CMainFrame* main = app.GetMainFrame();
        ASSERT_EQ(main->MdiArea()->subWindowList().size(), 1);
        ASSERT_TRUE(LiveUntil([main] { return main->GetCameraFrame() != nullptr; }));
        CKDXCameraFrame* frame = main->GetCameraFrame();
        EXPECT_EQ(frame->IsMultiDisplay(), 1);
        EXPECT_EQ(frame->GetLayoutCameraCount(), 2);
        auto* monoView = dynamic_cast<CKDXZoomView*>(frame->GetPane(0, 0));
        auto* colourView = dynamic_cast<CKDXZoomView*>(frame->GetPane(0, 1));
        ASSERT_TRUE(monoView && colourView);
        EXPECT_EQ(monoView->y(), colourView->y()) << "one row";
        EXPECT_LT(monoView->x(), colourView->x()) << "two columns";
        EXPECT_EQ(frame->GetViewMode(), kdx::viewer::kViewLive);

        // Whole frames, advancing.
        std::vector<int> seeds;
        LiveUntil([&] {
            if (monoView->Image().isNull()) return false;
            const std::optional<int> s = SeedOf(monoView->Image());
            EXPECT_TRUE(s) << "a pane picture is not one live frame";
            if (s && (seeds.empty() || seeds.back() != *s)) seeds.push_back(*s);
            return !s || seeds.size() >= 3;
        });
        ASSERT_EQ(seeds.size(), 3u);
        EXPECT_LT(seeds[0], seeds[1]);
        EXPECT_LT(seeds[1], seeds[2]);
        // The picture as drawn (without the shot information over it).
        frame->RefreshInfoText(0);
        const QImage painted = monoView->grab(QRect(0, 0, kWidth, kHeight)).toImage();
        EXPECT_EQ(painted, monoView->Image().convertToFormat(painted.format()));
        ASSERT_TRUE(LiveUntil([colourView] { return !colourView->Image().isNull(); }));

        // A table changed while the viewer runs is what goes to the registry.
        for (int channel = 0; channel < 3; ++channel) colour->SetLutGamma(0.7, channel);
        colour->SetLutBrightness(5, 0);

        // Closing while live.
        camtest::VirtualClockDriver clock;
        app.ExitInstance();
        EXPECT_EQ(app.GetCameraCount(), 0);
    }
    KdxSettings saved;
    kdx::viewer::KdxAppStoredValues stored;
    kdx::viewer::LoadKdxSettings(saved, stored);
    EXPECT_EQ(saved.GammaR[1], 7);
    EXPECT_EQ(saved.GammaB[1], 7);
    EXPECT_EQ(saved.BrightnessR[1], 5);
    EXPECT_EQ(saved.GammaR[0], 10);
}

// A camera setup saved with both cameras and loaded after the look-up
// table, the loop-record flag, the split mode and the play area of the
// camera-memory view changed brings each of them back, through the
// application's commands, the main window and the camera window it
// re-opens for the split mode.
TEST_F(KdxAppLive, CameraSetupFileRestoresTheCamerasAndTheWindows) {
    CKDXApp app(g_argc, g_argv);
    {
        camtest::VirtualClockDriver clock;
        ASSERT_TRUE(app.Start());
    }
    ASSERT_EQ(app.GetCameraCount(), 2);
    CMainFrame* main = app.GetMainFrame();
    ASSERT_TRUE(LiveUntil([main] { return main->GetCameraFrame() != nullptr; }));
    auto dialogs = std::make_shared<kdx::viewer::ScriptedFileDialogs>();
    auto boxes = std::make_shared<kdx::viewer::ScriptedMessageBox>();
    app.SetFileDialogs(dialogs);
    app.SetMessageBoxes(boxes);
    const std::string path = (env_ / "two.kcs").string();
    CZvcDataFromCamera* colour = app.GetCamera(2);

    // The setup as saved.
    CKDXCameraFrame* frame = main->GetCameraFrame();
    ASSERT_EQ(frame->SetViewMode(kdx::viewer::kViewMemory), 1);
    ASSERT_EQ(frame->SetLutGamma(2, 0.7), 1);
    KdxSettings settings = app.GetSettings();
    settings.LoopRec = 1;
    app.SetSettings(settings);
    ASSERT_EQ(settings.SplitMode, 0);
    frame->SetControlBarArea(5, 60, 20);
    int start = 0, end = 0, current = 0;
    frame->GetControlBarArea(&start, &end, &current);
    ASSERT_EQ(start, 5);
    ASSERT_EQ(end, 60);

    dialogs->Answer(path);
    {
        camtest::VirtualClockDriver clock;
        EXPECT_EQ(app.SaveCameraSetupFile(), 1);
    }
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    EXPECT_EQ(boxes->Boxes()[0].text, "File save completed.   ");
    ASSERT_EQ(std::filesystem::file_size(path), 12u + 2u * 2828u);
    {
        // The play area is the camera window's (offset 88 of each record).
        std::ifstream in(path, std::ios::binary);
        in.seekg(12 + 88);
        int32_t area[3] = {};
        in.read(reinterpret_cast<char*>(area), sizeof area);
        EXPECT_EQ(area[0], 5);
        EXPECT_EQ(area[1], 60);
        EXPECT_EQ(area[2], 20);
    }
    ASSERT_EQ(dialogs->Requests().size(), 1u);
    EXPECT_TRUE(dialogs->Requests()[0].save);

    // Changed after saving.
    ASSERT_EQ(frame->SetLutGamma(2, 1.5), 1);
    settings = app.GetSettings();
    settings.LoopRec = 0;
    app.SetSettings(settings);
    main->SetSplitMode(2);
    ASSERT_EQ(app.GetSettings().SplitMode, 2);
    ASSERT_TRUE(LiveUntil([main] { return main->GetCameraFrame() != nullptr; }));
    main->GetCameraFrame()->SetControlBarArea(0, 99, 0);

    dialogs->Answer(path);
    {
        camtest::VirtualClockDriver clock;
        EXPECT_EQ(app.LoadCameraSetupFile(), 1);
    }
    EXPECT_FALSE(dialogs->Requests().back().save);
    EXPECT_NEAR(colour->GetLutGamma(0), 0.7, 0.01);
    EXPECT_EQ(app.GetSettings().SplitMode, 0);
    EXPECT_EQ(app.GetSettings().LoopRec, 1);
    ASSERT_TRUE(LiveUntil([main] { return main->GetCameraFrame() != nullptr; }));
    frame = main->GetCameraFrame();
    EXPECT_EQ(frame->GetLoopRec(), 1);
    frame->GetControlBarArea(&start, &end, &current);
    EXPECT_EQ(start, 5);
    EXPECT_EQ(end, 60);
    EXPECT_EQ(current, 20);
    EXPECT_EQ(frame->GetViewMode(), kdx::viewer::kViewMemory);
    EXPECT_EQ(main->GetControlBar()->GetActivePage(), 0);
    EXPECT_EQ(boxes->Boxes().size(), 1u) << "loading shows no box";

    // Cancelled choosers change nothing.
    dialogs->Cancel();
    EXPECT_EQ(app.LoadCameraSetupFile(), 0);

    camtest::VirtualClockDriver clock;
    app.ExitInstance();
}

}  // namespace
