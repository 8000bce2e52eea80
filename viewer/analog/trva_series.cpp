// The TRVA series: loading a recording's TRVA records, the extremes of the
// analog channels, the polylines of the analog channels and digital bits,
// and the legend.
#include "viewer/analog/trva_series.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "recording_container/zvc_data_from_camera.h"
#include "recording_container/zvc_data_from_file.h"
#include "viewer/shell/ui_labels.h"

// The digital signals form one channel with one visibility flag and one legend entry, but are
// drawn as six traces. Arrays indexed by trace therefore use 0 to 3 for analog and 4 upwards for
// digital bits.
CKDXTrvaSeries::CKDXTrvaSeries(GraphSeriesHost& host) : CKDXGraphSeries(host) {
    channelCount_ = kTrvaChannels;
    analogChannelCount_ = 4;
    digitalChannelCount_ = 6;
    InitChannels();
}

void CKDXTrvaSeries::InitChannels() {
    AllocChannelBuffers();
    visible_[kTrvaDigitalChannel] = 0;
    const UiLabelId names[kTrvaChannels] = {UI_ANALOG_A, UI_ANALOG_B, UI_ANALOG_C, UI_ANALOG_D, UI_DIGITAL};
    for (int c = 0; c < kTrvaChannels; ++c) channelNames_[static_cast<size_t>(c)] = UiLabel(names[c]);
}

// A source number of 0 is shown as 1, so the name then ends in 001.
void CKDXTrvaSeries::SetCameraSource(BOOL camera) {
    cameraSource_ = camera;
    char name[64];
    std::snprintf(name, sizeof name, "%s%03d", UiLabel(camera ? UI_CAMERA : UI_FILE),
                  sourceNumber_ == 0 ? 1 : sourceNumber_);
    seriesName_ = name;
}

// Only a file series gets a new name here; a camera series keeps the one SetCameraSource gave it.
// Hidden channels are skipped, as UpdatePolylines forms their legend text once they are visible.
void CKDXTrvaSeries::Renumber(int n) {
    sourceNumber_ = n;
    if (!cameraSource_) {
        char name[16];
        std::snprintf(name, sizeof name, "File%03d", n);
        seriesName_ = name;
    }
    for (int c = 0; c < kTrvaChannels; ++c)
        if (visible_[static_cast<size_t>(c)]) FormLegendText(c);
}

// Gives null outside the buffer or when nothing is loaded, so callers must test the result. The
// index is an inner frame, not a display frame.
const TRVA_PARAMS* CKDXTrvaSeries::Record(int f) const {
    if (!trva_ || f < 0 || f >= trvaFrames_) return nullptr;
    return trva_ + f;
}

float CKDXTrvaSeries::Analog(const TRVA_PARAMS& r, int channel, int k) {
    switch (channel) {
        case 0: return r.analogA[k];
        case 1: return r.analogB[k];
        case 2: return r.analogC[k];
        default: return r.analogD[k];
    }
}

// The snapshot is stored in seen_ even when loading fails. CheckSource then stays quiet until the
// recording changes, instead of loading again at every call.
BOOL CKDXTrvaSeries::Load() {
    CZvcData* data = SourceRecording();
    seen_ = HeldTrvaData(data, cameraSource_ != 0);
    const FRAME_PARAMS full = seen_.frames;
    if (!data || full.Total <= 0 || !seen_.records) {
        // The recording may have replaced or freed the buffer borrowed
        // before: keep none.
        trva_ = nullptr;
        trvaFrames_ = 0;
        return 0;
    }
    if (!cameraSource_) sourcePath_ = host_.GetViewerRecordingBase(sourceNumber_) + ".trv";
    trva_ = seen_.records;
    trvaFrames_ = seen_.count;
    fullFrames_ = viewFrames_ = full;
    // The limits are display frames turned into samples: display frame -50 at 10 samples per frame
    // gives -500.
    startSample_ = data->GetDisplayStartFrame(full, 0) * samplesPerFrame_;
    endSample_ = data->GetDisplayEndFrame(full, 0) * samplesPerFrame_;

    const TRVA_PARAMS* first = Record(full.Start);
    for (int c = 0; c < 4; ++c) {
        const size_t i = static_cast<size_t>(c);
        // The first sample seeds both extremes, so a channel with only positive values does not
        // get a minimum of 0. Zero is used only when the first record is missing.
        rawMinimum_[i] = rawMaximum_[i] = first ? Analog(*first, c, 0) : 0.0f;
        minInnerFrame_[i] = maxInnerFrame_[i] = full.Start;
        minSample_[i] = maxSample_[i] = 0;
    }
    for (int f = full.Start; f < full.Start + full.Total; ++f) {
        const TRVA_PARAMS* r = Record(f);
        if (!r) continue;
        for (int k = 0; k < TRVA_SAMPLES; ++k) {
            for (int c = 0; c < 4; ++c) {
                const size_t i = static_cast<size_t>(c);
                // A hidden channel keeps its seed as both raw extremes until Load runs again with
                // it visible.
                if (!visible_[i]) continue;
                const float v = Analog(*r, c, k);
                // The strict comparison keeps the earliest frame and sample when a value repeats.
                if (v < rawMinimum_[i]) {
                    rawMinimum_[i] = v;
                    minInnerFrame_[i] = f;
                    minSample_[i] = k;
                }
                if (v > rawMaximum_[i]) {
                    rawMaximum_[i] = v;
                    maxInnerFrame_[i] = f;
                    maxSample_[i] = k;
                }
            }
        }
    }
    FinishExtremes(4);
    return 1;
}

// True means the data changed, even if the new load found nothing. Polylines built earlier are
// then out of date and the caller has to rebuild them.
bool CKDXTrvaSeries::CheckSource() {
    if (SameTrvaData(HeldTrvaData(SourceRecording(), cameraSource_ != 0), seen_)) return false;
    Load();
    return true;
}

int CKDXTrvaSeries::Reload() {
    Load();
    return UpdatePolylines(plotRect_);
}

// Returns the number of visible channels, the digital one counting once for all its traces. The
// cached pointers point into points_, so they are stored anew after each build, which may have
// moved the buffer.
int CKDXTrvaSeries::UpdatePolylines(const RECT& rect) {
    CheckSource();
    int n = 0;
    for (int c = 0; c < 4; ++c) {
        if (!visible_[static_cast<size_t>(c)]) continue;
        polylineCache_[static_cast<size_t>(c)] = BuildPolyline(rect.left, rect.top, rect.right, rect.bottom, c);
        FormLegendText(c);
        ++n;
    }
    if (visible_[kTrvaDigitalChannel]) {
        for (int t = 4; t < kTrvaTraces; ++t)
            polylineCache_[static_cast<size_t>(t)] = BuildPolyline(rect.left, rect.top, rect.right, rect.bottom, t);
        FormLegendText(kTrvaDigitalChannel);
        ++n;
    }
    return n;
}

const POINT* CKDXTrvaSeries::BuildPolyline(int left, int top, int right, int bottom, int trace) {
    if (trace < 0 || trace >= kTrvaTraces) return nullptr;
    const size_t t = static_cast<size_t>(trace);
    // Cleared before the early returns, so a failed build leaves a null pointer paired with a
    // count of zero.
    pointCount_[t] = 0;
    CheckSource();
    if (!trva_) return nullptr;
    const Geometry g = PolylineGeometry(left, top, right, bottom);
    // Every sample of frames s..e is written before it is known to be kept,
    // so the buffer holds them all.
    const int64_t written = std::max<int64_t>(static_cast<int64_t>(g.e - g.s + 1) * TRVA_SAMPLES, 0);
    std::vector<POINT>& buffer = points_[t];
    if (static_cast<int64_t>(buffer.size()) < written) {
        try {
            buffer.resize(static_cast<size_t>(written), POINT{0, 0});
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    if (written == 0) return buffer.data();

    // The step is one sample, ten to a frame, and max keeps an empty view from dividing by zero.
    // The loop adds dx before each point, hence the start one step early. With a width of 1000 and
    // 100 frames dx is 1, and frame 5 begins at x0 + 50.
    const double dx = static_cast<double>(right - left) / (10.0 * std::max(viewFrames_.Total, 1));
    double x = g.x0 - dx;
    if (g.s > 0) x += 10.0 * g.s * dx;
    const double yk = static_cast<double>(yScale_) * pixelsPerYUnit_;
    const double h = static_cast<double>(bottom - top) / 12.0;
    // Each digital trace has a lane two h high and rises by one h when its bit is set. In a plot
    // 240 high h is 20: trace 4 rests on the bottom, trace 5 lies 40 above it, and trace 9
    // switches between 200 and 220 above.
    const double baseline = std::trunc(bottom - (trace - 4) * h * 2);
    PolylineBuilder line(buffer.data());
    for (int f = g.s; f <= g.e; ++f) {
        const TRVA_PARAMS* r = Record(f);
        for (int k = 0; k < TRVA_SAMPLES; ++k) {
            // Advances for missing records too, so later frames keep their place on the time axis.
            x += dx;
            if (!r) continue;  // frames the buffer does not hold are not traced
            double y;
            if (trace < 4) {
                // Screen y grows downwards, so the scaled value is subtracted. With y0 300, slope
                // 2, intercept 1 and yk 10, a sample of 1.5 becomes 4 units and lands at 260.
                y = g.y0 - (Analog(*r, trace, k) * slope_[t] + intercept_[t]) * yk;
            } else {
                // The lowest trace shows the highest bit: trace 4 reads bit 5, trace 9 reads bit
                // 0.
                const int bit = (r->digital[k] >> (9 - trace)) & 1;
                y = baseline - bit * h;
            }
            line.Add(POINT{static_cast<LONG>(std::trunc(x)), static_cast<LONG>(std::trunc(y))});
        }
    }
    pointCount_[t] = line.Count();
    return buffer.data();
}

int CKDXTrvaSeries::GetPointCount(int trace) const {
    return trace >= 0 && trace < kTrvaTraces ? pointCount_[static_cast<size_t>(trace)] : 0;
}

const POINT* CKDXTrvaSeries::GetPoints(int trace) const {
    return trace >= 0 && trace < kTrvaTraces ? points_[static_cast<size_t>(trace)].data() : nullptr;
}

// Draws one legend entry per visible channel and returns how many, so the caller can place the
// next series below. The source check comes before the showLegend_ test because Draw relies on it
// for fresh polylines even with the legend hidden.
int CKDXTrvaSeries::DrawEntries(GraphSeriesCanvas& dc, int legendIndex, int frame, int sample) {
    // New data of the recording is drawn whole: legend and polylines.
    if (CheckSource()) UpdatePolylines(plotRect_);
    if (!showLegend_) return 0;
    const int inner = DisplayToInnerFrame(fullFrames_, frame);
    const bool inside = inner >= fullFrames_.Start && inner <= fullFrames_.End && sample >= 0 &&
                        sample < TRVA_SAMPLES;
    const TRVA_PARAMS* r = inside ? Record(inner) : nullptr;
    int drawn = 0;
    dc.SelectLegendFont();
    for (int c = 0; c < kTrvaChannels; ++c) {
        if (!visible_[static_cast<size_t>(c)]) continue;
        int y = 0;
        int x = DrawLegendHead(dc, legendIndex + drawn, c, &y) + 168;
        const size_t i = static_cast<size_t>(c);
        if (showYCurrent_) {
            std::string text;
            if (c == kTrvaDigitalChannel) {
                unsigned value = 0;
                // Spreads each bit over its own hex digit so the text reads like binary: bits 5, 2
                // and 0 set give 100101. Without a record it shows 000000.
                if (r)
                    for (int b = 0; b < 6; ++b) value |= static_cast<unsigned>((r->digital[sample] >> b) & 1) << (4 * b);
                char buffer[32];
                std::snprintf(buffer, sizeof buffer, "[D: %06X]", value);
                text = buffer;
            } else if (r) {
                text = ValueText(UiLabel(UI_Y_CURRENT), Analog(*r, c, sample) * slope_[i] + intercept_[i]);
            } else {
                text = "[" + std::string(UiLabel(UI_Y_CURRENT)) + "=0]";
            }
            dc.Text(x, y, text);
            x += 175;
        }
        const bool digital = c == kTrvaDigitalChannel;
        auto time = [&](int s) {
            // Unit 0 keeps fractions of a frame, so sample 255 at 10 per frame is 25.5 times the
            // factor. The other units divide as integers and take the time of whole frame 25.
            if (tUnit_ == 0)
                return static_cast<float>(tFactor_) * static_cast<float>(s) / static_cast<float>(samplesPerFrame_);
            return static_cast<float>(GetFrameTime(s / samplesPerFrame_, tUnit_, 0));
        };
        DrawLegendValues(dc, x, y, digital ? 0.0f : minimum_[i], digital ? 0.0f : maximum_[i], time(startSample_),
                         time(endSample_));
        ++drawn;
    }
    dc.RestoreFont();
    return drawn;
}

int CKDXTrvaSeries::DrawLegend(GraphSeriesCanvas& dc, int legendIndex, int frame, int sample) {
    return DrawEntries(dc, legendIndex, frame, sample);
}

int CKDXTrvaSeries::Draw(GraphSeriesCanvas& dc, int legendIndex, int frame, int sample) {
    // Must run before the polylines are drawn, since it may reload the data and replace the cached
    // pointers and counts used below.
    const int drawn = DrawEntries(dc, legendIndex, frame, sample);
    // BuildPolyline does not limit y to the plot, so values beyond the Y range are cut off here.
    dc.SetClip(RECT{plotRect_.left - 3, plotRect_.top - 3, plotRect_.right + 1, plotRect_.bottom + 3});
    for (int c = 0; c < 4; ++c)
        if (visible_[static_cast<size_t>(c)])
            DrawPolyline(dc, Pen(c), polylineCache_[static_cast<size_t>(c)], pointCount_[static_cast<size_t>(c)], 20,
                         false);
    if (visible_[kTrvaDigitalChannel])
        for (int t = 4; t < kTrvaTraces; ++t)
            DrawPolyline(dc, Pen(kTrvaDigitalChannel), polylineCache_[static_cast<size_t>(t)],
                         pointCount_[static_cast<size_t>(t)], 20, false);
    dc.ResetClip();
    return drawn;
}
