// The camera window's play commands over real camera recordings of
// simulated IEEE 1394 cameras in camera-memory view, with the real control
// bar bound to the window as the main window binds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>

#include "platform/clock.h"
#include "platform/device_registry.h"
#include "recording_container/zvc_data_from_camera.h"
#include "tests/support/temp_folder.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/tests/support/camera_window_fixture.h"
#include "viewer/camera/tests/support/scripted_camera_host.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/control_bar_camera_target.h"
#include "viewer/shell/control_bar_timeline_view.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_num_edit.h"

namespace {

using namespace kdx::viewer;

// The host with a real control bar in place of the recorded calls.
class BarHost : public kdx::viewer::test::ScriptedCameraHost {
public:
    // The lambda reads frame when it is called, not here, so the bar can be set up before a camera
    // window exists and still reach the window opened later.
    explicit BarHost(std::string dir) : ScriptedCameraHost(std::move(dir)) {
        bar.SetTargets(MakeMainWindowBarTargets([this] { return frame; }, nullptr, nullptr));
        bar.resize(420, 600);
        bar.show();
        bar.InitControls();
    }
    int GetControlBarMode() const override { return bar.GetMode(); }
    void SetControlBarMode(int mode) override { bar.SetMode(mode); }
    void SetControlBarData(CZvcData* r, int flag) override { bar.SetData(r, flag); }
    void SetControlBarPlayArea(int s, int e, int c) override { bar.SetPlayArea(s, e, c); }
    void GetControlBarPlayArea(int* s, int* e, int* c) const override { bar.GetPlayArea(s, e, c); }
    void SetControlBarEditNumber(int frame) override { bar.SetEditNumber(CKDXControlBar::kCurrentFrameBox, frame); }
    void SetControlBarBox(int id, int value) override { bar.SetEditNumber(id, value); }
    // The main window's Graph Windows and camera Graph Viewers, recorded.
    BOOL HasGraphWindows() const override { return graphWindowsOpen; }
    void SetGraphWindowsFrame(int frame) override {
        graphFrames.push_back(frame);
        // The flag is sampled inside the call because it is 0 again once the move is over; a check
        // after the move could not see that it was held. This needs camera 1 to be open.
        waitFlagsDuringMove.push_back(GetCamera(1)->GetWaitThreadMessage());
    }
    void RedrawGraphWindows() override { ++graphRedraws; }
    void SetCameraGraphViewerFrame(int camera, int frame) override { viewerFrames.emplace_back(camera, frame); }

    CKDXControlBar bar;
    BOOL graphWindowsOpen = TRUE;
    std::vector<int> graphFrames;
    std::vector<int> waitFlagsDuringMove;
    int graphRedraws = 0;
    std::vector<std::pair<int, int>> viewerFrames;
};

// Opens the window on a BarHost, so tests can act on either end, through DispatchPlayCommand or
// the bar's own controls, and check the camera's frame record and the bar's boxes against each
// other.
class CameraFramePlayTest : public kdx::viewer::test::CameraWindowFixture<BarHost> {
protected:
    // The tests put triggers at 100 and 250 and go to frames up to 300, which 400 memory frames
    // leave room for.
    static std::string Camera() {
        return R"({ "identity": "0x5036", "kind": 21, "width": 64, "height": 32, "color": false,
            "memory_frames": 400 })";
    }
    // `count` cameras in camera-memory view.
    void OpenInMemoryView(int count) {
        // Builds the comma-separated entries of a JSON list: the first camera stands alone, and
        // each further one brings its own comma, so count 2 adds one.
        std::string cameras = Camera();
        for (int i = 1; i < count; ++i) cameras += "," + Camera();
        // The hardware description must exist before the cameras are opened, and the cameras
        // before the window. A failed ASSERT leaves only this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(kdx::viewer::test::BringIeee1394Cameras(dir_.Path() / "hardware.json", cameras, count));
        ASSERT_TRUE(host_->OpenCameras(count));
        window_ = OpenCameraWindow(&area_, *host_);
        ASSERT_TRUE(window_ && host_->frame);
        Pump();
        ASSERT_EQ(host_->frame->SetViewMode(kViewMemory), 1);
        Pump();
    }
    // A camera's frame record with its trigger frame moved.
    static void SetTrigger(CZvcDataFromCamera* c, int trigger) {
        // The whole record is read, changed and written back, so start, end and area stay as they
        // were. Key gets the same frame as Trigger.
        FRAME_PARAMS f = c->GetInnerFrame();
        f.Trigger = trigger;
        f.Key = trigger;
        c->SetInnerFrame(f);
    }
    int Box(int id) const { return host_->bar.GetEditNumber(id); }
};

TEST_F(CameraFramePlayTest, SingleCameraCommandsDriveItsRecording) {
    ASSERT_NO_FATAL_FAILURE(OpenInMemoryView(1));
    CKDXCameraFrame& frame = *host_->frame;
    CZvcDataFromCamera* c = host_->GetCamera(1);
    const FRAME_PARAMS f = c->GetInnerFrame();
    // The frames used below, up to 90, must exist in the recording; otherwise they would be
    // limited to its end and the exact numbers would not hold.
    ASSERT_GT(f.End, 100);
    EXPECT_EQ(host_->bar.GetMode(), 1);
    EXPECT_EQ(host_->bar.GetData(), c);

    // Rate 0 plays at 30.
    EXPECT_EQ(frame.DispatchPlayCommand(0, 0, 0, 0), 1);
    EXPECT_EQ(c->GetPlayRate(), 30);
    EXPECT_EQ(frame.DispatchPlayCommand(2, 0, 0, 0), 1);
    EXPECT_EQ(c->IsPlay(), 0);

    // An area start beyond the end frame becomes the end frame.
    EXPECT_EQ(frame.DispatchPlayCommand(13, f.End + 1000, 0, 0), 1);
    EXPECT_EQ(c->GetInnerAreaStartFrame(), f.End);
    // The box shows display numbers, which count from the trigger frame, so the inner frame is
    // converted before the comparison.
    EXPECT_EQ(Box(CKDXControlBar::kFirstFrameBox), c->GetDisplayAreaStartFrame(c->GetInnerFrame(), 0));

    // Code 15 with b below the area start ends the area at that start.
    frame.DispatchPlayCommand(13, 50, 0, 0);
    frame.DispatchPlayCommand(14, 90, 0, 0);
    // The limit for the end is the start set before this command, 50, and not the new start 40:
    // the requested end 10 becomes 50, then the area runs from 40 to 50 with the current frame at
    // 45.
    EXPECT_EQ(frame.DispatchPlayCommand(15, 40, 10, 45), 1);
    EXPECT_EQ(c->GetInnerAreaStartFrame(), 40);
    EXPECT_EQ(c->GetInnerAreaEndFrame(), 50);
    EXPECT_EQ(c->GetInnerCurrentFrame(), 45);

    // Code 17 is unknown: 1, nothing changes.
    const FRAME_PARAMS before = c->GetInnerFrame();
    EXPECT_EQ(frame.DispatchPlayCommand(17, 5, 6, 7), 1);
    const FRAME_PARAMS after = c->GetInnerFrame();
    // Comparing the bytes covers every field of the record, also those this test does not read one
    // by one.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);

    // The area is still 40 to 50, so reaching 77 shows that code 8 is not held inside the area.
    frame.DispatchPlayCommand(8, 77, 0, 0);
    EXPECT_EQ(c->GetInnerCurrentFrame(), 77);
}

TEST_F(CameraFramePlayTest, TheBarPlaysStepsAndDragsThroughCameraMemory) {
    ASSERT_NO_FATAL_FAILURE(OpenInMemoryView(1));
    CZvcDataFromCamera* c = host_->GetCamera(1);
    CKDXControlBar& bar = host_->bar;
    SetTrigger(c, 100);
    // Frame 150 with the trigger at 100 is shown as 150 - 100 + 1 = 51, since the trigger frame
    // itself counts as 1. SetData then hands the bar the changed record.
    c->GoAnyFrame(150);
    bar.SetData(c, 1);
    EXPECT_EQ(Box(CKDXControlBar::kCurrentFrameBox), 51);

    FindControl<QAbstractButton>(&bar, CKDXControlBar::kStepForward)->click();
    EXPECT_EQ(c->GetInnerCurrentFrame(), 151);
    // Two steps back from 151 pass the frame the test began at and end at 149.
    FindControl<QAbstractButton>(&bar, CKDXControlBar::kStepBackward)->click();
    FindControl<QAbstractButton>(&bar, CKDXControlBar::kStepBackward)->click();
    EXPECT_EQ(c->GetInnerCurrentFrame(), 149);

    // 0 typed into the current-frame box: frame 1, the trigger frame.
    CKDXNumEdit* box = FindControl<CKDXNumEdit>(&bar, CKDXControlBar::kCurrentFrameBox);
    box->setText(QStringLiteral("0"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Setting the text alone commits nothing; the Return key does. sendEvent returns after the box
    // has handled the key, so the new frame can be checked at once.
    QCoreApplication::sendEvent(box, &enter);
    EXPECT_EQ(c->GetInnerCurrentFrame(), 100);
    EXPECT_EQ(Box(CKDXControlBar::kCurrentFrameBox), 1);

    // Play forward from the bar, then stop.
    FindControl<QAbstractButton>(&bar, CKDXControlBar::kPlay)->click();
    // The bar sends a rate of its own, 33, so the 30 that stands in for rate 0 is not used here.
    EXPECT_EQ(c->GetPlayRate(), 33);
    // Playback runs over time. Starting from 100, waiting for more than 102 shows several frames
    // passing, not a single step.
    ASSERT_TRUE(RunUntil([&] { return c->GetInnerCurrentFrame() > 102; }));
    FindControl<QAbstractButton>(&bar, CKDXControlBar::kStop)->click();
    EXPECT_EQ(c->IsPlay(), 0);

    // Dragging the start marker on the timeline sets the camera's area.
    const ControlBarTimeline& t = bar.Timeline();
    QWidget* view = bar.TimelineView();
    const int y = t.ZoneCentreY();
    const int from = t.ZoneCentreX(ControlBarTimeline::kDragStart);
    // The press must land on the start marker, or the drag below would move something else or
    // nothing.
    ASSERT_EQ(t.HitTest(from, y, true), ControlBarTimeline::kDragStart);
    auto mouse = [&](QEvent::Type type, int x) {
        const QPointF at(x, y);
        // On release the left button is still the one that caused the event but is no longer among
        // the buttons held down, as Qt reports a real release.
        QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &event);
    };
    // Scale is in frames per pixel, so dividing frame 120 by it gives the distance from the
    // origin. The cast drops the fraction and the added pixel makes up for it, so the frame
    // reached can differ a little from 120.
    const int target = t.OriginX() + static_cast<int>(120 / t.Scale()) + 1;
    mouse(QEvent::MouseButtonPress, from);
    mouse(QEvent::MouseMove, target);
    mouse(QEvent::MouseButtonRelease, target);
    const int start = c->GetInnerAreaStartFrame();
    // Rounding leaves the frame only near 120, but the camera and the bar must hold exactly the
    // same one.
    EXPECT_EQ(start, bar.GetFrames().AreaStart);
    EXPECT_NEAR(start, 120, 2);
    EXPECT_EQ(Box(CKDXControlBar::kFirstFrameBox), c->GetDisplayAreaStartFrame(c->GetInnerFrame(), 0));
}

TEST_F(CameraFramePlayTest, MultiDisplayOffsetsEachCameraFromItsOwnTrigger) {
    ASSERT_NO_FATAL_FAILURE(OpenInMemoryView(2));
    CKDXCameraFrame& frame = *host_->frame;
    // Two cameras open in multi display, the state in which one command reaches both of them.
    ASSERT_EQ(frame.IsMultiDisplay(), 1);
    CZvcDataFromCamera* first = host_->GetCamera(1);
    CZvcDataFromCamera* second = host_->GetCamera(2);
    SetTrigger(first, 100);
    SetTrigger(second, 250);

    EXPECT_EQ(frame.DispatchPlayCommand(13, 90, 0, 0), 1);
    EXPECT_EQ(first->GetInnerAreaStartFrame(), 90);
    // The second camera keeps the distance from its trigger: 90 is 10 before trigger 100, so it
    // gets 250 - 10 = 240.
    EXPECT_EQ(second->GetInnerAreaStartFrame(), 240);
    // The offsets come from the requested frame, before camera 1's clamp.
    EXPECT_EQ(frame.DispatchPlayCommand(13, -20, 0, 0), 1);
    EXPECT_EQ(first->GetInnerAreaStartFrame(), 0);
    // -20 is 120 before trigger 100, so camera 2 gets 250 - 120 = 130. Working from camera 1's
    // clamped 0 would give 150.
    EXPECT_EQ(second->GetInnerAreaStartFrame(), 130);
    EXPECT_EQ(frame.DispatchPlayCommand(15, 110, 150, 120), 1);
    // The triggers are 150 apart, so 110 becomes 260 and the end 150 becomes 300.
    EXPECT_EQ(second->GetInnerAreaStartFrame(), 260);
    EXPECT_EQ(second->GetInnerAreaEndFrame(), 300);

    // Rate 0 plays all at 30 through camera 1.
    EXPECT_EQ(frame.DispatchPlayCommand(0, 0, 0, 0), 1);
    // The synchronised rate belongs to the class and not to one camera, so it is read without an
    // object.
    EXPECT_EQ(CZvcData::GetSyncPlayRate(), 30);
    // Playback is stopped before the record is copied; a running one could move the current frame
    // between the two copies and break the byte comparison.
    EXPECT_EQ(frame.DispatchPlayCommand(2, 0, 0, 0), 1);
    const FRAME_PARAMS before = second->GetInnerFrame();
    EXPECT_EQ(frame.DispatchPlayCommand(17, 1, 2, 3), 1);
    const FRAME_PARAMS after = second->GetInnerFrame();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

// A suspend in camera-memory view pauses as the bar's Stop does: in multi
// display the synchronised playback of every camera, in single display the
// shown camera's playback. The current page is then activated again.
TEST_F(CameraFramePlayTest, SuspendPausesTheRunningPlayback) {
    ASSERT_NO_FATAL_FAILURE(OpenInMemoryView(2));
    CKDXCameraFrame& frame = *host_->frame;
    ASSERT_EQ(frame.IsMultiDisplay(), 1);
    CZvcDataFromCamera* first = host_->GetCamera(1);
    CZvcDataFromCamera* second = host_->GetCamera(2);
    // Both cameras take part in synchronised play, as the Camera page sets
    // them when it becomes active.
    first->SetUseSyncPlay(1);
    second->SetUseSyncPlay(1);
    const int from = second->GetInnerCurrentFrame();
    ASSERT_EQ(frame.DispatchPlayCommand(0, 0, 0, 0), 1);
    // Waits until camera 2 has really advanced by more than two frames, so the suspend meets a
    // running playback and not one that has only been asked for.
    ASSERT_TRUE(RunUntil([&] { return CZvcData::IsSyncPlay() && second->GetInnerCurrentFrame() > from + 2; }));
    // Drops the pages activated so far, so the list below holds just what the suspend activates.
    host_->pages.clear();
    frame.SuspendLive();
    EXPECT_EQ(CZvcData::IsSyncPlay(), 0);
    EXPECT_EQ(frame.GetViewMode(), kViewMemory);
    EXPECT_EQ(host_->pages, std::vector<int>{3});

    // One camera shown: its own playback pauses.
    ASSERT_EQ(frame.ShowSingleCamera(2), 1);
    Pump();
    ASSERT_EQ(frame.GetCameraNo(), 2);
    ASSERT_EQ(frame.DispatchPlayCommand(0, 0, 0, 0), 1);
    ASSERT_TRUE(RunUntil([&] { return second->IsPlay() != 0; }));
    frame.SuspendLive();
    EXPECT_EQ(second->IsPlay(), 0);
    EXPECT_EQ(CZvcData::IsSyncPlay(), 0);
}

TEST_F(CameraFramePlayTest, GraphWindowsFollowCameraOneAndEachCameraItsGraphViewer) {
    ASSERT_NO_FATAL_FAILURE(OpenInMemoryView(2));
    CKDXCameraFrame& frame = *host_->frame;
    ASSERT_EQ(frame.IsMultiDisplay(), 1);
    CZvcDataFromCamera* first = host_->GetCamera(1);
    CZvcDataFromCamera* second = host_->GetCamera(2);
    SetTrigger(first, 100);
    SetTrigger(second, 250);
    const std::pair<int, int> shownFirst{1, 150}, shownSecond{2, 300};
    // Searches the whole list instead of its last entry, because the two cameras report on their
    // own and either may come last.
    const auto shown = [&] {
        const auto& v = host_->viewerFrames;
        return std::find(v.begin(), v.end(), shownFirst) != v.end() &&
               std::find(v.begin(), v.end(), shownSecond) != v.end();
    };

    // The Graph Windows take camera 1's display frame number, with its play
    // threads held off; each camera's Graph Viewer its own inner frame.
    host_->graphFrames.clear();
    // Removes what opening the window and setting the triggers may have recorded, so that both
    // pairs can only come from the moves below.
    host_->viewerFrames.clear();
    first->GoAnyFrame(150);
    second->GoAnyFrame(300);
    ASSERT_TRUE(RunUntil(shown));
    ASSERT_FALSE(host_->graphFrames.empty());
    EXPECT_EQ(host_->graphFrames.back(), first->GetDisplayCurrentFrame(first->GetInnerFrame(), 0));
    // The two kinds of window get different numbers for one position: 150 - 100 + 1 = 51 for the
    // Graph Windows, the inner frame 150 for camera 1's Graph Viewer.
    EXPECT_EQ(host_->graphFrames.back(), 51);
    for (int wait : host_->waitFlagsDuringMove) EXPECT_EQ(wait, 1);
    // The hold must end with the move; a flag left at 1 would keep the play threads held off
    // afterwards.
    EXPECT_EQ(first->GetWaitThreadMessage(), 0);
    EXPECT_EQ(second->GetWaitThreadMessage(), 0);

    // Area changes redraw them once for all cameras.
    host_->graphRedraws = 0;
    EXPECT_EQ(frame.DispatchPlayCommand(13, 120, 0, 0), 1);
    EXPECT_EQ(frame.DispatchPlayCommand(14, 180, 0, 0), 1);
    EXPECT_EQ(frame.DispatchPlayCommand(15, 110, 170, 120), 1);
    // Three commands give three redraws; one for each of the two cameras would make six.
    EXPECT_EQ(host_->graphRedraws, 3);
    EXPECT_EQ(frame.DispatchPlayCommand(16, 0, 0, 0), 1);
    // Code 16 is handled too but adds no redraw, so the count stays.
    EXPECT_EQ(host_->graphRedraws, 3);

    // Without Graph Windows nothing moves or redraws; the Graph Viewers
    // still follow.
    host_->graphWindowsOpen = FALSE;
    host_->graphFrames.clear();
    host_->viewerFrames.clear();
    EXPECT_EQ(frame.DispatchPlayCommand(13, 120, 0, 0), 1);
    // Code 15 above left camera 1 at 120 and camera 2 at 270, so these are real moves again.
    first->GoAnyFrame(150);
    second->GoAnyFrame(300);
    ASSERT_TRUE(RunUntil(shown));
    EXPECT_TRUE(host_->graphFrames.empty());
    // The counter was not reset, so 3 means that the area change just sent added nothing.
    EXPECT_EQ(host_->graphRedraws, 3);
}

TEST_F(CameraFramePlayTest, OneCameraGraphWindowsFollowItsFrameAndAreaChanges) {
    ASSERT_NO_FATAL_FAILURE(OpenInMemoryView(1));
    CKDXCameraFrame& frame = *host_->frame;
    CZvcDataFromCamera* c = host_->GetCamera(1);
    SetTrigger(c, 100);
    host_->graphFrames.clear();
    host_->viewerFrames.clear();
    EXPECT_EQ(frame.DispatchPlayCommand(8, 130, 0, 0), 1);
    // Earlier entries may hold other frames, so this waits until the newest one is 130, with the
    // Graph Windows moved by then as well.
    ASSERT_TRUE(RunUntil([&] { return !host_->viewerFrames.empty() && host_->viewerFrames.back().second == 130; }));
    EXPECT_EQ(host_->viewerFrames.back().first, 1);
    ASSERT_FALSE(host_->graphFrames.empty());
    // 130 - 100 + 1 = 31, counted from the trigger moved above.
    EXPECT_EQ(host_->graphFrames.back(), 31);
    for (int wait : host_->waitFlagsDuringMove) EXPECT_EQ(wait, 1);
    EXPECT_EQ(c->GetWaitThreadMessage(), 0);
    host_->graphRedraws = 0;
    // One set of arguments serves all three codes: 13 takes only the first as the area start, 15
    // takes start, end and current frame. Each command redraws once.
    for (unsigned code : {13u, 14u, 15u}) EXPECT_EQ(frame.DispatchPlayCommand(code, 140, 160, 150), 1);
    EXPECT_EQ(host_->graphRedraws, 3);
}

}  // namespace
