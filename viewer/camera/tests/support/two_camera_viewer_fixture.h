// The viewer started the way main() starts it over the two simulated
// monochrome IEEE 1394 cameras of the demo (64 x 32, 100 frames of
// memory), in virtual time, with an application environment of its own.
// Its message boxes are answered at once and written to the standard error
// (a test may put its own in place): a box the test does not expect, such
// as a camera's time-out on a loaded machine while the test moves the
// clock, shows in the log instead of waiting for a click that never comes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include <QAbstractButton>
#include <QComboBox>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "platform/clock.h"
#include "platform/device_registry.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_page.h"
#include "viewer/camera/tests/support/scripted_camera_host.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/tests/app_test_support.h"

namespace kdx::viewer::test {

class TwoCameraViewerTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("KDX_ANSWER_MESSAGE_BOXES", "1", 1);
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
        const std::string camera = R"({ "identity": "0x5036", "kind": 21, "width": 64, "height": 32,
            "color": false, "memory_frames": 100 })";
        ASSERT_TRUE(BringIeee1394Cameras(env_ / "hardware.json", camera + "," + camera, 2));
    }
    void TearDown() override {
        kdx::Clock::Instance().UseVirtualTime(false);
        unsetenv("KDX_HARDWARE");
        unsetenv("KDX_ANSWER_MESSAGE_BOXES");
        kdx::DeviceRegistry::Instance().Clear();
    }
    // Runs the event loop (the page's timers are Qt timers) with virtual
    // time moving, until `done` holds.
    static bool RunUntil(const std::function<bool()>& done) { return kdx::test::RunVirtualTimeUntil(done); }

    // Starts the viewer and waits for its camera window.
    static CMainFrame* StartViewer(CKDXApp& app) {
        {
            camtest::VirtualClockDriver clock;
            if (!app.Start()) return nullptr;
        }
        CMainFrame* main = app.GetMainFrame();
        if (!RunUntil([main] { return main->GetCameraFrame() != nullptr; })) return nullptr;
        return main;
    }
    // Chooses camera `n` alone on the Camera page and the display whose
    // radio is `display` (snapshot by default: no live thread).
    static void ShowCameraAlone(CKDXPropCamera* page, int n, int display = 1052) {
        auto* list = FindControl<QComboBox>(page, 1000);
        list->setCurrentIndex(n);
        emit list->activated(n);
        FindControl<QAbstractButton>(page, display)->click();
    }

    inline static int argc_ = 1;
    inline static char name_[] = "KDX";
    inline static char* argv_[] = {name_, nullptr};
    kdx::test::AppEnvironment env_;
};

}  // namespace kdx::viewer::test
