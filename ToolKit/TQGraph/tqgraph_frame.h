// A graph frame: a rectangle inside a window, a horizontal and a vertical
// axis (bound, not owned) and an ordered list of data sources (not owned),
// each with the plot the frame made for it (owned). Update samples every
// visible source over the horizontal range into its plot, Draw paints the
// plots, the cursor line at the current position and both axes, and
// HitTest turns a mouse point back into a source, an index and a value.
// TQGraphPlotFrame and TQGraphWaveFrame add the index conventions of the
// TRVA and wave panels.
#pragma once

#include <memory>
#include <vector>

#include "ToolKit/TQGraph/tqgraph_axis.h"
#include "ToolKit/TQGraph/tqgraph_data_source.h"
#include "ToolKit/TQGraph/tqgraph_plot.h"

class QPainter;

constexpr int TQGRAPH_MODE_FIXED = 1;
constexpr int TQGRAPH_MODE_SCROLLING = 2;

// The result of a hit test; every field 0 on a miss.
struct TQGraphHitInfo {
    virtual ~TQGraphHitInfo();
    void Clear() { *this = TQGraphHitInfo{}; }

    BOOL valid = 0;
    int hitX = 0;  // the plot point found, pixels
    int hitY = 0;
    int sourceId = 0;
    TQGraphDataSource* source = nullptr;
    int index = 0;
    int value = 0;    // the source's value at the point
    int plotted = 0;  // value + the source's offset
};

// TRVA panel: the hit index as frame and sample.
struct TQGraphTrvaHitInfo : TQGraphHitInfo {
    ~TQGraphTrvaHitInfo() override;
    int frame = 0;
    int sample = 0;
    int sampleValue = 0;  // the hit value
};

// Wave panel: the hit sample and the frame it falls in.
struct TQGraphWaveHitInfo : TQGraphHitInfo {
    ~TQGraphWaveHitInfo() override;
    int frame = 0;
    int sample = 0;
    int sampleValue = 0;  // the hit value
};

class TQGraphFrame {
public:
    TQGraphFrame() = default;
    TQGraphFrame(const TQGraphFrame&) = delete;
    TQGraphFrame& operator=(const TQGraphFrame&) = delete;
    virtual ~TQGraphFrame();

    int SetRect(int x, int y, int width, int height);
    int SetXAxis(TQGraphAxis* axis);
    int SetYAxis(TQGraphAxis* axis);
    int SetMode(int mode);
    // In scrolling mode the frame updates at once.
    int SetPosition(int index);
    int SetCursorColor(COLORREF color);
    int SetCursorWidth(int width);

    // Appends the source with a new plot of the kind it asks for; 1 (and
    // nothing added) for any other kind. A source added twice gets two
    // plots.
    int AddSource(TQGraphDataSource* source);
    // Removes the first pair of this source; 0 also when there is none.
    int RemoveSource(TQGraphDataSource* source);

    // Both axes must be bound and the rectangle and both ranges non-empty;
    // otherwise these answer 1 and leave everything as it was.
    int Update();
    int Draw(QPainter* dc);
    int HitTest(int x, int y, TQGraphHitInfo* info);

    int Mode() const { return mode_; }
    int Position() const { return position_; }
    int SourceCount() const { return static_cast<int>(pairs_.size()); }
    // The plot of the i-th pair (for inspection), null outside the list.
    TQGraphPlot* PlotAt(int i) const;

private:
    struct Pair {
        TQGraphDataSource* source;
        std::unique_ptr<TQGraphPlot> plot;
    };

    bool Ready() const;
    // Pixel row of a value, relative to the rectangle.
    int RowOf(int value, int offset) const;
    void Sample(Pair& pair);

    int x_ = 0;
    int y_ = 0;
    int width_ = 0;
    int height_ = 0;
    TQGraphAxis* xAxis_ = nullptr;
    TQGraphAxis* yAxis_ = nullptr;
    int mode_ = 0;
    int position_ = 0;
    COLORREF cursorColor_ = TQGraphRgb(0, 0, 255);
    int cursorWidth_ = 2;
    std::vector<Pair> pairs_;
};

// TRVA panel frame: index = frame x 10 + sample.
class TQGraphPlotFrame : public TQGraphFrame {
public:
    ~TQGraphPlotFrame() override;
    int SetCurrentFrame(int frame);
    int SetCurrentSample(int frame, int sample);
    int HitTest(int x, int y, TQGraphTrvaHitInfo* info);
};

// Wave panel frame: index = sample.
class TQGraphWaveFrame : public TQGraphFrame {
public:
    ~TQGraphWaveFrame() override;
    int SetCurrentSample(int sample);
    int HitTest(int x, int y, TQGraphWaveHitInfo* info);

private:
    // Only used to turn a hit sample into a frame.
    int frameRate_ = 30;
    int samplingRate_ = 300;
};
