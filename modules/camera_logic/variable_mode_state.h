// The variable-resolution entries a camera of kinds 33/34 keeps, mirrored
// by the module: up to 20 settings outside the fixed rate/size grid, each a
// record rate with its frame period, frame size, frame position and
// exposure. Index 1 .. 20 is the entry number; index 0 is unused.
#pragma once

#include <array>
#include <cstdint>

constexpr int kVariableEntryCount = 20;

struct VariableEntryTables {
    std::array<uint32_t, kVariableEntryCount + 1> rate{};      // frames/s
    std::array<uint32_t, kVariableEntryCount + 1> period{};    // 63 MHz clocks
    std::array<uint32_t, kVariableEntryCount + 1> size{};      // width << 16 | height
    std::array<uint32_t, kVariableEntryCount + 1> position{};  // as the camera reports it
    std::array<uint32_t, kVariableEntryCount + 1> exposure{};  // 63 MHz clocks

    static bool ValidEntry(int64_t n) { return n >= 1 && n <= kVariableEntryCount; }
    void Clear(int n) {
        rate[n] = period[n] = size[n] = position[n] = exposure[n] = 0;
    }
    void ClearAll() {
        for (int n = 1; n <= kVariableEntryCount; ++n) Clear(n);
    }
};
