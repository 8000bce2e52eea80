/*
 * Decides what the graph form shows, working through the view, host and panel interfaces instead
 * of widgets. BindData must come first: it stores the header and sample pointers, picks the
 * visible range and sets bound_, without which the other entry points do nothing. Frame and sample
 * positions then flow to the plot panel and end in ShowReadouts, which prints the channel values.
 * A jump started in the plot leaves through GoToFrame, and a one-shot flag swallows the next
 * position call so that it does not act on the plot again.
 */
#include "viewer/analog/graph_document_logic.h"

#include <algorithm>
#include <cstdio>

namespace kdx::viewer {

namespace {

constexpr int kHalfVisibleSamples = 1000;
constexpr int kMaxVisibleSamples = 2000;
constexpr int kFirstPageSamples = 512;
constexpr int kSliderMin = 20;
constexpr int kSliderMax = 4000;
constexpr int kShortReadouts = 8;
constexpr int kDefaultScaleIndex = 2;

}  // namespace

int GraphFormViewLogic::ReadoutId(int i) {
    // The ids have gaps, so they cannot be computed in one step: channel 8 is 1277, channel 9 is
    // 1279 and channel 32 is 1302.
    if (i == 1) return 1262;
    if (i <= 8) return 1271 + (i - 2);  // 1271-1277
    return 1279 + (i - 9);              // 1279-1302
}

GraphFormViewLogic::GraphFormViewLogic(GraphFormViewView& view, GraphFormViewHost& host, WavePlotPanelLogic& panel)
    : view_(view), host_(host), panel_(panel) {}

bool GraphFormViewLogic::TakeEcho() {
    // Reading the flag clears it, so one jump suppresses one call only.
    if (!echoPending_) return false;
    echoPending_ = false;
    return true;
}

void GraphFormViewLogic::BindData(const ADFILEHEADER* header, const double* samples) {
    if (!header || !samples) return;
    // Only the pointers are kept. ShowReadouts reads through them later, so the buffers must stay
    // alive while the form is in use.
    header_ = header;
    samples_ = samples;
    // At least one sample keeps lastSample_ at 0 or more, which the clamps below need as a valid
    // upper bound.
    samplesPerChannel_ = std::max(1, header->samplesPerChannel);
    firstSample_ = 0;
    lastSample_ = samplesPerChannel_ - 1;
    currentSample_ = 0;
    triggerFrame_ = 0;
    panel_.SetWaveData(header, samples);
    panel_.SetDisplayMode(multiDisplay_);
    view_.SetChecked(IDC_MULTI, multiDisplay_ != 0);
    view_.SetChecked(IDC_SEPARATE, multiDisplay_ == 0);
    // The reader has checked the counts against the samples it read.
    channelCount_ = std::clamp(header->channels, 1, kWaveMaxChannels);
    samplingRate_ = header->waveFrequency;
    frameRate_ = header->imageFrequency;

    int start = firstSample_;
    int end = lastSample_;
    if (!showAllSamples_) {
        if (firstSample_ <= currentSample_ && currentSample_ <= lastSample_) {
            // With 10000 samples and the position at 0, half is 5000 and d is 1000. That gives
            // -1000 to 1000, cut to 0 to 1000, and the slider is set to 1001.
            const int half = (lastSample_ - firstSample_ + 1) / 2;
            const int d = std::min(half, kHalfVisibleSamples);
            start = currentSample_ - d;
            end = std::min(start + kMaxVisibleSamples, currentSample_ + half);
            start = std::max(start, firstSample_);
            end = std::min(end, lastSample_);
        } else {
            start = firstSample_;
            end = std::min(firstSample_ + kFirstPageSamples - 1, lastSample_);
        }
        view_.SetSliderRange(kSliderMin, std::min(lastSample_, kSliderMax));
        view_.SetSliderPos(end - start + 1);
    }
    panel_.SetVisibleRange(start, end);
    view_.EnableControl(IDC_SLIDER, !showAllSamples_);
    // Index 2 is the default in both combos: -2.5 to +2.5 volts, and samples as the horizontal
    // unit. Each load returns to it.
    vScale_ = hUnit_ = kDefaultScaleIndex;
    view_.SelectCombo(IDC_V_SCALE, vScale_);
    view_.SelectCombo(IDC_H_UNIT, hUnit_);
    panel_.SetTriggerFrame(triggerFrame_);
    panel_.SetVScale(vScale_);
    panel_.SetHUnit(hUnit_);
    view_.CreatePanel();
    // Set before the calls below, which would return at once while it is false.
    bound_ = true;
    UpdateReadoutControls();
    SetSampleOffset(0);
    SetCurrentSample(currentSample_);
}

void GraphFormViewLogic::SetCurrentFrame(int frame) {
    if (!bound_ || TakeEcho()) return;
    panel_.SetCurrentFrame(frame);
    // Without a frame rate the file gives no samples per frame.
    const long long sample = frameRate_ > 0 ? static_cast<long long>(frame) * samplingRate_ / frameRate_ : 0;
    // Multiplying before dividing keeps the fraction: at 1000 samples and 30 frames per second,
    // frame 10 is sample 333, not 330. The 64-bit value is clamped before it is narrowed to int.
    ShowReadouts(static_cast<int>(std::clamp<long long>(sample + sampleOffset_, 0, lastSample_)));
}

void GraphFormViewLogic::SetTriggerFrame(int frame) {
    if (!bound_ || TakeEcho()) return;
    triggerFrame_ = frame;
    panel_.SetTriggerFrame(frame);
    panel_.SetHUnit(hUnit_);
}

void GraphFormViewLogic::SetSampleOffset(int offset) {
    if (!bound_ || TakeEcho()) return;
    sampleOffset_ = offset;
    panel_.SetSampleOffset(offset);
}

void GraphFormViewLogic::SetCurrentSample(int sample) {
    if (!bound_ || TakeEcho()) return;
    panel_.SetCurrentSample(sample);
    ShowReadouts(sample + sampleOffset_);
}

void GraphFormViewLogic::GoToFrame(int frame) {
    if (!bound_ || TakeEcho()) return;
    // Set before the host is called, because the resulting position call may arrive before
    // GoToFrame returns.
    echoPending_ = true;
    host_.GoToFrame(frame);
}

void GraphFormViewLogic::ShowReadouts(int s) {
    s = std::clamp(s, 0, lastSample_);
    char text[64];
    std::snprintf(text, sizeof text, "Sample : %d  (offset : %d)", s, sampleOffset_);
    view_.SetControlText(IDC_SAMPLE, text);
    const int n = view_.IsChecked(IDC_READOUT_ALL) ? channelCount_ : std::min(channelCount_, kShortReadouts);
    for (int i = 1; i <= n; ++i) {
        // Samples are stored channel after channel: with 1000 per channel, sample 5 of channel 2
        // is at index 1005. The size_t casts keep the product from overflowing an int.
        const double value = samples_[static_cast<size_t>(i - 1) * static_cast<size_t>(samplesPerChannel_) +
                                      static_cast<size_t>(s)];
        std::snprintf(text, sizeof text, "%02d : %3.3f", i, value);
        view_.SetControlText(ReadoutId(i), text);
    }
}

void GraphFormViewLogic::UpdateReadoutControls() {
    const bool all = view_.IsChecked(IDC_READOUT_ALL);
    view_.ShowControl(IDC_GROUP_TALL, all);
    view_.ShowControl(IDC_GROUP_SHORT, !all);
    for (int i = 1; i <= kReadouts; ++i) {
        if (i > kShortReadouts) view_.ShowControl(ReadoutId(i), all);
        // With 16 channels the short group enables 1 to 8. The tall one enables 1 to 16 and shows
        // 17 to 32 greyed out.
        view_.EnableControl(ReadoutId(i), i <= (all ? channelCount_ : std::min(channelCount_, kShortReadouts)));
    }
    view_.LayoutPanel(all ? IDC_GROUP_TALL : IDC_GROUP_SHORT);
}

void GraphFormViewLogic::OnSize() {
    if (bound_) view_.LayoutPanel(view_.IsChecked(IDC_READOUT_ALL) ? IDC_GROUP_TALL : IDC_GROUP_SHORT);
}

void GraphFormViewLogic::OnReadoutAllClicked() {
    if (bound_) UpdateReadoutControls();
}

void GraphFormViewLogic::OnSlider() {
    if (!bound_) return;
    const int w = view_.GetSliderPos();
    int first = 0;
    int last = 0;
    panel_.GetVisibleRange(&first, &last);
    // The new width is laid around the middle of the old range: 0 to 1000 has its centre at 500,
    // so a width of 500 gives 250 to 750.
    const int centre = first + (last - first + 1) / 2;
    int start = centre - w / 2;
    int end = centre + w / 2;
    // Past the end, the range is moved left and keeps its width: with a last sample of 999, a
    // centre of 900 and a width of 400, 700 to 1100 becomes 599 to 999.
    if (end > lastSample_) {
        end = lastSample_;
        start = lastSample_ - 2 * (w / 2);
    }
    if (start < firstSample_) {
        start = firstSample_;
        end = std::min(end, lastSample_);
    }
    panel_.SetVisibleRange(start, end);
}

void GraphFormViewLogic::OnAllClicked(bool checked) {
    if (!bound_) return;
    showAllSamples_ = checked ? 1 : 0;
    view_.EnableControl(IDC_SLIDER, !showAllSamples_);
    // Leaving the full view starts again at the first sample, not at the range shown earlier.
    if (showAllSamples_)
        panel_.SetVisibleRange(firstSample_, lastSample_);
    else
        panel_.SetVisibleRange(firstSample_, std::min(lastSample_, view_.GetSliderPos()));
}

void GraphFormViewLogic::OnMultiClicked() {
    if (!bound_) return;
    // The panel is told only when the mode changes, so clicking the button that is already
    // selected costs nothing.
    if (!multiDisplay_) panel_.SetDisplayMode(1);
    multiDisplay_ = 1;
}

void GraphFormViewLogic::OnSeparateClicked() {
    if (!bound_) return;
    if (multiDisplay_) panel_.SetDisplayMode(0);
    multiDisplay_ = 0;
}

void GraphFormViewLogic::OnVScaleChanged(int index) {
    // A combo reports -1 when nothing is selected, and that must not reach the panel as a scale.
    if (!bound_ || index < 0) return;
    vScale_ = index;
    panel_.SetVScale(index);
}

void GraphFormViewLogic::OnHUnitChanged(int index) {
    if (!bound_ || index < 0) return;
    hUnit_ = index;
    panel_.SetHUnit(index);
}

}  // namespace kdx::viewer
