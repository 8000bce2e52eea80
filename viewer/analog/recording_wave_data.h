// The wave data of a recording opened from disk: the boards' wave data
// files beside it, loaded on first use, one board's data selected at a time,
// saved again with the recording and exported like a board's samples.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/win_types.h"
#include "viewer/analog/analog_records.h"
#include "viewer/analog/analog_scaling.h"

class CZvcDataFromFile;

inline constexpr int kWaveDataMaxFiles = 16;

class CKDXWaveDataFile {
public:
    CKDXWaveDataFile();
    virtual ~CKDXWaveDataFile() = default;
    CKDXWaveDataFile(const CKDXWaveDataFile&) = delete;
    CKDXWaveDataFile& operator=(const CKDXWaveDataFile&) = delete;

    // Folder and title of the recording without extension.
    void SetBasePath(const std::string& path) { basePath_ = path; }
    const std::string& GetBasePath() const { return basePath_; }
    // The recording whose header and frame model the exports use.
    void SetOwner(CZvcDataFromFile* owner) { owner_ = owner; }
    // The number of wave data files (the recording's board count, 0-16).
    void SetFileCount(int count);
    // Drops every file's samples and record, as for another recording whose
    // files are read anew on first use. Samples handed out before are gone.
    void Clear();
    // Counts the clears: a reader that kept samples handed out before holds
    // them only while the count is the one it saw.
    unsigned GetGeneration() const { return generation_; }
    int GetFileCount() const { return fileCount_; }

    // Makes file n (0-based) current; other numbers are ignored.
    void SelectBoard(int n);
    int GetSelected() const { return selected_; }
    // Loads every file (basePath when `basePath` is empty) unless the
    // selected one is loaded; gives the selected file's samples.
    BOOL ReadWaveData(const std::string& basePath, const float** data);
    // The selected file's record, the files loaded first when none is.
    void GetSampleRecord(AnalogSampleRecord& record);
    // The selected file's samples (empty until loaded).
    const std::vector<float>& CurrentSamples() const { return buffers_[static_cast<size_t>(selected_)]; }

    BOOL SaveWaveDataFiles(const std::string& folder, const std::string& title, int recordRate, int first, int last,
                           int step);
    BOOL ExportCsv(const std::string& path, int first, int last, const int* channels, int channelCount,
                   int sheetType);
    BOOL ExportIsoSet(const std::string& path, int first, int last, const int* channels, int channelCount);

    void SetScaling(int count, const float* slopes, const float* intercepts, const char* unit) {
        scaling_.Set(count, slopes, intercepts, unit);
    }
    void ResetScaling() { scaling_.Reset(); }
    const AnalogScaling& Scaling() const { return scaling_; }

private:
    bool Loaded() const { return loaded_[static_cast<size_t>(selected_)]; }

    AnalogSampleRecord current_{};
    std::string basePath_;
    CZvcDataFromFile* owner_ = nullptr;
    int fileCount_ = 0;
    int selected_ = 0;
    unsigned generation_ = 0;
    std::array<AnalogSampleRecord, kWaveDataMaxFiles> records_{};
    std::array<std::vector<float>, kWaveDataMaxFiles> buffers_;
    std::array<bool, kWaveDataMaxFiles> loaded_{};
    AnalogScaling scaling_;
};
