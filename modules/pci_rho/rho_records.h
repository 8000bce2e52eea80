// The settings records of a RhoPCI camera: the live settings record, the
// records of the partitions of its recording memory, and the settings the
// board is programmed from.
#pragma once

#include <array>
#include <cstdint>

#include "driver_api/lut_params.h"

namespace qlox_rho {

constexpr int kMaxPartitions = 8;
constexpr int kRandomEvents = 10;

// The live settings of a camera (what a partition copies when a recording ends).
struct LiveInfo {
    int32_t MaxFrame = 0;
    int32_t FrameRate = 0;
    int32_t Resolution = 0;  // width << 16 | height
    int32_t FrameWidth = 0;
    int32_t FrameHeight = 0;
    int32_t ShutterSpeed = 0;
    int32_t TriggerMode = 0;
    int32_t ManualAfterFrame = 0;
    int32_t RandomFrames = 0;
    int32_t Gain = 0;
    int32_t Gamma = 0;
    int32_t SensorBitshift = 0;
    int32_t SlaveMode = 0;
    int32_t ResetTrigger = 0;
    int32_t ColorTempreture = 0;
    std::array<uint8_t, 3> ColorBalance{};      // applied R, G, B
    std::array<uint8_t, 3> UserColorBalance{};  // R, G, B
    int32_t ImageProcessMode = 0;
    std::array<int32_t, kRandomEvents> RandCenterManualStartToMemEndFrames{};
    std::array<int32_t, kRandomEvents> RandCenterFrames{};
    int32_t RandCenterManualTimes = 0;
};

struct PartitionRecord {
    int32_t BlockSize = 0;
    LiveInfo live;
    int32_t MemoryStartAddress = 0;
    int32_t MemoryEndAddress = 0;
    int32_t FrameStep = 0;
    int32_t MemoryTriggerAddress = 0;
    int32_t MemoryTwoStageOnAddress = -1;
    int32_t MemoryTwoStageOffAddress = -1;
    int32_t MemoryTwoStageFrameDev = 0;
    std::array<int32_t, kRandomEvents> MemoryRandCenterManualStartAddress{};
    std::array<int32_t, kRandomEvents> MemoryRandCenterManualEndAddress{};
    std::array<int32_t, kRandomEvents> MemoryRandCenterManualOffsetAddress{};
};

// What the board is programmed from, kept per camera.
struct CameraSettings {
    uint32_t RegAccessCamera1 = 0;  // mode word, board register 8
    uint32_t RegAccessCamera2 = 0;  // control word, board register 28
    int32_t ExtOut1Mode = 0;
    int32_t ExtOut2Mode = 0;
    int32_t ExtOut1Nega = 0;
    int32_t ExtOut2Nega = 0;
    int32_t NumberOfPartition = 1;
    int32_t CurrentPartition = 1;
    std::array<PartitionRecord, kMaxPartitions> partitions{};  // partition p at index p - 1
    std::array<int32_t, 9> ColorBalanceWords{};                // the first three: R, G, B gains (16 = 1.0)
    int32_t SensorBitshift = 0;
    int32_t LutMode = 0;                    // 0-4 a preset block, 5 the user block
    std::array<LutParams, 5> LutPresets{};  // copied from the module's presets at open
    LutParams UserLut{};
    int32_t FreeUserLut = 0;
    int32_t LiveResokutionMode = 0;
    int32_t ChromaMode = 0;
    bool PixelGain = false;
    bool DefectCorrection = false;
};

}  // namespace qlox_rho
