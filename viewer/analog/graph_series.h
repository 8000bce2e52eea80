// A drawable data series of the Graph Window: the channels of one source (a
// camera or a recording open in a viewer window), scaled, reduced to screen
// polylines and drawn with a legend into a plot rectangle. The wave series
// (analog board samples) and the TRVA series (the camera's per-frame TRVA
// channels) derive from it.
#pragma once

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "camera_control/camera/camera_params.h"
#include "platform/win_types.h"
#include "viewer/analog/graph_series_host.h"

class CZvcData;

inline constexpr int kGraphSeriesMaxChannels = 32;  // legend texts held
inline constexpr int kGraphMaxPolylinePoints = 4000000;  // points one Polyline call draws

// Four-points-per-column reduction of a polyline being built: called after
// point `index` (> 0) was written and differs from point index - 1. The
// caller advances only while `state` <= 4 afterwards.
void ReducePolylinePoints(POINT* points, int index, int* state, int* direction);

// Writes the points of a polyline being built into a buffer that holds
// every point offered: a repeat of the point before is overwritten by the
// next, and each pixel column keeps four points.
class PolylineBuilder {
public:
    explicit PolylineBuilder(POINT* buffer) : buffer_(buffer) {}
    void Add(POINT p) {
        buffer_[index_] = p;
        if (index_ > 0) {
            const POINT& q = buffer_[index_ - 1];
            if (p.x == q.x && p.y == q.y) return;
            ReducePolylinePoints(buffer_, index_, &state_, &direction_);
        }
        if (state_ <= 4) ++index_;
    }
    // Points kept.
    int Count() const { return index_; }

private:
    POINT* buffer_;
    int index_ = 0;
    int state_ = 1;
    int direction_ = 0;
};

// Rounds an extreme to whole Y units, halves away from zero, in single
// precision.
int RoundYUnits(float value, int yScale);

class CKDXGraphSeries {
public:
    explicit CKDXGraphSeries(GraphSeriesHost& host);
    virtual ~CKDXGraphSeries() = default;
    CKDXGraphSeries(const CKDXGraphSeries&) = delete;
    CKDXGraphSeries& operator=(const CKDXGraphSeries&) = delete;

    // ---- Operations each kind defines ----
    // Legend entries then the clipped polylines; the legend entries drawn.
    virtual int Draw(GraphSeriesCanvas& dc, int legendIndex, int frame, int sample) = 0;
    virtual int DrawLegend(GraphSeriesCanvas& dc, int legendIndex, int frame, int sample) = 0;
    virtual void SetCameraSource(BOOL camera) = 0;
    virtual void Renumber(int n) = 0;
    virtual BOOL Load() = 0;
    // Stores the plot rectangle and rebuilds every polyline.
    int SetPlotRect(int left, int top, int right, int bottom);
    virtual int Reload() = 0;
    virtual int RebuildPolylines() = 0;
    // One trace's polyline; null when there is no data.
    virtual const POINT* BuildPolyline(int left, int top, int right, int bottom, int trace) = 0;
    virtual void SetDigitalVisible(BOOL on) = 0;
    virtual BOOL IsDigitalVisible() const = 0;
    virtual std::string GetSourcePath() const = 0;
    // Points of trace t's polyline after the last build.
    virtual int GetPointCount(int trace) const = 0;
    // Rebuilds the polylines of the visible traces into the cache; the
    // number of visible channels (0 when the lock times out).
    virtual int UpdatePolylines(const RECT& rect) = 0;
    // Loads the source again when the data it holds is no longer what the
    // series last loaded (its recording made the data anew, or other frames
    // hold data); true when it did. Before it draws or builds, a series
    // whose data its recording may replace does this itself.
    virtual bool CheckSource() { return false; }

    // ---- Common operations ----
    void SetSourceNumber(int n) { sourceNumber_ = n; }
    int GetSourceNumber() const { return sourceNumber_; }
    int GetVisibleChannelCount() const;
    int GetAnalogChannelCount() const { return analogChannelCount_; }
    int GetDigitalChannelCount() const { return digitalChannelCount_; }
    int GetChannelCount() const { return channelCount_; }
    void SetLegendRows(int rows) { legendRows_ = rows; }
    FRAME_PARAMS* GetFrameParams(FRAME_PARAMS* out) const;
    void SetChannelVisible(BOOL on, int channel);
    BOOL IsChannelVisible(int channel) const;
    void SetLineStyle(int style, int channel);
    int GetLineStyle(int channel) const;
    void SetLineWidth(int width, int channel);
    int GetLineWidth(int channel) const;
    void SetChannelColor(uint32_t colour, int channel);
    uint32_t GetChannelColor(int channel) const;
    // At least 1: the frame and time conversions divide by it.
    void SetSamplesPerFrame(int n) { samplesPerFrame_ = n < 1 ? 1 : n; }
    int GetSamplesPerFrame() const { return samplesPerFrame_; }
    void SetYScale(int scale) { yScale_ = scale; }
    int GetYScale() const { return yScale_; }
    void SetLegendWidth(int pixels) { legendWidth_ = pixels; }
    void SetTUnit(int unit) { tUnit_ = unit; }
    int GetTUnit() const { return tUnit_; }
    void SetTFactor(double factor) { tFactor_ = factor; }
    double GetTFactor() const { return tFactor_; }
    void SetYUnit(int unit) { yUnit_ = unit; }
    int GetYUnit() const { return yUnit_; }
    void SetSlope(float slope, int channel);
    float GetSlope(int channel) const;
    const float* GetSlopes() const { return slope_.data(); }
    void SetIntercept(float intercept, int channel);
    float GetIntercept(int channel) const;
    const float* GetIntercepts() const { return intercept_.data(); }
    void SetLegendOn(BOOL on) { showLegend_ = on; }
    void SetShowTMin(BOOL on) { showTMin_ = on; }
    void SetShowTMax(BOOL on) { showTMax_ = on; }
    void SetShowYMin(BOOL on) { showYMin_ = on; }
    void SetShowYMax(BOOL on) { showYMax_ = on; }
    void SetShowYCurrent(BOOL on) { showYCurrent_ = on; }
    const char* GetSeriesName() const { return seriesName_.c_str(); }
    const char* GetChannelName(int channel) const;
    // "series channel" of a channel, as the legend shows it.
    const std::string& GetLegendText(int channel) const;

    // ---- Window and extremes ----
    void SetTMin(int s);
    void SetTMax(int s);
    int GetTMin() const { return tMin_; }
    int GetTMax() const { return tMax_; }
    int GetTSpan() const { return tSpan_; }
    void SetYMin(int y);
    void SetYMax(int y);
    int GetYRange() const { return yRange_; }
    int GetAreaStartSample();
    int GetAreaEndSample();
    int GetStartSample() const { return startSample_; }
    int GetEndSample() const { return endSample_; }
    int GetDataMin();
    int GetDataMax();
    float GetMinimum(int channel) const;
    float GetMaximum(int channel) const;
    // Display frame, inner frame and sample of a channel's extreme.
    struct Extreme {
        int displayFrame, innerFrame, sample;
    };
    Extreme GetMinimumAt(int channel) const;
    Extreme GetMaximumAt(int channel) const;
    const FRAME_PARAMS& GetViewFrames() const { return viewFrames_; }
    double GetPixelsPerFrame() const { return pixelsPerFrame_; }
    double GetPixelsPerYUnit() const { return pixelsPerYUnit_; }
    int DisplayToInnerFrame(FRAME_PARAMS frames, int displayFrame);
    double GetFrameTime(int displayFrame, int unit, int mode);
    CKDXAnalogBoard* GetAnalogBoard() { return host_.GetAnalogBoard(); }

protected:
    BOOL AllocChannelBuffers();
    void FreeChannelBuffers();
    bool HasChannelBuffers() const { return !visible_.empty(); }
    bool ValidChannel(int channel) const { return channel >= 0 && channel < static_cast<int>(visible_.size()); }
    // The source's recording: camera n or viewer window n; null when
    // unreachable.
    CZvcData* SourceRecording();
    // The geometry shared by both builders: stores the pixel scales and
    // gives x0, y0 and the traced inner frames s..e.
    struct Geometry {
        double x0, y0;
        int s, e;
    };
    Geometry PolylineGeometry(int left, int top, int right, int bottom);
    // Extremes' display frames from their inner frames, and the scaled
    // minimum and maximum, of channels 0 .. channels - 1.
    void FinishExtremes(int channels);
    // Draws one polyline in pieces of at most 4,000,000 points.
    void DrawPolyline(GraphSeriesCanvas& dc, const GraphPen& pen, const POINT* points, int count, int maxPieces,
                      bool reportSingle);
    GraphPen Pen(int channel) const;
    // The line and legend text of entry k; gives the x after the text.
    int DrawLegendHead(GraphSeriesCanvas& dc, int k, int channel, int* y);
    void FormLegendText(int channel);
    // "[label=%g]".
    static std::string ValueText(const char* label, double value);
    // The Y-Min, Y-Max, T-Min and T-Max texts that are on, from x; after
    // each but T-Max x advances 7 pixels a character.
    void DrawLegendValues(GraphSeriesCanvas& dc, int x, int y, float yMin, float yMax, float tMin, float tMax) const;

    GraphSeriesHost& host_;
    int channelCount_ = 0;
    int analogChannelCount_ = 0;
    int digitalChannelCount_ = 0;
    int tMin_ = 10;
    int tMax_ = 10000;
    int tSpan_ = 10000;
    int yMin_ = -1000;
    int yMax_ = 1000;
    int yRange_ = 2000;
    int startSample_ = 0;
    int endSample_ = 0;
    std::vector<float> minimum_, maximum_, rawMinimum_, rawMaximum_;
    std::vector<int> minDisplayFrame_, maxDisplayFrame_, minInnerFrame_, maxInnerFrame_, minSample_, maxSample_;
    std::vector<BOOL> visible_;
    std::vector<const POINT*> polylineCache_;
    double pixelsPerFrame_ = 10.0;
    double pixelsPerYUnit_ = 10.0;
    int samplesPerFrame_ = 10;
    int yScale_ = 100;
    int tUnit_ = 0;
    int yUnit_ = 0;
    double tFactor_ = 1.0;
    std::vector<float> slope_, intercept_;
    FRAME_PARAMS fullFrames_{};
    FRAME_PARAMS viewFrames_{};
    RECT plotRect_{};
    int legendRows_ = 1;
    BOOL cameraSource_ = 1;
    int sourceNumber_ = 0;
    int legendWidth_ = 0;
    std::string seriesName_;
    std::vector<std::string> channelNames_;
    BOOL showLegend_ = 0, showTMin_ = 0, showTMax_ = 0, showYMin_ = 0, showYMax_ = 0, showYCurrent_ = 0;
    std::vector<std::string> legendTexts_;
    std::vector<int> lineWidth_, lineStyle_;
    std::vector<uint32_t> lineColor_;
    std::timed_mutex lock_;
};
