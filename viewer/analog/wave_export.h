// The analog board samples as a CSV sheet ("#TALVERN WAVE DATA") and as an
// ISO-type channel file set, from a board's current partition or from the
// wave data of a saved recording. The header values come from the camera or
// the recording (`header`), the samples from `samples`.
#pragma once

#include <string>
#include <vector>

#include "recording_container/trva_export.h"
#include "viewer/analog/analog_records.h"
#include "viewer/analog/analog_scaling.h"

// Samples held for an export: `held` samples of record.channels values
// each, sample-major (never read beyond `data`).
struct WaveExportSamples {
    AnalogSampleRecord record{};
    const std::vector<float>* data = nullptr;
    int held = 0;
};

// Sheet 0 (A) one row per sample, 1 (B) one row per frame. `channels`
// lists sampling-order positions (0-31, else the export is refused);
// cells of samples or positions not held stay empty. False when the file
// cannot be made.
bool WriteWaveCsv(const std::string& path, int first, int last, const std::vector<int>& channels, int sheet,
                  const TrvaExportSource& header, const WaveExportSamples& samples, const AnalogScaling& scaling);

// The test file (.001), one file per listed channel (.002 on) and the index
// (.ISO), samples `interval` seconds apart; samples not held are left out.
// False when a file cannot be made (files written before stay) or a listed
// position is outside 0-31.
bool WriteWaveIsoSet(const std::string& path, int first, int last, const std::vector<int>& channels,
                     const TrvaExportSource& header, const WaveExportSamples& samples, const AnalogScaling& scaling,
                     double interval);

// A caller's channel list as a vector; false for a null list with a count.
bool ExportChannelList(const int* channels, int count, std::vector<int>& out);

// Samples per frame: the sampling rate over the record rate, at least 1.
int WaveSamplesPerFrame(float rate, int recordRate);
