// The camera window over real camera recordings: the Qlox1394 plug-in and
// simulated IEEE 1394 cameras brought up by a hardware file, in virtual
// time, offscreen. The monochrome camera's live picture moves (its seed is
// the live frame count), so a pane's picture tells which live frame it is
// and whether it was copied whole.
#include <gtest/gtest.h>

#include <QScrollBar>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "platform/clock.h"
#include "platform/device_io.h"
#include "platform/device_registry.h"
#include "platform/window_messages.h"
#include "recording_container/zvc_data_from_camera.h"
#include "recording_container/zvc_messages.h"
#include "simulated/ieee1394/ieee1394_camera.h"
#include "tests/support/temp_folder.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_window.h"
#include "viewer/camera/tests/support/camera_window_fixture.h"
#include "viewer/camera/tests/support/scripted_camera_host.h"
#include "viewer/playback/zoom_view.h"
#include "viewer/camera/tests/support/moving_pattern.h"

namespace {

using namespace kdx::viewer;
using TestHost = kdx::viewer::test::ScriptedCameraHost;

// Runs the camera window against simulated cameras and a host object that plays the main window
// and keeps what the frame tells it. A test calls Bring to set up the hardware and open the
// cameras, then Open to create the window over them. SetViewMode starts or stops the live threads,
// and pumping events lets their notifications reach the panes. Seeds and SeedOf read the outcome
// back from the pane pictures, while host_ fields such as pages, barMode and currentFrames show
// what was reported.
constexpr int kWidth = 64;
// The size is written again as literals in the hardware strings below, so a change here has to be
// made there too.
constexpr int kHeight = 32;

using kdx::viewer::test::SeedOf;

class CameraWindowTest : public kdx::viewer::test::CameraWindowFixture<TestHost> {
protected:
    // The cameras of the hardware file, at unity channel gain so that an
    // 8-bit pixel is the 10-bit pattern / 4.
    void Bring(const std::string& cameras, int count) {
        // A failed ASSERT only leaves this helper, not the test, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE. The count has to match the number of cameras described in the
        // string.
        ASSERT_TRUE(kdx::viewer::test::BringIeee1394Cameras(dir_.Path() / "hardware.json", cameras, count));
        ASSERT_TRUE(host_->OpenCameras(count));
    }
    // Gives one JSON object; tests join several with a comma, and their order gives the camera
    // numbers, so Mono() + "," + Colour() makes camera 1 monochrome and camera 2 colour.
    static std::string Mono(bool moving = true) {
        return std::string(R"({ "identity": "0x5036", "kind": 21, "width": 64, "height": 32, "color": false,
            "memory_frames": 100, "moving_live": )") +
               (moving ? "true" : "false") + " }";
    }
    static std::string Colour() {
        return R"({ "identity": "0x5036", "kind": 20, "width": 64, "height": 32, "color": true,
            "memory_frames": 100 })";
    }

    void Open() {
        window_ = OpenCameraWindow(&area_, *host_);
        ASSERT_TRUE(window_);
        // The host gets its frame pointer while the window is created, and the tests reach the
        // frame only through it.
        ASSERT_TRUE(host_->frame);
        Pump();
    }
    CKDXZoomView* View(int row, int column) {
        // Null when the pane at that place is not a zoom view.
        return dynamic_cast<CKDXZoomView*>(host_->frame->GetPane(row, column));
    }
    // Seeds of successive pictures of a pane, each whole.
    std::vector<int> Seeds(CKDXZoomView* view, int count) {
        // Collects on each round of RunUntil until there are enough seeds. RunUntil's result is
        // not looked at, so the list can be shorter than count; callers check its size.
        std::vector<int> seeds;
        RunUntil([&] {
            if (view->Image().isNull()) return false;  // no live frame drawn yet
            const std::optional<int> s = SeedOf(view->Image());
            EXPECT_TRUE(s) << "a pane picture is not one live frame";
            // The same picture is usually seen on several rounds, so only a change is kept: seeds
            // 4, 4, 5 give {4, 5}.
            if (s && (seeds.empty() || seeds.back() != *s)) seeds.push_back(*s);
            // An unreadable picture ends the wait at once, so the failure is reported once and not
            // on every round.
            return !s || static_cast<int>(seeds.size()) >= count;
        });
        return seeds;
    }
};

TEST_F(CameraWindowTest, TwoCamerasShowLiveInAOneByTwoGridWithWholeAdvancingFrames) {
    ASSERT_NO_FATAL_FAILURE(Bring(Mono() + "," + Colour(), 2));
    ASSERT_NO_FATAL_FAILURE(Open());
    CKDXCameraFrame& frame = *host_->frame;
    EXPECT_EQ(frame.IsMultiDisplay(), 1);
    EXPECT_EQ(frame.GetLayoutCameraCount(), 2);
    CKDXZoomView* mono = View(0, 0);
    CKDXZoomView* colour = View(0, 1);
    ASSERT_TRUE(mono && colour);
    EXPECT_EQ(mono->GetCameraNo(), 1);
    EXPECT_EQ(colour->GetCameraNo(), 2);
    EXPECT_TRUE(mono->isVisible() && colour->isVisible());
    EXPECT_EQ(mono->y(), colour->y()) << "one row";
    EXPECT_LT(mono->x(), colour->x()) << "two columns";

    ASSERT_EQ(frame.SetViewMode(kViewLive), 1);
    // With several cameras shown, live view runs as the multi-window thread on camera 1; a single
    // display uses IsLiveThread instead.
    EXPECT_EQ(host_->GetCamera(1)->IsMultiLiveThread(), 1);
    EXPECT_EQ(host_->barRecording, host_->GetCamera(1));

    const std::vector<int> seeds = Seeds(mono, 3);
    ASSERT_EQ(seeds.size(), 3u);
    // Seeds only drops repeats, so a picture that went back to an older frame would show up here.
    EXPECT_LT(seeds[0], seeds[1]);
    EXPECT_LT(seeds[1], seeds[2]);
    // The colour pane gets its pictures too, at the camera's size.
    ASSERT_TRUE(RunUntil([&] { return !colour->Image().isNull(); }));
    EXPECT_EQ(colour->Image().size(), QSize(kWidth, kHeight));
    EXPECT_EQ(colour->Image().format(), QImage::Format_BGR888);
    // Every drawn live frame is reported to the main window as -1.
    ASSERT_FALSE(host_->currentFrames.empty());
    EXPECT_EQ(host_->currentFrames.back(), -1);

    // A repaint draws the pane's own copy, not the recording's buffer (the
    // shot information, written over the picture, switched off).
    host_->frame->RefreshInfoText(0);
    const QImage painted = mono->grab(QRect(0, 0, kWidth, kHeight)).toImage();
    // QImage comparison also looks at the pixel format, so the copy is converted to the format of
    // the grab first.
    const QImage copy = mono->Image().convertToFormat(painted.format());
    EXPECT_EQ(painted, copy);
}

// A new picture while a camera of the layout is not there draws nothing,
// and the cameras it had already taken are not left stopped.
TEST_F(CameraWindowTest, ANewPictureWithACameraMissingLeavesNoCameraStopped) {
    ASSERT_NO_FATAL_FAILURE(Bring(Mono() + "," + Colour(), 2));
    ASSERT_NO_FATAL_FAILURE(Open());
    CKDXCameraFrame& frame = *host_->frame;
    ASSERT_EQ(frame.IsMultiDisplay(), 1);
    CZvcDataFromCamera* second = host_->GetCamera(2);
    host_->hiddenCamera = 1;
    // The message is handed over directly and not posted, so it is handled while camera 1 is still
    // hidden, and the host can show the camera again right after.
    frame.DefWindowProc(WM_ZVC_NEWFRAME, static_cast<WPARAM>(-1), 0);
    host_->hiddenCamera = 0;
    EXPECT_EQ(second->GetStopLive(), 0);
}

TEST_F(CameraWindowTest, ASingleCameraGoesLiveThenSnapshotStopsTheThreadAndKeepsOneFrame) {
    ASSERT_NO_FATAL_FAILURE(Bring(Mono(), 1));
    ASSERT_NO_FATAL_FAILURE(Open());
    CKDXCameraFrame& frame = *host_->frame;
    EXPECT_EQ(frame.IsMultiDisplay(), 0);
    EXPECT_EQ(frame.GetCameraNo(), 1);
    EXPECT_FALSE(View(0, 1)->isVisible()) << "one camera: one pane";
    CZvcDataFromCamera* camera = host_->GetCamera(1);

    ASSERT_EQ(frame.SetViewMode(kViewLive), 1);
    EXPECT_EQ(camera->IsLiveThread(), 1);
    EXPECT_EQ(Seeds(View(0, 0), 2).size(), 2u);

    ASSERT_EQ(frame.SetViewMode(kViewSnapshot), 1);
    EXPECT_EQ(camera->IsLiveThread(), 0);
    const std::optional<int> still = SeedOf(View(0, 0)->Image());
    ASSERT_TRUE(still) << "the snapshot is drawn at once";
    // The simulated picture would move on in this half second, so an unchanged seed shows that no
    // live frame was drawn any more.
    kdx::Clock::Instance().AdvanceMs(500);
    Pump();
    EXPECT_EQ(SeedOf(View(0, 0)->Image()), still);
    // Panes are sized to their pictures: zoomed past the pane they show no
    // scroll bars.
    ASSERT_TRUE(View(0, 0)->SetZoomRate(8.0));
    // At rate 8 the 64 by 32 picture measures 512 by 256. isHidden asks for the bar's own state,
    // so a bar that is merely inside a hidden parent would not pass.
    EXPECT_TRUE(View(0, 0)->findChild<QScrollBar*>("horizontal scroll bar")->isHidden());
    EXPECT_TRUE(View(0, 0)->findChild<QScrollBar*>("vertical scroll bar")->isHidden());
    ASSERT_TRUE(View(0, 0)->SetZoomRate(1.0));

    ASSERT_EQ(frame.SetViewMode(kViewMemory), 1);
    EXPECT_EQ(camera->IsLive(), 0);
    EXPECT_EQ(host_->barMode, 1);
    EXPECT_EQ(host_->piezoState, 2);
    // Unknown modes are stored and change nothing else.
    EXPECT_EQ(frame.SetViewMode(5), 1);
    EXPECT_EQ(frame.GetViewMode(), 5);
}

TEST_F(CameraWindowTest, APartitionChosenInCameraMemoryAsksForItsPiezoSettings) {
    const std::string partitioned = R"({ "identity": "0x5036", "kind": 34, "firmware": 120, "width": 64,
        "height": 32, "memory_frames": 120 })";
    // The two steps of Bring are done separately here, because the camera heads have to be changed
    // after the cameras exist and before the host opens them.
    ASSERT_TRUE(kdx::viewer::test::BringIeee1394Cameras(dir_.Path() / "hardware.json",
                                                        partitioned + "," + partitioned, 2));
    for (const auto& camera : kdx::viewer::test::SimulatedIeee1394Cameras()) camera->Head().SetValue(30, 0, 3);
    ASSERT_TRUE(host_->OpenCameras(2));
    ASSERT_NO_FATAL_FAILURE(Open());
    CKDXCameraFrame& frame = *host_->frame;
    ASSERT_EQ(frame.IsMultiDisplay(), 1);

    // Live: the partition changes, the piezo bar is not asked.
    ASSERT_EQ(frame.SetViewMode(kViewLive), 1);
    // Parameter 24 is the partition, as the GetPartition check on the next line bears out.
    ASSERT_TRUE(frame.ApplyCameraParameterAll(24, 2));
    EXPECT_EQ(host_->GetCamera(2)->GetPartition(), 2);
    EXPECT_TRUE(host_->piezoPartitions.empty());

    // Camera memory: every camera's partition change asks for the
    // partition's settings, one camera or all.
    ASSERT_EQ(frame.SetViewMode(kViewMemory), 1);
    ASSERT_TRUE(frame.ApplyCameraParameterAll(24, 3));
    // One request for each of the two cameras.
    EXPECT_EQ(host_->piezoPartitions, (std::vector<int>{3, 3}));
    ASSERT_TRUE(frame.ApplyCameraParameter(1, 24, 1));
    // The list is not cleared in between, so the change on camera 1 alone adds a single entry, 1,
    // after the two from before.
    EXPECT_EQ(host_->piezoPartitions, (std::vector<int>{3, 3, 1}));
}

TEST_F(CameraWindowTest, WithOnLiveTheFirstActivationEntersLiveView) {
    // Has to be set before Open, since the first activation already acts on it; the test never
    // calls SetViewMode.
    host_->settings.OnLive = 1;
    ASSERT_NO_FATAL_FAILURE(Bring(Mono(), 1));
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(host_->frame->GetViewMode(), kViewLive);
    EXPECT_EQ(host_->GetCamera(1)->IsLiveThread(), 1);
    EXPECT_EQ(host_->pages, (std::vector<int>{0}));
    EXPECT_EQ(Seeds(View(0, 0), 2).size(), 2u);
}

TEST_F(CameraWindowTest, ClosingWhileLiveStopsTheLiveThreadAndWritesTheCaptionFile) {
    ASSERT_NO_FATAL_FAILURE(Bring(Mono() + "," + Colour(), 2));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(host_->frame->SetViewMode(kViewLive), 1);
    ASSERT_EQ(Seeds(View(0, 0), 2).size(), 2u);
    // Frames keep arriving while the window goes.
    kdx::Clock::Instance().AdvanceMs(200);
    // Nothing is pumped between the clock's advance and the close, so notifications posted
    // meanwhile are still queued when the panes go.
    window_->close();
    Pump();
    EXPECT_FALSE(window_) << "the window is deleted on close";
    EXPECT_EQ(host_->detached, 1);
    EXPECT_EQ(host_->frame, nullptr);
    EXPECT_EQ(host_->GetCamera(1)->IsMultiLiveThread(), 0);
    // Posts to the dead panes are dropped.
    kdx::Clock::Instance().AdvanceMs(200);
    Pump();
    std::ifstream captions(dir_.Path() / "CameraCaption.dat");
    std::string first;
    std::getline(captions, first);
    // getline takes off the line feed but keeps the carriage return, so the \r here shows that the
    // line ends in CR LF.
    EXPECT_EQ(first, "CameraCaption\t2\r");
}

TEST_F(CameraWindowTest, TheDemoHardwareShowsAMonochromeAndAColourCameraMoving) {
    // This test does not use Bring: the variable names the demo's hardware file and is set before
    // the devices are listed.
    setenv("KDX_HARDWARE", KDX_DEMO_HARDWARE, 1);
    ASSERT_EQ(kdx::DeviceInterfaceList(kdx::sim::kIeee1394CameraClass).Count(), 2u);
    ASSERT_TRUE(host_->OpenCameras(2));
    EXPECT_EQ(host_->GetCamera(1)->IsColor(), 0);
    EXPECT_EQ(host_->GetCamera(2)->IsColor(), 1);
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(host_->frame->SetViewMode(kViewLive), 1);
    for (CKDXZoomView* view : {View(0, 0), View(0, 1)}) {
        QImage first;
        EXPECT_TRUE(RunUntil([&] {
            // Keeps the first picture that arrives and waits for a different one. Comparing whole
            // pictures needs no seed, so the check serves the colour camera as well.
            if (first.isNull()) first = view->Image();
            return !first.isNull() && view->Image() != first;
        })) << "camera " << view->GetCameraNo() << " does not move";
    }
}

TEST_F(CameraWindowTest, WithoutCamerasTheWindowClosesItself) {
    ASSERT_NO_FATAL_FAILURE(Bring("", 0));
    window_ = OpenCameraWindow(&area_, *host_);
    // Open is not used because it requires a frame that stays. Closing may take several rounds of
    // events; the loop stops once window_ is null, or after five rounds.
    for (int i = 0; i < 5 && window_; ++i) Pump();
    EXPECT_FALSE(window_);
    EXPECT_EQ(host_->pages, (std::vector<int>{2}));
    EXPECT_EQ(host_->frame, nullptr);
}

TEST_F(CameraWindowTest, DoubleClickSwitchesBetweenAllCamerasAndOneKeepingTheLiveDisplay) {
    ASSERT_NO_FATAL_FAILURE(Bring(Mono() + "," + Colour(), 2));
    ASSERT_NO_FATAL_FAILURE(Open());
    CKDXCameraFrame& frame = *host_->frame;
    ASSERT_EQ(frame.SetViewMode(kViewLive), 1);

    // The first parameter is the number of the camera double-clicked. The same message leads from
    // all cameras to camera 2 alone and, sent again below, back to all.
    EXPECT_EQ(frame.DefWindowProc(WM_KDX_VIEW_DBLCLK, 2, 0), 1);
    EXPECT_EQ(frame.IsMultiDisplay(), 0);
    EXPECT_EQ(frame.GetCameraNo(), 2);
    EXPECT_FALSE(View(0, 1)->isVisible());
    // Live view changes threads with the layout: the multi-window thread on camera 1 ends and
    // camera 2 starts its own. The way back reverses this.
    EXPECT_EQ(host_->GetCamera(2)->IsLiveThread(), 1) << "the multi-window live thread had run";
    EXPECT_EQ(host_->GetCamera(1)->IsMultiLiveThread(), 0);

    EXPECT_EQ(frame.DefWindowProc(WM_KDX_VIEW_DBLCLK, 2, 0), 1);
    EXPECT_EQ(frame.IsMultiDisplay(), 1);
    EXPECT_EQ(View(0, 0)->GetCameraNo(), 1);
    EXPECT_EQ(host_->GetCamera(2)->IsLiveThread(), 0);
    EXPECT_EQ(host_->GetCamera(1)->IsMultiLiveThread(), 1);
    EXPECT_EQ(Seeds(View(0, 0), 2).size(), 2u);
}

TEST_F(CameraWindowTest, APaneKeepsOneQueuedLiveNotification) {
    ASSERT_NO_FATAL_FAILURE(Bring(Mono(false), 1));
    ASSERT_NO_FATAL_FAILURE(Open());
    CKDXZoomView* view = View(0, 0);
    // In snapshot display no live thread posts to the pane, so only the posts made below can
    // change the queue's count.
    ASSERT_EQ(host_->frame->SetViewMode(kViewSnapshot), 1);
    const size_t before = view->Binding().PendingCount();
    for (int i = 0; i < 5; ++i) PostMessage(view->Hwnd(), WM_ZVC_NEWFRAME, static_cast<WPARAM>(-1), -1);
    // Five posts add one entry, since a live notification already waiting covers the later ones.
    EXPECT_EQ(view->Binding().PendingCount(), before + 1);
    Pump();
    EXPECT_EQ(view->Binding().PendingCount(), 0u);
    // A live picture that does not move has seed 0.
    EXPECT_EQ(SeedOf(view->Image()), 0);
}

TEST_F(CameraWindowTest, LookUpTableValuesOutsideTheirRangesAreRefused) {
    ASSERT_NO_FATAL_FAILURE(Bring(Mono(false), 1));
    ASSERT_NO_FATAL_FAILURE(Open());
    CKDXCameraFrame& frame = *host_->frame;
    struct Case {
        double gamma;
        int accepted;
    } cases[] = {{0.05, 0}, {0.1, 1}, {1.0, 1}, {2.0, 1}, {2.05, 0}};
    // Both ends, 0.1 and 2.0, are accepted and the values just outside are refused. The last
    // accepted gamma, 2.0, stays set for the reset check at the end.
    for (const Case& c : cases) EXPECT_EQ(frame.SetLutGamma(1, c.gamma), c.accepted) << c.gamma;
    EXPECT_EQ(frame.SetLutGamma(2, 1.0), 0) << "no camera 2";
    // Contrast is refused at 128 and accepted at -128.
    EXPECT_EQ(frame.SetLutContrast(1, 128), 0);
    EXPECT_EQ(frame.SetLutContrast(1, -128), 1);
    EXPECT_EQ(frame.SetLutBrightness(1, 127), 1);
    EXPECT_EQ(frame.ResetLut(1), 1);
    // Gamma stood at 2.0 after the loop, as 2.05 was refused, so reading 1.0 proves that the reset
    // took effect.
    EXPECT_DOUBLE_EQ(frame.GetLutGamma(1), 1.0);
}

}  // namespace
