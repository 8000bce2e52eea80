/*
 * Paints one or three 256-entry curves over a grid. SetCurve stores a copy and schedules a
 * repaint, DrawCurves forces one at once, and both lead to Paint, which reads the stored curves
 * and the colour mode. The drawing uses fixed pixel coordinates, so it depends on the fixed widget
 * size set in the constructor.
 */
#include "viewer/camera/lut_curve_widget.h"

#include <algorithm>

#include <QLabel>
#include <QPainter>
#include <QPolygon>

namespace kdx::viewer {

namespace {

const QColor kBackground(0, 30, 20);
const QColor kMinorGrid(0, 50, 30);
const QColor kMajorGrid(0, 80, 50);
const QColor kCentreLine(0, 110, 70);

// The plot spans 16 to 272. Starting at 80 with step 64 gives lines at 80, 144 and 208, the
// quarters of that span.
void GridLines(QPainter& painter, const QColor& colour, int first, int step) {
    painter.setPen(QPen(colour, 1));
    for (int offset = first; offset <= 240; offset += step) {
        painter.drawLine(offset, 16, offset, 272);
        painter.drawLine(16, offset, 272, offset);
    }
}

// A curve through 256 points; only the low byte of each entry is drawn.
void DrawCurve(QPainter& painter, const CKDXLutCurveDlg::Curve& curve, const QColor& colour,
               int shift) {
    // Widget y grows downwards, so the value is subtracted: with shift 0, level 0 lands at y 270
    // and level 255 at y 15.
    QPolygon line;
    line.reserve(256);
    for (int i = 0; i < 256; ++i) line << QPoint(15 + shift + i, 270 + shift - (curve[i] & 0xFF));
    painter.setPen(QPen(colour, 2));
    painter.drawPolyline(line);
}

}  // namespace

CKDXLutCurveDlg::CKDXLutCurveDlg(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::number(kTemplateId));
    setFixedSize(288, 300);
    // Axis labels.
    auto* out = new QLabel("Out", this);
    out->move(16, 0);
    auto* in = new QLabel("In", this);
    in->move(256, 278);
    auto* zero = new QLabel("0", this);
    zero->move(4, 278);
}

// A non-null data must hold 256 entries. update only schedules the paint, so calling it before the
// copy still shows the new curve.
void CKDXLutCurveDlg::SetCurve(int plane, const int* data) {
    update();
    if (!data) return;
    Curve* target = nullptr;
    if (colourMode_ == 0)
        target = &curves_[0];
    else if (plane >= 0 && plane <= 2)
        target = &curves_[plane];
    if (target) std::copy(data, data + 256, target->begin());
}

void CKDXLutCurveDlg::DrawCurves() { repaint(); }

void CKDXLutCurveDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Paint(painter);
}

void CKDXLutCurveDlg::Paint(QPainter& painter) const {
    painter.fillRect(QRect(QPoint(13, 12), QPoint(272, 273)), kBackground);
    // Drawn from faint to strong: the major lines and then the centre lines cover minor ones at
    // the same offsets.
    GridLines(painter, kMinorGrid, 48, 32);
    GridLines(painter, kMajorGrid, 80, 64);
    painter.setPen(QPen(kCentreLine, 1));
    painter.drawLine(144, 16, 144, 272);
    painter.drawLine(16, 144, 272, 144);
    if (colourMode_ != 0) {
        DrawCurve(painter, curves_[0], QColor(220, 50, 0), 0);
        DrawCurve(painter, curves_[1], QColor(20, 180, 20), 1);
        DrawCurve(painter, curves_[2], QColor(20, 70, 255), 2);
    } else {
        DrawCurve(painter, curves_[0], Qt::white, 0);
    }
}

}  // namespace kdx::viewer
