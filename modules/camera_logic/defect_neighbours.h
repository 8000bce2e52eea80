// Neighbour masks of a defect list: for each listed defect one word whose
// bits say which of its twelve neighbours may stand in for it: the pixel
// lies on the 1024 x 1024 sensor and is not itself a listed defect. Built
// once per list change, so the defect correction tests one bit per
// neighbour instead of searching the list every frame.
//
//   bit 0 (x-1, y-1)  bit 1 (x, y-1)  bit 2 (x+1, y-1)  bit 3 (x-1, y)
//   bit 4 (x+1, y)    bit 5 (x-1, y+1) bit 6 (x, y+1)   bit 7 (x+1, y+1)
//   bit 8 (x, y-2)    bit 9 (x+2, y)  bit 10 (x-2, y)   bit 11 (x, y+2)
//
// Bits 12-31 stay set, and masks beyond the list's count are all ones.
#pragma once

#include <array>
#include <cstdint>

constexpr int kNeighbourMaskCount = 1024;
using NeighbourMasks = std::array<uint32_t, kNeighbourMaskCount>;

// Entries are x | y << 16; `count` is clamped to 0 .. 1024.
void BuildNeighbourMasks(const uint32_t* defects, int32_t count, NeighbourMasks& masks);

// The mask bit of the neighbour at offset (dx, dy), or -1 when the offset is
// not one of the twelve.
int NeighbourBit(int32_t dx, int32_t dy);
