// The graph series' shared state: channel arrays, view window, extremes,
// frame numbering of the source and the polyline reduction.
#include "viewer/analog/graph_series.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "recording_container/zvc_data_from_camera.h"
#include "recording_container/zvc_data_from_file.h"
#include "viewer/shell/ui_labels.h"

namespace {

// Default line colours by channel index; with five entries, the sixth channel starts over with the
// first colour.
constexpr std::array<uint32_t, 5> kColourCycle = {0x1E00E6, 0xFF8200, 0xFFFF00, 0x3200C8, 0x000000};

// Largest / smallest y of a column's extreme points, updated by y.
void WidenColumn(POINT* largest, POINT* smallest, int y) {
    // The caller passes the extremes so that largest->y is not below smallest->y, so y can pass at
    // most one of them and the else is enough.
    if (y > largest->y)
        largest->y = y;
    else if (y < smallest->y)
        smallest->y = y;
}

}  // namespace

// `state` counts the points met in the current pixel column. A column ends up as its first point,
// two extremes and its last point, so a line drawn through them covers the same pixels vertically.
// For y values 5, 3, 8, 1, 6 in one column, the third sets direction 1, the fourth lowers the 3 to
// 1, and the fifth replaces the last point, leaving 5, 1, 8, 6.
void ReducePolylinePoints(POINT* points, int index, int* state, int* direction) {
    if (points[index].x != points[index - 1].x) {
        *state = 1;
    } else if (*state == 1) {
        *state = 2;
    } else if (*state == 2) {
        *state = 3;
        *direction = points[index].y > points[index - 1].y ? 1 : 2;
    } else if (*state == 3) {
        *state = 4;
        // The second and third points of the column hold the extremes. With direction 1 the third
        // (index - 1) is the larger y and the second (index - 2) the smaller; with direction 2
        // they swap.
        WidenColumn(&points[index - *direction], &points[index + *direction - 3], points[index].y);
    } else {
        *state += 1;
        // The column already has its four points, so the new one takes the place of the last. The
        // caller does not advance past state 4, so index stays one past the column and the
        // extremes lie one slot further back than in the branch above.
        points[index - 1] = points[index];
        WidenColumn(&points[index - *direction - 1], &points[index + *direction - 4], points[index].y);
    }
}

// Adds or subtracts a half, then cuts the fraction: 0.125 at scale 100 gives 12.5, then 13.0, so
// 13; -0.125 gives -13. Zero takes the negative branch, and its -0.5 is cut to 0.
int RoundYUnits(float value, int yScale) {
    const float b = value * static_cast<float>(yScale);
    const float r = b > 0.0f ? (b * 10.0f + 5.0f) / 10.0f : (b * 10.0f - 5.0f) / 10.0f;
    return static_cast<int>(std::trunc(r));
}

// Only a reference to the host is kept, so the host must outlive the series.
CKDXGraphSeries::CKDXGraphSeries(GraphSeriesHost& host) : host_(host) {}

// Sizes the per-channel arrays to channelCount_ and fills in defaults. Buffers already present are
// left as they are, so after a change of the channel counts FreeChannelBuffers must run first.
BOOL CKDXGraphSeries::AllocChannelBuffers() {
    if (HasChannelBuffers()) return 1;
    const size_t n = static_cast<size_t>(std::max(channelCount_, 0));
    try {
        for (auto* v : {&minimum_, &maximum_, &rawMinimum_, &rawMaximum_}) v->assign(n, 0.0f);
        for (auto* v : {&minDisplayFrame_, &maxDisplayFrame_, &minInnerFrame_, &maxInnerFrame_, &minSample_,
                        &maxSample_})
            v->assign(n, 0);
        polylineCache_.assign(static_cast<size_t>(analogChannelCount_ + digitalChannelCount_), nullptr);
        // Slope 1 and intercept 0 make the scaled extremes equal the raw ones until a scale is
        // set.
        slope_.assign(n, 1.0f);
        intercept_.assign(n, 0.0f);
        lineWidth_.assign(n, 1);
        lineStyle_.assign(n, 0);
        lineColor_.resize(n);
        for (size_t i = 0; i < n; ++i) lineColor_[i] = kColourCycle[i % kColourCycle.size()];
        channelNames_.assign(n, std::string());
        legendTexts_.assign(n, std::string());
        visible_.assign(n, 1);  // last: marks the buffers as present
    } catch (const std::bad_alloc&) {
        // visible_ is filled last, so it is still empty here and a later call starts over.
        return 0;
    }
    return 1;
}

// Clearing visible_ makes ValidChannel refuse every index, so the getters go back to their
// defaults. The polyline cache holds plain pointers: they are forgotten here, not deleted.
void CKDXGraphSeries::FreeChannelBuffers() {
    for (auto* v : {&minimum_, &maximum_, &rawMinimum_, &rawMaximum_, &slope_, &intercept_}) v->clear();
    for (auto* v : {&minDisplayFrame_, &maxDisplayFrame_, &minInnerFrame_, &maxInnerFrame_, &minSample_, &maxSample_,
                    &lineWidth_, &lineStyle_})
        v->clear();
    lineColor_.clear();
    visible_.clear();
    polylineCache_.clear();
    channelNames_.clear();
    legendTexts_.clear();
}

// The stored rectangle also places the legend columns, in DrawLegendHead.
int CKDXGraphSeries::SetPlotRect(int left, int top, int right, int bottom) {
    plotRect_ = RECT{left, top, right, bottom};
    return UpdatePolylines(plotRect_);
}

int CKDXGraphSeries::GetVisibleChannelCount() const {
    int n = 0;
    // Bounded by the array as well as the count, since channelCount_ can be set while the buffers
    // are absent.
    for (int c = 0; c < channelCount_ && c < static_cast<int>(visible_.size()); ++c) n += visible_[static_cast<size_t>(c)] ? 1 : 0;
    return n;
}

FRAME_PARAMS* CKDXGraphSeries::GetFrameParams(FRAME_PARAMS* out) const {
    if (out) *out = fullFrames_;
    return out;
}

// Per-channel settings; a channel outside the arrays is ignored (getters
// answer the defaults).
void CKDXGraphSeries::SetChannelVisible(BOOL on, int channel) {
    if (ValidChannel(channel)) visible_[static_cast<size_t>(channel)] = on;
}
BOOL CKDXGraphSeries::IsChannelVisible(int channel) const {
    return ValidChannel(channel) ? visible_[static_cast<size_t>(channel)] : 0;
}
void CKDXGraphSeries::SetLineStyle(int style, int channel) {
    if (ValidChannel(channel)) lineStyle_[static_cast<size_t>(channel)] = style;
}
int CKDXGraphSeries::GetLineStyle(int channel) const {
    return ValidChannel(channel) ? lineStyle_[static_cast<size_t>(channel)] : 0;
}
void CKDXGraphSeries::SetLineWidth(int width, int channel) {
    if (ValidChannel(channel)) lineWidth_[static_cast<size_t>(channel)] = width;
}
int CKDXGraphSeries::GetLineWidth(int channel) const {
    return ValidChannel(channel) ? lineWidth_[static_cast<size_t>(channel)] : 1;
}
void CKDXGraphSeries::SetChannelColor(uint32_t colour, int channel) {
    if (ValidChannel(channel)) lineColor_[static_cast<size_t>(channel)] = colour;
}
uint32_t CKDXGraphSeries::GetChannelColor(int channel) const {
    return ValidChannel(channel) ? lineColor_[static_cast<size_t>(channel)] : 0;
}
// The scaled extremes are worked out anew from the raw ones, so repeated changes do not pile up.
// Raw minimum -2 with slope 3 and intercept 1 gives -5.
void CKDXGraphSeries::SetSlope(float slope, int channel) {
    if (!ValidChannel(channel)) return;
    const size_t c = static_cast<size_t>(channel);
    slope_[c] = slope;
    minimum_[c] = rawMinimum_[c] * slope_[c] + intercept_[c];
    maximum_[c] = rawMaximum_[c] * slope_[c] + intercept_[c];
}
float CKDXGraphSeries::GetSlope(int channel) const {
    return ValidChannel(channel) ? slope_[static_cast<size_t>(channel)] : 1.0f;
}
void CKDXGraphSeries::SetIntercept(float intercept, int channel) {
    if (!ValidChannel(channel)) return;
    const size_t c = static_cast<size_t>(channel);
    intercept_[c] = intercept;
    minimum_[c] = rawMinimum_[c] * slope_[c] + intercept_[c];
    maximum_[c] = rawMaximum_[c] * slope_[c] + intercept_[c];
}
float CKDXGraphSeries::GetIntercept(int channel) const {
    return ValidChannel(channel) ? intercept_[static_cast<size_t>(channel)] : 0.0f;
}
// The pointer leads into the stored string, so it holds only until that name changes or the
// buffers are freed.
const char* CKDXGraphSeries::GetChannelName(int channel) const {
    return ValidChannel(channel) ? channelNames_[static_cast<size_t>(channel)].c_str() : "";
}
const std::string& CKDXGraphSeries::GetLegendText(int channel) const {
    // Static, so that the reference returned for an invalid channel stays valid.
    static const std::string kNone;
    return ValidChannel(channel) ? legendTexts_[static_cast<size_t>(channel)] : kNone;
}
float CKDXGraphSeries::GetMinimum(int channel) const {
    return ValidChannel(channel) ? minimum_[static_cast<size_t>(channel)] : 0.0f;
}
float CKDXGraphSeries::GetMaximum(int channel) const {
    return ValidChannel(channel) ? maximum_[static_cast<size_t>(channel)] : 0.0f;
}
CKDXGraphSeries::Extreme CKDXGraphSeries::GetMinimumAt(int channel) const {
    if (!ValidChannel(channel)) return {};
    const size_t c = static_cast<size_t>(channel);
    return {minDisplayFrame_[c], minInnerFrame_[c], minSample_[c]};
}
CKDXGraphSeries::Extreme CKDXGraphSeries::GetMaximumAt(int channel) const {
    if (!ValidChannel(channel)) return {};
    const size_t c = static_cast<size_t>(channel);
    return {maxDisplayFrame_[c], maxInnerFrame_[c], maxSample_[c]};
}

// Takes a sample number, turns it into a display frame by whole division and then into an inner
// frame. At 10 samples a frame with the trigger at inner frame 5, samples 10 and 100 give display
// frames 1 and 10, inner frames 5 and 14, so 10 frames and a span of 100 samples. A later change
// of samplesPerFrame_ does not update the view; set it first.
void CKDXGraphSeries::SetTMin(int s) {
    tMin_ = s;
    viewFrames_.Start = DisplayToInnerFrame(viewFrames_, s / samplesPerFrame_);
    viewFrames_.Total = viewFrames_.End - viewFrames_.Start + 1;
    tSpan_ = samplesPerFrame_ * viewFrames_.Total;
}

void CKDXGraphSeries::SetTMax(int s) {
    tMax_ = s;
    viewFrames_.End = DisplayToInnerFrame(viewFrames_, s / samplesPerFrame_);
    viewFrames_.Total = viewFrames_.End - viewFrames_.Start + 1;
    tSpan_ = samplesPerFrame_ * viewFrames_.Total;
}

void CKDXGraphSeries::SetYMin(int y) {
    yMin_ = y;
    // Can be zero or negative while only one of the two limits has been set; PolylineGeometry
    // replaces a zero range by 1.
    yRange_ = yMax_ - y;
}

void CKDXGraphSeries::SetYMax(int y) {
    yMax_ = y;
    yRange_ = y - yMin_;
}

// Camera number 0 stands for camera 1. The result can be null, so the callers test it before use.
CZvcData* CKDXGraphSeries::SourceRecording() {
    if (cameraSource_) return host_.GetCamera(sourceNumber_ == 0 ? 1 : sourceNumber_);
    if (!host_.HasMainWindow()) return nullptr;
    return host_.GetViewerRecording(sourceNumber_);
}

// The recording is asked on each call, so the answer follows its present display area;
// startSample_ serves only when no recording can be reached.
int CKDXGraphSeries::GetAreaStartSample() {
    CZvcData* data = SourceRecording();
    if (!data) return startSample_;
    return data->GetDisplayAreaStartFrame(data->GetInnerFrame(), 0) * samplesPerFrame_;
}

int CKDXGraphSeries::GetAreaEndSample() {
    CZvcData* data = SourceRecording();
    if (!data) return endSample_;
    return data->GetDisplayAreaEndFrame(data->GetInnerFrame(), 0) * samplesPerFrame_;
}

int CKDXGraphSeries::GetDataMin() {
    bool any = false;
    float best = 0.0f;
    for (size_t c = 0; c < visible_.size() && static_cast<int>(c) < channelCount_; ++c) {
        if (!visible_[c]) continue;
        minimum_[c] = rawMinimum_[c] * slope_[c] + intercept_[c];
        // `any` lets the first visible channel set the value; starting from 0 alone would hide a
        // minimum above zero.
        if (!any || minimum_[c] < best) best = minimum_[c];
        any = true;
    }
    return any ? RoundYUnits(best, yScale_) : 0;
}

int CKDXGraphSeries::GetDataMax() {
    bool any = false;
    float best = 0.0f;
    for (size_t c = 0; c < visible_.size() && static_cast<int>(c) < channelCount_; ++c) {
        if (!visible_[c]) continue;
        maximum_[c] = rawMaximum_[c] * slope_[c] + intercept_[c];
        if (!any || maximum_[c] > best) best = maximum_[c];
        any = true;
    }
    return any ? RoundYUnits(best, yScale_) : 0;
}

// Display frames count 1, 2, ... from the base frame and -1, -2, ... before it, so with base 5,
// frame 1 is inner frame 5 and frame -1 is 4. Frame 0 gives the same inner frame as -1. The base
// comes from fullFrames_; the frames passed in are not used.
int CKDXGraphSeries::DisplayToInnerFrame(FRAME_PARAMS /*frames*/, int displayFrame) {
    CZvcData* data = SourceRecording();
    if (!data) return 0;
    int base = 0;
    if (data->GetUseKeyFrame()) {
        base = fullFrames_.Key;
    } else if (cameraSource_) {
        base = fullFrames_.Trigger;
    } else {
        const int skip = std::max(data->GetMovieParams().SkipRate, 1);
        // The trigger in steps of the skip rate, rounded up once the quotient is above zero:
        // trigger 10 at skip 4 gives 2 remainder 2, so 3, while trigger 3 stays at 0.
        base = fullFrames_.Trigger / skip;
        if (base > 0 && fullFrames_.Trigger % skip != 0) ++base;
    }
    return displayFrame >= 0 ? base + displayFrame - 1 : base + displayFrame;
}

// Works on copies of the frame parameters, so asking for another frame's time does not move the
// recording's current frame.
double CKDXGraphSeries::GetFrameTime(int displayFrame, int unit, int mode) {
    CZvcData* data = SourceRecording();
    if (!data) return 0.0;
    const FRAME_PARAMS inner = data->GetInnerFrame();
    FRAME_PARAMS display = data->GetDisplayFrame(inner, 0);
    display.Current = displayFrame;
    FRAME_PARAMS back = data->DisplayFrameToInnerFrame(display, 0);
    // The time is reckoned with the recording's own inner trigger, not the one that came back from
    // the conversion.
    back.Trigger = inner.Trigger;
    return data->GetDisplayCurrentTime(back, unit, mode);
}

// x0 is where inner frame 0 would fall and y0 where the value 0 falls, with y growing downwards.
// For a rectangle from 0 to 200 high with yMin_ -1000 and range 2000, a unit is 0.1 pixel and y0
// is 100. The floor of one frame prevents a division by zero.
CKDXGraphSeries::Geometry CKDXGraphSeries::PolylineGeometry(int left, int top, int right, int bottom) {
    const int frames = std::max(viewFrames_.Total, 1);
    pixelsPerFrame_ = static_cast<double>(right - left) / frames;
    pixelsPerYUnit_ = static_cast<double>(bottom - top) / (yRange_ != 0 ? yRange_ : 1);
    Geometry g{};
    g.x0 = std::trunc(left - viewFrames_.Start * pixelsPerFrame_);
    g.y0 = std::trunc(yMin_ * pixelsPerYUnit_ + bottom);
    // The overlap of the view and the frames held; s is greater than e when they do not meet.
    g.s = std::max(fullFrames_.Start, viewFrames_.Start);
    g.e = std::min(viewFrames_.End, fullFrames_.End);
    return g;
}

void CKDXGraphSeries::FinishExtremes(int channels) {
    for (size_t c = 0; c < minimum_.size() && static_cast<int>(c) < channels; ++c) {
        minimum_[c] = slope_[c] * rawMinimum_[c] + intercept_[c];
        maximum_[c] = slope_[c] * rawMaximum_[c] + intercept_[c];
        const int trigger = fullFrames_.Trigger;
        // Skips display frame 0: with the trigger at 5, inner frame 5 becomes 1 and inner frame 4
        // becomes -1.
        maxDisplayFrame_[c] = maxInnerFrame_[c] - trigger + (maxInnerFrame_[c] >= trigger ? 1 : 0);
        minDisplayFrame_[c] = minInnerFrame_[c] - trigger + (minInnerFrame_[c] >= trigger ? 1 : 0);
    }
}

GraphPen CKDXGraphSeries::Pen(int channel) const {
    return GraphPen{GetLineStyle(channel), GetLineWidth(channel), GetChannelColor(channel)};
}

// A line too long for one call is cut into pieces, and points beyond maxPieces pieces are not
// drawn. Failures of a single call are shown only with reportSingle, those of pieces in every
// case.
void CKDXGraphSeries::DrawPolyline(GraphSeriesCanvas& dc, const GraphPen& pen, const POINT* points, int count,
                                   int maxPieces, bool reportSingle) {
    if (!points || count < 2) return;
    std::string error;
    if (count <= kGraphMaxPolylinePoints) {
        if (!dc.Polyline(pen, points, count, &error) && reportSingle) dc.ShowError(error);
        return;
    }
    // Pieces share their end points: each starts at the last of the one
    // before.
    int start = 0;
    for (int piece = 0; piece < maxPieces && start < count - 1; ++piece) {
        const int n = std::min(kGraphMaxPolylinePoints, count - start);
        if (!dc.Polyline(pen, points + start, n, &error)) dc.ShowError(error);
        // Steps back one point for the shared end. With 9,000,000 points the pieces start at 0,
        // 3,999,999 and 7,999,998, and the last holds 1,000,002.
        start += n - 1;
    }
}

// The text is stored, so it must be formed again after the series or channel name changes.
void CKDXGraphSeries::FormLegendText(int channel) {
    if (!ValidChannel(channel)) return;
    legendTexts_[static_cast<size_t>(channel)] = seriesName_ + " " + channelNames_[static_cast<size_t>(channel)];
}

// Entries fill a column from top to bottom before the next begins. With 3 rows, entry 4 lands in
// column 1, row 1: its line at y 38, its text at y 32. Rows are counted from y 0, not from the top
// of the plot rectangle.
int CKDXGraphSeries::DrawLegendHead(GraphSeriesCanvas& dc, int k, int channel, int* y) {
    const int rows = std::max(legendRows_, 1);
    const int column = k / rows;
    const int row = k % rows;
    const int x = plotRect_.left + legendWidth_ * column;
    dc.Line(Pen(channel), x, row * 20 + 18, x + 30, row * 20 + 18);
    dc.Text(x + 33, row * 20 + 12, GetLegendText(channel));
    *y = row * 20 + 12;
    // This is the left edge of the column; the widths of line and text are not included.
    return x;
}

std::string CKDXGraphSeries::ValueText(const char* label, double value) {
    char text[128];
    // Text beyond the buffer is cut off, still with its end mark.
    std::snprintf(text, sizeof text, "[%s=%g]", label, value);
    return text;
}

void CKDXGraphSeries::DrawLegendValues(GraphSeriesCanvas& dc, int x, int y, float yMin, float yMax, float tMin,
                                       float tMax) const {
    // A value that is off takes no room, so those after it move left. The advance counts bytes: a
    // text of 7 bytes moves x by 49 pixels.
    auto value = [&](BOOL on, const std::string& text) {
        if (!on) return;
        dc.Text(x, y, text);
        x += 7 * static_cast<int>(text.size());
    };
    value(showYMin_, ValueText(UiLabel(UI_Y_MIN), yMin));
    value(showYMax_, ValueText(UiLabel(UI_Y_MAX), yMax));
    value(showTMin_, ValueText(UiLabel(UI_T_MIN), tMin));
    value(showTMax_, ValueText(UiLabel(UI_T_MAX), tMax));
}
