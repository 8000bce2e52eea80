// The camera page's modal popups through CameraPopupDialogs: the camera
// setup file choice, the wait box over a busy scripted camera and the
// trigger-waiting hourglass with its stored position.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>

#include "driver_api/driver_proc.h"
#include "viewer/camera/camera_wait_dlg.h"
#include "viewer/camera/tests/support/popup_fixture.h"

namespace kdx::viewer {
namespace {

// Each test scripts camera 1, opens the host and builds the dialogs over it with manual timers, so
// no real time passes. A handler queued with modal_.Then acts on the open dialog and returns its
// result code, so it must be queued before the Run call that blocks. The hourglass is not modal
// and is inspected directly between calls.
class CameraPageDialogsTest : public test::PopupTest {
protected:
    void OpenWithTimers(int busy) {
        // The busy state is scripted as part of Open, and host_ must exist before its raw pointer
        // goes into the services below.
        ASSERT_NO_FATAL_FAILURE(Open(1, [&] { scripted::Camera(1).Property(CP_STATE_DETAIL, busy); }));
        CameraPopupDialogServices s;
        s.frame = [this] { return host_ ? host_->frame : nullptr; };
        s.host = host_.get();
        s.modal = &modal_;
        s.timers = &timers_;
        s.mainWindowRect = [] { return RECT{0, 0, 800, 600}; };
        dialogs_ = MakeQtCameraPopupDialogs(s);
    }
    ManualTimers timers_;
};

TEST_F(CameraPageDialogsTest, SetupFileChoice) {
    ASSERT_NO_FATAL_FAILURE(OpenWithTimers(0));
    const struct {
        int button;  // 0: Escape
        // Button 1 and Escape must both give 0; only 1136 and 1137 make a choice.
        int choice;
    } cases[] = {{1136, 1}, {1137, 2}, {1, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        modal_.Then([&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "KDX Camera Setup File");
            if (c.button) FindControl<QPushButton>(&d, c.button)->click();
            else d.reject();
            return d.result() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
        EXPECT_EQ(dialogs_->RunCameraSetupFile(), c.choice);
    }
}

TEST_F(CameraPageDialogsTest, WaitBoxEndsWhenTheCameraIsDone) {
    ASSERT_NO_FATAL_FAILURE(OpenWithTimers(1));
    int ticks = 0;
    modal_.Then([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Pixel Defects");
        // The cap of 20 turns a timer that never stops into a failed count instead of a hang.
        EXPECT_EQ(FindControl<QPlainTextEdit>(&d, 1220)->toPlainText(), "Writing to the camera.");
        // Busy for three polls, then done.
        while (timers_.IsTimerRunning(CKDXCameraWaitDlg::kPollTimer) && ticks < 20) {
            // Cleared just before the third fire: fires one and two see 1, the third sees 0 and
            // must stop the timer, leaving ticks at 3.
            if (++ticks == 3) scripted::Camera(1).Property(CP_STATE_DETAIL, 0);
            timers_.Fire(CKDXCameraWaitDlg::kPollTimer);
        }
        // QDialog::Accepted and IDOK are both 1, so the result passes through unconverted.
        return d.result();
    });
    EXPECT_EQ(dialogs_->RunCameraWait("Pixel Defects", "Writing to the camera.", host_->GetCamera(1), 1), IDOK);
    EXPECT_EQ(ticks, 3);
}

TEST_F(CameraPageDialogsTest, TriggerWaitingHourglassKeepsAMovedPlace) {
    ASSERT_NO_FATAL_FAILURE(OpenWithTimers(0));
    host_->settings.SignalOfTriggerWaitingPosition = POINT{-5000, -5000};
    // Returns 0 while no hourglass is up, and 1 once it is shown.
    EXPECT_EQ(dialogs_->RestartTriggerWaiting(), 0);
    dialogs_->ShowTriggerWaiting(150);
    QWidget* hourglass = Popup(305);
    ASSERT_TRUE(hourglass);
    EXPECT_EQ(hourglass->size(), QSize(96, 96));
    // The stored -5000 lies outside the 800x600 window, so the 96-pixel hourglass is centred
    // instead, at (352, 252).
    EXPECT_EQ(hourglass->pos(), QPoint(400 - 48, 300 - 48));
    EXPECT_EQ(dialogs_->RestartTriggerWaiting(), 1);
    hourglass->move(10, 20);
    // Hiding stores the current place, so the move must come first.
    dialogs_->HideTriggerWaiting();
    EXPECT_FALSE(Popup(305));
    EXPECT_EQ(host_->settings.SignalOfTriggerWaitingPosition.x, 10);
    EXPECT_EQ(host_->settings.SignalOfTriggerWaitingPosition.y, 20);
}

}  // namespace
}  // namespace kdx::viewer
