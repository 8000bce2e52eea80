// The functions of the Interface Corporation A/D library (fbiad) that the
// board binds by name at run time, in the order they are bound, and the two
// records exchanged whole with it.
#pragma once

#include <cstddef>
#include <cstdint>

// The sampling request of one board: 539 little-endian 32-bit words.
struct FbiadChannelEntry {
    uint32_t channel;  // from 1
    uint32_t range;    // input range code
};
struct FbiadSamplingConfig {
    uint32_t channelCount;
    // The array has a fixed length whatever channelCount holds: 4 + 256 * 8 = 2052 bytes, which is
    // where reservedHead starts. The fields behind it therefore do not move with the number of
    // channels in use.
    FbiadChannelEntry channels[256];
    uint32_t reservedHead;       // 2052
    uint32_t samples;            // 2056
    // The reserved words hold places in the library's layout. Without this one, repeat would slide
    // from 2064 to 2060 and the fields after it would follow.
    uint32_t reserved0;
    uint32_t repeat;             // 2064
    uint32_t reserved1;          // 2068
    // A float takes four bytes like the words around it, so no padding appears and the record
    // stays a plain run of 4-byte fields.
    float frequency;             // 2072; 0 selects the external clock
    uint32_t reserved2;
    uint32_t startTrigger;       // 2080; 1 software start
    uint32_t stopTrigger;        // 2084
    uint32_t preTriggerDelay;    // 2088
    uint32_t postTriggerDelay;   // 2092
    uint32_t triggerChannel;     // 2096
    float level1, hysteresis1;   // 2100, 2104
    uint32_t reserved3;
    float level2, hysteresis2;   // 2112, 2116
    // These two words, at 2120 and 2124, fill the gap between hysteresis2 at 2116 and startEdge at
    // 2128.
    uint32_t reserved4[2];
    uint32_t startEdge;          // 2128
    uint32_t stopEdge;           // 2132
    uint32_t reserved5;
    uint32_t clockEdge;          // 2140
    uint32_t doubleRate;         // 2144; 2 for 20 MHz
    uint32_t reserved6;
    uint32_t reserved7;          // 2152
};
// The record crosses into the library by address, so a field added, dropped or resized has to stop
// the build here: 539 words of 4 bytes make 2156.
static_assert(sizeof(FbiadSamplingConfig) == 2156);
// The total size alone would not notice a word moved from one gap to another, so the offsets pin
// single fields along the record. This one follows reservedHead: 2052 + 4 = 2056.
static_assert(offsetof(FbiadSamplingConfig, samples) == 2056);
static_assert(offsetof(FbiadSamplingConfig, frequency) == 2072);
static_assert(offsetof(FbiadSamplingConfig, startTrigger) == 2080);
static_assert(offsetof(FbiadSamplingConfig, level2) == 2112);
static_assert(offsetof(FbiadSamplingConfig, startEdge) == 2128);
static_assert(offsetof(FbiadSamplingConfig, doubleRate) == 2144);

// Word 0 board type, 1 board id, 3 channels, 5 converter resolution (bits).
struct FbiadDeviceInfo {
    // AdGetDeviceInfo takes this record through a non-const pointer, so a caller must supply all
    // ten words even when it reads only a few of them.
    uint32_t words[10];
};
static_assert(sizeof(FbiadDeviceInfo) == 40);

using FbiadHandle = intptr_t;
// The handle is a signed integer as wide as a pointer, so -1 has all its bits set on 32-bit and
// 64-bit builds alike. A test against zero or null would not recognise this value.
inline constexpr FbiadHandle kFbiadInvalidHandle = -1;
// AdGetStatus: sampling in progress.
inline constexpr uint32_t kFbiadStatusSampling = 3;
using FbiadCallbackProc = void (*)(uint32_t user);

// X(name, result-and-parameters) for each bound function.
#define KDX_FBIAD_FUNCTIONS(X)                                                                    \
    X(AdOpen, FbiadHandle(const char* device))                                                    \
    X(AdClose, int32_t(FbiadHandle h))                                                            \
    X(AdGetDeviceInfo, int32_t(FbiadHandle h, FbiadDeviceInfo* info))                             \
    X(AdSetSamplingConfig, int32_t(FbiadHandle h, const FbiadSamplingConfig* config))             \
    X(AdGetSamplingConfig, int32_t(FbiadHandle h, FbiadSamplingConfig* config))                   \
    X(AdGetSamplingData, int32_t(FbiadHandle h, void* data, uint32_t* count))                     \
    X(AdStartSampling, int32_t(FbiadHandle h, uint32_t mode))                                     \
    X(AdClearSamplingData, int32_t(FbiadHandle h))                                                \
    X(AdStartFileSampling, int32_t(FbiadHandle h, const char* path, uint32_t mode))               \
    X(AdTriggerSampling, int32_t(FbiadHandle h, uint32_t channel, uint32_t count))                \
    X(AdSyncSampling, int32_t(FbiadHandle h, uint32_t mode))                                      \
    X(AdStopSampling, int32_t(FbiadHandle h))                                                     \
    X(AdGetStatus, int32_t(FbiadHandle h, uint32_t* status, uint32_t* count, uint32_t* available)) \
    X(AdBmSetSamplingConfig, int32_t(FbiadHandle h, const FbiadSamplingConfig* config))           \
    X(AdBmGetSamplingConfig, int32_t(FbiadHandle h, FbiadSamplingConfig* config))                 \
    X(AdBmGetSamplingData, int32_t(FbiadHandle h, void* data, uint32_t* count))                   \
    X(AdAllocateSamplingBuffer, int32_t(FbiadHandle h))                                           \
    X(AdReadSamplingBuffer, int32_t(FbiadHandle h, uint32_t offset, uint32_t* count, void* data)) \
    X(AdSetInterval, int32_t(FbiadHandle h, uint32_t interval))                                   \
    X(AdGetInterval, int32_t(FbiadHandle h, uint32_t* interval))                                  \
    X(AdSetFunction, int32_t(FbiadHandle h, uint32_t channel, uint32_t function))                 \
    X(AdGetFunction, int32_t(FbiadHandle h, uint32_t channel, uint32_t* function))                \
    X(AdSetBoardConfig, int32_t(FbiadHandle h, void* event, FbiadCallbackProc proc, uint32_t user)) \
    X(AdGetBoardConfig, int32_t(FbiadHandle h, uint32_t* config))
