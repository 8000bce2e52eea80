/*
 * Turns a series of points into a staircase of horizontal levels and vertical edges, each kept in
 * its own ring of segments. The step plot adds its rectangle's offset to a point, stretches the
 * level at the end being pushed to, and adds an edge and a new level when y changes. Drawing uses
 * both buffers, while hit testing looks at the levels alone.
 */
#include <QPainter>

#include "ToolKit/TQGraph/tqgraph_plot.h"

TQGraphSegmentBuffer::~TQGraphSegmentBuffer() = default;

int TQGraphSegmentBuffer::SetRect(int x, int y, int width, int height) {
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    return TQGRAPH_OK;
}

int TQGraphSegmentBuffer::SetSize(int n) {
    segments_.SetSize(n);
    return TQGRAPH_OK;
}

int TQGraphSegmentBuffer::Clear() {
    segments_.Clear();
    return TQGRAPH_OK;
}

int TQGraphSegmentBuffer::Reset() {
    segments_.Reset();
    return TQGRAPH_OK;
}

int TQGraphSegmentBuffer::GetFirst(TQGraphSegment* segment) {
    const TQGraphSegment* first = GetFirstPtr();
    if (!first || !segment) return TQGRAPH_FAILED;
    *segment = *first;
    return TQGRAPH_OK;
}

int TQGraphSegmentBuffer::GetLast(TQGraphSegment* segment) {
    const TQGraphSegment* last = GetLastPtr();
    if (!last || !segment) return TQGRAPH_FAILED;
    *segment = *last;
    return TQGRAPH_OK;
}

// The pointer leads into the ring's own storage, so a write through it changes the stored segment;
// the step plot stretches its levels this way. Don't hold it across SetSize or Clear, which can
// free that storage.
TQGraphSegment* TQGraphSegmentBuffer::GetFirstPtr() { return segments_.FirstPtr(); }
TQGraphSegment* TQGraphSegmentBuffer::GetLastPtr() { return segments_.LastPtr(); }

int TQGraphSegmentBuffer::PushFront(const TQGraphSegment& segment) {
    segments_.PushFront(segment);
    return TQGRAPH_OK;
}

int TQGraphSegmentBuffer::PushBack(const TQGraphSegment& segment) {
    segments_.PushBack(segment);
    return TQGRAPH_OK;
}

int TQGraphSegmentBuffer::GetLastIndex(int* index) {
    if (!index) return TQGRAPH_FAILED;
    *index = segments_.Count() - 1;
    return TQGRAPH_OK;
}

int TQGraphSegmentBuffer::Draw(QPainter* dc) {
    const int count = segments_.Count();
    if (!dc || segments_.Size() == 0 || count == 0) return TQGRAPH_FAILED;
    for (int i = 0; i < count; ++i) {
        const TQGraphSegment& s = segments_.At(i);
        dc->drawLine(s.p1.x, s.p1.y, s.p2.x, s.p2.y);
    }
    return dc->isActive() ? TQGRAPH_OK : TQGRAPH_FAILED;
}

// hx and hy are written as soon as a segment spans x, even if y then misses; they stay untouched
// when none does.
int TQGraphSegmentBuffer::HitTest(int x, int y, int* hx, int* hy) {
    const int count = segments_.Count();
    if (!hx || !hy) return TQGRAPH_FAILED;
    // When the ring has wrapped, its older part runs from first to the end
    // of the array; a miss there lets the newer part decide.
    const bool wrapped = segments_.First() > segments_.Last();
    // With 4 slots, first 2 and last 1, the older part is entries 0 and 1, the newer part 2 and 3.
    const int olderCount = wrapped ? segments_.Size() - segments_.First() : count;
    for (int i = 0; i < count; ++i) {
        const TQGraphSegment& s = segments_.At(i);
        if (s.p1.x > x || x > s.p2.x) continue;
        *hx = x;
        *hy = s.p1.y;
        if (y >= s.p1.y - 1 && y <= s.p1.y + 1) return TQGRAPH_OK;
        if (wrapped && i < olderCount) {
            // The loop's ++i then lands on the first entry of the newer part. From there i is no
            // longer below olderCount, so a second miss ends the search.
            i = olderCount - 1;  // go on with the newer part
            continue;
        }
        return TQGRAPH_FAILED;
    }
    return TQGRAPH_FAILED;
}

TQGraphStepPlot::~TQGraphStepPlot() = default;

int TQGraphStepPlot::SetSize(int n) {
    edges_.SetSize(n);
    levels_.SetSize(n);
    return TQGRAPH_OK;
}

int TQGraphStepPlot::Clear() {
    edges_.Clear();
    levels_.Clear();
    return TQGRAPH_OK;
}

int TQGraphStepPlot::Reset() {
    edges_.Reset();
    levels_.Reset();
    return TQGRAPH_OK;
}

// With no offset, the points (0,0), (5,0), (6,10) give a level at y 0 from x 0 to 6, an edge at x
// 6 from y 0 to 10, and a new level starting at (6,10).
int TQGraphStepPlot::PushBack(int x, int y) {
    const LONG px = x + x_;
    const LONG py = y + y_;
    TQGraphSegment* level = levels_.GetLastPtr();
    if (!level) return levels_.PushBack(TQGraphSegment{{px, py}, {px, py}});
    level->p2.x = px;  // the newest level reaches the new point
    // An unchanged y needs no new segment, so a flat trace takes one slot however many points it
    // has.
    if (py == level->p1.y) return TQGRAPH_OK;
    const LONG from = level->p2.y;
    edges_.PushBack(TQGraphSegment{{px, from}, {px, py}});
    return levels_.PushBack(TQGraphSegment{{px, py}, {px, py}});
}

// Mirror of PushBack at the oldest end; here too the edge stands at the pushed point's x.
int TQGraphStepPlot::PushFront(int x, int y) {
    const LONG px = x + x_;
    const LONG py = y + y_;
    TQGraphSegment* level = levels_.GetFirstPtr();
    if (!level) return levels_.PushFront(TQGraphSegment{{px, py}, {px, py}});
    level->p1.x = px;  // the oldest level starts at the new point
    if (py == level->p1.y) return TQGRAPH_OK;
    // Levels are horizontal, so p2.y is the same height as p1.y.
    const LONG from = level->p2.y;
    edges_.PushFront(TQGraphSegment{{px, from}, {px, py}});
    return levels_.PushFront(TQGraphSegment{{px, py}, {px, py}});
}

int TQGraphStepPlot::Draw(QPainter* dc) {
    // The edges' result is dropped because a flat trace has none, and an empty buffer answers
    // TQGRAPH_FAILED although the levels draw.
    edges_.Draw(dc);
    return levels_.Draw(dc);
}

int TQGraphStepPlot::HitTest(int x, int y, int* hx, int* hy) {
    return levels_.HitTest(x, y, hx, hy);
}

int TQGraphStepPlot::GetKind() { return TQGRAPH_STEP_PLOT; }
