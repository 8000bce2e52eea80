/*
 * Maps each tool cursor kind to a stock Qt shape or to a pixmap painted on the spot. Nothing is
 * cached here, so a caller that switches cursors often should keep the result.
 */
#include "viewer/playback/view_cursors.h"

#include <QPainter>
#include <QPixmap>

namespace kdx::viewer {

namespace {

// A 32 x 32 cursor: a magnifier with a sign, or a letter in a box; the
// active form is filled.
QCursor Drawn(const QString& mark, bool magnifier, bool active) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(active ? QBrush(Qt::yellow) : QBrush(Qt::white));
    if (magnifier) {
        p.drawEllipse(QRect(2, 2, 18, 18));
        p.drawLine(18, 18, 29, 29);
    } else {
        p.drawRect(QRect(4, 4, 20, 20));
    }
    QFont font = p.font();
    font.setPixelSize(14);
    font.setBold(true);
    p.setFont(font);
    p.drawText(magnifier ? QRect(2, 2, 18, 18) : QRect(4, 4, 20, 20), Qt::AlignCenter, mark);
    // The painter has to finish before the cursor is made from the pixmap it was drawing on.
    p.end();
    // The hot spot is the middle of the shape: 2 + 18 / 2 = 11 for the lens, so the handle does
    // not count, and 4 + 20 / 2 = 14 for the box.
    return QCursor(pixmap, magnifier ? 11 : 14, magnifier ? 11 : 14);
}

}  // namespace

QCursor MakeViewCursor(ViewCursor kind) {
    switch (kind) {
        case ViewCursor::Arrow: return QCursor(Qt::ArrowCursor);
        case ViewCursor::Cross: return QCursor(Qt::CrossCursor);
        case ViewCursor::Move: return QCursor(Qt::OpenHandCursor);
        case ViewCursor::MoveActive: return QCursor(Qt::ClosedHandCursor);
        case ViewCursor::ZoomIn: return Drawn("+", true, false);
        case ViewCursor::ZoomOut: return Drawn("-", true, false);
        case ViewCursor::Vertical: return QCursor(Qt::SizeVerCursor);
        case ViewCursor::VerticalActive: return Drawn("\u2195", false, true);
        case ViewCursor::Gamma: return Drawn("G", false, false);
        case ViewCursor::GammaActive: return Drawn("G", false, true);
        case ViewCursor::Contrast: return Drawn("C", false, false);
        case ViewCursor::ContrastActive: return Drawn("C", false, true);
        case ViewCursor::Brightness: return Drawn("B", false, false);
        case ViewCursor::BrightnessActive: return Drawn("B", false, true);
    }
    // Reached for a value outside the enumeration; the switch has no default, so a compiler can
    // warn about a kind added without a case.
    return QCursor(Qt::ArrowCursor);
}

}  // namespace kdx::viewer
