/*
 * Keeps a curve as window points, draws them as a connected line and finds the point under a mouse
 * column. The base class holds the rectangle, whose origin is added as points are pushed; drawing
 * and hit testing then use the stored points as they are. The rectangle must therefore be set
 * before pushing.
 */
#include <QPainter>
#include <QPoint>
#include <vector>

#include "ToolKit/TQGraph/tqgraph_plot.h"

TQGraphPlot::~TQGraphPlot() = default;

int TQGraphPlot::SetRect(int x, int y, int width, int height) {
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    return TQGRAPH_OK;
}

// 0 stands for no particular kind; the line plot overrides it.
int TQGraphPlot::GetKind() { return 0; }

TQGraphLinePlot::~TQGraphLinePlot() = default;

int TQGraphLinePlot::SetSize(int n) {
    points_.SetSize(n);
    return TQGRAPH_OK;
}

int TQGraphLinePlot::Clear() {
    points_.Clear();
    return TQGRAPH_OK;
}

int TQGraphLinePlot::Reset() {
    points_.Reset();
    return TQGRAPH_OK;
}

int TQGraphLinePlot::PushFront(int x, int y) {
    points_.PushFront(POINT{x + x_, y + y_});
    return TQGRAPH_OK;
}

int TQGraphLinePlot::PushBack(int x, int y) {
    points_.PushBack(POINT{x + x_, y + y_});
    return TQGRAPH_OK;
}

int TQGraphLinePlot::Draw(QPainter* dc) {
    const int count = points_.Count();
    // An empty plot is reported as a failure, which also keeps line.front() below valid.
    if (!dc || points_.Size() == 0 || count == 0) return TQGRAPH_FAILED;
    std::vector<QPoint> line;
    line.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) line.emplace_back(points_.At(i).x, points_.At(i).y);
    // A polyline needs two points to show anything, so a single one is drawn as a dot.
    if (count == 1) {
        dc->drawPoint(line.front());
    } else {
        dc->drawPolyline(line.data(), count);
    }
    return dc->isActive() ? TQGRAPH_OK : TQGRAPH_FAILED;
}

// Relies on points being in ascending x; the mouse's y takes no part. The hit takes the height of
// the point to the left, without interpolation: between (10, 5) and (20, 9), x 14 gives (14, 5).
// From the newest point onward it gives (21, 9), and left of the oldest there is no hit.
int TQGraphLinePlot::HitTest(int x, int y, int* hx, int* hy) {
    const int count = points_.Count();
    if (count < 2 || !hx || !hy) return TQGRAPH_FAILED;
    const POINT& oldest = points_.At(0);
    const POINT& newest = points_.At(count - 1);
    if (x < oldest.x) return TQGRAPH_FAILED;
    if (x >= newest.x) {
        *hx = newest.x + 1;
        *hy = newest.y;
        return TQGRAPH_OK;
    }
    for (int i = 0; i + 1 < count; ++i) {
        const POINT& p = points_.At(i);
        const POINT& q = points_.At(i + 1);
        if (p.x <= x && x < q.x) {
            *hx = x;
            *hy = p.y;
            return TQGRAPH_OK;
        }
    }
    return TQGRAPH_FAILED;
}

int TQGraphLinePlot::GetKind() { return TQGRAPH_LINE_PLOT; }
