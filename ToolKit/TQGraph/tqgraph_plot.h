// Plots hold the pixel geometry of one data source between a frame's
// Update, which fills them, and its Draw, which paints them with the
// source's pen (the painter's current pen). TQGraphLinePlot keeps a ring
// of points drawn as one polyline (analog curves); TQGraphStepPlot keeps
// horizontal levels and vertical edges (digital 0/10 traces).
#pragma once

#include "ToolKit/TQGraph/tqgraph_ring.h"
#include "ToolKit/TQGraph/tqgraph_types.h"

class QPainter;

class TQGraphPlot {
public:
    TQGraphPlot() = default;
    TQGraphPlot(const TQGraphPlot&) = delete;
    TQGraphPlot& operator=(const TQGraphPlot&) = delete;
    virtual ~TQGraphPlot();

    virtual int SetRect(int x, int y, int width, int height);
    // Number of point slots of the ring.
    virtual int SetSize(int n) = 0;
    // Frees the storage.
    virtual int Clear() = 0;
    // Empties the plot, keeping the storage.
    virtual int Reset() = 0;
    // Add a point (relative to the rectangle) before the oldest / after the
    // newest.
    virtual int PushFront(int x, int y) = 0;
    virtual int PushBack(int x, int y) = 0;
    // 1 when there is nothing to draw.
    virtual int Draw(QPainter* dc) = 0;
    // 0 and the plot point (hx, hy) when (x, y) hits the plot, else 1.
    virtual int HitTest(int x, int y, int* hx, int* hy) = 0;
    // 0 for the base, TQGRAPH_LINE_PLOT, TQGRAPH_STEP_PLOT.
    virtual int GetKind();

protected:
    int x_ = 0;
    int y_ = 0;
    int width_ = 0;
    int height_ = 0;
};

class TQGraphLinePlot : public TQGraphPlot {
public:
    ~TQGraphLinePlot() override;
    int SetSize(int n) override;
    int Clear() override;
    int Reset() override;
    int PushFront(int x, int y) override;
    int PushBack(int x, int y) override;
    int Draw(QPainter* dc) override;
    // y is not used: the curve's y at column x. At or right of the newest
    // point: newest x + 1 and the newest y.
    int HitTest(int x, int y, int* hx, int* hy) override;
    int GetKind() override;

    const TQGraphRing<POINT>& Points() const { return points_; }

private:
    TQGraphRing<POINT> points_;
};

// One stored segment of a step plot.
struct TQGraphSegment {
    POINT p1;
    POINT p2;
};

// A ring of segments, stored as given (no rectangle offset).
class TQGraphSegmentBuffer {
public:
    TQGraphSegmentBuffer() = default;
    TQGraphSegmentBuffer(const TQGraphSegmentBuffer&) = delete;
    TQGraphSegmentBuffer& operator=(const TQGraphSegmentBuffer&) = delete;
    virtual ~TQGraphSegmentBuffer();

    virtual int SetRect(int x, int y, int width, int height);
    virtual int SetSize(int n);
    virtual int Clear();
    virtual int Reset();
    // Copies of the oldest / newest segment; 1 when empty.
    virtual int GetFirst(TQGraphSegment* segment);
    virtual int GetLast(TQGraphSegment* segment);
    // The stored oldest / newest segment, null when empty.
    virtual TQGraphSegment* GetFirstPtr();
    virtual TQGraphSegment* GetLastPtr();
    virtual int PushFront(const TQGraphSegment& segment);
    virtual int PushBack(const TQGraphSegment& segment);
    // Number of stored segments - 1, -1 when empty.
    virtual int GetLastIndex(int* index);
    virtual int Draw(QPainter* dc);
    // The first segment from the oldest with p1.x <= x <= p2.x decides:
    // hx = x, hy = p1.y, and a hit when y is within one pixel of p1.y.
    virtual int HitTest(int x, int y, int* hx, int* hy);

    const TQGraphRing<TQGraphSegment>& Segments() const { return segments_; }

private:
    int x_ = 0;
    int y_ = 0;
    int width_ = 0;
    int height_ = 0;
    TQGraphRing<TQGraphSegment> segments_;
};

class TQGraphStepPlot : public TQGraphPlot {
public:
    ~TQGraphStepPlot() override;
    int SetSize(int n) override;
    int Clear() override;
    int Reset() override;
    int PushFront(int x, int y) override;
    int PushBack(int x, int y) override;
    int Draw(QPainter* dc) override;
    int HitTest(int x, int y, int* hx, int* hy) override;
    int GetKind() override;

    TQGraphSegmentBuffer& Edges() { return edges_; }
    TQGraphSegmentBuffer& Levels() { return levels_; }

private:
    TQGraphSegmentBuffer edges_;
    TQGraphSegmentBuffer levels_;
};
