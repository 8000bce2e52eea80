// Loading, re-saving and exporting the wave data of a saved recording.
#include "viewer/analog/recording_wave_data.h"

#include <algorithm>

#include "recording_container/zvc_data_from_file.h"
#include "viewer/analog/wave_data_file_io.h"
#include "viewer/analog/wave_export.h"

// Keeps up to sixteen wave data files in memory, each with a record, a sample buffer and a loaded
// flag under the same index. The selected file's record is worked on in current_ and returns to
// its slot when SelectBoard switches, so the loops over the files go through that method. Saving
// and fetching a record start the load themselves when needed, whereas the two exports take what
// is already loaded and need an owner for the header. A new object starts with its scaling reset.
CKDXWaveDataFile::CKDXWaveDataFile() { ResetScaling(); }

// A count of 20 becomes 16 and -3 becomes 0, which keeps loops over the count inside the fixed
// arrays.
void CKDXWaveDataFile::SetFileCount(int count) { fileCount_ = std::clamp(count, 0, kWaveDataMaxFiles); }

void CKDXWaveDataFile::Clear() {
    current_ = AnalogSampleRecord{};
    records_.fill(AnalogSampleRecord{});
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    for (std::vector<float>& b : buffers_) std::vector<float>().swap(b);
    loaded_.fill(false);
    selected_ = 0;
    ++generation_;
}

void CKDXWaveDataFile::SelectBoard(int n) {
    if (n < 0 || n >= kWaveDataMaxFiles) return;
    // The record in use is put back before the other is taken, or what was read into it would be
    // lost. Selecting the same file again changes nothing.
    records_[static_cast<size_t>(selected_)] = current_;
    current_ = records_[static_cast<size_t>(n)];
    selected_ = n;
}

BOOL CKDXWaveDataFile::ReadWaveData(const std::string& basePath, const float** data) {
    if (Loaded()) {
        if (data) *data = CurrentSamples().data();
        return TRUE;
    }
    const std::string base = basePath.empty() ? basePath_ : basePath;
    const int previous = selected_;
    for (int i = 0; i < fileCount_; ++i) {
        SelectBoard(i);
        // A file read before keeps its samples: a reader may hold them.
        if (loaded_[static_cast<size_t>(i)]) continue;
        // Slots count from 0 but file names from 1. The record is read into current_, and the next
        // SelectBoard stores it in slot i.
        if (!ReadWaveDataFile(WaveDataFileName(base, i + 1), current_, buffers_[static_cast<size_t>(i)])) {
            buffers_[static_cast<size_t>(i)].clear();
            return FALSE;
        }
        loaded_[static_cast<size_t>(i)] = true;
    }
    SelectBoard(previous);
    if (data) *data = CurrentSamples().data();
    return TRUE;
}

void CKDXWaveDataFile::GetSampleRecord(AnalogSampleRecord& record) {
    if (!Loaded()) ReadWaveData(basePath_, nullptr);
    record = current_;
}

BOOL CKDXWaveDataFile::SaveWaveDataFiles(const std::string& folder, const std::string& title, int recordRate,
                                         int first, int last, int step) {
    if (!Loaded() && !ReadWaveData(basePath_, nullptr)) return FALSE;
    const int previous = selected_;
    for (int i = 0; i < fileCount_; ++i) {
        SelectBoard(i);
        if (!WriteWaveDataFile(WaveDataFileName(folder, title, i + 1), current_, CurrentSamples(), current_.samples,
                               recordRate, first, last, step))
            return FALSE;
    }
    SelectBoard(previous);
    return TRUE;
}

BOOL CKDXWaveDataFile::ExportCsv(const std::string& path, int first, int last, const int* channels,
                                 int channelCount, int sheetType) {
    const OneExportScaling once(scaling_);
    std::vector<int> list;
    if (!owner_ || !ExportChannelList(channels, channelCount, list)) return FALSE;
    // When the selected file is not loaded the sample count passed on is 0, whatever the record
    // says.
    const WaveExportSamples samples{current_, &CurrentSamples(), Loaded() ? current_.samples : 0};
    return WriteWaveCsv(path, first, last, list, sheetType, owner_->ExportSource(first, last), samples, scaling_)
               ? TRUE
               : FALSE;
}

BOOL CKDXWaveDataFile::ExportIsoSet(const std::string& path, int first, int last, const int* channels,
                                    int channelCount) {
    const OneExportScaling once(scaling_);
    std::vector<int> list;
    if (!owner_ || !ExportChannelList(channels, channelCount, list)) return FALSE;
    const TrvaExportSource header = owner_->ExportSource(first, last);
    const WaveExportSamples samples{current_, &CurrentSamples(), Loaded() ? current_.samples : 0};
    const int spf = WaveSamplesPerFrame(current_.rate, header.recordRate);
    // With a record rate of 500, 4 samples per frame and a save step of 2 this gives 1 / 2000 * 2
    // = 0.001. The product is formed as a double, so it cannot overflow an int, and a record rate
    // of 0 gives 0 instead of a division by zero.
    const double interval =
        header.recordRate > 0 ? 1.0 / (static_cast<double>(header.recordRate) * spf) * header.saveStep : 0.0;
    return WriteWaveIsoSet(path, first, last, list, header, samples, scaling_, interval) ? TRUE : FALSE;
}
