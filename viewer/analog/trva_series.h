// The graph series of a camera's TRVA data: per recorded frame ten samples
// of the four analog inputs A-D and of the six-bit digital word, from a
// camera whose TRVA data was downloaded or from a recording open in a
// viewer window.
#pragma once

#include <array>

#include "driver_api/trva_irig_records.h"
#include "viewer/analog/graph_series.h"
#include "viewer/analog/trva_held_data.h"

inline constexpr int kTrvaChannels = 5;       // A-D and the digital word
inline constexpr int kTrvaTraces = 10;        // A-D and digital bits 5..0
inline constexpr int kTrvaDigitalChannel = 4;

class CKDXTrvaSeries : public CKDXGraphSeries {
public:
    explicit CKDXTrvaSeries(GraphSeriesHost& host);

    int Draw(GraphSeriesCanvas& dc, int legendIndex, int frame, int sample) override;
    int DrawLegend(GraphSeriesCanvas& dc, int legendIndex, int frame, int sample) override;
    void SetCameraSource(BOOL camera) override;
    void Renumber(int n) override;
    BOOL Load() override;
    int Reload() override;
    int RebuildPolylines() override { return UpdatePolylines(plotRect_); }
    const POINT* BuildPolyline(int left, int top, int right, int bottom, int trace) override;
    void SetDigitalVisible(BOOL on) override { SetChannelVisible(on, kTrvaDigitalChannel); }
    BOOL IsDigitalVisible() const override { return IsChannelVisible(kTrvaDigitalChannel); }
    std::string GetSourcePath() const override { return sourcePath_; }
    int GetPointCount(int trace) const override;
    int UpdatePolylines(const RECT& rect) override;
    bool CheckSource() override;

    const POINT* GetPoints(int trace) const;

private:
    void InitChannels();
    // The source's record of inner frame f; null outside the buffer.
    const TRVA_PARAMS* Record(int f) const;
    static float Analog(const TRVA_PARAMS& r, int channel, int k);
    int DrawEntries(GraphSeriesCanvas& dc, int legendIndex, int frame, int sample);

    // What the recording held at the last load, taken whether or not it
    // held data; the records are read only while it still holds them.
    TrvaHeldData seen_;
    const TRVA_PARAMS* trva_ = nullptr;  // owned by the recording
    int trvaFrames_ = 0;                 // records the buffer holds
    std::array<int, kTrvaTraces> pointCount_{};
    std::array<std::vector<POINT>, kTrvaTraces> points_;
    std::string sourcePath_;
};
