// The camera window inside the application's main window, offscreen: its
// toolbar commands arrive through the main window's toolbar and command
// chain, and the toolbar shows the tool state.
#include <gtest/gtest.h>

#include <QAction>
#include <QToolBar>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/playback/text_overlay_wnd.h"
#include "viewer/playback/zoom_view.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scripted_app.h"

namespace {

using kdx::test::AppEnvironment;
using kdx::test::ProcessEventsUntil;
using namespace kdx::viewer;

// Runs the whole application over scripted cameras and checks that the main window and its camera
// window agree. Toolbar actions and router commands change the camera window's state, and that
// state comes back as enabled and checked flags, while an application setting reaches the text
// panes. Each test starts the virtual clock and resets the scripted cameras before it constructs
// the ScriptedApp, then processes events until the camera window exists.
class CameraMainWindowTest : public camtest::ScriptedModuleTest {
protected:
    AppEnvironment env_;
};

TEST_F(CameraMainWindowTest, ToolbarButtonsChooseToolsOfTheCameraWindow) {
    camtest::VirtualClockDriver clock;
    // Two cameras bring the window up in multi display, the state in which the multi lock command
    // is expected to be enabled.
    scripted::Reset(2);
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame* main = running.app.GetMainFrame();
    ASSERT_TRUE(ProcessEventsUntil([main] { return main->GetCameraFrame() != nullptr; }));
    CKDXCameraFrame* camera = main->GetCameraFrame();
    ASSERT_EQ(camera->IsMultiDisplay(), 1);
    QToolBar* bar = main->GetToolBar();
    ASSERT_TRUE(bar);
    // An action's object name is its command id in decimal. findChild gives null for an id without
    // a button, so both actions are asserted before they are used.
    const auto action = [bar](UINT id) { return bar->findChild<QAction*>(QString::number(id)); };
    ASSERT_TRUE(action(kCmdLutGamma) && action(kCmdMultiLock));

    CommandRouter& router = main->Router();
    EXPECT_TRUE(router.Update(kCmdMultiLock).enabled) << "multi display";
    action(kCmdMultiLock)->trigger();
    EXPECT_EQ(camera->GetMultiLock(), 1);
    action(kCmdLutGamma)->trigger();
    EXPECT_EQ(camera->GetToolMode(), kToolLutGamma);
    EXPECT_TRUE(router.Update(kCmdLutGamma).checked);
    EXPECT_TRUE(action(kCmdLutGamma)->isChecked());
    EXPECT_TRUE(action(kCmdMultiLock)->isChecked());
    // This command goes through the router, not a button, so the gamma action must lose its check
    // mark without being clicked itself.
    ASSERT_TRUE(router.Execute(kCmdResetZoom));
    EXPECT_EQ(camera->GetToolMode(), kToolNone);
    EXPECT_FALSE(action(kCmdLutGamma)->isChecked());
}

TEST_F(CameraMainWindowTest, PanesTakeTheirFontFromTheApplicationsSmallScreenFlag) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(1);
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame* main = running.app.GetMainFrame();
    ASSERT_TRUE(ProcessEventsUntil([main] { return main->GetCameraFrame() && main->GetCameraFrame()->IsReady(); }));
    CKDXCameraFrame* frame = main->GetCameraFrame();
    auto* view = dynamic_cast<CKDXZoomView*>(frame->GetPane(0, 0));
    ASSERT_NE(view, nullptr);
    // The flag is read whenever the shot information is written again
    // (here by the change to camera memory and back).
    const struct {
        int small;
        int height;
        // The third case repeats the first to show that clearing the flag brings the larger font
        // back.
        int width;
    } cases[] = {{0, 20, 12}, {1, 16, 8}, {0, 20, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.small);
        running.app.SetSmallScreen(c.small);
        frame->SetViewMode(2);
        for (CKDXTextOverlayWnd* pane : {view->InfoPane(), view->TimePane(), view->LutPane()}) {
            EXPECT_EQ(pane->GetFontHeight(), c.height);
            EXPECT_EQ(pane->GetFontWidth(), c.width);
        }
        frame->SetViewMode(1);
        EXPECT_EQ(view->InfoPane()->GetFontHeight(), c.height);
    }
}

}  // namespace
