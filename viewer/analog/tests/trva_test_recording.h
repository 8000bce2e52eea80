// An in-memory recording whose frames carry TRVA records: analog A of frame
// f, sample s is f / 4 + s / 100 (plus an offset); B is its negative; the
// digital byte is f & 0x3F. Saved with its header, it is a recording with
// TRVA data on disk.
#pragma once

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "camera_control/files/cih.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/test_recording.h"
#include "viewer/analog/wave_data_file_io.h"

class TrvaRecording : public zvctest::TestRecording {
public:
    bool Make(int frames, int trigger = 0, float offset = 0.0f) {
        if (!SetFrames(frames, 8, 4, 8, trigger)) return false;
        trvaRecords_.assign(static_cast<size_t>(frames), TRVA_PARAMS{});
        trvaLoaded_.assign(static_cast<size_t>(frames), 1);
        for (int f = 0; f < frames; ++f) {
            TRVA_PARAMS& r = trvaRecords_[static_cast<size_t>(f)];
            for (int s = 0; s < TRVA_SAMPLES; ++s) {
                r.analogA[s] = static_cast<float>(f) / 4.0f + static_cast<float>(s) / 100.0f + offset;
                r.analogB[s] = -r.analogA[s];
                r.digital[s] = static_cast<uint8_t>(f & 0x3F);
            }
        }
        header_.trvaMode = CIH_TRVA_FILE;
        return true;
    }
};

// Saves such a recording of `frames` frames as bitmaps with its header and
// TRVA file, "rec.cih" in `dir` (made when missing); false on failure.
inline bool SaveTrvaRecording(const std::filesystem::path& dir, int frames, int trigger = 0, float offset = 0.0f) {
    zvctest::OwnerWindow owner;
    TrvaRecording source;
    if (source.Init(owner.Hwnd()) != 1 || !source.Make(frames, trigger, offset)) return false;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return source.Save(dir.c_str(), "rec", 0, frames - 1, 1, CIH_FORMAT_BMP, 0, nullptr, 1, 0, 0) == 1;
}

// Writes board `board`'s (from 1) wave data file beside the recording at
// `base`: a CONTEC board sampling channels 0 and 1 at `rate`, `held`
// samples of channel c at sample t valued value(t, c); false on failure.
inline bool WriteTestBoard(const std::string& base, int board, float rate, int held,
                           const std::function<float(int t, int c)>& value) {
    AnalogSampleRecord r{};
    r.rate = rate;
    r.channels = 2;
    r.channelNumbers[0] = 0;
    r.channelNumbers[1] = 1;
    std::strcpy(r.maker, "CONTEC");
    r.boardId = board;
    std::vector<float> data(static_cast<size_t>(held) * 2);
    for (int t = 0; t < held; ++t)
        for (int c = 0; c < 2; ++c) data[static_cast<size_t>(2 * t + c)] = value(t, c);
    return WriteWaveDataFile(WaveDataFileName(base, board), r, data, held, 1, 0, held - 1, 1);
}
