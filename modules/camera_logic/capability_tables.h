// The constant capability tables of the new-generation cameras: record
// rates with the frame sizes on offer at each, the shutter tables, the
// fixed size list, the trigger and gain lists and the model names. The
// table a camera uses follows from its kind, firmware and the flags of its
// identify reply.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

struct CameraSettings;

// One record of a capability table.
struct RateCapability {
    uint32_t recordRate;        // frames per second
    uint32_t shutterCount;      // 0 in every table of this module
    uint32_t shutters[128];     // 1/s
    uint32_t resolutionCount;   // entries of resolutions
    uint32_t resolutions[128];  // width << 16 | height, largest first
};
static_assert(sizeof(RateCapability) == 1036);
static_assert(offsetof(RateCapability, resolutionCount) == 520);

// The capability table of a camera: records sorted by ascending rate.
// Empty for a kind that has none.
std::span<const RateCapability> CapabilityTable(uint32_t kind, uint32_t firmware, const CameraSettings& settings);

// The first record whose rate is not below `rate`, or nullptr when every
// rate of the table is below it.
const RateCapability* FindRateRecord(std::span<const RateCapability> table, uint32_t rate);

// Shutter values of kinds 22/23 (1/s), 61 entries.
std::span<const uint32_t> Kind22ShutterTable();

// Shutter tables of kinds 33/34: 41 rows by 8 calibration columns.
constexpr int kShutterRows = 41;
constexpr int kShutterColumns = 8;
// The shutter value (1/s) of a row in column `column` (taken modulo 8).
uint32_t Kind33Shutter(int row, uint32_t column);
// The exposure of that row in 63 MHz clocks.
uint32_t Kind33ShutterClocks(int row, uint32_t column);
// The exposure of a row in microseconds: (clocks + 136) / 63 for rows 0-38,
// clocks / 63 for rows 39 and 40.
uint32_t Kind33ShutterMicroseconds(int row, uint32_t column);

// The exposure the camera reports as a clock count (command 72), in whole
// microseconds: the camera counts 64 clocks of set-up before the exposure,
// so a count of 64 or less is no exposure at all.
uint32_t ClocksToMicroseconds(uint32_t clocks);

// The 23 sizes of kinds 33/34, width << 16 | height.
std::span<const uint32_t> FixedSizeList();
bool IsFixedSize(uint32_t size);

// The trigger-mode codes on offer, in the order the lists give them.
std::span<const uint32_t> TriggerModeCodes();
// The gain levels of kinds 22/23.
std::span<const uint32_t> GainLevels();

// The model name of a raw kind, or nullptr when the raw kind has none.
const char* ModelName(uint32_t rawKind, uint32_t sensorVariant);
