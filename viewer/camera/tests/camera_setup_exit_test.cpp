// The camera window in the running viewer, offscreen: when the Detailed
// Setup sheet ends with OK after the user chose another camera head (which
// makes the program end), the main window closes; cancelling keeps it open.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRadioButton>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "driver_api/driver_proc.h"
#include "scripted_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/setup/more_setup_dlg.h"
#include "viewer/setup/prop_setup_j8_extra.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scripted_app.h"

namespace {

using kdx::test::AppEnvironment;
using kdx::test::ProcessEventsUntil;
using namespace kdx::viewer;

class CameraSetupExitTest : public camtest::ScriptedModuleTest {
protected:
    AppEnvironment env_;
};

TEST_F(CameraSetupExitTest, ChoosingAnotherHeadEndsTheProgramOnlyAfterOk) {
    camtest::VirtualClockDriver clock;
    for (const int answer : {kdx::viewer::IDCANCEL, kdx::viewer::IDOK}) {
        SCOPED_TRACE(answer);
        scripted::Reset(1);
        // A camera with three heads, working with head 2.
        scripted::Camera(1).Property(CP_DEVICE_TYPE, 20).Property(CP_HEAD_TYPE, 3).Property(CP_HEAD_INFO, 2);
        auto running = std::make_unique<kdx::test::ScriptedApp>();
        ASSERT_TRUE(running->started);
        CMainFrame* main = running->frame;
        ASSERT_TRUE(ProcessEventsUntil([main] { return main->GetCameraFrame() != nullptr; }));
        ASSERT_TRUE(main->isVisible());
        // "application is forced to terminate ... Does it perform?" and the
        // restart note are both confirmed.
        running->boxes->Answer(kdx::viewer::IDOK);
        running->boxes->Answer(kdx::viewer::IDOK);
        running->runner->Then([answer](QDialog& d) {
            auto& sheet = static_cast<CKDXMoreSetupDlg&>(d);
            FindControl<QRadioButton>(sheet.GetSetupPage(1), CKDXPropCameraSetupJ8G2::kHeadIds[0])->click();
            return answer;
        });
        main->GetCameraFrame()->ApplyCameraParameter(1, 0, 0);
        if (answer == kdx::viewer::IDOK) {
            EXPECT_TRUE(ProcessEventsUntil([main] { return !main->isVisible(); }));
        } else {
            // A close would have come with the next pass of the event loop.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            EXPECT_TRUE(main->isVisible());
        }
        running.reset();
        camtest::ReleaseModules();
    }
}

}  // namespace
