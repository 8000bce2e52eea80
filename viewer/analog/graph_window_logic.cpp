/*
 * Keeps the state of one graph window and turns it into drawing calls: it owns the curve series,
 * works out the plot rectangle, axis ranges and pixel scales, and answers painting and mouse input
 * through the view and host interfaces. CreateSeries builds the series, UpdateLayout makes the
 * window paintable, and LayoutSeries followed by ComputeScales must run after a change of range or
 * size, because drawing and hit-testing use the scales they leave behind. Time is held in samples,
 * with frame n starting at n times samplesPerFrame_. There is no frame 0, so -1 is followed by 1,
 * and many small corrections below exist for that gap.
 */
#include "viewer/analog/graph_window_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "recording_container/zvc_data_from_camera.h"
#include "recording_container/zvc_data_from_file.h"
#include "viewer/analog/analog_board.h"
#include "viewer/analog/trva_series.h"
#include "viewer/analog/wave_series.h"
#include "viewer/shell/ui_labels.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

// Grid and label steps, tried in this order for both axes.
constexpr std::array<int, 26> kSteps = {1,        2,        5,        10,        50,        100,      200,
                                        500,      1000,     2000,     5000,      10000,     20000,    50000,
                                        100000,   200000,   500000,   1000000,   2000000,   5000000,  10000000,
                                        20000000, 50000000, 100000000, 200000000, 500000000};
// The last step tried is the 24th entry, 100000000, which equals the fallback. When no step is
// wide enough, the pitch left by the loop therefore still belongs to the step returned.
constexpr int kStepsTried = 24;
constexpr int kStepFallback = 100000000;
// Bounds the passes of the grid and label loops, including those for positions outside the plot
// that draw nothing.
constexpr int kMaxGridLines = 50000;
constexpr int kCharWidth = 7;  // label positions assume 7 pixels a character

// Red goes into the lowest byte, the layout of a Windows COLORREF, so Rgb(255, 255, 0) is
// 0x00FFFF.
constexpr uint32_t Rgb(int r, int g, int b) {
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
}
constexpr GraphPen kAxisPen{0, 2, Rgb(100, 100, 100)};
constexpr GraphPen kGridPen{0, 1, Rgb(150, 150, 150)};
constexpr GraphPen kCursorPen{0, 2, Rgb(255, 255, 0)};

int Length(const std::string& s) { return static_cast<int>(s.size()); }

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

const char* TimeUnitLabel(int unit) {
    switch (unit) {
        case 1: return UiLabel(UI_SEC);
        case 2: return UiLabel(UI_MSEC);
        case 3: return UiLabel(UI_MICRO_SEC);
        default: return UiLabel(UI_FRAME);
    }
}

// The first step whose half-step spacing is wider than `minimum` pixels;
// `pitch` gets the spacing of the last step tried. The span is divided in
// doubles, so that the grid keeps the scale of the curves.
int ChooseStep(double extent, int span, double minimum, double* pitch) {
    // With 900 pixels for 100 frames the half-step spacings are 4.5, 9, 22.5 and 45, so a minimum
    // of 25 selects step 10. A span of 0 gives an infinite pitch and step 1, and UsablePitch then
    // keeps the loops from running.
    for (int i = 0; i < kStepsTried; ++i) {
        const int s = kSteps[static_cast<size_t>(i)];
        *pitch = extent / (static_cast<double>(span) / s * 2.0);
        if (*pitch > minimum) return s;
    }
    return kStepFallback;
}

// A spacing the grid and label loops can step by.
bool UsablePitch(double pitch) { return std::isfinite(pitch) && pitch > 0.0; }

}  // namespace

// Gives the length of one frame in the chosen unit: at 500 frames a second, unit 2 yields 1000 /
// 500 = 2 milliseconds. An unknown unit falls back to frames. Without a positive rate it returns
// false and leaves both outputs untouched, so callers keep their earlier unit.
bool GraphTimeFactor(int unit, int rate, int* tUnit, double* tFactor) {
    if (rate <= 0) return false;
    const double r = rate;
    switch (unit) {
        case 0: *tFactor = 1.0; break;
        case 1: *tFactor = 1.0 / r; break;
        case 2: *tFactor = 1000.0 / r; break;
        case 3: *tFactor = 1000000.0 / r; break;
        default:
            *tUnit = 0;
            *tFactor = 1.0;
            return true;
    }
    *tUnit = unit;
    return true;
}

// Number 0 stands for all cameras, and camera 1 then supplies the rate. A missing source gives 0,
// which GraphTimeFactor rejects.
int GraphSourceRecordRate(GraphSeriesHost& host, BOOL camera, int number) {
    if (camera) {
        CZvcDataFromCamera* c = host.GetCamera(number == 0 ? 1 : number);
        return c ? c->GetRecordRate() : 0;
    }
    CZvcDataFromFile* r = host.HasMainWindow() ? host.GetViewerRecording(number) : nullptr;
    return r ? static_cast<int>(r->GetCameraInfoHeader().recordRate) : 0;
}

CZvcData* GraphSourceData(GraphSeriesHost& host, BOOL camera, int number) {
    if (camera) return host.GetCamera(number == 0 ? 1 : number);
    return host.HasMainWindow() ? host.GetViewerRecording(number) : nullptr;
}

GraphWindowLogic::GraphWindowLogic(GraphWindowView& view, GraphWindowHost& host) : view_(view), host_(host) {}

// OnDestroy may already have run by now; clearing the empty lists a second time does no harm.
GraphWindowLogic::~GraphWindowLogic() { OnDestroy(); }

// Only stores the values. CreateSeries reads them to decide which series to build, so this has to
// come first.
void GraphWindowLogic::SetWindow(int windowNumber, BOOL cameraSource, int sourceNumber) {
    windowNumber_ = windowNumber;
    cameraSource_ = cameraSource;
    sourceNumber_ = sourceNumber;
}

void GraphWindowLogic::OnInitDialog() {
    // While this is false OnPaint just fills the client area with white and OnSize only notes the
    // new size. UpdateLayout sets it.
    layoutReady_ = false;
    sourceKind_ = 0;
    tMin_ = 10;
    tMax_ = 10000;
    tSpan_ = 10000;
    yMin_ = -1000;
    yMax_ = 1000;
    ySpan_ = 2000;
    cursorFrame_ = 1;
    cursorSample_ = 0;
    tAuto = yAuto = 1;
    pixelsPerSample_ = pixelsPerYUnit_ = 10.0;
    legendBand_ = 40;
    analogMode = 1;
    followCursor = 0;
    legendsOn = 1;
    showTMin = showTMax = showYMin = showYMax = 0;
    showYCurrent = 1;
    tUnit = yUnit = 0;
    userYUnit_ = "V";
    tFactor = 1.0;
    samplesPerFrame_ = 10;
    yScale_ = 100;
    dragCursor_ = dragMoved_ = dragY_ = dragT_ = false;
    fullRedraw_ = true;
    drawnOnce_ = forceFullRedraw_ = false;
    clientRect_ = view_.ClientRect();
    initialised_ = true;
}

// ---- Series ----

void GraphWindowLogic::AddSeries(std::unique_ptr<CKDXGraphSeries> series) {
    // series_ owns the objects and seriesPtrs_ lists the same ones in the same order. The raw
    // pointers survive growth of series_ because only the owning pointers move, not the objects.
    seriesPtrs_.push_back(series.get());
    series_.push_back(std::move(series));
}

// Rebuilds the list from the current source and returns 1 only if there is at least one series and
// the source has data. Boards are numbered from 0, cameras from 1.
int GraphWindowLogic::CreateSeries() {
    series_.clear();
    seriesPtrs_.clear();
    sourceKind_ = host_.GetGraphSource();
    // At most the room the window has, whatever a board or camera count says.
    auto room = [this](int n) { return std::clamp(n, 0, kGraphWindowMaxSeries - SeriesCount()); };
    try {
        auto addWave = [this](int board) {
            auto wave = std::make_unique<CKDXWaveSeries>(host_);
            wave->SetSourceNumber(sourceNumber_);
            wave->SetBoardIndex(board);
            AddSeries(std::move(wave));
        };
        auto addTrva = [this](int number) {
            auto trva = std::make_unique<CKDXTrvaSeries>(host_);
            trva->SetSourceNumber(number);
            AddSeries(std::move(trva));
        };
        if (cameraSource_) {
            if (IsBoardSource()) {
                ::CKDXAnalogBoard* board = host_.GetAnalogBoard();
                const int boards = room(board ? board->GetBoardCount() : 0);
                for (int b = 0; b < boards; ++b) addWave(b);
            } else {
                const int shown = host_.GetCameraWindowCameras();
                // A negative count means failure, while 0 falls through to a single series for the
                // window's own source number.
                if (shown < 0) return 0;
                if (shown > 0) {
                    const int n = room(shown);
                    for (int c = 1; c <= n; ++c) addTrva(c);
                } else {
                    addTrva(sourceNumber_);
                }
            }
        } else if (IsBoardSource()) {
            const int boards = room(host_.GetViewerBoardCount(sourceNumber_));
            for (int b = 0; b < boards; ++b) addWave(b);
        } else {
            addTrva(sourceNumber_);
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Everything after this needs a series to work with.
    return !series_.empty() && SourceData() ? 1 : 0;
}

CZvcData* GraphWindowLogic::SourceData() { return GraphSourceData(host_, cameraSource_, sourceNumber_); }

void GraphWindowLogic::ApplySeriesSettings() {
    clientRect_ = view_.ClientRect();
    // Must precede the loop: it sets the legend row count and plot rectangle that are handed to
    // each series.
    ComputePlotRect(clientRect_);
    for (CKDXGraphSeries* s : seriesPtrs_) {
        s->SetCameraSource(cameraSource_);
        s->SetLegendRows(legendRows_);
        s->SetPlotRect(plotRect_.left, plotRect_.top, plotRect_.right, plotRect_.bottom);
        s->SetYScale(yScale_);
        s->Reload();
    }
    ShowTitle();
    // Read after the reloads so that it matches the reloaded data. The floor of 1 matters because
    // this value is a divisor throughout.
    if (!series_.empty()) samplesPerFrame_ = std::max(series_.front()->GetSamplesPerFrame(), 1);
}

void GraphWindowLogic::ShowTitle() {
    char title[96];
    std::snprintf(title, sizeof title, "%s %s %02d", UiLabel(UI_GRAPH), UiLabel(UI_WINDOW_NO), windowNumber_);
    std::string text = title;
    if (!cameraSource_ && !series_.empty()) text += " (" + series_.front()->GetSourcePath() + ")";
    view_.SetTitle(text);
}

// The order matters: RecomputeTSpan, reached through UpdateRanges, needs the new samplesPerFrame_,
// and SetTUnit refreshes tFactor in case the recording rate differs. Scales are not computed here,
// so the callers in this class go on with LayoutSeries and ComputeScales.
void GraphWindowLogic::UpdateLayout() {
    if (series_.empty()) return;
    samplesPerFrame_ = std::max(series_.front()->GetSamplesPerFrame(), 1);
    SetTUnit(tUnit);
    clientRect_ = view_.ClientRect();
    ComputePlotRect(clientRect_);
    UpdateRanges();
    layoutReady_ = true;
}

int GraphWindowLogic::RunGraphSetup() {
    if (series_.empty()) return 0;
    // Brings ranges and series up to date before the dialog shows them. Cancelling returns 0
    // without a new layout.
    CheckSeriesData();
    if (view_.RunSetup() != IDOK) return 0;
    UpdateLayout();
    LayoutSeries();
    ComputeScales();
    RedrawAll();
    return 1;
}

void GraphWindowLogic::RedrawAll() {
    // Clearing drawnOnce_ makes the request stick: if SetCurrentFrame resets fullRedraw_ before
    // the paint arrives, OnPaint still draws everything.
    drawnOnce_ = false;
    fullRedraw_ = true;
    view_.Invalidate(false);
}

void GraphWindowLogic::CheckSeriesData() {
    bool changed = false;
    // CheckSource stands on the left of the || so that it runs for each series even after one has
    // reported a change.
    for (CKDXGraphSeries* s : seriesPtrs_) changed = s->CheckSource() || changed;
    if (!changed || !layoutReady_) return;
    // A viewer's window names the side file it now reads.
    ShowTitle();
    // Repeats the whole layout sequence but requests no repaint, since OnPaint itself calls this
    // method. The flags set at the end turn the paint in progress, or the next one, into a full
    // one.
    UpdateLayout();
    LayoutSeries();
    ComputeScales();
    drawnOnce_ = false;
    fullRedraw_ = true;
}

// ---- Main window calls ----

void GraphWindowLogic::SetCurrentFrame(int frame) {
    CheckSeriesData();
    cursorFrame_ = frame;
    // Following moves the time axis under the cursor, which needs a full redraw. Otherwise only
    // the cursor, its label and the legend change, and the short path in OnPaint is enough.
    if (followCursor) {
        CenterOnFrame(frame);
        return;
    }
    fullRedraw_ = false;
    view_.Invalidate(false);
}

void GraphWindowLogic::Reload() {
    if (series_.empty()) return;
    CheckSeriesData();
    UpdateLayout();
    LayoutSeries();
    ComputeScales();
    RedrawAll();
}

// Camera windows ignore this. The series have to be renumbered along with the window because
// GetSeries compares their source numbers with sourceNumber_.
void GraphWindowLogic::SetViewerNumber(int number) {
    if (cameraSource_) return;
    sourceNumber_ = number;
    for (CKDXGraphSeries* s : seriesPtrs_) s->Renumber(number);
    fullRedraw_ = true;
    view_.Invalidate(true);
}

// With source number 0 the index counts through all series from 0. Otherwise only the index of the
// window's own source answers: a window of camera 3 replies to index 2 and gives null for the
// rest.
CKDXGraphSeries* GraphWindowLogic::GetSeries(int index) {
    if (sourceNumber_ == 0) return index >= 0 && index < SeriesCount() ? seriesPtrs_[static_cast<size_t>(index)] : nullptr;
    if (index + 1 != sourceNumber_ || series_.empty()) return nullptr;
    // A window of one camera over an all-camera display still holds a
    // series per shown camera: the one of its own camera answers.
    for (CKDXGraphSeries* s : seriesPtrs_)
        if (s->GetSourceNumber() == sourceNumber_) return s;
    return seriesPtrs_.front();
}

CKDXGraphSeries* GraphWindowLogic::GetBoardSeries(int board) {
    if (!IsBoardSource()) return nullptr;
    for (const auto& s : series_)
        if (auto* wave = dynamic_cast<CKDXWaveSeries*>(s.get()); wave && wave->GetBoardIndex() == board) return wave;
    return nullptr;
}

// Keeps at most the first 19 bytes.
void GraphWindowLogic::SetUserYUnit(const std::string& text) { userYUnit_ = text.substr(0, 19); }

// tMax_ is the start of the last frame, so that frame's own width is added. With 10 samples a
// frame, 10 to 100 covers frames 1 to 10, or 100 samples. From -20 to 30 the absent frame 0
// cancels the extra width, leaving 50 samples for frames -2, -1, 1, 2 and 3.
void GraphWindowLogic::RecomputeTSpan() {
    tSpan_ = (tMin_ < 0 && tMax_ > 0) ? tMax_ - tMin_ : samplesPerFrame_ + tMax_ - tMin_;
}

// Updates the series and the span but not the scales, so follow a change of limits with
// ComputeScales before drawing. The same holds for the three setters after this one.
void GraphWindowLogic::SetTMin(int samples) {
    for (CKDXGraphSeries* s : seriesPtrs_) s->SetTMin(samples);
    tMin_ = samples;
    RecomputeTSpan();
}

void GraphWindowLogic::SetTMax(int samples) {
    for (CKDXGraphSeries* s : seriesPtrs_) s->SetTMax(samples);
    tMax_ = samples;
    RecomputeTSpan();
}

void GraphWindowLogic::SetYMin(int value) {
    for (CKDXGraphSeries* s : seriesPtrs_) s->SetYMin(value);
    yMin_ = value;
    ySpan_ = yMax_ - yMin_;
}

void GraphWindowLogic::SetYMax(int value) {
    for (CKDXGraphSeries* s : seriesPtrs_) s->SetYMax(value);
    yMax_ = value;
    ySpan_ = yMax_ - yMin_;
}

// Without a usable record rate both tUnit and tFactor stay as they were, so the two keep matching.
void GraphWindowLogic::SetTUnit(int unit) {
    const int rate = GraphSourceRecordRate(host_, cameraSource_, sourceNumber_);
    int newUnit = unit;
    double factor = 1.0;
    if (!GraphTimeFactor(unit, rate, &newUnit, &factor)) return;
    tUnit = newUnit;
    tFactor = factor;
}

// ---- Layout and scales ----

void GraphWindowLogic::ComputePlotRect(const RECT& client) {
    plotRect_.left = client.left + 60;
    plotRect_.right = client.right - 40;
    plotRect_.bottom = client.bottom - 40;
    // The series draw their own legends, so they get the same switches from which the entry width
    // below is added up.
    for (CKDXGraphSeries* s : seriesPtrs_) {
        s->SetLegendOn(legendsOn);
        s->SetShowTMax(showTMax);
        s->SetShowTMin(showTMin);
        s->SetShowYMax(showYMax);
        s->SetShowYMin(showYMin);
        s->SetShowYCurrent(showYCurrent);
    }
    if (legendsOn) {
        int width = showTMax ? 331 : 181;
        if (showTMin) width += 120;
        if (showYMax) width += 120;
        if (showYMin) width += 120;
        if (showYCurrent) width += 150;
        for (CKDXGraphSeries* s : seriesPtrs_) s->SetLegendWidth(width);
        // With only the current Y value shown an entry is 181 + 150 = 331 pixels wide. A 900 pixel
        // plot then holds 2 columns, 5 visible channels round up to 3 rows, and the band above the
        // plot becomes (3 + 2) * 20 = 100 pixels.
        const int columns = (plotRect_.right - plotRect_.left) / width;
        int total = 0;
        for (CKDXGraphSeries* s : seriesPtrs_) total += s->GetVisibleChannelCount();
        legendRows_ = columns > 1 ? (total + columns - 1) / columns : total;
        legendBand_ = (legendRows_ + 2) * 20;
    } else {
        for (CKDXGraphSeries* s : seriesPtrs_) s->SetLegendWidth(1);
        legendBand_ = 40;
    }
    plotRect_.top = client.top + legendBand_;
    // A window smaller than its margins still gets a plot one pixel wide and high, so the scales
    // stay positive.
    if (plotRect_.right - plotRect_.left <= 0) plotRect_.right = plotRect_.left + 1;
    if (plotRect_.bottom - plotRect_.top <= 0) plotRect_.bottom = plotRect_.top + 1;
}

// Recomputes the rectangle and hands it to the series; both sides must agree or the curves would
// not line up with the grid.
void GraphWindowLogic::LayoutSeries() {
    clientRect_ = view_.ClientRect();
    ComputePlotRect(clientRect_);
    for (CKDXGraphSeries* s : seriesPtrs_) s->SetPlotRect(plotRect_.left, plotRect_.top, plotRect_.right, plotRect_.bottom);
}

void GraphWindowLogic::UpdateRanges() {
    if (series_.empty()) return;
    CKDXGraphSeries& first = *series_.front();
    // The automatic time range comes from the first series alone, while the automatic Y range
    // below covers all of them.
    if (tAuto) {
        tMin_ = first.GetAreaStartSample();
        tMax_ = first.GetAreaEndSample();
        // An area of 0 to 0 is replaced by frames 1 to 2: with 10 samples a frame that is 10 to
        // 20, a span of 20 samples.
        if (tMin_ == 0 && tMax_ == 0) {
            tMin_ = samplesPerFrame_;
            tMax_ = 2 * samplesPerFrame_;
        }
        RecomputeTSpan();
        for (CKDXGraphSeries* s : seriesPtrs_) {
            s->SetTMin(tMin_);
            s->SetTMax(tMax_);
        }
    }
    if (yAuto) {
        yMin_ = first.GetDataMin() - 1;
        yMax_ = first.GetDataMax() + 1;
        for (size_t i = 1; i < series_.size(); ++i) {
            yMin_ = std::min(yMin_, series_[i]->GetDataMin() - 1);
            yMax_ = std::max(yMax_, series_[i]->GetDataMax() + 1);
        }
        // After the widening by 1, both limits are 0 only if the smallest minimum is 1 and the
        // largest maximum is -1, a minimum above the maximum. A plain range from 0 to just over
        // one scale unit is used instead.
        if (yMin_ == 0 && yMax_ == 0) {
            yMin_ = 0;
            yMax_ = yScale_ + 1;
        }
        ySpan_ = yMax_ - yMin_;
        for (CKDXGraphSeries* s : seriesPtrs_) {
            s->SetYMin(yMin_);
            s->SetYMax(yMax_);
        }
    }
}

void GraphWindowLogic::ComputeScales() {
    const int spf = std::max(samplesPerFrame_, 1);
    // A span the user's drags or edits left empty still divides safely.
    const int tSpan = std::max(tSpan_, 1);
    const double w = plotRect_.right - plotRect_.left;
    // The time step is chosen in whole frames. A label sits on every second grid line, hence the
    // half-step pitch.
    tLabelStep_ = ChooseStep(w, tSpan / spf, 25.0, &gridPitchX_);
    pixelsPerSample_ = w / tSpan;
    // Positive limits are shifted down one frame so that frame 1 counts as 0 and the remainder is
    // taken on a scale without a gap.
    const int t = tMin_ > 0 ? tMin_ - spf : tMin_;
    // Distance from the left edge back to the previous labelled step. If tMin_ is 130, with 10
    // samples a frame, step 10 and 0.9 pixels a sample, 12 % 10 leaves 2 frames or 18 pixels. For
    // negative times the remainder is negative, and the first step lies to the right of the edge.
    gridOffsetX_ = static_cast<int>(std::trunc(static_cast<double>((t / spf) % tLabelStep_) * spf * pixelsPerSample_));
    const double h = plotRect_.bottom - plotRect_.top;
    if (analogMode) {
        const int ySpan = std::max(ySpan_, 1);
        yLabelStep_ = ChooseStep(h, ySpan, 20.0, &gridPitchY_);
        pixelsPerYUnit_ = h / ySpan;
        gridOffsetY_ = static_cast<int>(std::trunc(static_cast<double>(yMin_ % yLabelStep_) * pixelsPerYUnit_));
    } else {
        // Digital mode splits the height into six equal rows, whatever the Y range is.
        gridOffsetY_ = 0;
        gridPitchY_ = h / 6.0;
        pixelsPerYUnit_ = gridPitchY_ / 2.0;
    }
}

void GraphWindowLogic::OnSize() {
    clientRect_ = view_.ClientRect();
    if (!layoutReady_) return;
    CheckSeriesData();
    LayoutSeries();
    ComputeScales();
    fullRedraw_ = true;
    view_.Invalidate(false);
}

void GraphWindowLogic::OnClose() {
    // The host must not delete this object during the call, because members are still written
    // afterwards.
    host_.CloseGraphWindow(windowNumber_);
    layoutReady_ = false;
    initialised_ = false;
}

void GraphWindowLogic::OnDestroy() {
    // The raw pointers go first, so none is left pointing at a destroyed series.
    seriesPtrs_.clear();
    series_.clear();
    layoutReady_ = false;
    initialised_ = false;
}

// ---- Painting ----

void GraphWindowLogic::OnPaint(GraphWindowCanvas& dc) {
    if (!layoutReady_) {
        dc.FillWhite(view_.ClientRect());
        return;
    }
    CheckSeriesData();
    // The short path relies on the previous picture still being in the canvas; if that is in
    // doubt, everything is drawn again.
    if (fullRedraw_ || forceFullRedraw_ || !drawnOnce_) {
        DrawGraph(dc);
        return;
    }
    // Drawing the cursor a second time at its old place removes it, because the line is XORed.
    // This works only while the scales and limits are those it was drawn with.
    DrawCursor(dc, prevCursorFrame_, prevCursorSample_);
    DrawCursor(dc, cursorFrame_, cursorSample_);
    DrawCursorLabel(dc, cursorFrame_, cursorSample_);
    // Clears the legend area only. It stops at 30 pixels above the plot to spare the separator
    // line at 25.
    dc.FillWhite(RECT{clientRect_.left, clientRect_.top, plotRect_.right + 40, plotRect_.top - 30});
    int k = 0;
    // DrawLegend returns how many entries it used, and the running total tells the next series
    // where to continue.
    for (CKDXGraphSeries* s : seriesPtrs_) k += s->DrawLegend(dc, k, cursorFrame_, cursorSample_);
    prevCursorFrame_ = cursorFrame_;
    prevCursorSample_ = cursorSample_;
    // The short path is good for one paint. Unless another cursor move clears the flag again, the
    // next paint draws everything.
    fullRedraw_ = true;
}

void GraphWindowLogic::DrawGraph(GraphWindowCanvas& dc) {
    clientRect_ = view_.ClientRect();
    dc.FillWhite(clientRect_);
    DrawGrid(dc);
    DrawAxisLabels(dc);
    int k = 0;
    for (CKDXGraphSeries* s : seriesPtrs_) {
        s->SetLegendRows(legendRows_);
        k += s->Draw(dc, k, cursorFrame_, cursorSample_);
    }
    // Comes after the curves, so that XORing it out later restores the pixels beneath it.
    DrawCursor(dc, cursorFrame_, cursorSample_);
    DrawCursorLabel(dc, cursorFrame_, cursorSample_);
    prevCursorFrame_ = cursorFrame_;
    prevCursorSample_ = cursorSample_;
    fullRedraw_ = drawnOnce_ = true;
    forceFullRedraw_ = false;
}

void GraphWindowLogic::DrawGrid(GraphWindowCanvas& dc) {
    const RECT& r = plotRect_;
    dc.Line(kAxisPen, r.left, r.bottom, r.right, r.bottom);
    dc.Line(kAxisPen, r.left, r.top, r.left, r.bottom);
    dc.Line(kAxisPen, r.left - 50, r.top - 25, r.right + 30, r.top - 25);
    // Positions stay doubles until they are known to lie inside the plot.
    if (UsablePitch(gridPitchX_)) {
        double start = r.left - gridOffsetX_;
        // A labelled step is two pitches, so the offset can exceed one. With pitch 45 and offset
        // -63 the loop would begin 63 pixels inside the plot; stepping back once adds the line at
        // 18.
        if (std::abs(gridOffsetX_) >= gridPitchX_) start -= gridPitchX_;
        for (int i = 0; i < kMaxGridLines; ++i) {
            const double x = std::trunc(start + i * gridPitchX_);
            if (x < r.left) continue;
            if (x >= r.right) break;
            dc.Line(kGridPen, static_cast<int>(x), r.top, static_cast<int>(x), r.bottom);
        }
    }
    if (UsablePitch(gridPitchY_)) {
        double start = r.bottom + gridOffsetY_;
        // Mirrors the X axis: rows are counted upwards from the bottom, so the start moves down by
        // one pitch.
        if (std::abs(gridOffsetY_) >= gridPitchY_) start += gridPitchY_;
        for (int j = 0; j < kMaxGridLines; ++j) {
            const double y = std::trunc(start - j * gridPitchY_);
            if (y > r.bottom) continue;
            if (y < r.top) break;
            dc.Line(kGridPen, r.left, static_cast<int>(y), r.right, static_cast<int>(y));
        }
    }
}

void GraphWindowLogic::DrawAxisLabels(GraphWindowCanvas& dc) {
    const RECT& r = plotRect_;
    const int spf = std::max(samplesPerFrame_, 1);
    dc.SelectLegendFont();
    if (UsablePitch(gridPitchX_)) {
        const int t = tMin_ > 0 ? tMin_ - spf : tMin_;
        // Truncates towards zero just as the remainder in ComputeScales does, so quotient and
        // pixel offset describe the same step.
        const long long first = static_cast<long long>(t / spf) / tLabelStep_;
        for (int i = 0; i < kMaxGridLines; ++i) {
            const double x = std::trunc(r.left - gridOffsetX_ + i * 2.0 * gridPitchX_);
            if (x < r.left) continue;
            if (x > r.right) break;
            const long long v = (first + i) * tLabelStep_;
            // Undoes the shift for the absent frame 0: step value 0 is labelled as frame 1 and 10
            // as frame 11, while -10 stays -10.
            const double shown = v >= 0 ? static_cast<double>(v) + 1.0 : static_cast<double>(v);
            // Far-off steps still name a frame the recording can convert.
            const int frame = static_cast<int>(std::clamp(shown, -2e9, 2e9));
            const std::string text = Format("%g", tUnit != 0 ? GetFrameTime(frame, tUnit) : shown * tFactor);
            dc.Text(static_cast<int>(x) - kCharWidth * Length(text) / 2, r.bottom + 5, text);
        }
    }
    const std::string unit = std::string("[") + TimeUnitLabel(tUnit) + "]";
    dc.Text(r.right - kCharWidth * Length(unit) + 10, r.bottom + 20, unit);
    if (analogMode) {
        if (UsablePitch(gridPitchY_)) {
            const long long first = yMin_ / yLabelStep_;
            for (int j = 0; j < kMaxGridLines; ++j) {
                const double y = std::trunc(r.bottom + gridOffsetY_ - j * 2.0 * gridPitchY_);
                if (y > r.bottom) continue;
                if (y < r.top) break;
                // Raw values are divided by yScale_ for display: at a scale of 100, a raw 250
                // reads 2.5.
                const double value =
                    static_cast<double>(static_cast<float>((first + j) * yLabelStep_) / static_cast<float>(yScale_));
                const std::string text = Format("%g", value);
                dc.Text(r.left - kCharWidth * Length(text) - 3, static_cast<int>(y) - 7, text);
            }
        }
        std::string yUnitText = "[V]";
        if (yUnit == 1) yUnitText = "[mV]";
        else if (yUnit == 2 || yUnit == 3) yUnitText = "[" + userYUnit_ + "]";
        dc.Text(r.left - kCharWidth * Length(yUnitText) / 2, r.top - 20, yUnitText);
    } else if (UsablePitch(gridPitchY_)) {
        for (int j = 0; j < kMaxGridLines; ++j) {
            const double y = std::trunc(r.bottom + gridOffsetY_ - j * gridPitchY_);
            if (y > r.bottom) continue;
            // Ends a quarter row below the top edge, so the six rows get D1 to D6 and no seventh
            // label appears on the edge.
            if (y < r.top + gridPitchY_ / 4.0) break;
            char text[16];
            std::snprintf(text, sizeof text, "D%d", j + 1);
            dc.Text(r.left - kCharWidth * Length(text) - 3, static_cast<int>(y) - 7, text);
        }
    }
    dc.RestoreFont();
}

void GraphWindowLogic::DrawCursor(GraphWindowCanvas& dc, int frame, int sample) {
    const int spf = std::max(samplesPerFrame_, 1);
    // Counts frames from the left edge. With 10 samples a frame and tMin_ at -20, frame 1 gives 1
    // + 2 = 3, and the correction for the absent frame 0 makes it 2, after frames -2 and -1.
    int f = frame - tMin_ / spf;
    if (frame > 0 && tMin_ < 0) --f;
    const double x0 = std::trunc(static_cast<double>(spf) * f * pixelsPerSample_);
    const double x = std::trunc(sample * pixelsPerSample_ + x0);
    const RECT& r = plotRect_;
    // Off-plot positions draw nothing, so removing such a cursor later also does nothing and the
    // XOR pairs stay matched.
    if (x < 0.0 || x > r.right - r.left) return;
    const int at = r.left + static_cast<int>(x);
    dc.XorLine(kCursorPen, at, r.top - 5, at, r.bottom + 5);
}

void GraphWindowLogic::DrawCursorLabel(GraphWindowCanvas& dc, int frame, int sample) {
    const int spf = std::max(samplesPerFrame_, 1);
    char text[128];
    if (tUnit >= 1 && tUnit <= 3) {
        double step = tFactor / spf;
        if (IsBoardSource()) {
            CZvcData* data = SourceData();
            const int skip = data ? std::max(static_cast<int>(data->GetMovieParams().SkipRate), 1) : 1;
            // For board data, one frame's samples spread over the skipped frames too: at 1 ms a
            // frame, a skip rate of 2 and 10 samples a frame, each sample advances 0.2 ms. A
            // missing source or a rate below 1 counts as 1.
            step = skip * tFactor / spf;
        }
        const double t = GetFrameTime(frame, tUnit) + sample * step;
        std::snprintf(text, sizeof text, "T = %g[%s]", static_cast<double>(static_cast<float>(t)),
                      TimeUnitLabel(tUnit));
    } else {
        std::snprintf(text, sizeof text, "T = %d[%s] %d[%s]", frame, UiLabel(UI_FRAME), sample, UiLabel(UI_INDEX));
    }
    const RECT& r = plotRect_;
    const int w = r.right - r.left;
    dc.SelectLegendFont();
    // The old label must be cleared first, because the short paint path does not wipe the
    // background.
    dc.FillWhite(RECT{r.left + (w - 150) / 2, r.top - 24, r.left + (w + 300) / 2, r.top - 10});
    dc.Text(r.left + (w - 150) / 2, r.top - 23, text);
    dc.RestoreFont();
}

// The series convert through the same recording as the window.
double GraphWindowLogic::GetFrameTime(int frame, int unit) {
    return series_.empty() ? 0.0 : series_.front()->GetFrameTime(frame, unit, 0);
}

// ---- Mouse ----

void GraphWindowLogic::FrameUnder(int x, int* frame, int* sample) const {
    const int spf = std::max(samplesPerFrame_, 1);
    // Inverse of DrawCursor; callers must ensure a positive scale and an x not left of the plot.
    // With tMin_ at -20, 10 samples a frame and 0.9 pixels a sample, 20 pixels in is sample 22:
    // frame -2 + 2 = 0 becomes 1, with sample 2.
    const int s = static_cast<int>(std::trunc((x - plotRect_.left) / pixelsPerSample_));
    int f = tMin_ / spf + s / spf;
    if (tMin_ < 0 && f >= 0) ++f;
    *frame = f;
    *sample = s % spf;
}

void GraphWindowLogic::OnLButtonDown(POINT p) {
    dragStart_ = p;
    // Captured wherever the press lands; OnLButtonUp releases it and clears the drag flags.
    view_.CaptureMouse(true);
    const RECT& r = plotRect_;
    if (p.x < r.left - 5 && p.y > r.top && p.y < r.bottom) {
        dragY_ = true;
    } else if (p.x > r.left && p.x < r.right && p.y > r.bottom + 5) {
        dragT_ = true;
        // Time drags are measured from these limits and the press point, so rounding to whole
        // frames does not add up over many moves.
        dragTMin0_ = dragLastTMin_ = tMin_;
        dragTMax0_ = dragLastTMax_ = tMax_;
    } else if (p.x >= r.left && p.x <= r.right && p.y > r.top && p.y < r.bottom) {
        dragCursor_ = true;
    }
}

void GraphWindowLogic::OnMouseMove(POINT p, bool onlyLeftButton) {
    if (!onlyLeftButton) return;
    CheckSeriesData();
    const int spf = std::max(samplesPerFrame_, 1);
    if (dragY_) {
        const int dy = dragStart_.y - p.y;
        // Waits for more than one unit of movement. At 0.25 pixels a unit, 11 pixels upwards lower
        // both limits by 44, so the span is kept and the curves follow the mouse.
        if (pixelsPerYUnit_ > 0.0 && std::abs(dy) > pixelsPerYUnit_) {
            const int n = static_cast<int>(std::trunc(dy / pixelsPerYUnit_));
            SetYMin(yMin_ - n);
            SetYMax(yMax_ - n);
            // Unlike the time drag, this one shifts the current limits, so each step must start
            // from the new point.
            dragStart_ = p;
            // Without this the next UpdateRanges would replace the dragged limits with the data's
            // own.
            yAuto = 0;
            LayoutSeries();
            ComputeScales();
            RedrawAll();
        }
    } else if (dragT_) {
        const double perFrame = spf * pixelsPerSample_;
        if (perFrame <= 0.0) return;
        const int n = static_cast<int>(std::trunc((dragStart_.x - p.x) / perFrame));
        if (std::abs(n) < 1) return;
        int newMin = dragTMin0_ + n * spf;
        // Sample 0 would be the absent frame 0, so the limit jumps over it in the direction of
        // travel: to frame 1 coming from negative times, to frame -1 coming from positive ones.
        if (newMin == 0) newMin = dragLastTMin_ < 0 ? spf : -spf;
        SetTMin(newMin);
        dragLastTMin_ = newMin;
        const int newMax = dragTMax0_ + n * spf;
        SetTMax(newMax);
        dragLastTMax_ = newMax;
        tAuto = 0;
        LayoutSeries();
        ComputeScales();
        RedrawAll();
    } else if (dragCursor_ && p.x >= plotRect_.left && p.x <= plotRect_.right) {
        dragMoved_ = true;
        if (pixelsPerSample_ > 0.0) {
            int frame = 0, sample = 0;
            FrameUnder(p.x, &frame, &sample);
            SetCursorPosition(frame, sample);
        }
    }
}

void GraphWindowLogic::OnLButtonUp(POINT p) {
    // A click without movement does not change the frame, nor does a release left or right of the
    // plot.
    if (dragCursor_ && dragMoved_ && p.x >= plotRect_.left && p.x <= plotRect_.right && pixelsPerSample_ > 0.0) {
        int frame = 0, sample = 0;
        FrameUnder(p.x, &frame, &sample);
        GoToFrame(frame);
    }
    dragCursor_ = dragMoved_ = dragY_ = dragT_ = false;
    view_.CaptureMouse(false);
}

void GraphWindowLogic::SetCursorPosition(int frame, int sample) {
    cursorFrame_ = frame;
    cursorSample_ = sample;
    int n = frame - tMin_ / std::max(samplesPerFrame_, 1);
    if (n > 0 && tMin_ < 0) --n;
    if (cameraSource_) host_.DispatchToCameraFrame(kPlayPause, n);
    else host_.DispatchToActiveViewer(kPlayPause, n);
    // Only the cursor has moved, so the short paint path will do.
    fullRedraw_ = false;
    view_.Invalidate(false);
}

void GraphWindowLogic::GoToFrame(int frame) {
    CZvcData* data = SourceData();
    if (!data) return;
    const FRAME_PARAMS inner = data->GetInnerFrame();
    // The graph counts in display frames, the player in inner ones. The current position is
    // converted to serve as a template, only its frame number is replaced, and the result is
    // converted back.
    FRAME_PARAMS display = data->GetDisplayFrame(inner, 0);
    display.Current = frame;
    const FRAME_PARAMS back = data->DisplayFrameToInnerFrame(display, 0);
    if (cameraSource_) host_.DispatchToCameraFrame(kPlayGoFrame, back.Current);
    else host_.DispatchToActiveViewer(kPlayGoFrame, back.Current);
}

void GraphWindowLogic::CenterOnFrame(int frame) {
    const int spf = std::max(samplesPerFrame_, 1);
    // With 10 samples a frame and a span of 100, half is 5. Frame 50 then gives limits 450 to 540,
    // and frame 3 gives -30 to 70: ten frames both times, since the shifts below step over the
    // absent frame 0.
    const int half = tSpan_ / (2 * spf);
    int newMin = spf * (frame - half - 1);
    if (newMin >= 0 || frame < 0) newMin += spf;
    int newMax = spf * (half + frame - 1);
    if (newMax >= 0 && frame < 0) newMax += spf;
    // When the span is a single frame, half is 0 and the upper limit can land one frame below the
    // lower one.
    newMax = std::max(newMax, newMin);
    // tAuto is left alone, so with automatic time on, the next UpdateLayout returns to the range
    // of the data.
    SetTMin(newMin);
    SetTMax(newMax);
    LayoutSeries();
    ComputeScales();
    fullRedraw_ = true;
    view_.PaintNow();
}

}  // namespace kdx::viewer
