// The Detailed Setup sheet in the running application: the camera window
// the main window opens runs the real sheet through the main window's modal
// runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QRadioButton>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "driver_api/driver_proc.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/setup/more_setup_dlg.h"
#include "viewer/setup/prop_setup_geometric.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scripted_app.h"

namespace {

using kdx::test::AppEnvironment;
using kdx::test::ProcessEventsUntil;
using namespace kdx::viewer;

class SetupAppTest : public camtest::ScriptedModuleTest {
protected:
    AppEnvironment env_;
};

TEST_F(SetupAppTest, CameraWindowOpensTheSheetForAllCameras) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(2);
    for (int n : {1, 2})
        scripted::Camera(n).Property(CP_DEVICE_TYPE, 21).Property(CP_GEOMETRIC_CONVERT, 0)
            .Property(CP_EXTERNAL_SYNC_MODE, n - 1);
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame* main = running.app.GetMainFrame();
    ASSERT_TRUE(ProcessEventsUntil([main] { return main->GetCameraFrame() != nullptr; }));
    auto modal = std::make_shared<ScriptedModalRunner>();
    main->SetModalRunner(modal);
    std::string title;
    modal->Then([&](QDialog& d) {
        title = d.windowTitle().toStdString();
        if (auto* b = FindControl<QRadioButton>(&d, CKDXPropCameraSetupGeometric::kRotate90)) b->click();
        return IDOK;
    });
    main->GetCameraFrame()->ApplyCameraParameterAll(0, 0);
    EXPECT_EQ(modal->Runs(), std::vector<std::string>{"DetailedSetup"});
    EXPECT_EQ(title, "All cameras Detailed Setup");
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_GEOMETRIC_CONVERT), 1);
    EXPECT_EQ(scripted::Camera(2).PropertyValue(CP_GEOMETRIC_CONVERT), 1);
}

}  // namespace
