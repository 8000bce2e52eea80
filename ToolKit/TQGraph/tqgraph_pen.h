// A solid pen selected into a painter for one scope; the painter's previous
// pen comes back when the scope ends.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPen>

#include "ToolKit/TQGraph/tqgraph_types.h"

class TQGraphPenScope {
public:
    TQGraphPenScope(QPainter* dc, COLORREF color, int width) : dc_(dc), previous_(dc->pen()) {
        QPen pen(QColor(TQGraphRed(color), TQGraphGreen(color), TQGraphBlue(color)));
        pen.setStyle(Qt::SolidLine);
        pen.setWidth(width > 0 ? width : 0);
        dc_->setPen(pen);
    }
    ~TQGraphPenScope() { dc_->setPen(previous_); }
    TQGraphPenScope(const TQGraphPenScope&) = delete;
    TQGraphPenScope& operator=(const TQGraphPenScope&) = delete;

private:
    QPainter* dc_;
    QPen previous_;
};
