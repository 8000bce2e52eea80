// The settings records of a SigPCI camera: the live recording settings,
// the records of the partitions of its recording memory, the image and
// tone settings, and the head's description of itself.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "driver_api/lut_params.h"

namespace qlox_sig {

constexpr int kMaxPartitions = 24;
constexpr int kRandomEvents = 10;
constexpr int kVariableEntries = 20;

// One stored variable-resolution entry.
struct VariableEntry {
    int32_t rate = 0;
    int32_t window = 0;    // width << 16 | height
    int32_t position = 0;  // x << 16 | y
};

// The camera's current recording settings (what a partition copies).
struct LiveInfo {
    int32_t FrameRate = 0;
    int32_t Resolution = 0;  // width << 16 | height
    int32_t ShutterSpeed = 0;
    int32_t DSShutterSpeed = 0;
    int32_t FrameWidth = 0;
    int32_t FrameHeight = 0;
    int32_t TriggerMode = 0;
    int32_t ManualAfterFrame = 0;
    int32_t RandomFrames = 0;
    int32_t ColorTempreture = 0;
    int32_t SlaveMode = 0;
    int32_t ResetTrigger = 0;
    int32_t SensorBitshift = 0;
    int32_t ShutterDisplayMode = 0;
    int32_t VariableMode = 0;
    int32_t VariableChannel = 0;
    int32_t VSensorPosX = 0;
    int32_t VSensorPosY = 0;
    int32_t BlockFileNum = 0;      // frame capacity
    int32_t BlockFileNumBank = 0;  // frames per block
    int32_t BlockAdd = 0;
    std::array<VariableEntry, kVariableEntries> variable{};
    std::array<uint8_t, 3> ColorTemp{16, 16, 16};      // applied R, G, B
    std::array<uint8_t, 3> UserColorTemp{16, 16, 16};  // R, G, B
    int32_t ImageProcessMode = 0;
    int32_t RandCenterManualTimes = 0;  // requested event count
    int32_t MaxFrame = 0;               // recorded frame count
};

struct PartitionRecord {
    LiveInfo live;
    int32_t BlockSize = 0;
    int32_t MemoryStartAddress = 0;
    int32_t MemoryEndAddress = 0;
    int32_t MemoryTriggerAddress = 0;
    int32_t bLoop = 0;
    int32_t MemoryTwoStageOnAddress = -1;
    int32_t MemoryTwoStageOffAddress = -1;
    int32_t MemoryTwoStageFrameDev = 0;
    int32_t RandCenterManualTimes = 0;  // recorded events
    std::array<int32_t, kRandomEvents> RandCenterFrames{};
    std::array<int32_t, kRandomEvents> RandCenterManualStartToMemEndFrames{};
    std::array<int32_t, kRandomEvents> MemoryRandCenterManualStartAddress{};
    std::array<int32_t, kRandomEvents> MemoryRandCenterManualEndAddress{};
    std::array<int32_t, kRandomEvents> MemoryRandCenterManualOffsetAddress{};
};

// Debug switches of property -1.
namespace debug {
constexpr uint32_t kGainTable = 1u << 0;
constexpr uint32_t kOffset = 1u << 1;
constexpr uint32_t kLineLag = 1u << 2;
constexpr uint32_t kHeadUnity = 1u << 3;
constexpr uint32_t kRateTest = 1u << 4;
}  // namespace debug

struct CameraSettings {
    int32_t OrientationMode = 0;
    int32_t LiveResokutionMode = 0;
    int32_t ChromaMode = 0;
    int32_t SensorBitshift = 0;
    int32_t FreeUserLut = 0;
    int32_t LutMode = 0;
    // The user's tone block (brightness, contrast, gain, gamma and negative
    // flags per channel), neutral until set.
    LutParams UserLut{{0, 0, 0}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {0, 0, 0}};
    std::array<int32_t, 9> colourBalance{};  // 16 = 1.0
    int32_t PixelGain = 0;
    int32_t EdgeEnhancement = 0;
    int32_t DefectCorrection = 0;
    int32_t ColorMatrixEnable = 0;
    std::array<int32_t, 9> colorMatrix{};
    uint32_t debugFlags = 0;
};

// What the head reports about itself in its information frame.
struct HeadInformation {
    int32_t modelCode = 0;  // decimal of the BCD fields
    int32_t identity1 = 0;
    int32_t identity2 = 0;
    uint16_t headValue = 0;  // bytes 18-19
    std::array<std::array<uint8_t, 3>, 2> presets{};  // R, G, B
    uint8_t selector = 0;
    uint16_t levelWord = 0;
    std::vector<uint32_t> defects;
    std::vector<uint32_t> table;  // the write-back form: 13 header words and the entries
};

}  // namespace qlox_sig
