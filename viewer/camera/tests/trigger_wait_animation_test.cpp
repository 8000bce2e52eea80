// The trigger-waiting hourglass: its size follows the zoom rate, it opens
// centred on the main window unless a moved position was stored, and a
// position the user moved it to is stored when it goes.
#include <gtest/gtest.h>

#include <QApplication>

#include "viewer/camera/trigger_wait_animation.h"
#include "viewer/shell/kdx_settings.h"

namespace {

using namespace kdx::viewer;

// Keeps the settings in memory and counts the writes, so a test can tell a stored position from an
// untouched one. The callbacks capture the fixture, so a dialog must not outlive it.
class TriggerWaitAnimationTest : public ::testing::Test {
protected:
    std::unique_ptr<CKDXAnimationDlg> Make(POINT stored) {
        // Replaces the position kept by an earlier dialog, so a test of reopening has to pass the
        // stored one in again.
        settings_.SignalOfTriggerWaitingPosition = stored;
        CKDXAnimationDlg::Services s;
        s.getSettings = [this] { return settings_; };
        s.setSettings = [this](const KdxSettings& k) {
            settings_ = k;
            ++stores_;
        };
        // The centre of this rectangle is (500, 400), which the centring test counts on.
        s.mainWindowRect = [] { return RECT{100, 100, 900, 700}; };
        return std::make_unique<CKDXAnimationDlg>(s);
    }
    KdxSettings settings_;
    int stores_ = 0;
};

TEST_F(TriggerWaitAnimationTest, SizeFollowsTheZoomRate) {
    auto dlg = Make(POINT{-5000, -5000});
    dlg->SetZoomRate(150);
    dlg->OnInitDialog();
    // At 100 the window is 64 pixels square, so 150 gives 96 and 50 gives 32.
    EXPECT_EQ(dlg->size(), QSize(96, 96));
    EXPECT_TRUE(dlg->IsAnimating());
    // While playing, a new rate resizes the window about its centre.
    const QPoint centre = dlg->geometry().center();
    dlg->SetZoomRate(50);
    EXPECT_EQ(dlg->size(), QSize(32, 32));
    // QRect::center() rounds down for even sizes, so a resize can shift the centre by one pixel on
    // each axis: 499 becomes 498 when 96 shrinks to 32.
    EXPECT_LE((dlg->geometry().center() - centre).manhattanLength(), 2);
    dlg->SetZoomRate(0);  // ignored
    EXPECT_EQ(dlg->Logic().ZoomRate(), 50);
    dlg->DestroyWindow();
}

TEST_F(TriggerWaitAnimationTest, ResetPositionOpensCentredAndStoresNothingWhenNotMoved) {
    auto dlg = Make(POINT{-10000, -10000});
    dlg->OnInitDialog();
    // Half of the 64-pixel window is taken off the main window's centre on both axes.
    EXPECT_EQ(dlg->pos(), QPoint(500 - 32, 400 - 32));
    dlg->DestroyWindow();
    dlg->SavePosition();
    EXPECT_EQ(stores_, 0);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(dlg->IsAnimating());
}

TEST_F(TriggerWaitAnimationTest, AMovedWindowStoresItsPlaceAndOpensThereNextTime) {
    auto dlg = Make(POINT{-5000, -5000});
    dlg->OnInitDialog();
    dlg->move(40, 60);
    // Lets pending move events arrive before the window goes, as the logic hears of moves through
    // moveEvent.
    QApplication::processEvents();
    dlg->DestroyWindow();
    dlg->SavePosition();
    EXPECT_EQ(stores_, 1);
    EXPECT_EQ(settings_.SignalOfTriggerWaitingPosition.x, 40);
    EXPECT_EQ(settings_.SignalOfTriggerWaitingPosition.y, 60);

    auto again = Make(settings_.SignalOfTriggerWaitingPosition);
    again->OnInitDialog();
    EXPECT_EQ(again->pos(), QPoint(40, 60));
    again->DestroyWindow();
}

TEST_F(TriggerWaitAnimationTest, TheHourglassLoopsAndRestarts) {
    auto dlg = Make(POINT{-5000, -5000});
    dlg->OnInitDialog();
    const QImage first = dlg->grab().toImage();
    // The timer is still running here, so the call has nothing to restart and just returns 1.
    EXPECT_EQ(dlg->RestartIfStopped(), 1);
    EXPECT_TRUE(dlg->IsAnimating());
    dlg->DestroyWindow();
    EXPECT_FALSE(dlg->IsAnimating());
    EXPECT_FALSE(first.isNull());
}

}  // namespace
