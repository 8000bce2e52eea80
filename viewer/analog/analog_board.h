// The analog input board behind which the viewer drives either maker's
// boards: eleven operations the rest of the viewer calls, the samples of
// each camera memory partition, the board settings, and the per-channel
// scaling the exports apply.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/win_types.h"
#include "viewer/analog/analog_records.h"
#include "viewer/analog/analog_scaling.h"

class CZvcDataFromCamera;

// What a board needs of the viewer around it.
class AnalogBoardHost {
public:
    virtual ~AnalogBoardHost() = default;
    // The camera of the camera window (camera 1 when the window shows all
    // cameras); null without main window, camera window or such camera.
    virtual CZvcDataFromCamera* GetCurrentCamera() = 0;
    // The application's board settings record, by value.
    virtual AnalogBoardSettings GetAnalogBoardSettings() const = 0;
    virtual void SetAnalogBoardSettings(const AnalogBoardSettings& settings) = 0;
};

// The samples a board holds for one camera memory partition.
struct AnalogPartitionData {
    std::vector<float> buffer;  // sample-major: channel c of sample s at s x channels + c
    int readFlag = 0;           // the buffer holds the partition's last recording
    int sampleCount = 0;        // samples per channel held
    AnalogSampleRecord record{};  // configuration the partition was read under
};

// A board's samples of one camera partition as a reader sees them: the
// buffer, the samples per channel in it and the board's count of buffers
// filled anew or freed. A reader that kept the buffer reads it only while
// all three are what it saw.
struct AnalogHeldSamples {
    const float* data = nullptr;
    int count = 0;
    unsigned generation = 0;
};

class CKDXAnalogBoard {
public:
    explicit CKDXAnalogBoard(AnalogBoardHost& host);
    virtual ~CKDXAnalogBoard();
    CKDXAnalogBoard(const CKDXAnalogBoard&) = delete;
    CKDXAnalogBoard& operator=(const CKDXAnalogBoard&) = delete;

    // Loads the board library, opens the devices named (one per board) and
    // loads the settings.
    virtual BOOL Open(const std::vector<std::string>& deviceNames) = 0;
    // Closes the devices, frees the buffers, saves the settings.
    virtual void Close() = 0;
    // The setup dialog; FALSE on cancel.
    virtual BOOL Setup() = 0;
    virtual void PrepareSampling() = 0;
    virtual void StartSampling() = 0;
    virtual void StopSampling() = 0;
    // The library's status, -1 when the board is not open.
    virtual int GetSamplingStatus() = 0;
    // The samples of the current camera partition (read from the board when
    // not read since its last recording).
    virtual BOOL ReadSamplingData(const float** data, int* samples) = 0;
    // What board `board` (0-based) holds of the current camera partition
    // now, without selecting it or reading from the device; no samples for
    // a board it does not have, without camera or after Close.
    virtual AnalogHeldSamples HeldSamples(int board);
    // Board channel at a sampling-order position.
    virtual int GetChannelNumber(int index);
    // Makes board n (0-based) current.
    virtual void SelectBoard(int board);

    int GetBoardCount() const { return boardCount_; }
    void SetBoardCount(int count) { boardCount_ = count; }
    int GetCurrentBoard() const { return currentBoard_; }

    // The camera of the camera window, null when there is none.
    CZvcDataFromCamera* GetCurrentCamera();
    // The camera's partition in use (1 when it does not divide its memory);
    // 0 without camera.
    int GetCurrentPartition();
    // The record of the current camera partition.
    void GetSampleRecord(AnalogSampleRecord& record);
    // The present configuration of the selected board.
    const AnalogSampleRecord& CurrentRecord() const { return current_; }

    bool LoadSettings(int kind);
    void SaveSettings(int kind);

    void SetScaling(int count, const float* slopes, const float* intercepts, const char* unit);
    void ResetScaling() { scaling_.Reset(); }
    const AnalogScaling& Scaling() const { return scaling_; }

    // Wave data files of the current partition, one per board:
    // "<folder>/<title>_NN.wvd" with frames first..last every step-th.
    BOOL SaveWaveDataFiles(const std::string& folder, const std::string& title, int recordRate, int first,
                           int last, int step);
    // CSV sheet and ISO-type channel file set of the current partition's
    // samples, with the header from the camera.
    BOOL ExportCsv(const std::string& path, int first, int last, const int* channels, int channelCount,
                   int sheetType);
    BOOL ExportIsoSet(const std::string& path, int first, int last, const int* channels, int channelCount);

protected:
    struct ExportInputs;
    // The current partition's samples (read first) and the camera's export
    // header; false without camera or samples.
    bool PrepareExport(int first, int last, ExportInputs& in);

    // The partition's data, null outside 1..64 or after Close.
    AnalogPartitionData* Partition(int partition);
    void ClearPartitions();
    void AllocatePartitions();
    // What a partition set holds of the current camera partition.
    AnalogHeldSamples HeldIn(std::vector<AnalogPartitionData>& partitions);
    // A partition's samples are read anew into its buffer (which may move)
    // or buffers are freed: samples handed out before may be gone.
    void SamplesChanged() { ++samplesGeneration_; }

    AnalogBoardHost& host_;
    int boardCount_ = 0;
    int currentBoard_ = 0;
    std::vector<AnalogPartitionData> partitions_;  // 64 entries while the board lives
    int currentPartition_ = 0;
    AnalogSampleRecord current_{};
    AnalogScaling scaling_;
    unsigned samplesGeneration_ = 0;
};
