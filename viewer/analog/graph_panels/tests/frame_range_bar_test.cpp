// The frame range selector offscreen, driven by control id: typed edits,
// spin buttons stepping over the missing frame 0, a marker dragged with the
// mouse, and the painted selection.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>

#include "viewer/analog/graph_panels/frame_range_bar.h"
#include "viewer/shell/control_id.h"

namespace kdx::viewer {
namespace {

// Drives the range bar widget through its controls, while the expectations read the logic object
// behind it, the edit texts and the grabbed pixels. The fixture binds one recording, each test
// acts on it, and results can be checked at once because sendEvent delivers synchronously. On a
// release the held buttons are passed as none, since Qt reports the state after the event.
// Positions may lie outside the target, which is how the drags overshoot.
void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button) {
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// Binds 100 frames with the trigger at inner frame 20. Display numbers count from the trigger and
// have no 0, so the inner selection 10..59 shows as -10..40.
struct FrameRangeBarWidget : testing::Test {
    FrameRangeBarWidget() {
        frames.Start = 0;
        frames.End = 99;
        frames.Total = 100;
        frames.AreaStart = 10;
        frames.AreaEnd = 59;
        frames.AreaTotal = 50;
        frames.Trigger = 20;
        frames.Key = 30;
        movie.RecordRate = 500;
        bar.resize(400, 120);
        // Set before BindRecording so that the call made during binding is counted; the first test
        // expects exactly one.
        bar.enableControls = [this] { ++enabled; };
        bar.BindRecording(&frames, movie, 0);
    }
    QLineEdit* Edit(int id) { return FindControl<QLineEdit>(&bar, id); }

    FRAME_PARAMS frames{};
    MOVIE_PARAMS movie{};
    int enabled = 0;
    // Declared last, so it is destroyed first, while the counter its callback increments and the
    // bound frames still exist.
    CKDXFrameRangeBar bar;
};

TEST_F(FrameRangeBarWidget, EditsAndSpinsSetTheRange) {
    EXPECT_EQ(enabled, 1);
    QLineEdit* start = Edit(CKDXFrameRangeBar::IDC_START_EDIT);
    QLineEdit* end = Edit(CKDXFrameRangeBar::IDC_END_EDIT);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->text(), "-10");
    EXPECT_EQ(end->text(), "40");

    // Typing alone applies nothing until the edit loses focus.
    start->setText("500");
    EXPECT_EQ(bar.Logic().Frames().AreaStart, 10);
    emit start->editingFinished();
    // The typed 500 is limited to the selection's end, inner frame 59, shown as 59 - 20 + 1 = 40.
    EXPECT_EQ(start->text(), "40");
    EXPECT_EQ(bar.Logic().Frames().AreaStart, 59);

    start->setText("1");
    emit start->editingFinished();
    EXPECT_EQ(bar.Logic().Frames().AreaStart, 20);
    // The spin steps 1 down to 0, which becomes -1.
    auto* spin = FindControl<FrameRangeSpin>(&bar, CKDXFrameRangeBar::IDC_START_SPIN);
    ASSERT_NE(spin, nullptr);
    spin->Step(-1);
    EXPECT_EQ(start->text(), "-1");
    EXPECT_EQ(bar.Logic().Frames().AreaStart, 19);
    // Stepping up from -1 also meets the missing 0 and goes on to 1.
    spin->Step(1);
    EXPECT_EQ(start->text(), "1");

    auto* endSpin = FindControl<FrameRangeSpin>(&bar, CKDXFrameRangeBar::IDC_END_SPIN);
    endSpin->Step(1);
    EXPECT_EQ(end->text(), "41");
    EXPECT_EQ(bar.Logic().Frames().AreaEnd, 60);
}

TEST_F(FrameRangeBarWidget, DraggingTheStartMarkerWithTheMouse) {
    QWidget* control = FindControl<QWidget>(&bar, CKDXFrameRangeBar::IDC_RANGE_BAR);
    ASSERT_NE(control, nullptr);
    // Held by reference, so the checks below see the state after each event.
    const FrameRangeBarLogic& logic = bar.Logic();
    // The start marker's grip in the control's coordinates.
    const QPoint grip(5 + logic.StartX() - 10, 30);
    SendMouse(control, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    EXPECT_EQ(logic.GetMode(), FrameRangeBarLogic::kDragStart);
    SendMouse(control, QEvent::MouseMove, QPoint(control->width() + 200, 30), Qt::LeftButton);
    EXPECT_EQ(logic.Frames().AreaStart, 59);  // stops at the selection's end
    // The release position counts as a last drag step: the marker goes from 59 to frame 0, shown
    // as 0 - 20 = -20.
    SendMouse(control, QEvent::MouseButtonRelease, QPoint(-200, 30), Qt::LeftButton);
    EXPECT_EQ(logic.GetMode(), FrameRangeBarLogic::kIdle);
    EXPECT_EQ(logic.Frames().AreaStart, 0);
    EXPECT_EQ(Edit(CKDXFrameRangeBar::IDC_START_EDIT)->text(), "-20");
}

TEST_F(FrameRangeBarWidget, PaintsTheSelectionOrAnEmptyBar) {
    QWidget* control = FindControl<QWidget>(&bar, CKDXFrameRangeBar::IDC_RANGE_BAR);
    const FrameRangeBarLogic& logic = bar.Logic();
    QImage image = control->grab().toImage();
    const int inside = (logic.StartX() + logic.EndX()) / 2;
    EXPECT_EQ(image.pixel(inside, 30), qRgb(0, 100, 160));
    // Twenty pixels right of the selection's end, still within the recording, the bar is white.
    EXPECT_EQ(image.pixel(logic.EndX() + 20, 30), qRgb(255, 255, 255));

    MOVIE_PARAMS none{};
    bar.BindRecording(nullptr, none, 0);
    image = control->grab().toImage();
    EXPECT_EQ(image.pixel(inside, 30), qRgb(150, 150, 150));
    const QPoint grip(5 + logic.StartX() - 10, 30);
    // With no recording bound, a press must not start a drag.
    SendMouse(control, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    EXPECT_EQ(logic.GetMode(), FrameRangeBarLogic::kIdle);
}

}  // namespace
}  // namespace kdx::viewer
