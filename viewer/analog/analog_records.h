// Records of the analog input boards: the description of one board's
// sampling (also the header of a wave data file) and the board settings the
// application keeps beside its settings record.
#pragma once

#include <cstddef>
#include <cstdint>

// Graph data sources (bits).
enum GraphSourceKind : int32_t {
    GRAPH_SOURCE_TRVA = 1,
    GRAPH_SOURCE_INTERFACE_BOARD = 2,
    GRAPH_SOURCE_CONTEC_BOARD = 4,
};

inline constexpr int kAnalogMaxChannels = 32;   // channel table of a sample record
inline constexpr int kAnalogMaxPartitions = 64;  // camera memory partitions kept per board

// One board's sampling: the board's present configuration, and per
// partition the configuration it was read under.
struct AnalogSampleRecord {
    float rate;      // samples per second of each channel
    int32_t samples;  // samples per channel
    int32_t channels;
    int32_t channelNumbers[kAnalogMaxChannels];  // board channel of each sampled channel, in order
    char maker[64];
    char model[64];
    int32_t boardId;
};
static_assert(sizeof(AnalogSampleRecord) == 4 + 4 + 4 + 128 + 64 + 64 + 4);
static_assert(offsetof(AnalogSampleRecord, maker) == 140);
static_assert(offsetof(AnalogSampleRecord, boardId) == 268);

// The board settings, stored under the viewer's Graph\CONTEC,
// Graph\INTERFACE or Graph\default key.
struct AnalogBoardSettings {
    int32_t Exist;
    int32_t SetUp;  // a setup was stored during this run; never written
    int32_t DeviceType;
    float SamplingFreq;
    uint32_t ExternalInFreq;
    int32_t ExternalInFreqFromCam;
    int32_t SamplingNum;
    int32_t Repeat;
    int32_t MaxChannelNum;
    int32_t ChannelNum;
    int32_t UseChannel[32];
    int32_t TrgStartMode, TrgStopMode, TrgStartEdge, TrgStopEdge;
    int32_t TriggerLevelStart1, TriggerLevelStart2, TriggerLevelStop1, TriggerLevelStop2;
    int32_t TriggerHysteresis1, TriggerHysteresis2;
    int32_t PreDelay, PostDelay;
    int32_t TrgStopChannel, TrgStartChannel;
    int32_t Range[32];
    int32_t MemoryMode, ClockType, DoubleMode, IntervalTimer, ExternalClockEdge;
    int32_t FunctionCh3, FunctionCh4;
};
static_assert(sizeof(AnalogBoardSettings) == 4 * (10 + 32 + 4 + 4 + 2 + 2 + 2 + 32 + 5 + 2));
static_assert(offsetof(AnalogBoardSettings, UseChannel) == 40);
static_assert(offsetof(AnalogBoardSettings, Range) == 224);
