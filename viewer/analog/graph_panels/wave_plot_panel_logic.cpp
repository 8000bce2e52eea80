/*
 * Turns wave samples, a visible range and a cursor position into plots, with one frame per channel
 * or all channels in frame 0. SetWaveData fills the shared accessor_ that the sources read, the
 * range, scale and unit setters adjust the axes, and Refresh updates the frames and repaints.
 * SetWaveData and SetVisibleRange may run before OnInitDialog, as they touch the window only once
 * created_ is set. currentSample_ and the frames' cursor include sampleOffset_, while samples
 * exchanged with the owner do not.
 */
#include "viewer/analog/graph_panels/wave_plot_panel_logic.h"

#include <QPainter>
#include <algorithm>
#include <iterator>

#include "platform/modal_dialog.h"
#include "viewer/analog/graph_panels/trva_plot_panel_logic.h"

namespace kdx::viewer {

namespace {

constexpr int kFrameLeft = 80;  // room for the vertical axis labels
constexpr int kFrameTop = 20;

// Vertical scales of the wave axes.
constexpr GraphVoltScale kVScales[] = {
    {-1000, 1000, 100, 500}, {-500, 500, 50, 250}, {-250, 250, 25, 125},
    {-125, 125, 10, 50},     {-100, 100, 10, 50},
};

constexpr COLORREF kChannelColors[WavePlotPanelLogic::kMaxChannels] = {
    TQGraphRgb(130, 0, 0),     TQGraphRgb(0, 0, 130),     TQGraphRgb(0, 130, 0),
    TQGraphRgb(130, 0, 130),   TQGraphRgb(130, 130, 0),   TQGraphRgb(130, 130, 130),
    TQGraphRgb(180, 0, 0),     TQGraphRgb(0, 180, 0),     TQGraphRgb(0, 0, 180),
    TQGraphRgb(180, 0, 180),   TQGraphRgb(180, 180, 0),   TQGraphRgb(180, 180, 180),
    TQGraphRgb(180, 0, 130),   TQGraphRgb(180, 130, 0),   TQGraphRgb(0, 180, 130),
    TQGraphRgb(180, 130, 130), TQGraphRgb(130, 0, 180),   TQGraphRgb(130, 180, 0),
    TQGraphRgb(0, 130, 180),   TQGraphRgb(130, 130, 180), TQGraphRgb(230, 0, 0),
    TQGraphRgb(0, 230, 0),     TQGraphRgb(0, 0, 230),     TQGraphRgb(230, 0, 230),
    TQGraphRgb(230, 230, 0),   TQGraphRgb(230, 230, 230), TQGraphRgb(230, 0, 0),
    TQGraphRgb(0, 230, 0),     TQGraphRgb(0, 0, 230),     TQGraphRgb(230, 0, 230),
    TQGraphRgb(230, 230, 0),   TQGraphRgb(0, 0, 0),
};

// a x b / c in 64 bits, 0 for a zero divisor (a header without rates).
int Rescale(int a, int b, int c) {
    if (c == 0) return 0;
    // Multiplied before dividing to keep precision: frame 30 at 1000 samples and 60 frames a
    // second gives 30 * 1000 / 60 = 500, where dividing first would give 480. The quotient is cut
    // toward zero.
    const long long r = static_cast<long long>(a) * b / c;
    return static_cast<int>(std::clamp<long long>(r, INT32_MIN, INT32_MAX));
}

}  // namespace

WavePlotPanelLogic::WavePlotPanelLogic(WavePlotPanelView& view, WavePlotPanelOwner* owner)
    : view_(view), owner_(owner) {
    show_.fill(1);
}

// SetWaveData has to come first, because windows and sources are set up for the channelCount_ of
// this moment. created_ is set last, so the layout done inside SetDisplayMode leaves the windows
// and the vertical bar alone.
void WavePlotPanelLogic::OnInitDialog() {
    frameMode_ = TQGRAPH_MODE_FIXED;
    view_.MakeChildren(channelCount_);
    for (int i = 0; i < channelCount_; ++i) {
        const auto at = static_cast<size_t>(i);
        view_.PlaceChild(i, 0, i * kChildPitch, kDefaultWidth, kChildHeight, true);
        GraphStyleAxis(xAxes_[at]);
        GraphStyleAxis(yAxes_[at]);
        sources_[at].SetChannel(i);
        sources_[at].SetBuffer(&accessor_);
        sources_[at].SetColor(kChannelColors[i]);
        sources_[at].SetVisible(show_[at]);
    }
    SetDisplayMode(combined_);
    view_.ShowHScrollBar(true);
    UpdateHScrollRange();
    view_.SetHScrollPos(std::max(firstSample_, visibleFirst_));
    created_ = true;
}

// Ticks, mode, scale and unit return to their defaults, while the data, the visible range and the
// sample offset stay for the next OnInitDialog.
void WavePlotPanelLogic::OnDestroy() {
    view_.MakeChildren(0);
    show_.fill(1);
    combined_ = 1;
    vScaleIndex_ = 0;
    hUnitIndex_ = 0;
    created_ = false;
}

void WavePlotPanelLogic::BindFrame(int i) {
    TQGraphWaveFrame& frame = frames_[static_cast<size_t>(i)];
    frame.SetMode(frameMode_);
    frame.SetXAxis(&xAxes_[static_cast<size_t>(i)]);
    frame.SetYAxis(&yAxes_[static_cast<size_t>(i)]);
    frame.SetCurrentSample(currentSample_);
}

void WavePlotPanelLogic::SetDisplayMode(BOOL combined) {
    // Every frame gives up every source: no source is left behind when the
    // channel count changed since the last mode.
    for (auto& frame : frames_)
        for (auto& source : sources_) frame.RemoveSource(&source);
    combined_ = combined ? 1 : 0;
    view_.SetVScrollPos(0);
    for (int i = 0; i < channelCount_; ++i) {
        const auto at = static_cast<size_t>(i);
        if (combined_) {
            sources_[at].SetVisible(show_[at]);
            frames_[0].AddSource(&sources_[at]);
        } else {
            // Each channel has its own window here, so the ticks do not apply; show_ keeps them
            // for the return to combined mode.
            sources_[at].SetVisible(1);
            frames_[at].AddSource(&sources_[at]);
            BindFrame(i);
        }
    }
    if (combined_) BindFrame(0);
    UpdateLayout();
}

bool WavePlotPanelLogic::ChildShown(int child) const {
    if (child < 0 || child >= channelCount_) return false;
    return !combined_ || child == 0;
}

void WavePlotPanelLogic::UpdateLayout() {
    RECT client{50, 20, 650, 170};
    view_.GetClientRect(client);
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    for (auto& frame : frames_) frame.SetRect(kFrameLeft, kFrameTop, w - 1 - 100, kChildHeight - 40);

    int contentHeight = kChildHeight;
    if (combined_) {
        if (created_) {
            view_.PlaceChild(0, 0, 0, w - 1, kChildHeight, true);
            for (int i = 1; i < channelCount_; ++i)
                view_.PlaceChild(i, 0, i * kChildPitch, w - 1, kChildHeight, false);
        }
        frames_[0].Update();
    } else {
        if (created_) {
            for (int i = 0; i < channelCount_; ++i)
                view_.PlaceChild(i, 0, i * kChildPitch, w - 1, kChildHeight, true);
        }
        UpdateFrames();
        contentHeight = kChildHeight * channelCount_;
    }
    // How far the content reaches past the client area: four separate plots make 4 * 189 = 756, so
    // a client height of 300 leaves 456 to scroll. A negative value means that everything fits and
    // the bar is hidden.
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

void WavePlotPanelLogic::UpdateFrames() {
    for (int i = 0; i < channelCount_; ++i) frames_[static_cast<size_t>(i)].Update();
}

void WavePlotPanelLogic::Refresh() {
    if (!created_) return;
    UpdateFrames();
    view_.Invalidate();
}

void WavePlotPanelLogic::UpdateHScrollRange() {
    // The highest position puts the last sample at the right edge: 1000 samples with 200 visible
    // give 999 - 200 + 1 = 800. When the view is wider than the data, the range shrinks to
    // firstSample_ alone.
    view_.SetHScrollRange(firstSample_, std::max(firstSample_, lastSample_ - visibleCount_ + 1));
}

void WavePlotPanelLogic::SetWaveData(const ADFILEHEADER* header, const double* data) {
    header_ = header;
    data_ = data;
    // Counts from the header are kept within what the panel and the table
    // can hold: negative counts become 0, more than 32 channels show 32.
    samplesPerChannel_ = header ? std::max(0, header->samplesPerChannel) : 0;
    channelCount_ = header ? std::clamp(header->channels, 0, kMaxChannels) : 0;
    samplingRate_ = header ? header->waveFrequency : 0;
    frameRate_ = header ? header->imageFrequency : 0;
    firstSample_ = 0;
    lastSample_ = samplesPerChannel_ - 1;
    accessor_.SetBuffer(data, samplesPerChannel_, channelCount_, samplingRate_, frameRate_);
    if (created_) {
        view_.ShowHScrollBar(true);
        UpdateHScrollRange();
    }
}

void WavePlotPanelLogic::SetVisibleRange(int first, int last) {
    visibleFirst_ = first;
    visibleLast_ = last;
    visibleCount_ = last - first + 1;
    int step = 1;
    int interval = 1;
    GraphTicksFor(visibleCount_, &step, &interval);
    // Axes past channelCount_ are set too, so a later recording with more channels finds them
    // ready.
    for (auto& axis : xAxes_) {
        axis.SetMin(first);
        axis.SetMax(last);
        axis.SetOrigin(first);
        axis.SetStep(step);
        axis.SetLabelInterval(interval);
    }
    if (created_) {
        view_.ShowHScrollBar(true);
        UpdateHScrollRange();
        view_.SetHScrollPos(std::max(firstSample_, first));
        Refresh();
    }
}

void WavePlotPanelLogic::GetVisibleRange(int* first, int* last) const {
    if (first) *first = visibleFirst_;
    if (last) *last = visibleLast_;
}

void WavePlotPanelLogic::SetVScale(int index) {
    vScaleIndex_ = index;
    // An index outside 0 to 4 is remembered but leaves the axes as they were. Index 0 spans -1000
    // to 1000 hundredths, which is -10 to 10 V.
    if (index < 0 || index >= static_cast<int>(std::size(kVScales))) return;
    for (auto& axis : yAxes_) GraphApplyVoltScale(axis, kVScales[index]);
    Refresh();
}

void WavePlotPanelLogic::SetHUnit(int index) {
    hUnitIndex_ = index;
    const float s = static_cast<float>(samplingRate_);
    const float r = static_cast<float>(frameRate_);
    const float t = static_cast<float>(triggerFrame_);
    const char* title = nullptr;
    double scale = 0.0;
    double offset = 0.0;
    // With 1000 samples and 60 frames a second and trigger frame 30, [s] gets scale 0.001 and
    // offset -0.5, [ms] 1 and -500, and [f] 0.06 and -30, so scale * sample + offset is 0 at
    // sample 500, the trigger. The rates are read only during this call, so it has to run again
    // after SetWaveData brings other rates.
    switch (index) {
    case 0: title = "[s]"; scale = 1 / s; offset = -t / r; break;
    case 1: title = "[ms]"; scale = 1000 / s; offset = -t / r * 1000; break;
    case 2: title = "[sa]"; scale = 1.0; offset = 0.0; break;
    case 3: title = "[f]"; scale = r / s; offset = -t; break;
    default: return;
    }
    for (auto& axis : xAxes_) {
        axis.SetTitle(title);
        axis.SetScale(scale);
        axis.SetOffset(offset);
    }
    Refresh();
}

void WavePlotPanelLogic::SetCurrentFrame(int frame) {
    currentFrame_ = frame;
    const int p = Rescale(frame, samplingRate_, frameRate_) + sampleOffset_;
    for (auto& f : frames_) f.SetCurrentSample(p);
    // std::clamp needs low <= high; the inner max provides that when there are no samples and
    // lastSample_ is -1.
    currentSample_ = std::clamp(p, firstSample_, std::max(firstSample_, lastSample_));
    Refresh();
}

void WavePlotPanelLogic::SetCurrentSample(int sample) {
    const int p = sample + sampleOffset_;
    for (auto& f : frames_) f.SetCurrentSample(p);
    currentSample_ = p;
    // The frame comes from the sample without the offset: at 1000 samples and 60 frames a second,
    // sample 500 with offset 10 puts the cursor at 510 but still belongs to frame 30.
    currentFrame_ = Rescale(sample, frameRate_, samplingRate_);
    Refresh();
}

void WavePlotPanelLogic::OnSize() {
    UpdateLayout();
    // UpdateLayout places the children as if scrolled to the top, so they are moved up again by
    // the current scroll position.
    view_.ScrollChildren(-view_.GetVScrollPos());
    view_.Invalidate();
}

void WavePlotPanelLogic::OnVScroll(int code, int thumbPosition) {
    GraphVScroll(view_, code, thumbPosition, verticalOverflow_);
}

void WavePlotPanelLogic::OnHScroll(int code, int thumbPosition) {
    int p = view_.GetHScrollPos();
    if (!GraphScrollRequest(code, p, thumbPosition, &p)) return;
    // The max comes last, so a view wider than the data ends at 0 rather than at a negative
    // position.
    p = std::max(0, std::min(p, samplesPerChannel_ - visibleCount_));
    view_.SetHScrollPos(p);
    SetVisibleRange(p, p + visibleCount_ - 1);
    view_.Invalidate();
}

bool WavePlotPanelLogic::OnRightButtonUp(bool overChildWindow) {
    if (!overChildWindow) return false;
    const int before = sampleOffset_;
    int value = before;
    if (combined_) {
        WaveChannelChoice choice;
        for (int i = 0; i < kMaxChannels; ++i) {
            const auto at = static_cast<size_t>(i);
            const bool inData = i < channelCount_;
            // Boxes beyond the recording's channels appear unticked and disabled, and the loop
            // after the dialog skips them, so their show_ values survive.
            choice.ticked[at] = inData ? show_[at] : 0;
            choice.enabled[at] = inData ? 1 : 0;
        }
        choice.lower = firstSample_;
        choice.upper = lastSample_;
        choice.value = sampleOffset_;
        choice.current = currentSample_;
        view_.RunChannelDialog(choice);
        for (int i = 0; i < channelCount_; ++i) {
            const auto at = static_cast<size_t>(i);
            show_[at] = choice.ticked[at];
            sources_[at].SetVisible(show_[at]);
        }
        value = choice.value;
    } else {
        WaveOffsetChoice choice{firstSample_, lastSample_, sampleOffset_, currentSample_};
        view_.RunSampleOffsetDialog(choice);
        value = choice.value;
    }
    if (owner_) {
        owner_->SetSampleOffset(value);
        // currentSample_ was formed with the old offset, so that one is subtracted to report the
        // bare sample: 510 with an old offset of 10 gives 500.
        owner_->SetCurrentSample(currentSample_ - before);
    }
    frames_[0].Update();
    view_.Invalidate();
    return true;
}

// The frame handed on is the hit sample's own frame in the data's rates,
// with the sample offset taken off, so that it matches SetCurrentSample.
void WavePlotPanelLogic::HitAndReport(int x, int y, bool release) {
    TQGraphWaveHitInfo hit;
    if (frames_[0].HitTest(x, y, &hit) != TQGRAPH_OK || !owner_) return;
    // A hit on plotted sample 510 with offset 10 is reported as 500, and SetCurrentSample(500)
    // puts the cursor back at 510.
    const int sample = hit.sample - sampleOffset_;
    owner_->SetCurrentSample(sample);
    if (release) owner_->GoToFrame(Rescale(sample, frameRate_, samplingRate_));
}

void WavePlotPanelLogic::OnMouseMove(bool leftButtonOnly, int x, int y) {
    if (leftButtonOnly) HitAndReport(x, y, false);
}

void WavePlotPanelLogic::OnLeftButtonUp(int x, int y) { HitAndReport(x, y, true); }

void WavePlotPanelLogic::DrawChild(int child, QPainter* dc) {
    // ChildShown also rejects numbers outside 0 to channelCount_ - 1, which keeps the index into
    // frames_ valid.
    if (!dc || !ChildShown(child)) return;
    frames_[static_cast<size_t>(child)].Draw(dc);
}

}  // namespace kdx::viewer
