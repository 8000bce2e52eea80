// The six tone tables of a PCI board camera: for each of red, green and
// blue an 8-bit and a 16-bit table indexed by a 10-bit sensor level,
// computed from a tone-parameter block (one of five presets, the user
// block, or neutral) and the camera's colour-balance factors. The tables
// live in the module and are applied by its pixel converters; nothing is
// sent to the board.
//
// The interface is plain: the caller owns the settings and the tables and
// hands them in as a LutCamera view; nothing here keeps state. The caller
// also keeps a conversion of the same camera from running while the tables
// are rebuilt.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "driver_api/lut_params.h"

namespace rho_lut {

// Levels a table is indexed by.
constexpr size_t kLevels = 1024;
// A table holds the levels -1024 .. 2047, entry level + 1024, so that a
// reconstruction that strays outside 0 .. 1023 still finds an entry.
constexpr size_t kTableEntries = 3 * kLevels;
constexpr size_t kTableOffset = kLevels;

constexpr int kPresetCount = 5;
constexpr int32_t kUserIndex = 5;      // the user block
constexpr int32_t kNeutralIndex = -1;  // neutral parameters, nothing stored
constexpr int32_t kUserCode = 9;       // the user block's mode code as callers see it

// The module's five preset blocks: neutral, gamma 0.7, gain 2, gain 4 and
// the negative image.
const std::array<LutParams, kPresetCount>& LutPresets();
LutParams NeutralLut();

// Mode codes (0-4, 9) to block indexes (0-5) and back; -1 for a code or
// index that names no block.
int32_t LutIndexOfCode(int32_t code);
int32_t LutCodeOfIndex(int32_t index);

// A camera's tables, red, green, blue; each span holds kTableEntries.
struct LutTables {
    std::array<std::span<uint8_t>, 3> table8;
    std::array<std::span<uint16_t>, 3> table16;  // 10-bit result << 6
};

// One camera's LUT state, as its module keeps it.
struct LutCamera {
    int32_t& mode;            // block index 0-5 (a stored value may be anything)
    std::span<const LutParams, kPresetCount> presets;
    LutParams& user;
    int32_t& freeUserLut;     // cleared when the user block is set; not acted on
    int32_t& sensorBitshift;  // 0-2; read by the converters, not by the tables
    std::array<int32_t, 3> balance;  // R, G, B, 16 = x1.0
    LutTables tables;
};

// Rebuilds all six tables from block `index` (0-4 preset, 5 user, -1
// neutral): 1; -1 with the tables untouched for any other index or tables
// too short.
int ComputeLut(const LutCamera& camera, int32_t index);

// The workers of the LUT messages and properties. Results are those the
// module hands back through DriverProc, with -1 for a missing buffer or a
// channel other than 0-2.
int GetLutTable(const LutCamera& camera, int32_t channel, uint16_t* out);  // 1024 words
int GetLutParam(const LutCamera& camera, void* out);                        // 60 bytes
int CalcLut(const LutCamera& camera, int32_t index);
int SetLutParam(const LutCamera& camera, int32_t code, const void* params);
int GetLutMode(const LutCamera& camera);               // the mode code
int SetLutMode(const LutCamera& camera, int32_t code);  // 1, or -1 with nothing changed
int GetSensorBitShift(const LutCamera& camera);
int SetSensorBitShift(const LutCamera& camera, int32_t shift);

}  // namespace rho_lut
