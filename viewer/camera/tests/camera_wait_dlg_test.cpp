// The camera wait box over a scripted camera: it polls the camera's busy
// state once a second and ends when the camera reports done, or after ten
// failed queries (a second apart, in virtual time).
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>

#include "driver_api/driver_proc.h"
#include "platform/clock.h"
#include "viewer/camera/camera_wait_dlg.h"
#include "viewer/camera/tests/support/camera_apply_fixture.h"
#include "viewer/shell/control_id.h"

namespace {

using namespace kdx::viewer;

// Drives the wait box by hand. Open scripts camera 1 to answer the CP_STATE_DETAIL query with the
// given state, builds the box on ManualTimers and calls OnInitDialog, which starts the poll timer.
// Each Fire plays one timer tick, so a test decides how many queries are sent, then checks whether
// the timer still runs and which result the box holds.
class CameraWaitDlgTest : public test::CameraApplyTest {
protected:
    void Open(int busyState) {
        OpenScripted(1, [&] { scripted::Camera(1).Property(CP_STATE_DETAIL, busyState); });
        dlg_ = std::make_unique<CKDXCameraWaitDlg>(nullptr, &timers_);
        dlg_->SetCaption("Shading");
        dlg_->SetText("Storing the shading data.");
        // The camera has to be set before OnInitDialog, which starts no timer when the box has
        // none.
        dlg_->SetCamera(host_->GetCamera(1), 1);
        dlg_->OnInitDialog();
    }
    // The box was given a camera that comes from host_, so it goes before the base class tears
    // down.
    void TearDown() override {
        dlg_.reset();
        CameraApplyTest::TearDown();
    }
    ManualTimers timers_;
    std::unique_ptr<CKDXCameraWaitDlg> dlg_;
};

TEST_F(CameraWaitDlgTest, EndsOnceTheCameraIsNoLongerBusy) {
    ASSERT_NO_FATAL_FAILURE(Open(1));
    EXPECT_EQ(dlg_->windowTitle(), "Shading");
    EXPECT_EQ(FindControl<QPlainTextEdit>(dlg_.get(), 1220)->toPlainText(), "Storing the shading data.");
    EXPECT_TRUE(FindControl<QPlainTextEdit>(dlg_.get(), 1220)->isReadOnly());
    EXPECT_FALSE(FindControl<QPushButton>(dlg_.get(), 1)->isEnabled());
    EXPECT_EQ(timers_.Interval(CKDXCameraWaitDlg::kPollTimer), 1000u);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(timers_.Fire(CKDXCameraWaitDlg::kPollTimer));
    EXPECT_TRUE(timers_.IsTimerRunning(CKDXCameraWaitDlg::kPollTimer));
    // Three ticks, three queries: opening the box sends none of its own.
    EXPECT_EQ(scripted::CallsOf(DP_GET_PROPERTY, CP_STATE_DETAIL).size(), 3u);

    scripted::Camera(1).Property(CP_STATE_DETAIL, 0);
    ASSERT_TRUE(timers_.Fire(CKDXCameraWaitDlg::kPollTimer));
    EXPECT_FALSE(timers_.IsTimerRunning(CKDXCameraWaitDlg::kPollTimer));
    EXPECT_EQ(dlg_->result(), kdx::viewer::IDOK);
}

TEST_F(CameraWaitDlgTest, GivesUpAfterTenFailedQueriesASecondApart) {
    ASSERT_NO_FATAL_FAILURE(Open(1));
    // The query itself now fails, which the box counts apart from the busy state 1 that a working
    // query returns.
    scripted::Camera(1).GetAnswer(CP_STATE_DETAIL, DP_RESULT_BUSY);
    const DWORD before = ::GetTickCount();
    for (int i = 0; i < 9; ++i) ASSERT_TRUE(timers_.Fire(CKDXCameraWaitDlg::kPollTimer));
    EXPECT_TRUE(timers_.IsTimerRunning(CKDXCameraWaitDlg::kPollTimer));
    EXPECT_EQ(dlg_->Logic().Failures(), 9);
    ASSERT_TRUE(timers_.Fire(CKDXCameraWaitDlg::kPollTimer));
    EXPECT_FALSE(timers_.IsTimerRunning(CKDXCameraWaitDlg::kPollTimer));
    // Giving up also ends with IDOK, so the result does not tell whether the camera finished.
    EXPECT_EQ(dlg_->result(), kdx::viewer::IDOK);
    // Ten ticks of 1000 ms; the unsigned difference stays right even if the tick count wraps in
    // between.
    EXPECT_GE(::GetTickCount() - before, 10000u);
}

TEST_F(CameraWaitDlgTest, ClosingStopsThePollWithOk) {
    ASSERT_NO_FATAL_FAILURE(Open(1));
    dlg_->show();
    dlg_->close();
    EXPECT_FALSE(timers_.IsTimerRunning(CKDXCameraWaitDlg::kPollTimer));
    EXPECT_EQ(dlg_->result(), kdx::viewer::IDOK);
}

TEST_F(CameraWaitDlgTest, WithoutACameraNothingIsPolled) {
    OpenScripted(1);
    CKDXCameraWaitDlg dlg(nullptr, &timers_);
    dlg.OnInitDialog();
    EXPECT_FALSE(timers_.IsTimerRunning(CKDXCameraWaitDlg::kPollTimer));
}

}  // namespace
