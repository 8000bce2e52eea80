// The image view as the camera window's pane, over scripted cameras behind
// the real plug-in loader: the recording's notifications reach the window
// once and only from the pane that should pass them on, and the LUT tools
// change the camera's table.
#include <gtest/gtest.h>

#include "driver_api/driver_proc.h"
#include "recording_container/zvc_data_from_camera.h"
#include "recording_container/zvc_messages.h"
#include "viewer/camera/tests/support/camera_apply_fixture.h"
#include "viewer/playback/tests/view_test_support.h"
#include "viewer/playback/text_overlay_wnd.h"
#include "viewer/playback/zoom_view.h"

namespace {

using namespace kdx::viewer;
using kdx::viewer::test::CameraApplyTest;

class CameraPaneViewTest : public CameraApplyTest {
protected:
    CKDXZoomView* View(int row, int column) { return dynamic_cast<CKDXZoomView*>(Frame().GetPane(row, column)); }
    // Counts the frame notifications a pane passes on to the window.
    void CountForwards(CKDXZoomView* view, int* count) {
        view->SetForward([this, count](UINT msg, WPARAM w, LPARAM l) {
            if (msg == WM_ZVC_NEWFRAME) ++*count;
            return Frame().DefWindowProc(msg, w, l);
        });
    }
};

TEST_F(CameraPaneViewTest, ANewFrameNotificationReachesTheWindowOnce) {
    ASSERT_NO_FATAL_FAILURE(OpenScripted(1));
    Frame().SetViewMode(kViewSnapshot);
    Pump();
    CKDXZoomView* view = View(0, 0);
    int forwarded = 0;
    CountForwards(view, &forwarded);
    for (int i = 0; i < 5; ++i) PostMessage(view->Hwnd(), WM_ZVC_NEWFRAME, 7, 0);
    Pump();
    EXPECT_EQ(forwarded, 1);
}

TEST_F(CameraPaneViewTest, AllCamerasPanesPassLiveFramesOnOnlyFromTheLastCamera) {
    ASSERT_NO_FATAL_FAILURE(OpenScripted(2));
    ASSERT_EQ(Frame().IsMultiDisplay(), 1);
    Frame().SetViewMode(kViewSnapshot);
    Pump();
    int first = 0;
    int last = 0;
    CountForwards(View(0, 0), &first);
    CountForwards(View(0, 1), &last);
    // Nothing runs: every pane passes them on.
    EXPECT_EQ(View(0, 0)->DefWindowProc(WM_ZVC_NEWFRAME, 1, 0), 1);
    EXPECT_EQ(View(0, 1)->DefWindowProc(WM_ZVC_NEWFRAME, 1, 0), 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 1);
    // A multi-window live thread runs: only the last camera's pane.
    Frame().SetViewMode(kViewLive);
    ASSERT_TRUE(host_->GetCamera(1)->IsMultiLiveThread());
    first = last = 0;
    View(0, 0)->DefWindowProc(WM_ZVC_NEWFRAME, 1, 0);
    View(0, 1)->DefWindowProc(WM_ZVC_NEWFRAME, 1, 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 1);
    Frame().SetViewMode(kViewSnapshot);
    Pump();
}

TEST_F(CameraPaneViewTest, OnlyACameraThatStoppedAnsweringIsToldToTheWindowOnceUntilItAnswersAgain) {
    ASSERT_NO_FATAL_FAILURE(OpenScripted(2));
    Frame().SetViewMode(kViewSnapshot);
    Pump();
    CKDXZoomView* view = View(0, 1);
    ASSERT_EQ(view->GetCameraNo(), 2);
    int told = 0;
    view->SetForward([this, &told](UINT msg, WPARAM w, LPARAM l) {
        if (msg == WM_ZVC_ERROR) ++told;
        return Frame().DefWindowProc(msg, w, l);
    });
    auto post = [view](int code) {
        PostMessage(view->Hwnd(), WM_ZVC_ERROR, static_cast<WPARAM>(static_cast<intptr_t>(code)), 0);
        Pump();
    };
    // Refusals, missing capabilities and wrong states are the operation's
    // own matter.
    for (int code : {static_cast<int>(ZVC_FAILED), -2, -4, -8, -13, -18}) post(code);
    EXPECT_EQ(told, 0);
    EXPECT_FALSE(view->HasNoAnswerNotice());
    EXPECT_TRUE(host_->boxes.Boxes().empty());
    // No answer within the busy wait, again and again: one notice, one box.
    for (int i = 0; i < 3; ++i) post(static_cast<int>(ZVC_TIMEOUT));
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(view->HasNoAnswerNotice());
    EXPECT_FALSE(View(0, 0)->HasNoAnswerNotice());
    ASSERT_EQ(host_->boxes.Boxes().size(), 1u);
    EXPECT_EQ(host_->boxes.Boxes()[0].text,
              "No answer from camera 2.\nIts picture is no longer updated. Check the camera and its connection.");
    // A picture from the camera ends the notice; the next loss is told again.
    view->DefWindowProc(WM_ZVC_PLAYPAUSED, 1, 1);
    EXPECT_FALSE(view->HasNoAnswerNotice());
    post(static_cast<int>(ZVC_TIMEOUT));
    EXPECT_EQ(told, 2);
    EXPECT_EQ(host_->boxes.Boxes().size(), 2u);
}

TEST_F(CameraPaneViewTest, ContrastToolClampsSwitchesTheTableOnAndShowsItsText) {
    ASSERT_NO_FATAL_FAILURE(OpenScripted(1));
    Frame().SetViewMode(kViewSnapshot);
    CZvcDataFromCamera* camera = host_->GetCamera(1);
    camera->SetLutContrast(99, 4);
    ASSERT_TRUE(Frame().OnCommand(kCmdLutContrast));
    CKDXZoomView* view = View(0, 0);
    ASSERT_EQ(view->GetToolMode(), kToolLutContrast);
    kdx::viewer::test::Press(view, QPoint(10, 50));
    kdx::viewer::test::Drag(view, QPoint(10, 46));  // 4 up: + 2, stops at 100
    EXPECT_EQ(camera->GetLutContrast(4), 100);
    camera->SetUseLut(0);
    kdx::viewer::test::Drag(view, QPoint(10, 47));  // 1 down: - 1 / 2 = 0
    EXPECT_EQ(camera->GetLutContrast(4), 100);
    EXPECT_EQ(camera->GetUseLut(), 1) << "the table is switched on all the same";
    EXPECT_EQ(view->LutPane()->RowText(6), "LUT:100,000,1");
    EXPECT_EQ(view->LutPane()->RowColour(6), 0xFFFFFFu);
}

}  // namespace
