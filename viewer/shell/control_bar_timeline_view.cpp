/*
 * Paints the timeline from the logic object held by the bar, and hands resizes, mouse moves and
 * left-button presses and releases to the bar in the widget's own coordinates. The widget stores
 * only the highlight to show; geometry, mode and frame positions are read afresh in every paint.
 * Later shapes cover earlier ones, so the order of the drawing steps decides what stays visible
 * where markers overlap.
 */
#include "viewer/shell/control_bar_timeline_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include "viewer/shell/control_bar.h"
#include "viewer/shell/qt_font.h"

namespace {

QPen SolidPen(int r, int g, int b, int width) { return QPen(QColor(r, g, b), width); }

// Built on first use rather than during static initialisation, then shared by later paints.
const QPen& RedPen() { static const QPen p = SolidPen(200, 0, 50, 2); return p; }
const QPen& GreenPen() { static const QPen p = SolidPen(0, 200, 130, 2); return p; }
const QPen& BluePen() { static const QPen p = SolidPen(0, 130, 255, 2); return p; }
const QPen& YellowPen() { static const QPen p = SolidPen(180, 180, 0, 2); return p; }
const QPen& GreyPen() { static const QPen p = SolidPen(150, 150, 150, 2); return p; }
const QPen& BlackPen() { static const QPen p = SolidPen(0, 0, 0, 1); return p; }
QPen DottedPen() { return QPen(QColor(0, 0, 0), 1, Qt::DotLine); }

QBrush Brush(int r, int g, int b) { return QBrush(QColor(r, g, b)); }

void Triangle(QPainter& p, QPoint a, QPoint b, QPoint c) { p.drawPolygon(QPolygon({a, b, c})); }

}  // namespace

ControlBarTimelineView::ControlBarTimelineView(CKDXControlBar& bar, QWidget* parent)
    : QWidget(parent), bar_(bar) {
    // Without tracking, Qt reports moves only while a button is down, and hovering over a marker
    // would go unnoticed.
    setMouseTracking(true);
}

void ControlBarTimelineView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    bar_.OnTimelineResized(width(), height());
}

void ControlBarTimelineView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) bar_.OnTimelineButtonDown(event->position().toPoint().x(), event->position().toPoint().y());
    // The base class ignores the event, so Qt offers the press to the parent widget too.
    QWidget::mousePressEvent(event);
}

void ControlBarTimelineView::mouseMoveEvent(QMouseEvent* event) {
    bar_.OnTimelineMouseMove(event->position().toPoint().x(), event->position().toPoint().y());
}

void ControlBarTimelineView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) bar_.OnTimelineButtonUp(event->position().toPoint().x(), event->position().toPoint().y());
}

void ControlBarTimelineView::paintEvent(QPaintEvent*) {
    if (!bar_.IsInitialised()) return;
    const kdx::viewer::ControlBarTimeline& t = bar_.Timeline();
    QPainter p(this);
    const int L = t.Left(), R = t.Right(), T = t.Top(), B = t.Bottom();
    // Halfway between rows T + 21 and B - 11, the outer corners of the start and end triangles.
    const int mid = (T + B + 10) / 2;
    const int mode = t.Mode();
    const int h = highlight_;
    const int ppf = t.PixelsPerFrame();
    const int half = t.Half();

    p.setPen(BlackPen());
    if (mode == 0) {
        p.setBrush(Brush(150, 150, 150));
        p.drawRect(QRect(QPoint(L - 1, T + 20), QPoint(R + 1, B - 8)));
        return;
    }
    p.setBrush(Brush(255, 255, 255));
    p.drawRect(QRect(QPoint(L - 1, T + 20), QPoint(R + 1, B - 8)));
    if (mode == 2) {
        p.setPen(GreenPen());
        p.setBrush(Brush(0, 160, 100));
    } else {
        p.setPen(BluePen());
        p.setBrush(Brush(0, 100, 160));
    }
    // The area runs to the right edge of its last frame's column, so one frame still has a width:
    // at 0.25 frames per pixel, frame 10 alone spans 53 to 57.
    p.drawRect(QRect(QPoint(t.StartX(), T + 23), QPoint(t.EndX() + ppf, B - 10)));

    // Current marker.
    if (mode != 2) {
        const int c = t.CurrentX() + half + 1;
        const int tip = t.Tip();
        // Highlight 2 is the hover and turns the marker yellow; the current marker is red both at
        // rest and while dragged.
        if (h == 2) {
            p.setPen(YellowPen());
            p.setBrush(Brush(255, 255, 0));
        } else {
            p.setPen(RedPen());
            p.setBrush(Brush(255, 0, 100));
        }
        Triangle(p, {c, B - 9}, {c + tip, B - 1}, {c - tip, B - 1});
        const std::array<int, 2> column = t.CurrentColumn();
        // fillRect uses the brush without the 2-pixel pen, so no outline widens the column.
        p.fillRect(QRect(QPoint(column[0], T + 23), QPoint(column[1], B - 11)), p.brush());
    }
    // Start and end markers.
    auto markerColours = [&](int red, int yellow) {
        // Red shows the marker being dragged, as its number is the drag state; yellow shows the
        // hover, one above it. Area highlights 7 and 8 match no marker and change no colour.
        if (h == red) {
            p.setPen(RedPen());
            p.setBrush(Brush(255, 0, 100));
        } else if (h == yellow) {
            p.setPen(YellowPen());
            p.setBrush(Brush(255, 255, 0));
        } else {
            p.setPen(BlackPen());
            p.setBrush(Brush(100, 100, 100));
        }
    };
    markerColours(3, 4);
    Triangle(p, {t.StartX() - 7, T + 21}, {t.StartX() - 1, mid}, {t.StartX() - 7, B - 11});
    const int e = t.EndX() + ppf;
    markerColours(5, 6);
    Triangle(p, {e + 6, T + 21}, {e, mid}, {e + 6, B - 11});

    // Key and trigger markers.
    auto visible = [&](int x) { return x + half + 1 >= L && x + half + 1 <= R; };
    const int k = t.KeyX() + half;
    const int tr = t.TriggerX() + half;
    const bool keyShown = visible(t.KeyX());
    const bool triggerShown = visible(t.TriggerX());
    // The marker that serves as origin is drawn last and in colour, so it covers the grey one when
    // both share a frame.
    if (!t.UseKeyFrame()) {
        if (keyShown) {
            p.setPen(GreyPen());
            p.setBrush(Brush(150, 150, 150));
            p.drawRoundedRect(QRect(QPoint(k - 1, B - 6), QPoint(k + 4, B - 1)), 2.5, 2.5);
        }
        if (triggerShown) {
            p.setPen(BlackPen());
            p.setBrush(Brush(255, 255, 0));
            p.drawRoundedRect(QRect(QPoint(tr - 2, B - 7), QPoint(tr + 5, B - 1)), 3.5, 3.0);
        }
    } else {
        if (triggerShown) {
            p.setPen(GreyPen());
            p.setBrush(Brush(150, 150, 150));
            p.drawRoundedRect(QRect(QPoint(tr - 2, B - 7), QPoint(tr + 5, B - 1)), 3.5, 3.0);
        }
        // Joins the two only when both are on the timeline and apart; the key marker painted next
        // covers the line's end.
        if (keyShown && triggerShown && k != tr) {
            p.setPen(DottedPen());
            p.drawLine(tr + 1, B - 4, k + 1, B - 4);
        }
        if (keyShown) {
            p.setPen(BlackPen());
            p.setBrush(Brush(0, 255, 255));
            p.drawRoundedRect(QRect(QPoint(k - 2, B - 7), QPoint(k + 5, B - 1)), 3.5, 3.0);
        }
    }
    if (mode != 2) {
        if (t.TwoStage()) {
            p.setPen(BlackPen());
            p.setBrush(Brush(150, 150, 150));
            for (int x : t.TwoStageX())
                if (visible(x)) Triangle(p, {x - 2, B - 1}, {x + 1, B - 7}, {x + 4, B - 1});
        }
        p.setPen(GreenPen());
        p.setBrush(Brush(0, 160, 100));
        for (int i = 0; i < t.EventCount(); ++i) {
            const int x = t.EventX(i);
            if (x < 0) continue;
            const int v = x + half;
            if (v < L || v > R) continue;
            p.drawPolygon(QPolygon({QPoint(v - 2, B - 4), QPoint(v + 1, B - 7), QPoint(v + 4, B - 4), QPoint(v + 1, B - 1)}));
        }
    }

    // The label and its brackets.
    const CKDXFontHolder& font = bar_.LabelFont();
    p.setFont(kdx::viewer::FontFromLogFont(font.LogFont()));
    p.setPen(BlackPen());
    const int w = t.LabelWidth(font);
    const int lx = t.LabelX(font);
    // drawText takes the baseline, here 16 pixels below the top.
    p.drawText(QPoint(lx, T + 6 + 10), QString::fromStdString(t.LabelText()));
    if (t.LabelHasBrackets(font)) {
        // Each bracket rises from the bar and turns towards the text, stopping 4 pixels short. A
        // label at 200 that is 100 wide has the lines ending at 196 and 304.
        p.drawLine(t.StartX(), T + 20, t.StartX(), T + 11);
        p.drawLine(t.StartX(), T + 11, lx - 4, T + 11);
        p.drawLine(e - 1, T + 20, e - 1, T + 11);
        p.drawLine(e - 1, T + 11, lx + w + 4, T + 11);
    }
}
