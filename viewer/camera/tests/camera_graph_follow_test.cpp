// The camera window in the running viewer, over a scripted camera with TRVA
// data, offscreen: in camera-memory view a Graph Window of the camera
// follows the frame the window shows, as the frames come during playback,
// and the camera's Graph Viewer follows too.
#include <gtest/gtest.h>

#include <QPushButton>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "driver_api/driver_proc.h"
#include "recording_container/zvc_data_from_camera.h"
#include "scripted_camera.h"
#include "viewer/analog/graph_viewer_dlg.h"
#include "viewer/analog/graph_window.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scripted_app.h"

namespace {

using kdx::test::AppEnvironment;
using kdx::test::ProcessEventsUntil;
using namespace kdx::viewer;

class CameraGraphFollowTest : public camtest::ScriptedModuleTest {
protected:
    AppEnvironment env_;
};

TEST_F(CameraGraphFollowTest, GraphWindowCursorFollowsMemoryPlayback) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(1);
    scripted::Camera(1).Property(CP_DEVICE_TYPE, 20).Property(CP_ENABLE_TRVA, 1).Property(CP_ENABLE_IRIG, 1);
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame* main = running.frame;
    ASSERT_TRUE(ProcessEventsUntil([main] { return main->GetCameraFrame() != nullptr; }));
    CKDXCameraFrame* frame = main->GetCameraFrame();
    CZvcDataFromCamera* camera = running.app.GetCamera(1);
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(frame->SetViewMode(kViewMemory), 1);
    const FRAME_PARAMS f = camera->GetInnerFrame();
    ASSERT_GT(f.End - f.Start, 40);
    ASSERT_EQ(camera->DownloadTrvaIrigData(f.Start, f.End), 1);

    // The camera's Graph Window, its setup confirmed.
    main->graphSource = 1;
    running.runner->Then([](QDialog& d) {
        FindControl<QPushButton>(&d, kdx::viewer::IDOK)->click();
        return kdx::viewer::IDOK;
    });
    ASSERT_TRUE(main->OpenGraphWindow(1, TRUE, 1));
    auto* window = dynamic_cast<GraphWindowDlg*>(main->GetGraphWindow(1));
    ASSERT_NE(window, nullptr);
    GraphWindowLogic& w = window->Logic();
    const auto shownFrame = [camera] { return camera->GetDisplayCurrentFrame(camera->GetInnerFrame(), 0); };

    // A frame chosen in the control bar: the cursor goes to its display
    // number; the play threads are let go again afterwards.
    ASSERT_EQ(frame->DispatchPlayCommand(8, f.Start + 10, 0, 0), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return camera->GetInnerCurrentFrame() == f.Start + 10; }));
    ASSERT_TRUE(ProcessEventsUntil([&] { return w.CursorFrame() == shownFrame(); }));
    EXPECT_EQ(camera->GetWaitThreadMessage(), 0);

    // Playing on: the cursor moves on with the frames shown.
    const int before = w.CursorFrame();
    ASSERT_EQ(frame->DispatchPlayCommand(0, 0, 0, 0), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return w.CursorFrame() > before + 2; }));
    ASSERT_EQ(frame->DispatchPlayCommand(2, 0, 0, 0), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return camera->IsPlay() == 0 && w.CursorFrame() == shownFrame();
    }));
    EXPECT_EQ(camera->GetWaitThreadMessage(), 0);

    // Changing the play area redraws the whole window.
    ASSERT_TRUE(ProcessEventsUntil([&] { return w.DrawnOnce(); }));
    ASSERT_EQ(frame->DispatchPlayCommand(13, f.Start + 5, 0, 0), 1);
    EXPECT_FALSE(w.DrawnOnce());
    ASSERT_TRUE(ProcessEventsUntil([&] { return w.DrawnOnce(); }));
    ASSERT_EQ(frame->DispatchPlayCommand(15, f.Start + 5, f.Start + 30, f.Start + 6), 1);
    EXPECT_FALSE(w.DrawnOnce());
}

}  // namespace
