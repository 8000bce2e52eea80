// The Shutter Speed popup over the camera window and a scripted camera whose
// shutter runs freely from 1/1000 to 1/100000 s in steps of 10: typed values
// are kept to the step and the limits and reach the camera, and the poll
// shows what the camera reports after an entry or a preset.
#include <gtest/gtest.h>

#include <QPushButton>

#include "driver_api/driver_proc.h"
#include "viewer/camera/shutter_speed_dlg.h"
#include "viewer/camera/tests/support/popup_fixture.h"
#include "viewer/shell/kit_updown.h"

namespace kdx::viewer {
namespace {

constexpr POINT kAt{300, 200};
// The page button a popup opens beside (screen rectangle).
constexpr RECT kButton{250, 180, 350, 204};

class ShutterSpeedTest : public test::PopupTest {
protected:
    void SetUp() override {
        test::PopupTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Open(1, [] {
            scripted::Camera(1)
                .Property(CP_RECORD_RATE, 1000)
                .Property(CP_SHUTTER_SPEED, 2000)
                .List(DP_GET_SHUTTER_SPEED_LIST, {1000, 2000, 5000, 10, 1000, 100000});
        }));
        // The poll runs on timers the test fires.
        CameraPopupDialogServices s;
        s.frame = [this] { return host_ ? host_->frame : nullptr; };
        s.host = host_.get();
        s.modal = &modal_;
        s.timers = &timers_;
        dialogs_ = MakeQtCameraPopupDialogs(s);
        dialogs_->ShowShutterSpeedDlg(kButton, kAt);
        dlg_ = Popup(218);
        ASSERT_TRUE(dlg_);
    }
    // Runs the poll until it stops (bounded).
    int PollUntilStopped() {
        int ticks = 0;
        while (timers_.IsTimerRunning(CKDXShutterSpeedDlg::kPollTimer) && ticks < 50) {
            timers_.Fire(CKDXShutterSpeedDlg::kPollTimer);
            ++ticks;
        }
        return ticks;
    }
    ManualTimers timers_;
    QWidget* dlg_ = nullptr;
};

TEST_F(ShutterSpeedTest, TypedValuesAreKeptToTheStepAndLimits) {
    EXPECT_EQ(Text(dlg_, 1189), "2000");
    int low = 0, high = 0;
    FindControl<UpDownControl>(dlg_, 1190)->GetRange32(&low, &high);
    EXPECT_EQ(std::make_pair(low, high), std::make_pair(0, 100000));

    const struct {
        const char* typed;
        int applied;
        const char* shown;
    } cases[] = {
        {"12345", 12340, "12340"},
        {"200000", 100000, "100000"},
        {"500", 1000, "frame"},
        {"5000", 5000, "5000"},
        {"2000", 2000, "2000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        scripted::ClearCalls();
        Enter(dlg_, 1189, c.typed);
        EXPECT_EQ(Values(CP_SHUTTER_SPEED), std::vector<int>{c.applied});
        EXPECT_EQ(Text(dlg_, 1189), c.shown);
        EXPECT_EQ(timers_.Interval(CKDXShutterSpeedDlg::kPollTimer), 100u);
        PollUntilStopped();
        EXPECT_EQ(Params().ShutterSpeed, c.applied);
        EXPECT_EQ(Text(dlg_, 1189), c.shown);
    }
    // 500 is below one frame time: the spin goes to the last step below it.
    Enter(dlg_, 1189, "500");
    EXPECT_EQ(FindControl<UpDownControl>(dlg_, 1190)->GetPos32(), 990);
}

TEST_F(ShutterSpeedTest, APresetFromTheMenuIsShownWhenTheCameraReportsIt) {
    popup_.choose = [](const MenuItems& items) -> UINT {
        for (const MenuItem& item : items)
            if (item.text == " 1/5000 sec") return item.id;
        return 0;
    };
    FindControl<QPushButton>(dlg_, 1191)->click();
    ASSERT_EQ(popup_.menus.size(), 1u);
    EXPECT_TRUE(timers_.IsTimerRunning(CKDXShutterSpeedDlg::kPollTimer));
    EXPECT_EQ(PollUntilStopped(), 1);
    EXPECT_EQ(Params().ShutterSpeed, 5000);
    EXPECT_EQ(Text(dlg_, 1189), "5000");
}

TEST_F(ShutterSpeedTest, WithoutANewValueThePollGoesOnUntilThePopupGoes) {
    popup_.choose = [](const MenuItems&) -> UINT { return 0; };
    FindControl<QPushButton>(dlg_, 1191)->click();
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(timers_.Fire(CKDXShutterSpeedDlg::kPollTimer));
    EXPECT_TRUE(timers_.IsTimerRunning(CKDXShutterSpeedDlg::kPollTimer));
    // The main window loses the activation to the popup and gets it back.
    dialogs_->OnMainWindowDeactivated();
    dialogs_->OnMainWindowActivated();
    EXPECT_FALSE(Popup(218));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(timers_.IsTimerRunning(CKDXShutterSpeedDlg::kPollTimer));
}

}  // namespace
}  // namespace kdx::viewer
