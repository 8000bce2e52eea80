// The wave series: loading a board's or a recording's samples, their
// extremes, the reduced polylines and the legend.
#include "viewer/analog/wave_series.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "recording_container/zvc_data_from_camera.h"
#include "recording_container/zvc_data_from_file.h"
#include "viewer/analog/analog_board.h"
#include "viewer/analog/recording_wave_data.h"
#include "viewer/shell/ui_labels.h"

namespace {

// Longest wait for the series lock. UpdatePolylines and Draw give up after it and return 0, so a
// busy lock costs one repaint instead of hanging the window.
constexpr auto kLockWait = std::chrono::milliseconds(1000);

// strnlen stops at the end of the field, so a text that fills it without a terminator is still
// read correctly.
std::string FixedText(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// Samples per frame of a board rate over a record rate, at least 1.
int SamplesPerFrame(float boardRate, float recordRate) {
    // The negated comparisons here and below also catch NaN, which would pass a plain "<= 0" test
    // and end in an undefined cast to int.
    if (!(recordRate > 0.0f)) return 1;
    const float q = std::trunc(boardRate / recordRate);
    if (!(q >= 1.0f)) return 1;
    return q > 1.0e9f ? 1000000000 : static_cast<int>(q);
}

}  // namespace

CKDXWaveSeries::CKDXWaveSeries(GraphSeriesHost& host) : CKDXGraphSeries(host) {}

BOOL CKDXWaveSeries::InitChannels() {
    // Buffers made for another channel count are freed first, so that the per-channel arrays fit
    // channelCount_ before they are indexed. Channel count and record must therefore be set before
    // this method is called.
    if (HasChannelBuffers() && static_cast<int>(visible_.size()) != channelCount_) FreeChannelBuffers();
    if (!AllocChannelBuffers()) return 0;
    for (int i = 0; i < channelCount_; ++i)
        channelNames_[static_cast<size_t>(i)] = "Ch" + std::to_string(record_.channelNumbers[i]);
    try {
        points_.assign(static_cast<size_t>(channelCount_), std::vector<POINT>());
        pointCount_.assign(static_cast<size_t>(channelCount_), 0);
        // The old buffers are gone: nothing is drawn until the next rebuild.
        polylineCache_.assign(static_cast<size_t>(channelCount_), nullptr);
    } catch (const std::bad_alloc&) {
        // Reported as a failed load, after which Load drops the borrowed samples.
        return 0;
    }
    seriesName_ = FixedText(record_.maker, sizeof record_.maker) + " ID:" + std::to_string(record_.boardId);
    return 1;
}

BOOL CKDXWaveSeries::Load() {
    if (LoadSamples()) return 1;
    // The board or the wave data may have freed the samples borrowed
    // before: keep the extremes and polylines, but read no sample again.
    samples_ = nullptr;
    // BuildPolyline and the legend test the null pointer and this count before they read a sample.
    sampleCount_ = 0;
    return 0;
}

namespace {

// Pointer and count can both stay the same when one buffer is filled again with a run of equal
// length, so the generation has to agree as well.
bool SameSamples(const AnalogHeldSamples& a, const AnalogHeldSamples& b) {
    return a.data == b.data && a.count == b.count && a.generation == b.generation;
}

}  // namespace

// Fetches everything into locals and writes the series' own data only after the source has passed
// its checks, so a refused source leaves the previous channels and extremes standing. The notes of
// what was seen are the exception: they are taken early, because CheckSource compares against them
// even after a failure.
BOOL CKDXWaveSeries::LoadSamples() {
    seenBoard_ = nullptr;
    seenSamples_ = AnalogHeldSamples{};
    if (!host_.HasMainWindow()) return 0;
    const float* samples = nullptr;
    int sampleCount = 0;
    AnalogSampleRecord record{};
    int perFrame = 1;
    FRAME_PARAMS full{};
    CZvcData* data = nullptr;
    std::string path;
    if (cameraSource_) {
        // What the board holds is kept whether or not it loads, so that a
        // draw loads again only once the board holds other samples.
        CKDXAnalogBoard* board = GetAnalogBoard();
        seenBoard_ = board;
        if (board) seenSamples_ = board->HeldSamples(boardIndex_);
        // Source number 0 stands for camera 1.
        CZvcDataFromCamera* camera = host_.GetCamera(sourceNumber_ == 0 ? 1 : sourceNumber_);
        if (!camera) return 0;
        if (!board) return 0;
        // The read and the record call take no board index; they work on the board selected here,
        // so the selection has to come first.
        board->SelectBoard(boardIndex_);
        const BOOL read = board->ReadSamplingData(&samples, &sampleCount);
        // The read may have filled the buffer anew; the samples are read
        // only as the board's own of this board index.
        seenSamples_ = board->HeldSamples(boardIndex_);
        if (!read || sampleCount <= 0 || !samples) return 0;
        // Only the buffer the board reports as held is accepted. CheckSource watches that buffer
        // alone, so a change to samples borrowed from elsewhere would go unnoticed and leave
        // samples_ pointing at stale memory.
        if (samples != seenSamples_.data || sampleCount != seenSamples_.count) return 0;
        board->GetSampleRecord(record);
        perFrame = SamplesPerFrame(record.rate, static_cast<float>(camera->GetRecordRate()));
        data = camera;
    } else {
        seenWave_ = nullptr;
        CZvcDataFromFile* recording = host_.GetViewerRecording(sourceNumber_);
        if (!recording) return 0;
        path = host_.GetViewerRecordingBase(sourceNumber_) + ".wvd";
        CKDXWaveDataFile* wave = host_.GetViewerWaveData(sourceNumber_);
        seenWave_ = wave;
        if (!wave) return 0;
        // Kept together with the object's address, since the same object can come to hold other
        // data.
        seenGeneration_ = wave->GetGeneration();
        wave->SelectBoard(boardIndex_);
        if (!wave->ReadWaveData(std::string(), &samples) || !samples) return 0;
        wave->GetSampleRecord(record);
        if (record.samples <= 0 || record.channels <= 0) return 0;
        perFrame = SamplesPerFrame(record.rate, static_cast<float>(recording->GetCameraInfoHeader().recordRate));
        // The record's count may claim more than the file held.
        const size_t held = wave->CurrentSamples().size() / static_cast<size_t>(record.channels);
        // If the record claims 1000 samples of 4 channels but 3200 values are held, 3200 / 4 = 800
        // samples are used.
        sampleCount = static_cast<int>(std::min<size_t>(static_cast<size_t>(record.samples), held));
        data = recording;
    }
    // This count decides the indexes into record_.channelNumbers, so it is bounded before anything
    // is stored.
    if (record.channels < 1 || record.channels > kAnalogMaxChannels) return 0;
    full = data->GetInnerFrame();
    if (full.Total == 0) return 0;

    // From here on the series itself changes. Count and record go in before InitChannels, which
    // sizes and names the channels from them.
    channelCount_ = analogChannelCount_ = record.channels;
    digitalChannelCount_ = 0;
    record_ = record;
    samples_ = samples;
    sampleCount_ = sampleCount;
    samplesPerFrame_ = perFrame;
    fullFrames_ = viewFrames_ = full;
    if (!cameraSource_) sourcePath_ = path;
    // Display frame numbers turned into sample positions: a start frame of -10 with 4 samples per
    // frame gives -40.
    startSample_ = data->GetDisplayStartFrame(full, 0) * perFrame;
    endSample_ = data->GetDisplayEndFrame(full, 0) * perFrame;
    if (!InitChannels()) return 0;

    const size_t cc = static_cast<size_t>(channelCount_);
    for (size_t c = 0; c < cc; ++c) {
        // Both extremes start at the channel's first sample. A hidden channel is skipped by the
        // scan below and keeps that value.
        rawMinimum_[c] = rawMaximum_[c] = samples_[c];
        minInnerFrame_[c] = maxInnerFrame_[c] = full.Start;
        minSample_[c] = maxSample_[c] = 0;
    }
    for (int i = 0; i < full.Total; ++i) {
        for (int j = 0; j < perFrame; ++j) {
            // Sample 13 with 4 per frame is i = 3, j = 1; with a Start of 100 an extreme found
            // there is noted as inner frame 103, sample 1.
            const int64_t t = static_cast<int64_t>(i) * perFrame + j;
            // Fewer samples than frames are normal when sampling ended early; the jump leaves both
            // loops at once.
            if (t >= sampleCount_) goto done;
            for (size_t c = 0; c < cc; ++c) {
                if (!visible_[c]) continue;
                const float v = samples_[static_cast<size_t>(t) * cc + c];
                // Strict comparisons keep the first place where an extreme occurs; later equal
                // values do not move it.
                if (v < rawMinimum_[c]) {
                    rawMinimum_[c] = v;
                    minInnerFrame_[c] = i + full.Start;
                    minSample_[c] = j;
                }
                if (v > rawMaximum_[c]) {
                    rawMaximum_[c] = v;
                    maxInnerFrame_[c] = i + full.Start;
                    maxSample_[c] = j;
                }
            }
        }
    }
done:
    FinishExtremes(channelCount_);
    return 1;
}

// Compares the source with what the last load saw and loads again on a difference. It returns true
// whenever a load was tried, even a failed one, so the caller also rebuilds when the samples have
// gone.
bool CKDXWaveSeries::CheckSource() {
    if (cameraSource_) {
        // The board's buffer moves with a longer run and goes when the
        // board closes.
        CKDXAnalogBoard* board = host_.HasMainWindow() ? GetAnalogBoard() : nullptr;
        const AnalogHeldSamples now = board ? board->HeldSamples(boardIndex_) : AnalogHeldSamples{};
        if (board == seenBoard_ && SameSamples(now, seenSamples_)) return false;
    } else {
        CKDXWaveDataFile* wave = host_.HasMainWindow() ? host_.GetViewerWaveData(sourceNumber_) : nullptr;
        // Having no wave data both then and now counts as unchanged, so a missing file is not
        // looked for at each draw.
        if (wave == seenWave_ && (!wave || wave->GetGeneration() == seenGeneration_)) return false;
    }
    Load();
    return true;
}

int CKDXWaveSeries::Reload() {
    if (!Load()) return 0;
    return UpdatePolylines(plotRect_);
}

int CKDXWaveSeries::UpdatePolylines(const RECT& rect) {
    // Done before the lock is taken, so a reload does not use up the waiting time of others.
    // BuildPolyline checks again while the lock is held, which works only because loading does not
    // take this lock.
    CheckSource();
    std::unique_lock<std::timed_mutex> lock(lock_, kLockWait);
    if (!lock.owns_lock()) return 0;
    int n = 0;
    for (int c = 0; c < channelCount_ && ValidChannel(c); ++c) {
        if (!visible_[static_cast<size_t>(c)]) continue;
        // The cached pointer leads into points_[c]. When that vector grows its storage moves, so
        // the pointer has to be stored again after a rebuild.
        polylineCache_[static_cast<size_t>(c)] = BuildPolyline(rect.left, rect.top, rect.right, rect.bottom, c);
        FormLegendText(c);
        ++n;
    }
    return n;
}

// Only a recording's series takes its name from the number, 3 giving "File003"; a camera's series
// keeps the board's name. No samples are loaded here.
void CKDXWaveSeries::Renumber(int n) {
    sourceNumber_ = n;
    if (!cameraSource_) {
        char name[16];
        std::snprintf(name, sizeof name, "File%03d", n);
        seriesName_ = name;
    }
    for (int c = 0; c < channelCount_ && ValidChannel(c); ++c)
        if (visible_[static_cast<size_t>(c)]) FormLegendText(c);
}

// Samples lie channel beside channel: with 4 channels, sample 10 of channel 2 is value 42. Nothing
// is checked here, so callers must make sure that samples_ is set and t is below sampleCount_.
float CKDXWaveSeries::Scaled(int t, int channel) const {
    const size_t c = static_cast<size_t>(channel);
    return samples_[static_cast<size_t>(t) * static_cast<size_t>(channelCount_) + c] * slope_[c] + intercept_[c];
}

const POINT* CKDXWaveSeries::BuildPolyline(int left, int top, int right, int bottom, int channel) {
    CheckSource();
    if (!samples_ || channel < 0 || channel >= static_cast<int>(points_.size())) return nullptr;
    const Geometry g = PolylineGeometry(left, top, right, bottom);
    // n is the nominal number of samples in frames g.s to g.e. It serves the buffer size and the
    // empty test, while first and last decide what is read.
    int64_t n = static_cast<int64_t>(g.e - g.s + 1) * samplesPerFrame_;
    if (g.s < 0 && 0 < g.e) --n;
    n = std::max<int64_t>(n, 0);
    // Sample positions traced: frames s..e within the samples held.
    const int64_t first = std::max<int64_t>(static_cast<int64_t>(g.s) * samplesPerFrame_, 0);
    // The end is exclusive: frames 2 to 5 with 4 samples per frame trace samples 8 to 23, or fewer
    // if the samples held end sooner.
    const int64_t last = std::min<int64_t>(static_cast<int64_t>(g.e + 1) * samplesPerFrame_, sampleCount_);
    const size_t c = static_cast<size_t>(channel);
    // Cleared before the steps that can fail, so that a failed or empty build does not leave an
    // old count beside a changed buffer.
    pointCount_[c] = 0;
    std::vector<POINT>& buffer = points_[c];
    const int64_t needed = std::max<int64_t>(n, last - first);
    // The buffer grows but never shrinks, so zooming in and out does not allocate each time. Only
    // pointCount_ tells how many of its points are valid.
    if (static_cast<int64_t>(buffer.size()) < needed) {
        try {
            buffer.resize(static_cast<size_t>(needed));
        } catch (const std::bad_alloc&) {
            host_.ShowMessage("Failed to allocate memory");
            return nullptr;
        }
    }
    if (n < 1 || last <= first) return buffer.data();

    // Pixels per sample: a plot 800 wide showing 100 frames of 4 samples gives 800 / 400 = 2. The
    // max keeps an empty view from dividing by zero.
    const double dx = static_cast<double>(right - left) / (static_cast<double>(samplesPerFrame_) * std::max(viewFrames_.Total, 1));
    double x = g.x0;
    // Tracing from sample 0 begins at g.x0. A later start is moved right by the samples skipped:
    // g.s = 3 with 4 per frame and dx = 2 adds 24 pixels.
    if (g.s > 0) x += static_cast<double>(g.s) * samplesPerFrame_ * dx;
    const double yk = static_cast<double>(yScale_) * pixelsPerYUnit_;
    // Captures x by reference, so x must be advanced before the point is taken. The scaled value
    // is subtracted because y grows downward on the screen.
    auto pointAt = [&](int64_t t) {
        return POINT{static_cast<LONG>(std::trunc(x)),
                     static_cast<LONG>(std::trunc(g.y0 - Scaled(static_cast<int>(t), channel) * yk))};
    };
    PolylineBuilder line(buffer.data());
    line.Add(pointAt(first));
    for (int64_t t = first + 1; t < last; ++t) {
        x += dx;
        line.Add(pointAt(t));
    }
    // The builder may keep fewer points than it was given, so its own count is stored, not the
    // number of samples.
    pointCount_[c] = line.Count();
    return buffer.data();
}

int CKDXWaveSeries::GetPointCount(int channel) const {
    return channel >= 0 && channel < static_cast<int>(pointCount_.size()) ? pointCount_[static_cast<size_t>(channel)] : 0;
}

const POINT* CKDXWaveSeries::GetPoints(int channel) const {
    return channel >= 0 && channel < static_cast<int>(points_.size()) ? points_[static_cast<size_t>(channel)].data()
                                                                       : nullptr;
}

int CKDXWaveSeries::DrawEntries(GraphSeriesCanvas& dc, int legendIndex, int frame, int sample) {
    if (!showLegend_) return 0;
    const int inner = DisplayToInnerFrame(fullFrames_, frame);
    int drawn = 0;
    dc.SelectLegendFont();
    for (int c = 0; c < channelCount_ && ValidChannel(c); ++c) {
        if (!visible_[static_cast<size_t>(c)]) continue;
        int y = 0;
        // Rows are numbered by the channels drawn so far, so a hidden channel leaves no gap.
        int x = DrawLegendHead(dc, legendIndex + drawn, c, &y);
        // Text is advanced by estimate, 7 units a character plus one spare: a 3-letter legend
        // moves x by 33 + 28 = 61.
        x += 33 + 7 * (static_cast<int>(GetLegendText(c).size()) + 1);
        if (showYCurrent_) {
            const int64_t t = static_cast<int64_t>(inner) * samplesPerFrame_ + sample;
            // A position outside the frames or the held samples shows "=0" instead of reading past
            // the buffer. The column keeps its width either way.
            const bool held = samples_ && inner >= fullFrames_.Start && inner <= fullFrames_.End && t >= 0 &&
                              t < sampleCount_;
            const std::string text = held ? ValueText(UiLabel(UI_Y_CURRENT), Scaled(static_cast<int>(t), c))
                                          : "[" + std::string(UiLabel(UI_Y_CURRENT)) + "=0]";
            dc.Text(x, y, text);
            x += 175;
        }
        auto time = [&](int s) {
            // With tUnit_ set, a positive position is moved back by one frame. With 4 samples per
            // frame and a factor of 1, position 8 gives 2 without the correction and (8 - 4) / 4 =
            // 1 with it; zero and negative positions stay as they are.
            const int corr = (tUnit_ != 0 && s > 0) ? samplesPerFrame_ : 0;
            return static_cast<float>(tFactor_) * static_cast<float>(s - corr) / static_cast<float>(samplesPerFrame_);
        };
        DrawLegendValues(dc, x, y, minimum_[static_cast<size_t>(c)], maximum_[static_cast<size_t>(c)],
                         time(startSample_), time(endSample_));
        ++drawn;
    }
    dc.RestoreFont();
    return drawn;
}

int CKDXWaveSeries::DrawLegend(GraphSeriesCanvas& dc, int legendIndex, int frame, int sample) {
    // New samples of the viewer are drawn whole: legend and polylines.
    if (CheckSource()) UpdatePolylines(plotRect_);
    return DrawEntries(dc, legendIndex, frame, sample);
}

int CKDXWaveSeries::Draw(GraphSeriesCanvas& dc, int legendIndex, int frame, int sample) {
    // This has to come before the lock below: UpdatePolylines takes the same mutex, which is not
    // recursive, so calling it with the lock held would block this thread on itself.
    if (CheckSource()) UpdatePolylines(plotRect_);
    std::unique_lock<std::timed_mutex> lock(lock_, kLockWait);
    if (!lock.owns_lock()) return 0;
    const int drawn = DrawEntries(dc, legendIndex, frame, sample);
    // Set after the legend has been drawn, so the legend is not cut off at the plot area; the
    // curves are, with a small margin for lines on the border.
    dc.SetClip(RECT{plotRect_.left - 3, plotRect_.top - 3, plotRect_.right + 1, plotRect_.bottom + 3});
    for (int c = 0; c < channelCount_ && ValidChannel(c); ++c) {
        if (!visible_[static_cast<size_t>(c)]) continue;
        DrawPolyline(dc, Pen(c), polylineCache_[static_cast<size_t>(c)], GetPointCount(c), 10, true);
    }
    dc.ResetClip();
    return drawn;
}
