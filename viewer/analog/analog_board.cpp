// The analog board base: camera partition, sample records, settings,
// scaling and the wave data files of the current partition.
#include "viewer/analog/analog_board.h"

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/analog/analog_board_settings.h"
#include "viewer/analog/wave_data_file_io.h"

CKDXAnalogBoard::CKDXAnalogBoard(AnalogBoardHost& host) : host_(host) { ResetScaling(); }

CKDXAnalogBoard::~CKDXAnalogBoard() { boardCount_ = 0; }

int CKDXAnalogBoard::GetChannelNumber(int) { return -1; }

void CKDXAnalogBoard::SelectBoard(int) {}

CZvcDataFromCamera* CKDXAnalogBoard::GetCurrentCamera() { return host_.GetCurrentCamera(); }

// Returns 0 without a camera, a number that Partition and HeldIn both refuse, so their callers
// need no camera check of their own.
int CKDXAnalogBoard::GetCurrentPartition() {
    CZvcDataFromCamera* camera = GetCurrentCamera();
    if (!camera) return 0;
    if (!camera->GetCameraParamsEx().HavePartition) return 1;
    return camera->GetPartition();
}

// Partitions count from 1 and the vector from 0: partition 3 is entry 2. After ClearPartitions the
// size is 0, so every number yields null.
AnalogPartitionData* CKDXAnalogBoard::Partition(int partition) {
    if (partition < 1 || partition > static_cast<int>(partitions_.size())) return nullptr;
    return &partitions_[static_cast<size_t>(partition - 1)];
}

// Replaces every entry, which also resets the read flags, so nothing held before counts as read.
void CKDXAnalogBoard::AllocatePartitions() {
    partitions_.assign(kAnalogMaxPartitions, AnalogPartitionData{});
    SamplesChanged();
}

void CKDXAnalogBoard::ClearPartitions() {
    partitions_.clear();
    // clear() alone keeps the vector's own storage; this asks for that to be released too.
    partitions_.shrink_to_fit();
    SamplesChanged();
}

AnalogHeldSamples CKDXAnalogBoard::HeldIn(std::vector<AnalogPartitionData>& partitions) {
    AnalogHeldSamples held;
    held.generation = samplesGeneration_;
    const int partition = GetCurrentPartition();
    if (partition < 1 || partition > static_cast<int>(partitions.size())) return held;
    const AnalogPartitionData& p = partitions[static_cast<size_t>(partition - 1)];
    held.data = p.buffer.empty() ? nullptr : p.buffer.data();
    // The count follows the pointer, so a reader never sees samples without a buffer.
    held.count = held.data ? p.sampleCount : 0;
    return held;
}

AnalogHeldSamples CKDXAnalogBoard::HeldSamples(int board) {
    // The base holds one partition set, for the current board. Any other board gets no samples,
    // but still the present generation.
    if (board != currentBoard_) return AnalogHeldSamples{nullptr, 0, samplesGeneration_};
    return HeldIn(partitions_);
}

void CKDXAnalogBoard::GetSampleRecord(AnalogSampleRecord& record) {
    if (const AnalogPartitionData* p = Partition(GetCurrentPartition())) record = p->record;
}

bool CKDXAnalogBoard::LoadSettings(int kind) {
    AnalogBoardSettings settings = host_.GetAnalogBoardSettings();
    const bool stored = LoadAnalogBoardSettings(kind, settings);
    // Written back whether or not stored settings were found; the return value tells the two cases
    // apart.
    host_.SetAnalogBoardSettings(settings);
    return stored;
}

void CKDXAnalogBoard::SaveSettings(int kind) { SaveAnalogBoardSettings(kind, host_.GetAnalogBoardSettings()); }

void CKDXAnalogBoard::SetScaling(int count, const float* slopes, const float* intercepts, const char* unit) {
    scaling_.Set(count, slopes, intercepts, unit);
}

BOOL CKDXAnalogBoard::SaveWaveDataFiles(const std::string& folder, const std::string& title, int recordRate,
                                        int first, int last, int step) {
    const int selected = currentBoard_;
    for (int i = 0; i < boardCount_; ++i) {
        SelectBoard(i);
        const AnalogPartitionData* p = Partition(GetCurrentPartition());
        if (!p) return FALSE;
        // A partition already read is written from memory. Otherwise the read has to fill the
        // partition's own buffer, since the file is written from p and the two locals only serve
        // to detect an empty result.
        if (!p->readFlag) {
            const float* data = nullptr;
            int samples = 0;
            if (!ReadSamplingData(&data, &samples) || samples == 0) return FALSE;
        }
        // Boards count from 0 but files from 1, so board 0 gets number 1.
        if (!WriteWaveDataFile(WaveDataFileName(folder, title, i + 1), p->record, p->buffer, p->sampleCount,
                               recordRate, first, last, step))
            return FALSE;
    }
    SelectBoard(selected);
    return TRUE;
}
