// The Camera page in the viewer started the way main() starts it, over the
// two simulated cameras of the demo: it is the control sheet's first page,
// lists both cameras, and records them in all-camera display on its own
// (Qt) timers.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <QComboBox>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "platform/clock.h"
#include "platform/device_registry.h"
#include "simulated/ieee1394/ieee1394_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_page.h"
#include "viewer/camera/tests/support/scripted_camera_host.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/kit_state_button.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/prop_sheet.h"
#include "viewer/shell/tests/app_test_support.h"

namespace {

using namespace kdx::viewer;

int g_argc = 1;
char g_name[] = "KDX";
char* g_argv[] = {g_name, nullptr};

class CameraPageAppTest : public testing::Test {
protected:
    void SetUp() override {
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
        const std::string camera = R"({ "identity": "0x5036", "kind": 21, "width": 64, "height": 32,
            "color": false, "memory_frames": 100 })";
        ASSERT_TRUE(test::BringIeee1394Cameras(env_ / "hardware.json", camera + "," + camera, 2));
    }
    void TearDown() override {
        kdx::Clock::Instance().UseVirtualTime(false);
        unsetenv("KDX_HARDWARE");
        kdx::DeviceRegistry::Instance().Clear();
    }
    // Runs the event loop (the page's timers are Qt timers) with virtual
    // time moving, until `done` holds.
    template <class Done>
    static bool RunUntil(Done done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < end) {
            kdx::Clock::Instance().AdvanceMs(40);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (done()) return true;
        }
        return false;
    }

    kdx::test::AppEnvironment env_;
};

TEST_F(CameraPageAppTest, ThePageInTheControlSheetRecordsBothCameras) {
    CKDXApp app(g_argc, g_argv);
    {
        camtest::VirtualClockDriver clock;
        ASSERT_TRUE(app.Start());
    }
    CMainFrame* main = app.GetMainFrame();
    ASSERT_TRUE(RunUntil([main] { return main->GetCameraFrame() != nullptr; }));
    CKDXControlBar* bar = main->GetControlBar();
    CKDXPropCamera* page = bar->GetCameraPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(bar->GetSheet()->GetPage(0), page);
    EXPECT_EQ(page->objectName(), QStringLiteral("103"));
    auto* list = FindControl<QComboBox>(page, 1000);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(0), QStringLiteral(" All Cameras"));

    const auto sims = test::SimulatedIeee1394Cameras();
    ASSERT_EQ(sims.size(), 2u);
    auto* record = FindControl<StateTextButton>(page, 1168);
    FindControl<QAbstractButton>(page, 1052)->click();  // snapshot: no live thread
    ASSERT_EQ(main->GetCameraFrame()->GetViewMode(), kViewSnapshot);

    record->click();
    ASSERT_TRUE(RunUntil([record] { return record->text() == "Trigger In"; }));
    EXPECT_EQ(bar->recordMark, 1);
    for (const auto& sim : sims) EXPECT_EQ(sim->Head().State(), kdx::sim::HeadState::RecordReady);

    record->click();
    for (const auto& sim : sims) EXPECT_EQ(sim->Head().State(), kdx::sim::HeadState::Recording);
    EXPECT_EQ(record->StateText(), QStringLiteral("Recording"));

    for (const auto& sim : sims) sim->Head().SetState(kdx::sim::HeadState::Live);
    ASSERT_TRUE(RunUntil([bar, record] { return bar->recordMark == 0 && record->text() == "Record"; }));
    EXPECT_FALSE(main->GetCameraFrame()->IsBusy());
    // After a recording the window shows camera memory or goes live, as
    // the settings say.
    const bool memory = main->GetSettings().RecordedFunc != 0;
    EXPECT_EQ(main->GetCameraFrame()->GetViewMode(), memory ? kViewMemory : kViewLive);
    EXPECT_EQ(FindControl<QAbstractButton>(page, memory ? 1010 : 1009)->isChecked(), true);

    camtest::VirtualClockDriver clock;
    app.ExitInstance();
}

}  // namespace
