// Wave data files of the analog recordings a graph window opens: a binary
// file (.wvb) or a text file (.txt, Shift-JIS labels) giving the analog
// header and the samples of every channel as doubles, channel-major.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The analog header the wave files carry (3880 bytes). Bytes no reader
// interprets are kept as the binary file gives them.
struct ADFILEHEADER {
    uint8_t reserved0[136];
    float valueRow1[32];
    float valueRow2[32];
    uint8_t reserved1[512];
    char channelName[32][64];
    uint8_t reserved2[640];
    int32_t samplesPerChannel;
    int32_t channels;  // 1 .. 32
    int32_t totalSamples;
    int32_t waveFrequency;
    int32_t imageFrequency;
    int32_t images;  // the recording's frame count
    uint8_t reserved3[260];
    float samplingTime;  // seconds
};
static_assert(sizeof(ADFILEHEADER) == 3880);
static_assert(offsetof(ADFILEHEADER, valueRow1) == 136);
static_assert(offsetof(ADFILEHEADER, valueRow2) == 264);
static_assert(offsetof(ADFILEHEADER, channelName) == 904);
static_assert(offsetof(ADFILEHEADER, samplesPerChannel) == 3592);
static_assert(offsetof(ADFILEHEADER, images) == 3612);
static_assert(offsetof(ADFILEHEADER, samplingTime) == 3876);

inline constexpr int kWaveMaxChannels = 32;
inline constexpr size_t kWaveRecordBytes = 24;
using WaveRecord = std::array<uint8_t, kWaveRecordBytes>;

// How a reader gets room for the samples: `function` is called with the
// context, the bytes needed and the buffer pointer to update when the need
// exceeds `capacity`; it answers 1 after storing a buffer of that size.
struct WaveBufferResize {
    int (*function)(void* context, int bytes, double** buffer);
    int64_t capacity;
    void* context;
};

// By the extension after the last '.', compared in lower case: ".wvb"
// binary, ".txt" text; 1 read, 0 failed.
int ReadWaveFile(const char* path, double** buffer, ADFILEHEADER* header, WaveRecord* record,
                 WaveBufferResize* resize);
int ReadWaveBinaryFile(const char* path, double** buffer, ADFILEHEADER* header, WaveRecord* record,
                       WaveBufferResize* resize);
int ReadWaveTextFile(const char* path, double** buffer, ADFILEHEADER* header, WaveRecord* record,
                     WaveBufferResize* resize);
