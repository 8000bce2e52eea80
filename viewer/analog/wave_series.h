// The graph series of one analog input board's channels: the samples the
// open board took alongside a camera's recording, or the wave data files of
// a recording open in a viewer window.
#pragma once

#include "viewer/analog/analog_board.h"
#include "viewer/analog/analog_records.h"
#include "viewer/analog/graph_series.h"

class CKDXWaveDataFile;

class CKDXWaveSeries : public CKDXGraphSeries {
public:
    explicit CKDXWaveSeries(GraphSeriesHost& host);

    int Draw(GraphSeriesCanvas& dc, int legendIndex, int frame, int sample) override;
    int DrawLegend(GraphSeriesCanvas& dc, int legendIndex, int frame, int sample) override;
    void SetCameraSource(BOOL camera) override { cameraSource_ = camera; }
    void Renumber(int n) override;
    BOOL Load() override;
    int Reload() override;
    int RebuildPolylines() override { return 0; }
    const POINT* BuildPolyline(int left, int top, int right, int bottom, int channel) override;
    void SetDigitalVisible(BOOL) override {}
    BOOL IsDigitalVisible() const override { return 0; }
    std::string GetSourcePath() const override { return sourcePath_; }
    int GetPointCount(int channel) const override;
    int UpdatePolylines(const RECT& rect) override;
    bool CheckSource() override;

    void SetBoardIndex(int board) { boardIndex_ = board; }
    int GetBoardIndex() const { return boardIndex_; }
    int GetSampleCount() const { return sampleCount_; }
    const AnalogSampleRecord& GetSampleRecord() const { return record_; }
    const POINT* GetPoints(int channel) const;

private:
    BOOL InitChannels();
    BOOL LoadSamples();
    int DrawEntries(GraphSeriesCanvas& dc, int legendIndex, int frame, int sample);
    // The value of a channel at sample position t, scaled.
    float Scaled(int t, int channel) const;

    std::vector<std::vector<POINT>> points_;  // grown to the largest size needed, never shrunk
    std::vector<int> pointCount_;
    const float* samples_ = nullptr;  // owned by the board or the wave data
    // The viewer's wave data at the last load and its clear count then: its
    // samples are read only while the viewer still holds the same.
    CKDXWaveDataFile* seenWave_ = nullptr;
    unsigned seenGeneration_ = 0;
    // The open board at the last load and what it held then: its samples
    // are read only while the main window holds the same board and the
    // board the same samples.
    CKDXAnalogBoard* seenBoard_ = nullptr;
    AnalogHeldSamples seenSamples_{};
    int boardIndex_ = 0;
    int sampleCount_ = 0;
    AnalogSampleRecord record_{};
    std::string sourcePath_;
};
