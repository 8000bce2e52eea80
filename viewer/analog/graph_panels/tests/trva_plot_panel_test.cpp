// The TRVA plot panel as a widget, offscreen: its child windows paint the
// recording's curves and the cursor where they belong, the right click runs
// the scale dialog (driven by control id) and a left click goes to a frame.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <string>
#include <vector>

#include "viewer/analog/graph_panels/graph_scale_dlg.h"
#include "viewer/analog/graph_panels/trva_plot_panel.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/qt_ui_services.h"

namespace kdx::viewer {
namespace {

class Owner : public TrvaPlotPanelOwner {
public:
    void MoveCursor(int frame, int sample) override { moves.emplace_back(frame, sample); }
    void GoToFrame(int frame) override { frames.push_back(frame); }
    std::vector<std::pair<int, int>> moves;
    std::vector<int> frames;
};

void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

struct TrvaPlotPanelWidget : testing::Test {
    TrvaPlotPanelWidget() : records(50) {
        for (auto& r : records) {
            r = TRVA_PARAMS{};
            for (int s = 0; s < 10; ++s) {
                r.analogA[s] = 2.5f;
                r.analogB[s] = -2.5f;
            }
        }
        panel.resize(640, 420);
        panel.Create();
        panel.Logic().SetTrvaData(records.data(), 0, 49, 60);
        panel.Logic().SetVScale(1);  // +-5 V
        panel.Logic().SetVisibleRange(0, 49);
        panel.Logic().SetCurrentFrame(20);
    }

    QImage Paint(int child) { return panel.Child(child)->grab().toImage(); }

    std::vector<TRVA_PARAMS> records;
    Owner owner;
    ScriptedModalRunner modal;
    CKDXTrvaPlotPanel panel{&owner, modal};
};

TEST_F(TrvaPlotPanelWidget, ChildWindowsPaintTheCurvesAndTheCursor) {
    QWidget* analog = panel.Child(0);
    ASSERT_NE(analog, nullptr);
    EXPECT_EQ(analog->objectName(), "100000");
    EXPECT_FALSE(panel.Child(1)->isVisibleTo(&panel));
    EXPECT_TRUE(panel.Child(4)->isVisibleTo(&panel));
    EXPECT_EQ(panel.Child(4)->y(), 190);

    // The plot is (80, 20) with width w - 101 and height 149. Over -500 ..
    // 500 hundredths, +2.5 V sits at row 20 + 149 - 750 x 149 / 1001 and
    // -2.5 V at row 20 + 149 - 250 x 149 / 1001.
    const int w = analog->width();
    const int rowA = 20 + 149 - 750 * 149 / 1001;
    const int rowB = 20 + 149 - 250 * 149 / 1001;
    QImage image = Paint(0);
    const int mid = 80 + (w - 101) / 3;
    EXPECT_EQ(image.pixel(mid, rowA), qRgb(180, 0, 0));
    EXPECT_EQ(image.pixel(mid, rowB), qRgb(0, 130, 0));
    EXPECT_EQ(image.pixel(mid, rowA + 3), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(40, rowA), qRgb(255, 255, 255));  // left of the plot
    // Cursor at frame 20 of 50: column 80 + 200 x (w - 101) / 500.
    const int cursor = 80 + 200 * (w - 101) / 500;
    EXPECT_EQ(image.pixel(cursor, 30), qRgb(0, 0, 255));

    // The digital window: channel 1 (low) at offset 75 over -10 .. 89.
    QImage digital = Paint(4);
    const int rowDigital1 = 20 + 149 - 85 * 149 / 100;
    EXPECT_EQ(digital.pixel(mid, rowDigital1), qRgb(180, 0, 0));
}

TEST_F(TrvaPlotPanelWidget, RightClickRunsTheScaleDialogAndLeftClickGoesToAFrame) {
    modal.Then([](QDialog& dialog) {
        auto* b = FindControl<QCheckBox>(&dialog, CKDXGraphScaleDlg::IDC_ANALOG_B);
        EXPECT_TRUE(b->isChecked());
        b->setChecked(false);
        dialog.accept();
        return 1;
    });
    QWidget* analog = panel.Child(0);
    SendMouse(analog, QEvent::MouseButtonRelease, QPoint(200, 60), Qt::RightButton, Qt::NoButton);
    ASSERT_EQ(modal.Runs(), (std::vector<std::string>{"245"}));
    EXPECT_FALSE(panel.Logic().Shown().showB);

    const int w = analog->width();
    const int mid = 80 + (w - 101) / 3;
    const int rowB = 20 + 149 - 250 * 149 / 1001;
    EXPECT_EQ(Paint(0).pixel(mid, rowB), qRgb(255, 255, 255));  // B is gone

    // Left drag and release over the plot: the owner follows.
    const int column = 80 + 237 * (w - 101) / 500;
    SendMouse(analog, QEvent::MouseMove, QPoint(column, 60), Qt::NoButton, Qt::LeftButton);
    SendMouse(analog, QEvent::MouseButtonRelease, QPoint(column, 60), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(owner.moves.size(), 1u);
    EXPECT_EQ(owner.moves[0].first, 23);
    ASSERT_EQ(owner.frames.size(), 1u);
    EXPECT_EQ(owner.frames[0], 23);

    // In Separate mode a right click opens nothing.
    panel.Logic().SetDisplayMode(0);
    SendMouse(panel.Child(2), QEvent::MouseButtonRelease, QPoint(50, 50), Qt::RightButton,
              Qt::NoButton);
    EXPECT_EQ(modal.Runs().size(), 1u);
}

TEST_F(TrvaPlotPanelWidget, ScrollBarsMoveTheFramesAndTheWindows) {
    std::vector<TRVA_PARAMS> many(2000);
    panel.Logic().SetTrvaData(many.data(), 0, 1999, 60);
    panel.Logic().SetVisibleRange(0, 99);
    QScrollBar* h = panel.HScrollBar();
    EXPECT_TRUE(h->isVisibleTo(&panel));
    EXPECT_EQ(h->maximum(), 1900);
    h->triggerAction(QAbstractSlider::SliderPageStepAdd);
    int first = 0, last = 0;
    panel.Logic().GetVisibleRange(&first, &last);
    EXPECT_EQ(first, 20);
    EXPECT_EQ(h->value(), 20);

    panel.Logic().SetDisplayMode(0);
    QScrollBar* v = panel.VScrollBar();
    EXPECT_TRUE(v->isVisibleTo(&panel));
    const int before = panel.Child(3)->y();
    v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(v->value(), 3);
    EXPECT_EQ(panel.Child(3)->y(), before - 3);
}

}  // namespace
}  // namespace kdx::viewer
