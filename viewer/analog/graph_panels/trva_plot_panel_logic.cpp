/*
 * Decides which sources each plot frame carries, where the child windows sit and how scroll
 * positions map to frames. SetTrvaData gives the data range, and SetVisibleRange derives the
 * scroll mapping, ticks and axis limits from it. The setters for range, scale, unit and cursor
 * store their value and pass it to the axes or plot frames; once OnInitDialog has set created_,
 * they also update the plots and invalidate the view. Scrolling feeds back into SetVisibleRange,
 * while mouse hits go to the owner, which may be null.
 */
#include "viewer/analog/graph_panels/trva_plot_panel_logic.h"

#include <QColor>
#include <QPainter>
#include <algorithm>
#include <iterator>

#include "platform/modal_dialog.h"

namespace kdx::viewer {

namespace {

constexpr int kFrameLeft = 80;  // room for the vertical axis labels
constexpr int kFrameTop = 20;

// Vertical scales of the analog axes.
constexpr GraphVoltScale kVScales[] = {
    {-100, 100, 10, 50},           {-500, 500, 50, 250},         {-1000, 1000, 100, 500},
    {-5000, 5000, 500, 2500},      {-10000, 10000, 1000, 5000},  {-50000, 50000, 5000, 25000},
    {-100000, 100000, 10000, 50000},
};

constexpr COLORREF kAnalogColors[] = {TQGraphRgb(180, 0, 0), TQGraphRgb(0, 130, 0),
                                      TQGraphRgb(0, 0, 180), TQGraphRgb(0, 130, 180)};

}  // namespace

void GraphApplyVoltScale(TQGraphAxis& axis, const GraphVoltScale& scale) {
    axis.SetMin(scale.minimum);
    axis.SetMax(scale.maximum);
    axis.SetStep(scale.step);
    axis.SetLabelInterval(scale.labelInterval);
    axis.SetScale(0.01);  // hundredths of a volt, labelled in volts
    axis.SetTitle("[v]");
}

// Tick step and label interval for n visible frames (or samples).
void GraphTicksFor(int n, int* step, int* interval) {
    struct Row {
        int from, step, interval;
    };
    // Ordered from large to small, because the first row that n reaches is used.
    static constexpr Row rows[] = {
        {1000000, 10000, 200000}, {100000, 1000, 20000}, {10000, 100, 2000},
        {1000, 10, 200},          {100, 5, 50},          {50, 2, 20},
        {20, 1, 5},
    };
    for (const Row& row : rows) {
        if (n >= row.from) {
            // Whole multiples of the row keep the tick count down as n grows: 250 frames take the
            // row for 100 with q = 2, so step 10 and a label every 100.
            const int q = n / row.from;
            *step = row.step * q;
            *interval = row.interval * q;
            return;
        }
    }
    *step = 1;
    *interval = n >= 10 ? 2 : 1;
}

// Axis look shared by the graph panels.
void GraphStyleAxis(TQGraphAxis& axis) {
    axis.SetTickLength(10);
    axis.SetAxisColor(TQGraphRgb(0, 0, 50));
    axis.SetTickColor(TQGraphRgb(0, 0, 100));
    axis.SetAxisWidth(1);
    axis.SetTickWidth(1);
}

TrvaPlotPanelLogic::TrvaPlotPanelLogic(TrvaPlotPanelView& view, TrvaPlotPanelOwner* owner)
    : view_(view), owner_(owner) {}

void TrvaPlotPanelLogic::StyleAxes(TQGraphAxis& x, TQGraphAxis& y) {
    GraphStyleAxis(x);
    GraphStyleAxis(y);
}

// Needs the child windows to exist already and gives them a default width. created_ is set last,
// so the calls made from here skip the parts that depend on it; the panel's OnSize call afterwards
// places the windows at their real width.
void TrvaPlotPanelLogic::OnInitDialog() {
    frameMode_ = TQGRAPH_MODE_FIXED;
    for (int i = 0; i < kAnalogChannels; ++i) {
        view_.PlaceChild(i, 0, i * kChildPitch, kDefaultWidth, kChildHeight, true);
        StyleAxes(analogX_[static_cast<size_t>(i)], analogY_[static_cast<size_t>(i)]);
    }
    for (int i = 0; i < kAnalogChannels; ++i) {
        TQGraphTrvaAnalogSource& source = analog_[static_cast<size_t>(i)];
        source.SetChannel(i + 1);
        source.SetBuffer(&accessor_);
        source.SetColor(kAnalogColors[i]);
    }
    ApplyAnalogVisibility();

    view_.PlaceChild(kDigitalChild, 0, kAnalogChannels * kChildPitch, kDefaultWidth, kChildHeight,
                     true);
    StyleAxes(digitalX_, digitalY_);
    digitalY_.SetMin(-10);
    digitalY_.SetMax(89);
    digitalY_.SetStep(15);
    digitalY_.SetLabelInterval(15);
    digitalY_.SetTitle("Digital     ");
    digitalY_.SetScale(0.0);  // labels are the ticks' ordinals: 1 .. 6
    digitalY_.SetOffset(1.0);
    for (int c = 1; c <= kDigitalChannels; ++c) {
        TQGraphTrvaDigitalSource& source = digital_[static_cast<size_t>(c - 1)];
        source.SetChannel(c);
        source.SetBuffer(&accessor_);
        source.SetOffset(75 - 15 * (c - 1));  // channel 1 on top
        source.SetColor(TQGraphRgb(180, 0, 0));
        source.SetId(9 + c);
        source.SetVisible(1);
        // OnDestroy leaves the sources attached, so a second setup must take each one off first or
        // it would be added to the frame twice.
        digitalFrame_.RemoveSource(&source);
        digitalFrame_.AddSource(&source);
    }
    BindFrame(digitalFrame_, digitalX_, digitalY_);

    SetDisplayMode(combined_);

    view_.ShowHScrollBar(true);
    UpdateHScrollRange();
    view_.SetHScrollPos(HScrollPosOf(visibleFirst_));
    created_ = true;
}

// Only the display choices go back to their defaults. The data, the visible range and the cursor
// stay, so a new setup carries on with them.
void TrvaPlotPanelLogic::OnDestroy() {
    combined_ = 1;
    shown_ = GraphScaleChoices{};
    vScaleIndex_ = 0;
    hUnitIndex_ = 0;
    created_ = false;
}

// The frame is given the axes by address: later setters change the axes in place and then only
// update the frames.
void TrvaPlotPanelLogic::BindFrame(TQGraphPlotFrame& frame, TQGraphXAxis& x, TQGraphAxis& y) {
    frame.SetMode(frameMode_);
    frame.SetXAxis(&x);
    frame.SetYAxis(&y);
    frame.SetCurrentFrame(currentFrame_);
}

void TrvaPlotPanelLogic::ApplyAnalogVisibility() {
    const BOOL shown[] = {shown_.showA, shown_.showB, shown_.showC, shown_.showD};
    for (int i = 0; i < kAnalogChannels; ++i) analog_[static_cast<size_t>(i)].SetVisible(shown[i]);
}

// Every analog frame gives up every analog source: a panel destroyed in
// Separate mode comes back in Multi mode with no source left behind.
void TrvaPlotPanelLogic::RemoveAnalogSources() {
    // Runs over all pairs, also those not joined, so RemoveSource has to accept a source the frame
    // does not hold.
    for (auto& frame : analogFrames_)
        for (auto& source : analog_) frame.RemoveSource(&source);
}

void TrvaPlotPanelLogic::SetDisplayMode(BOOL combined) {
    RemoveAnalogSources();
    combined_ = combined ? 1 : 0;
    // UpdateLayout puts the windows at their unscrolled places, and the bar has to agree with
    // that.
    view_.SetVScrollPos(0);
    if (combined_) {
        ApplyAnalogVisibility();
        for (auto& source : analog_) analogFrames_[0].AddSource(&source);
        BindFrame(analogFrames_[0], analogX_[0], analogY_[0]);
    } else {
        for (int i = 0; i < kAnalogChannels; ++i) {
            const auto at = static_cast<size_t>(i);
            // Each channel has its own window here, so the dialog's choices are overridden but
            // stay in shown_ for the return to Multi mode.
            analog_[at].SetVisible(1);
            analogFrames_[at].AddSource(&analog_[at]);
            BindFrame(analogFrames_[at], analogX_[at], analogY_[at]);
        }
    }
    UpdateLayout();
}

bool TrvaPlotPanelLogic::ChildShown(int child) const {
    if (child < 0 || child >= kChildWindows) return false;
    return !combined_ || child == 0 || child == kDigitalChild;
}

void TrvaPlotPanelLogic::UpdateLayout() {
    RECT client{50, 20, 650, 170};
    view_.GetClientRect(client);
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    // A child is w - 1 wide; taking off 80 on the left and 20 on the right leaves w - 101 for the
    // plot. With w = 640 that is 539.
    for (auto& frame : analogFrames_) frame.SetRect(kFrameLeft, kFrameTop, w - 1 - 100, kChildHeight - 40);
    digitalFrame_.SetRect(kFrameLeft, kFrameTop, w - 1 - 100, kChildHeight - 40);

    int contentHeight = 0;
    if (combined_) {
        if (created_) {
            view_.PlaceChild(0, 0, 0, w - 1, kChildHeight, true);
            for (int i = 1; i < kAnalogChannels; ++i)
                view_.PlaceChild(i, 0, i * kChildPitch, w - 1, kChildHeight, false);
            view_.PlaceChild(kDigitalChild, 0, kChildPitch, w - 1, kChildHeight, true);
        }
        analogFrames_[0].Update();
        digitalFrame_.Update();
        contentHeight = 378;
    } else {
        if (created_) {
            for (int i = 0; i < kChildWindows; ++i)
                view_.PlaceChild(i, 0, i * kChildPitch, w - 1, kChildHeight, true);
        }
        UpdateFrames();
        contentHeight = 945;
    }

    // The content is 2 or 5 windows of 189 pixels, 378 or 945. In a view 400 high the first gives
    // -22 and hides the bar; the second gives 545, which becomes the scroll range.
    verticalOverflow_ = contentHeight - h;
    if (created_) {
        if (verticalOverflow_ < 0) {
            view_.ShowVScrollBar(false);
        } else {
            view_.ShowVScrollBar(true);
            view_.SetVScrollRange(0, verticalOverflow_);
        }
    }
}

void TrvaPlotPanelLogic::UpdateFrames() {
    for (auto& frame : analogFrames_) frame.Update();
    digitalFrame_.Update();
}

void TrvaPlotPanelLogic::UpdateHScrollRange() {
    // The largest offset the first visible frame can have: 2000 frames with 100 visible give 1900,
    // one bar position per frame. It is negative when more frames are visible than exist, so
    // HScrollPosOf and OnHScroll bound the limit at 0.
    const long long m = static_cast<long long>(dataCount_) - visibleCount_;
    if (m > kHScrollMax) {
        scrollLimit_ = kHScrollMax;
        scrollScale_ = static_cast<double>(m) / kHScrollMax;
        scrollSpan_ = m;
    } else {
        scrollLimit_ = static_cast<int>(m);
        scrollScale_ = 1.0;
        scrollSpan_ = 0;
    }
    view_.SetHScrollRange(0, scrollLimit_);
}

// Position of the first visible frame: trunc((first - data first) / scale),
// at least 0. With a scale the quotient is taken in whole numbers, so that
// the last position and the last frames meet exactly.
int TrvaPlotPanelLogic::HScrollPosOf(int first) const {
    const long long offset = static_cast<long long>(first) - dataFirst_;
    const long long position =
        scrollSpan_ > 0 ? offset * kHScrollMax / scrollSpan_ : offset;
    return static_cast<int>(std::clamp<long long>(position, 0, std::max(0, scrollLimit_)));
}

int TrvaPlotPanelLogic::FirstOfHScrollPos(int position) const {
    const long long offset = scrollSpan_ > 0 ? position * scrollSpan_ / kHScrollMax : position;
    return static_cast<int>(dataFirst_ + offset);
}

// Keeps the pointer, so the buffer has to outlive its use here. Records are indexed from frame 0
// even if the data starts later: 100 .. 199 are 100 frames to scroll through but need 200 records.
// The visible range is left as it was, for the caller to set.
void TrvaPlotPanelLogic::SetTrvaData(const TRVA_PARAMS* buffer, int dataFirst, int dataLast,
                                     int recordRate) {
    trva_ = buffer;
    dataFirst_ = dataFirst;
    dataLast_ = dataLast;
    dataCount_ = dataLast - dataFirst + 1;
    recordRate_ = recordRate;
    // The buffer holds one record for every inner frame up to data last.
    accessor_.SetBuffer(buffer, dataLast >= 0 ? dataLast + 1 : 0);
    if (created_) {
        view_.ShowHScrollBar(true);
        UpdateHScrollRange();
    }
}

void TrvaPlotPanelLogic::SetVisibleRange(int first, int last) {
    visibleFirst_ = first;
    visibleLast_ = last;
    visibleCount_ = last - first + 1;
    // Has to run before HScrollPosOf below, which uses the limit and span worked out here from
    // visibleCount_.
    UpdateHScrollRange();

    int step = 1;
    int interval = 1;
    GraphTicksFor(visibleCount_, &step, &interval);
    auto setRange = [&](TQGraphXAxis& axis) {
        axis.SetMin(first);
        axis.SetMax(last);
        axis.SetOrigin(first);
        axis.SetStep(step);
        axis.SetLabelInterval(interval);
    };
    for (auto& axis : analogX_) setRange(axis);
    setRange(digitalX_);

    if (created_) {
        if (hideHScroll_) {
            view_.ShowHScrollBar(false);
        } else {
            view_.ShowHScrollBar(true);
            view_.SetHScrollPos(HScrollPosOf(first));
        }
        UpdateFrames();
        view_.Invalidate();
    }
}

void TrvaPlotPanelLogic::GetVisibleRange(int* first, int* last) const {
    if (first) *first = visibleFirst_;
    if (last) *last = visibleLast_;
}

void TrvaPlotPanelLogic::SetVScale(int index) {
    // An index outside the table is still remembered, but the axes keep their earlier scale.
    vScaleIndex_ = index;
    if (index < 0 || index >= static_cast<int>(std::size(kVScales))) return;
    for (auto& axis : analogY_) GraphApplyVoltScale(axis, kVScales[index]);
    if (created_) {
        UpdateFrames();
        view_.Invalidate();
    }
}

// The factor 0.1 turns tenths of a frame into frames: at rate 60 with the trigger at frame 30, the
// value 600 is 1 s and the offset -30 / 60 makes it 0.5 s. Rate and trigger are read at the time
// of the call, so a change to either reaches the labels only when this runs again.
void TrvaPlotPanelLogic::SetHUnit(int index) {
    hUnitIndex_ = index;
    const float rate = static_cast<float>(recordRate_);
    const float trigger = static_cast<float>(triggerFrame_);
    const char* title = nullptr;
    double scale = 0.0;
    double offset = 0.0;
    switch (index) {
    case 0:  // seconds from the trigger
        title = "[s]";
        scale = 0.1 / rate;
        offset = -trigger / rate;
        break;
    case 1:  // milliseconds from the trigger
        title = "[ms]";
        scale = 100 / rate;
        offset = -trigger / rate * 1000;
        break;
    case 2:  // frame numbers from the trigger, without 0
        title = "[f]";
        scale = 0.1;
        offset = -trigger;
        break;
    default:
        return;
    }
    auto apply = [&](TQGraphAxis& axis) {
        axis.SetTitle(title);
        axis.SetScale(scale);
        axis.SetOffset(offset);
    };
    for (auto& axis : analogX_) apply(axis);
    apply(digitalX_);
    if (created_) {
        UpdateFrames();
        view_.Invalidate();
    }
}

void TrvaPlotPanelLogic::SetCurrentFrame(int frame) {
    currentFrame_ = frame;
    currentSample_ = 0;
    for (auto& f : analogFrames_) f.SetCurrentFrame(frame);
    digitalFrame_.SetCurrentFrame(frame);
    if (created_) {
        UpdateFrames();
        view_.Invalidate();
    }
}

void TrvaPlotPanelLogic::SetCurrentSample(int frame, int sample) {
    currentFrame_ = frame;
    currentSample_ = sample;
    for (auto& f : analogFrames_) f.SetCurrentSample(frame, sample);
    digitalFrame_.SetCurrentSample(frame, sample);
    if (created_) {
        UpdateFrames();
        view_.Invalidate();
    }
}

void TrvaPlotPanelLogic::OnSize() {
    if (owner_) owner_->CheckTrvaData();
    UpdateLayout();
    // UpdateLayout has just put the windows at their unscrolled places; at position 20 this moves
    // the one at 190 back to 170.
    view_.ScrollChildren(-view_.GetVScrollPos());
    view_.Invalidate();
}

// The position a scroll request asks for: the thumb's, a page (20) or a
// line (3) before or after the old one; false for other requests.
bool GraphScrollRequest(int code, int old, int thumbPosition, int* next) {
    // The result is not bounded here: a page left from 10 gives -10, and GraphVScroll and
    // OnHScroll cut it to their own range.
    switch (code) {
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: *next = thumbPosition; return true;
    case SB_PAGELEFT: *next = old - 20; return true;   // page up
    case SB_PAGERIGHT: *next = old + 20; return true;  // page down
    case SB_LINELEFT: *next = old - 3; return true;    // line up
    case SB_LINERIGHT: *next = old + 3; return true;   // line down
    default: return false;
    }
}

void GraphVScroll(GraphPanelView& view, int code, int thumbPosition, int overflow) {
    const int old = view.GetVScrollPos();
    int next = old;
    if (!GraphScrollRequest(code, old, thumbPosition, &next)) return;
    next = std::max(0, std::min(next, overflow));
    if (next == old) return;
    // Windows move against the bar: going from 0 to 20 shifts them by -20. The shift is relative,
    // so bar and windows must change together.
    view.ScrollChildren(old - next);
    view.SetVScrollPos(next);
}

void TrvaPlotPanelLogic::OnVScroll(int code, int thumbPosition) {
    GraphVScroll(view_, code, thumbPosition, verticalOverflow_);
}

void TrvaPlotPanelLogic::OnHScroll(int code, int thumbPosition) {
    if (owner_) owner_->CheckTrvaData();
    const int old = view_.GetHScrollPos();
    int p = old;
    if (!GraphScrollRequest(code, old, thumbPosition, &p)) return;
    p = std::max(0, std::min(p, scrollLimit_));
    view_.SetHScrollPos(p);
    // The number of visible frames is kept: with 2000 frames from 0 and 100 visible, a page right
    // from 0 gives p = 20 and the range 20 .. 119.
    const int first = FirstOfHScrollPos(p);
    SetVisibleRange(first, first + visibleCount_ - 1);
    view_.Invalidate();
}

bool TrvaPlotPanelLogic::OnRightButtonUp(bool overChildWindow) {
    if (!overChildWindow) return false;
    if (combined_) {
        // The dialog's choices land in shown_ itself, so visibility is applied after it returns.
        // The first frame holds all analog sources in this mode and is the only one to update.
        view_.RunScaleDialog(shown_);
        if (owner_) owner_->CheckTrvaData();
        ApplyAnalogVisibility();
        analogFrames_[0].Update();
        view_.Invalidate();
    }
    return true;
}

void TrvaPlotPanelLogic::HitAndReport(int x, int y, bool release) {
    TQGraphTrvaHitInfo hit;
    // Hits go through the first analog frame in both modes; the other plots have the same
    // rectangle and frame range. A miss reports nothing.
    if (analogFrames_[0].HitTest(x, y, &hit) != TQGRAPH_OK || !owner_) return;
    if (release)
        owner_->GoToFrame(hit.frame);
    else
        owner_->MoveCursor(hit.frame, hit.sample);
}

void TrvaPlotPanelLogic::OnMouseMove(bool leftButtonOnly, int x, int y) {
    if (leftButtonOnly) HitAndReport(x, y, false);
}

void TrvaPlotPanelLogic::OnLeftButtonUp(int x, int y) { HitAndReport(x, y, true); }

void TrvaPlotPanelLogic::DrawChild(int child, QPainter* dc) {
    // ChildShown rejects indexes out of range, which the array access below relies on, as well as
    // windows hidden in Multi mode.
    if (!dc || !ChildShown(child)) return;
    TQGraphPlotFrame& frame =
        child == kDigitalChild ? digitalFrame_ : analogFrames_[static_cast<size_t>(child)];
    frame.Draw(dc);
}

}  // namespace kdx::viewer
