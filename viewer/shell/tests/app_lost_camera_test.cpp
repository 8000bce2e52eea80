// The viewer started the way main() starts it, over two simulated network
// cameras found by their listed addresses, offscreen and in virtual time:
// both come up live side by side. When one camera's server stops, the camera
// window learns that the camera no longer answers: its pane says so over the
// last picture, and the user is told once, in a message box that names the
// camera; the other camera's live picture goes on changing. Closing
// afterwards ends cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QColor>
#include <QComboBox>
#include <QImage>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "driver_api/driver_proc.h"
#include "modules/ethernet/net/eth_socket.h"
#include "platform/clock.h"
#include "platform/device_registry.h"
#include "platform/registry.h"
#include "simulated/ethernet_camera/ethernet_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_page.h"
#include "viewer/playback/zoom_view.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/settings_registry.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/two_ethernet_cameras.h"
#include "viewer/shell/ui_services.h"

namespace {

using kdx::test::AppEnvironment;
using kdx::test::RunVirtualTimeUntil;
using kdx::viewer::CKDXCameraFrame;
using kdx::viewer::FindControl;
using kdx::viewer::CKDXZoomView;
using kdx::viewer::ScriptedMessageBox;

int g_argc = 1;
char g_name[] = "KDX";
char* g_argv[] = {g_name, nullptr};

// The camera whose server stops: 1, whose recording started the
// all-cameras live thread, or 2, whose pane is the last of the window.
class KdxAppLostCamera : public testing::TestWithParam<int> {
protected:
    void SetUp() override { cameras_.Start(env_, true); }
    void TearDown() override { cameras_.Stop(); }
    // Whether the pane's painted picture carries the notice's red.
    static bool ShowsNotice(CKDXZoomView* view) {
        const QImage painted = view->grab().toImage();
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x)
                if (painted.pixelColor(x, y) == QColor(220, 0, 50)) return true;
        return false;
    }

    static bool PictureChanges(CKDXZoomView* view, int count) {
        return kdx::test::RunVirtualTimeUntilPictureChanges([view] { return view->Image(); }, count);
    }

    AppEnvironment env_;
    kdx::viewer::test::TwoEthernetCameras cameras_;
};

TEST_P(KdxAppLostCamera, ACameraThatGoesAwayIsNamedOnceWhileTheOtherStaysLive) {
    const int lost = GetParam();
    const int other = 3 - lost;
    CKDXApp app(g_argc, g_argv);
    auto boxes = std::make_shared<ScriptedMessageBox>();
    app.SetMessageBoxes(boxes);
    {
        camtest::VirtualClockDriver clock;
        ASSERT_TRUE(app.Start());
    }
    ASSERT_EQ(app.GetCameraCount(), 2);
    CMainFrame* main = app.GetMainFrame();
    ASSERT_TRUE(RunVirtualTimeUntil([main] { return main->GetCameraFrame() != nullptr; }));
    CKDXCameraFrame* frame = main->GetCameraFrame();
    ASSERT_EQ(frame->IsMultiDisplay(), 1);
    CKDXZoomView* panes[2] = {dynamic_cast<CKDXZoomView*>(frame->GetPane(0, 0)),
                              dynamic_cast<CKDXZoomView*>(frame->GetPane(0, 1))};
    ASSERT_TRUE(panes[0] && panes[1]);
    ASSERT_EQ(panes[0]->GetCameraNo(), 1);
    CKDXZoomView* lostPane = panes[lost - 1];
    CKDXZoomView* otherPane = panes[other - 1];
    ASSERT_TRUE(RunVirtualTimeUntil([&] { return !panes[0]->Image().isNull() && !panes[1]->Image().isNull(); }));
    EXPECT_TRUE(boxes->Boxes().empty());
    EXPECT_FALSE(lostPane->HasNoAnswerNotice());
    EXPECT_FALSE(ShowsNotice(lostPane));

    // The lost camera's server stops.
    cameras_.Lose(lost);
    ASSERT_TRUE(RunVirtualTimeUntil([&] { return !boxes->Boxes().empty(); }));
    const ScriptedMessageBox::Shown& box = boxes->Boxes().front();
    EXPECT_EQ(box.caption, "KDX");
    const std::string named = "No answer from camera " + std::to_string(lost) + ".\n";
    EXPECT_EQ(box.text.rfind(named, 0), 0u) << box.text;
    EXPECT_TRUE(lostPane->HasNoAnswerNotice());
    EXPECT_TRUE(ShowsNotice(lostPane));
    EXPECT_FALSE(otherPane->HasNoAnswerNotice());
    EXPECT_FALSE(ShowsNotice(otherPane));

    // The camera that still answers stays live.
    EXPECT_TRUE(PictureChanges(otherPane, 10)) << "camera " << other << " froze with camera " << lost;
    EXPECT_TRUE(lostPane->HasNoAnswerNotice());

    // Closing with the camera gone ends cleanly, and the user heard of the
    // loss once.
    {
        camtest::VirtualClockDriver clock;
        app.ExitInstance();
    }
    EXPECT_EQ(app.GetCameraCount(), 0);
    EXPECT_EQ(boxes->Boxes().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(LostCamera, KdxAppLostCamera, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& info) { return "Camera" + std::to_string(info.param); });

// Camera 2 of two live cameras stops answering and the user is told. From
// then on the window thread asks it nothing: choosing it in the Camera
// page's list, More..., Update, Snapshot and Live in its one-camera
// display, going back to all cameras, and stopping the live display while
// the lost camera is being tried on the side each return long before the
// camera's busy wait (5000 ms) would have ended. Its pane shows only its
// own last picture (monochrome, where camera 1's is colour) with its mark;
// camera 1, which answers, is never marked and its picture goes on moving;
// the loss is told once.
class KdxAppLostCameraChoice : public testing::Test {
protected:
    void SetUp() override { cameras_.Start(env_, true); }
    void TearDown() override { cameras_.Stop(); }

    // Virtual time that passes while the window thread carries out `act`,
    // with the clock moving at a tenth of the real pace meanwhile: a wait
    // on the lost camera (its busy wait sleeps, its command time-out) shows
    // whole, the window's own work at a tenth of its real length.
    static uint64_t HeldMs(const std::function<void()>& act) {
        camtest::VirtualClockDriver clock(1, std::chrono::milliseconds(10));
        const uint64_t start = kdx::Clock::Instance().NowMs();
        act();
        return kdx::Clock::Instance().NowMs() - start;
    }

    AppEnvironment env_;
    kdx::viewer::test::TwoEthernetCameras cameras_;
};

TEST_F(KdxAppLostCameraChoice, TheWindowThreadAsksALostCameraNothing) {
    // The window thread answers within a second of virtual time.
    constexpr uint64_t kAnswerMs = 1000;
    CKDXApp app(g_argc, g_argv);
    auto boxes = std::make_shared<ScriptedMessageBox>();
    app.SetMessageBoxes(boxes);
    {
        camtest::VirtualClockDriver clock;
        ASSERT_TRUE(app.Start());
    }
    ASSERT_EQ(app.GetCameraCount(), 2);
    CMainFrame* main = app.GetMainFrame();
    ASSERT_TRUE(RunVirtualTimeUntil([main] { return main->GetCameraFrame() != nullptr; }));
    CKDXCameraFrame* frame = main->GetCameraFrame();
    ASSERT_TRUE(RunVirtualTimeUntil([frame] { return frame->GetViewMode() == kdx::viewer::kViewLive; }));
    CKDXZoomView* first = dynamic_cast<CKDXZoomView*>(frame->GetPane(0, 0));
    CKDXZoomView* second = dynamic_cast<CKDXZoomView*>(frame->GetPane(0, 1));
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(RunVirtualTimeUntil([&] { return !first->Image().isNull() && !second->Image().isNull(); }));
    ASSERT_EQ(first->Image().format(), QImage::Format_BGR888) << "camera 1 is the colour one";

    cameras_.Lose(2);
    ASSERT_TRUE(RunVirtualTimeUntil([&] { return !boxes->Boxes().empty(); }));
    ASSERT_TRUE(second->HasNoAnswerNotice());
    const QImage lastOwn = second->Image();
    ASSERT_EQ(lastOwn.format(), QImage::Format_Indexed8) << "camera 2 is the monochrome one";

    CKDXPropCamera* page = main->GetControlBar()->GetCameraPage();
    auto* list = FindControl<QComboBox>(page, 1000);
    ASSERT_TRUE(list);
    const auto choose = [list](int index) {
        list->setCurrentIndex(index);
        emit list->activated(index);
    };
    const auto click = [page](int id) {
        auto* button = FindControl<QAbstractButton>(page, id);
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isEnabled()) << id;
        button->click();
    };

    // Camera No. 002 alone: its own last picture with its mark.
    const uint64_t chooseMs = HeldMs([&] { choose(2); });
    EXPECT_LT(chooseMs, kAnswerMs) << "choosing the lost camera held the window";
    ASSERT_EQ(frame->IsMultiDisplay(), 0);
    ASSERT_EQ(frame->GetCameraNo(), 2);
    EXPECT_TRUE(first->HasNoAnswerNotice());
    EXPECT_EQ(first->Image(), lastOwn) << "camera 2's pane shows another picture than its own";

    // More..., Update, Snapshot and Live on it: nothing waits for it.
    for (int id : {1167, 1166, 1052, 1009}) {
        SCOPED_TRACE(id);
        const uint64_t ms = HeldMs([&] { click(id); });
        EXPECT_LT(ms, kAnswerMs);
        EXPECT_TRUE(first->HasNoAnswerNotice());
        EXPECT_EQ(first->Image(), lastOwn);
        std::cout << "[ measured ] control " << id << " on the lost camera held the window " << ms << " ms\n";
    }

    // Back to all cameras: camera 1 answers and is not marked, its picture
    // moves; camera 2 keeps its picture and its mark.
    const uint64_t backMs = HeldMs([&] { choose(0); });
    EXPECT_LT(backMs, kAnswerMs) << "going back to all cameras held the window";
    ASSERT_EQ(frame->IsMultiDisplay(), 1);
    EXPECT_FALSE(first->HasNoAnswerNotice());
    EXPECT_TRUE(second->HasNoAnswerNotice());
    EXPECT_EQ(second->Image(), lastOwn);
    EXPECT_EQ(first->Image().format(), QImage::Format_BGR888) << "camera 1's pane shows another picture than its own";
    EXPECT_TRUE(kdx::test::RunVirtualTimeUntilPictureChanges([&] { return first->Image(); }, 5));
    EXPECT_FALSE(first->HasNoAnswerNotice()) << "camera 1 answers";
    std::cout << "[ measured ] choosing the lost camera held the window " << chooseMs
              << " ms, going back to all cameras " << backMs << " ms\n";

    // Two seconds on, camera 2 is in the middle of a try on the side (one
    // each retry period, each up to the busy wait): stopping the live
    // display for a snapshot waits for no try of it.
    const uint64_t since = kdx::Clock::Instance().NowMs();
    ASSERT_TRUE(RunVirtualTimeUntil([since] { return kdx::Clock::Instance().NowMs() - since >= 2000; }));
    const uint64_t stopMs = HeldMs([&] { click(1052); });
    EXPECT_LT(stopMs, kAnswerMs) << "stopping the live display waited on the lost camera";
    EXPECT_NE(frame->GetViewMode(), kdx::viewer::kViewLive);
    EXPECT_FALSE(first->HasNoAnswerNotice()) << "camera 1 answers";
    std::cout << "[ measured ] stopping the live display beside a try of the lost camera held the window " << stopMs
              << " ms\n";

    {
        camtest::VirtualClockDriver clock;
        app.ExitInstance();
    }
    // The loss is told once; More..., Update, Snapshot and Live on the
    // lost camera were each refused with a box of their own.
    const auto told = [&](const std::string& start) {
        return std::count_if(boxes->Boxes().begin(), boxes->Boxes().end(),
                             [&](const ScriptedMessageBox::Shown& b) { return b.text.rfind(start, 0) == 0; });
    };
    EXPECT_EQ(told("No answer from camera "), 1) << "the loss is told once";
    EXPECT_EQ(told("Camera 2 does not answer.\n"), 4);
    EXPECT_EQ(boxes->Boxes().size(), 5u);
}

}  // namespace
