// The trigger popups over the camera window and a scripted camera: the
// manual and random-manual position popups and the Random Trigger popup,
// driven by control id; what they confirm reaches the camera.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "driver_api/driver_proc.h"
#include "viewer/camera/tests/support/popup_fixture.h"
#include "viewer/shell/kit_slider.h"
#include "viewer/shell/kit_updown.h"

namespace {

using namespace kdx::viewer;

constexpr POINT kAt{300, 200};
// The page button a popup opens beside (screen rectangle).
constexpr RECT kButton{250, 180, 350, 204};

class TriggerPopupTest : public test::PopupTest {
protected:
    // One camera of 1000 frames in the given trigger mode (code | low bits).
    void OpenCamera(int triggerMode, int framesPerEvent = 100, int events = 5, int maxEvents = 50) {
        ASSERT_NO_FATAL_FAILURE(Open(1, [&] {
            scripted::Camera(1)
                .Property(CP_MAX_FRAME, 1000)
                .Property(CP_TRIGGER_MODE, triggerMode)
                .Property(CP_RANDOM_TRIGGER_NUMBER, framesPerEvent)
                .Property(CP_RANDOM_TRIGGER_TIMES, events)
                .Property(CP_MAX_RANDOM_TIMES, maxEvents);
        }));
    }
};

TEST_F(TriggerPopupTest, ManualPositionFromFramesAndPercentages) {
    // 500 frames after the trigger: position 500.
    ASSERT_NO_FATAL_FAILURE(OpenCamera(0x4000000 | 500));
    dialogs_->ShowManualTriggerPosDlg(kButton, kAt);
    QWidget* dlg = Popup(232);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(FindControl<QLabel>(dlg, 1075)->text(), "Total Frame : 1000");
    EXPECT_EQ(Text(dlg, 1043), "500");
    EXPECT_EQ(Text(dlg, 1045), "50.00");
    auto* slider = FindControl<ScrollSlider>(dlg, 1037);
    EXPECT_EQ(slider->minimum(), 1);
    EXPECT_EQ(slider->maximum(), 999);
    EXPECT_EQ(slider->pageStep(), 100);
    EXPECT_EQ(slider->value(), 500);

    struct Case {
        int edit;
        const char* typed;
        const char* after;
        const char* before;
        const char* afterPercent;
        const char* beforePercent;
        int position;
    };
    const Case cases[] = {
        {1043, "100", "100", "900", "10.00", "90.00", 900},
        {1043, "0", "1", "999", "0.10", "99.90", 999},
        {1043, "5000", "999", "1", "99.90", "0.10", 1},
        {1045, "25", "250", "750", "25", "75.00", 750},
        // Out of range: the current percentage comes back and the position
        // is applied again.
        {1045, "120", "250", "750", "25.00", "75.00", 750},
        {1045, "abc", "250", "750", "25.00", "75.00", 750},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in " + std::to_string(c.edit));
        scripted::ClearCalls();
        Enter(dlg, c.edit, c.typed);
        EXPECT_EQ(Text(dlg, 1043), c.after);
        EXPECT_EQ(Text(dlg, 1042), c.before);
        EXPECT_EQ(Text(dlg, 1045), c.afterPercent);
        EXPECT_EQ(Text(dlg, 1044), c.beforePercent);
        EXPECT_EQ(slider->value(), c.position);
        EXPECT_EQ(Params().ManualTriggerPosition, c.position);
        EXPECT_EQ(Values(CP_TRIGGER_MODE), std::vector<int>{0x4000000 | (1000 - c.position)});
    }

    // The slider shows while it moves and applies when it stops.
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(Text(dlg, 1042), "850");
    EXPECT_EQ(Text(dlg, 1043), "150");
    EXPECT_EQ(Params().ManualTriggerPosition, 850);
}

// With one frame there is no position 1 .. n - 1: whatever is typed,
// nothing reaches the camera.
TEST_F(TriggerPopupTest, ARangeOfOneFrameAppliesNoPosition) {
    ASSERT_NO_FATAL_FAILURE(Open(1, [&] {
        scripted::Camera(1).Property(CP_MAX_FRAME, 1).Property(CP_TRIGGER_MODE, 0x4000000);
    }));
    dialogs_->ShowManualTriggerPosDlg(kButton, kAt);
    QWidget* dlg = Popup(232);
    ASSERT_TRUE(dlg);
    scripted::ClearCalls();
    Enter(dlg, 1043, "0");
    Enter(dlg, 1045, "50");
    EXPECT_TRUE(Values(CP_TRIGGER_MODE).empty());
}

TEST_F(TriggerPopupTest, RandomManualWindowAndEvents) {
    // 100 frames per event, 30 of them after the trigger; 5 of at most 50
    // events.
    ASSERT_NO_FATAL_FAILURE(OpenCamera(0x7000000 | 30));
    dialogs_->ShowTriggerPositionDlg(kButton, kAt);
    QWidget* dlg = Popup(230);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(Text(dlg, 1198), "100");
    EXPECT_EQ(Text(dlg, 1043), "30");
    EXPECT_EQ(Text(dlg, 1042), "70");
    EXPECT_EQ(Text(dlg, 1200), "5");
    int low = 0, high = 0;
    FindControl<UpDownControl>(dlg, 1199)->GetRange32(&low, &high);
    EXPECT_EQ(std::make_pair(low, high), std::make_pair(1, 1000));
    FindControl<UpDownControl>(dlg, 1201)->GetRange32(&low, &high);
    EXPECT_EQ(std::make_pair(low, high), std::make_pair(1, 50));

    // 20 events of 100 frames do not fit 1000 frames: 10.
    Enter(dlg, 1200, "20");
    EXPECT_EQ(Text(dlg, 1200), "10");
    EXPECT_EQ(Params().RandomTriggerTimes, 10);

    // 40 after the trigger inside the window: random manual position 60.
    Enter(dlg, 1043, "40");
    EXPECT_EQ(Params().RandomManualPosition, 60);

    // A window of 200: the slider's range follows, the position keeps 40
    // after the trigger and the events shrink to 1000 / 200.
    Enter(dlg, 1198, "200");
    EXPECT_EQ(Params().RandomTriggerNumber, 200);
    EXPECT_EQ(FindControl<ScrollSlider>(dlg, 1037)->maximum(), 199);
    EXPECT_EQ(Params().RandomManualPosition, 160);
    EXPECT_EQ(Text(dlg, 1200), "5");
    EXPECT_EQ(Params().RandomTriggerTimes, 5);

    // Too many frames per event: the whole memory.
    Enter(dlg, 1198, "5000");
    EXPECT_EQ(Text(dlg, 1198), "1000");
    EXPECT_EQ(Params().RandomTriggerNumber, 1000);
    EXPECT_EQ(Params().RandomTriggerTimes, 1);
}

// Wherever the Trigger Mode button stands, the manual and random-manual
// popups open whole on its screen: beside a button at the screen's left
// edge (the control bar docked there), its right edge or its bottom.
TEST_F(TriggerPopupTest, PositionPopupsOpenWholeOnTheScreen) {
    ASSERT_NO_FATAL_FAILURE(OpenCamera(0x7000000 | 30));
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    struct Place {
        const char* what;
        RECT button;
        POINT cursor;
    };
    const Place places[] = {
        {"left edge", {area.left(), 300, area.left() + 90, 324}, {area.left() + 5, 310}},
        {"right edge", {area.right() - 90, 300, area.right() + 1, 324}, {area.right() - 2, 310}},
        {"bottom", {300, area.bottom() - 23, 390, area.bottom() + 1}, {310, area.bottom() - 2}},
        {"top left corner", {area.left(), area.top(), area.left() + 90, area.top() + 24}, {area.left(), area.top()}},
    };
    for (const Place& p : places) {
        for (int templateId : {232, 230}) {
            SCOPED_TRACE(std::string(p.what) + ", popup " + std::to_string(templateId));
            if (templateId == 232)
                dialogs_->ShowManualTriggerPosDlg(p.button, p.cursor);
            else
                dialogs_->ShowTriggerPositionDlg(p.button, p.cursor);
            QWidget* dlg = Popup(templateId);
            ASSERT_TRUE(dlg);
            EXPECT_TRUE(area.contains(dlg->frameGeometry()))
                << dlg->frameGeometry().x() << "," << dlg->frameGeometry().y() << " "
                << dlg->frameGeometry().width() << "x" << dlg->frameGeometry().height();
            // Still beside its button: it ends no further right than the
            // button does, where the screen leaves room for that.
            if (p.button.right - dlg->width() >= area.left()) {
                EXPECT_LE(dlg->frameGeometry().right() + 1, p.button.right);
            }
        }
    }
}

TEST_F(TriggerPopupTest, RandomFramesAreKeptWithinTheMemory) {
    // Random centre: 20 events of 100 frames are shown as 10.
    ASSERT_NO_FATAL_FAILURE(OpenCamera(0x6000000, 100, 20));
    dialogs_->ShowRandomTriggerDlg(kButton, kAt);
    QWidget* dlg = Popup(227);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(Text(dlg, 1198), "100");
    EXPECT_EQ(Text(dlg, 1200), "10");

    const struct {
        const char* typed;
        const char* shown;
        int events;
    } cases[] = {{"0", "1", 10}, {"5000", "1000", 1}, {"250", "250", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Enter(dlg, 1198, c.typed);
        EXPECT_EQ(Text(dlg, 1198), c.shown);
        EXPECT_EQ(Params().RandomTriggerNumber, QString(c.shown).toInt());
        EXPECT_EQ(Params().RandomTriggerTimes, c.events);
    }
    // Events beyond the camera's maximum.
    Enter(dlg, 1198, "10");
    Enter(dlg, 1200, "80");
    EXPECT_EQ(Text(dlg, 1200), "50");
    EXPECT_EQ(Params().RandomTriggerTimes, 50);
}

TEST_F(TriggerPopupTest, PlainRandomModeHasNoEventsAndTheMainWindowClosesThePopup) {
    ASSERT_NO_FATAL_FAILURE(OpenCamera(0x3000000));
    dialogs_->ShowRandomTriggerDlg(kButton, kAt);
    QWidget* dlg = Popup(227);
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(Text(dlg, 1200).isEmpty());
    EXPECT_FALSE(FindControl<ApplyEdit>(dlg, 1200)->isEnabled());
    EXPECT_FALSE(FindControl<QLabel>(dlg, 1216)->isEnabled());
    EXPECT_FALSE(FindControl<UpDownControl>(dlg, 1201)->isEnabled());
    // Frames per event are still applied; no events are sent.
    scripted::ClearCalls();
    Enter(dlg, 1198, "40");
    EXPECT_EQ(Params().RandomTriggerNumber, 40);
    EXPECT_TRUE(Sets(CP_RANDOM_TRIGGER_TIMES).empty());

    EXPECT_TRUE(dlg->windowFlags() & Qt::FramelessWindowHint);
    // Activated again after the popup took the activation: it goes.
    dialogs_->OnMainWindowDeactivated();
    dialogs_->OnMainWindowActivated();
    EXPECT_FALSE(Popup(227));
    dialogs_->ShowRandomTriggerDlg(kButton, kAt);
    ASSERT_TRUE(Popup(227));
    EXPECT_EQ(Text(Popup(227), 1198), "40");
    // An activation of the main window that was on its way when the popup
    // opened (the main window has not lost the activation since) leaves it.
    dialogs_->OnMainWindowActivated();
    ASSERT_TRUE(Popup(227));
    // A popup that goes while an edit has the focus does not run that
    // edit's apply from its own destruction.
    QWidget* again = Popup(227);
    again->activateWindow();
    QApplication::setActiveWindow(again);
    auto* frames = FindControl<ApplyEdit>(again, 1198);
    frames->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(frames->hasFocus());
    dialogs_->OnMainWindowDeactivated();
    dialogs_->OnMainWindowActivated();
    EXPECT_FALSE(Popup(227));
    dialogs_->ShowRandomTriggerDlg(kButton, kAt);
    ASSERT_TRUE(Popup(227));
    // Close ends it too.
    FindControl<QPushButton>(Popup(227), 1)->click();
    EXPECT_FALSE(Popup(227));
}

}  // namespace
