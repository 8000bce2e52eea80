// Wave data files opened as a recording: the analog header and samples are
// read into the container, and the recording gets one frame per image of
// the wave data, so playback moves through it as through image frames.
#include <new>

#include "recording_container/zvc_data_from_file.h"

int CZvcDataFromFile::ResizeWaveBuffer(void* context, int bytes, double** buffer) {
    auto* self = static_cast<CZvcDataFromFile*>(context);
    double* fresh = self->ReAllocateWaveBuffer(bytes, 0);
    if (!fresh) return 0;
    *buffer = fresh;
    return 1;
}

double* CZvcDataFromFile::ReAllocateWaveBuffer(int size, int force) {
    if (size <= waveCapacity_ && !force && !waveBuffer_.empty()) return waveBuffer_.data();
    waveBuffer_ = {};
    waveCapacity_ = 0;
    if (size < 0) return nullptr;
    const size_t doubles = (static_cast<size_t>(size) + sizeof(double) - 1) / sizeof(double);
    try {
        waveBuffer_.assign(doubles > 0 ? doubles : 1, 0.0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    waveCapacity_ = size;
    return waveBuffer_.data();
}

int CZvcDataFromFile::LoadWaveDataFile(const char* path) {
    double* buffer = waveBuffer_.empty() ? nullptr : waveBuffer_.data();
    WaveBufferResize resize{&CZvcDataFromFile::ResizeWaveBuffer, waveCapacity_, this};
    if (!ReadWaveFile(path, &buffer, &waveHeader_, &waveRecord_, &resize)) return 0;
    RemoveFiles();
    const int m = waveHeader_.images;
    {
        std::lock_guard<std::mutex> lock(frameMutex_);
        innerFrame_ = FRAME_PARAMS{};
        innerFrame_.End = innerFrame_.AreaEnd = m - 1;
        innerFrame_.Total = innerFrame_.AreaTotal = m;
    }
    {
        std::lock_guard<std::mutex> lock(movieMutex_);
        movie_.RecordRate = 30;
    }
    waveData_ = 1;
    dataPresent_ = 1;
    return 1;
}
