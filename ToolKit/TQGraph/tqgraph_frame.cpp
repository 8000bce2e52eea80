/*
 * Turns source values into plot points, paints them with cursor and axes, and maps a mouse point
 * back to an index and a value. Sample() fills a plot on Update, Draw() paints what was last
 * sampled, and HitTest() searches those same points. A changed range, offset or rectangle
 * therefore needs an Update before the curves follow. Sources and axes are used through plain
 * pointers and must stay alive while they are bound.
 */
#include "ToolKit/TQGraph/tqgraph_frame.h"

#include <QPainter>

#include "ToolKit/TQGraph/tqgraph_pen.h"
#include "ToolKit/TQGraph/tqgraph_trace.h"
#include "ToolKit/TQGraph/tqgraph_value.h"
#include "platform/clock.h"

TQGraphHitInfo::~TQGraphHitInfo() = default;
TQGraphTrvaHitInfo::~TQGraphTrvaHitInfo() = default;
TQGraphWaveHitInfo::~TQGraphWaveHitInfo() = default;

TQGraphFrame::~TQGraphFrame() = default;

// The plots only take over the new origin here. Points already pushed into a line plot keep the
// old one until the next Update.
int TQGraphFrame::SetRect(int x, int y, int width, int height) {
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    for (Pair& pair : pairs_) pair.plot->SetRect(x, y, width, height);
    if (yAxis_) yAxis_->SetRect(x, y, width, height);
    if (xAxis_) xAxis_->SetRect(x, y, width, height);
    return TQGRAPH_OK;
}

// The axis gets the frame's rectangle at once, so binding and SetRect may come in either order.
// Null unbinds it, after which Ready() is false.
int TQGraphFrame::SetXAxis(TQGraphAxis* axis) {
    xAxis_ = axis;
    if (axis) axis->SetRect(x_, y_, width_, height_);
    return TQGRAPH_OK;
}

int TQGraphFrame::SetYAxis(TQGraphAxis* axis) {
    yAxis_ = axis;
    if (axis) axis->SetRect(x_, y_, width_, height_);
    return TQGRAPH_OK;
}

int TQGraphFrame::SetMode(int mode) {
    mode_ = mode;
    return TQGRAPH_OK;
}

int TQGraphFrame::SetPosition(int index) {
    position_ = index;
    // In scrolling mode the position selects which indices are sampled, so the points must be
    // rebuilt. In fixed mode it only moves the cursor, which Draw works out itself. The answer is
    // 0 whether or not the update could run.
    if (mode_ == TQGRAPH_MODE_SCROLLING) Update();
    return TQGRAPH_OK;
}

int TQGraphFrame::SetCursorColor(COLORREF color) {
    cursorColor_ = color;
    return TQGRAPH_OK;
}

int TQGraphFrame::SetCursorWidth(int width) {
    cursorWidth_ = width;
    return TQGRAPH_OK;
}

// The plot kind is asked for once, here; a source that later answers another kind keeps its first
// plot. The order of adding counts: later sources are painted over earlier ones, while HitTest
// tries earlier ones first.
int TQGraphFrame::AddSource(TQGraphDataSource* source) {
    if (!source) return TQGRAPH_FAILED;
    int kind = 0;
    if (source->GetPlotKind(&kind) != TQGRAPH_OK) return TQGRAPH_FAILED;
    std::unique_ptr<TQGraphPlot> plot;
    if (kind == TQGRAPH_LINE_PLOT)
        plot = std::make_unique<TQGraphLinePlot>();
    else if (kind == TQGRAPH_STEP_PLOT)
        plot = std::make_unique<TQGraphStepPlot>();
    else
        return TQGRAPH_FAILED;
    plot->SetRect(x_, y_, width_, height_);
    pairs_.push_back(Pair{source, std::move(plot)});
    return TQGRAPH_OK;
}

int TQGraphFrame::RemoveSource(TQGraphDataSource* source) {
    for (auto it = pairs_.begin(); it != pairs_.end(); ++it) {
        if (it->source == source) {
            // Erasing destroys the plot but not the source. It also invalidates the iterator, so
            // the loop must stop here.
            pairs_.erase(it);
            break;
        }
    }
    return TQGRAPH_OK;
}

TQGraphPlot* TQGraphFrame::PlotAt(int i) const {
    if (i < 0 || i >= SourceCount()) return nullptr;
    return pairs_[static_cast<size_t>(i)].plot.get();
}

// Guards the divisions by width, height and range in the methods below; they must not run unless
// this holds.
bool TQGraphFrame::Ready() const {
    return xAxis_ && yAxis_ && width_ > 0 && height_ > 0 && xAxis_->Range() > 0 &&
           yAxis_->Range() > 0;
}

// With height 200 and a range of 0 to 99, value 25 with offset 10 gives 200 - 35 * 200 / 100 =
// 130. Values outside the range land outside the rectangle; nothing is cut off here.
int TQGraphFrame::RowOf(int value, int offset) const {
    const long long shifted = static_cast<long long>(value) - yAxis_->Minimum() + offset;
    return TQGraphClampToInt(height_ - shifted * height_ / yAxis_->Range());
}

void TQGraphFrame::Sample(Pair& pair) {
    TQGraphPlot& plot = *pair.plot;
    // Emptied before the visibility test, so a hidden source does not keep old points.
    plot.Reset();
    BOOL visible = 0;
    pair.source->GetVisible(&visible);
    if (!visible) return;
    int offset = 0;
    pair.source->GetOffset(&offset);

    const long long xmin = xAxis_->Minimum();
    const long long xrange = xAxis_->Range();
    const long long w = width_;
    // An index the source has no value for gets no point: the curve runs
    // on between its neighbours.
    auto push = [&](long long px, long long index) {
        int value = 0;
        if (pair.source->GetValue(TQGraphClampToInt(index), &value) != TQGRAPH_OK) return;
        plot.PushBack(TQGraphClampToInt(px), RowOf(value, offset));
    };

    if (mode_ == TQGRAPH_MODE_FIXED) {
        // At least one index per pixel: one point is taken per column and the indices between are
        // skipped. A range of 1000 on 500 pixels reads every second index, so column 3 shows xmin
        // + 6.
        if (xrange >= w) {
            plot.SetSize(width_);
            for (long long px = 0; px < w; ++px) push(px, px * xrange / w + xmin);
        } else {
            // Fewer indices than pixels: each index gets one point and the columns spread out, so
            // with a range of 50 on 500 pixels the fourth index is at column 30. The cast is exact
            // because xrange is below the width here.
            plot.SetSize(static_cast<int>(xrange));
            for (long long index = xmin; index <= xAxis_->Maximum(); ++index)
                push((index - xmin) * w / xrange, index);
        }
    } else if (mode_ == TQGRAPH_MODE_SCROLLING) {
        // The window of indices moves with the position.
        const long long shift = -(xmin * xrange / w);
        if (xrange >= w) {
            plot.SetSize(width_);
            for (long long px = 0; px < w; ++px)
                push(px, (px * xrange - shift * xrange) / w + position_);
        } else {
            plot.SetSize(static_cast<int>(xrange));
            // The position is added to both bounds, so the window covers the same number of
            // indices wherever it stands.
            for (long long index = xmin + position_; index <= xAxis_->Maximum() + position_;
                 ++index)
                push((index - xmin - position_ - shift) * w / xrange, index);
        }
    }
}

int TQGraphFrame::Update() {
    if (!Ready()) return TQGRAPH_FAILED;
    // The tick count is unsigned, so the difference below stays right even if the counter wraps in
    // between.
    const DWORD start = GetTickCount();
    for (Pair& pair : pairs_) Sample(pair);
    TQGraphTrace("Update [%ld]\n", static_cast<long>(GetTickCount() - start));
    return TQGRAPH_OK;
}

int TQGraphFrame::Draw(QPainter* dc) {
    if (!dc || !Ready()) return TQGRAPH_FAILED;
    const DWORD start = GetTickCount();
    // Visibility is asked again here: a source hidden since the last Update is skipped at once,
    // but one shown since then has no points until the next Update. A plot's own result is
    // ignored, so an empty one does not stop the rest.
    for (Pair& pair : pairs_) {
        BOOL visible = 0;
        pair.source->GetVisible(&visible);
        if (!visible) continue;
        COLORREF color = 0;
        int width = 1;
        pair.source->GetColor(&color);
        pair.source->GetWidth(&width);
        TQGraphPenScope pen(dc, color, width);
        pair.plot->Draw(dc);
    }

    // Must come before GetOriginPos and the axes' Draw, which depend on the orientation; a new
    // axis starts out horizontal.
    xAxis_->SetOrientation(TQGRAPH_HORIZONTAL);
    yAxis_->SetOrientation(TQGRAPH_VERTICAL);

    const long long xrange = xAxis_->Range();
    const long long xmin = xAxis_->Minimum();
    bool cursor = true;
    long long cx = 0;
    // In fixed mode the cursor travels with the position. In scrolling mode it stands still at the
    // column of offset 0: a range of -50 to 49 on 200 pixels puts it at 100. Any other mode has no
    // cursor, and Sample() gives it no points.
    if (mode_ == TQGRAPH_MODE_FIXED)
        cx = (position_ - xmin) * width_ / xrange;
    else if (mode_ == TQGRAPH_MODE_SCROLLING)
        cx = -(xmin * width_ / xrange);
    else
        cursor = false;
    if (cursor) {
        TQGraphPenScope pen(dc, cursorColor_, cursorWidth_);
        const int lineX = TQGraphClampToInt(x_ + cx);
        dc->drawLine(lineX, y_, lineX, y_ + height_);
    }

    int ox = 0;
    int oy = 0;
    xAxis_->GetOriginPos(&ox);
    yAxis_->GetOriginPos(&oy);
    // The origins are swapped on purpose: the horizontal axis runs at the height of the vertical
    // axis's origin, and the other way round.
    xAxis_->Draw(dc, oy);
    yAxis_->Draw(dc, ox);
    TQGraphTrace("Draw [%ld]\n", static_cast<long>(GetTickCount() - start));
    return TQGRAPH_OK;
}

// The first visible source whose plot reports a hit wins. The record is cleared before the other
// checks, so a miss does not leave the source or value of an earlier hit in it.
int TQGraphFrame::HitTest(int x, int y, TQGraphHitInfo* info) {
    if (!info) return TQGRAPH_FAILED;
    info->Clear();
    if (!Ready()) return TQGRAPH_FAILED;
    for (Pair& pair : pairs_) {
        BOOL visible = 0;
        pair.source->GetVisible(&visible);
        if (!visible) continue;
        int hx = 0;
        int hy = 0;
        if (pair.plot->HitTest(x, y, &hx, &hy) != TQGRAPH_OK) continue;

        int offset = 0;
        pair.source->GetOffset(&offset);
        const long long yrange = yAxis_->Range();
        // The inverse of RowOf: with y_ 10, height 200 and range 0 to 99, a hit at 140 gives (10 -
        // 140 + 200) * 100 / 200 = 35, and taking off an offset of 10 leaves 25. The value comes
        // from the pixel, not from the source, so a range larger than the height is only resolved
        // in steps.
        const int plotted = TQGraphClampToInt(
            (static_cast<long long>(y_) - hy + height_) * yrange / height_ + yAxis_->Minimum());
        long long index = (static_cast<long long>(hx) - x_) * xAxis_->Range() / width_ +
                          xAxis_->Minimum();
        if (mode_ == TQGRAPH_MODE_SCROLLING) index += position_;

        info->valid = 1;
        info->hitX = hx;
        info->hitY = hy;
        pair.source->GetId(&info->sourceId);
        info->source = pair.source;
        info->index = TQGraphClampToInt(index);
        info->plotted = plotted;
        info->value = TQGraphClampToInt(static_cast<long long>(plotted) - offset);
        return TQGRAPH_OK;
    }
    return TQGRAPH_FAILED;
}
