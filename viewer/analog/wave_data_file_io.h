// Wave data files (.wvd): the samples one analog board took during a
// recording, saved beside the recording's image files, one file per board.
//
// Layout, little-endian, no padding: a leading word (84 + 4 x channels;
// readers skip it), the version 2, maker and model texts of 64 bytes, the
// board id, the sampling rate (float), the samples per channel, the channel
// count, the board channel numbers, then samples x channels floats,
// sample-major.
#pragma once

#include <string>
#include <vector>

#include "viewer/analog/analog_records.h"

inline constexpr int32_t kWaveDataFileVersion = 2;

// "<folder>/<title>_NN.wvd", board number from 1.
std::string WaveDataFileName(const std::string& folder, const std::string& title, int board);
// "<basePath>_NN.wvd" (base path of folder and title).
std::string WaveDataFileName(const std::string& basePath, int board);

// The samples one frame range takes from a board's samples: with
// samplesPerFrame = rate / recordRate (at least 1) and start =
// samplesPerFrame x first, the groups of samplesPerFrame samples from
// start + k x samplesPerFrame x step for each of the range's frames, cut at
// `held`.
struct WaveSampleSelection {
    int samplesPerFrame = 1;
    int64_t start = 0;
    std::vector<int> samples;  // indices into the held samples, in order
};
WaveSampleSelection SelectWaveSamples(float rate, int recordRate, int first, int last, int step, int held);

// Writes the file of one board: the selected samples of `data` (`held`
// samples of record.channels values each). False when the range starts
// beyond the held samples, the arguments are out of range, or the file
// cannot be written (an existing file then keeps its content).
bool WriteWaveDataFile(const std::string& path, const AnalogSampleRecord& record, const std::vector<float>& data,
                       int held, int recordRate, int first, int last, int step);

// Reads one file into `record` and `data`. False when it cannot be opened,
// is not version 2, has a channel count outside 1..32 or a negative sample
// count, or ends inside the header. A file cut short inside the samples
// loads the whole samples that are there (record.samples says how many).
bool ReadWaveDataFile(const std::string& path, AnalogSampleRecord& record, std::vector<float>& data);
