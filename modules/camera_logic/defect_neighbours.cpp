/*
 * Works out which surrounding pixels can replace each listed defect. BuildNeighbourMasks first
 * sets a bit for every neighbour on the sensor, then clears those that are listed themselves;
 * NeighbourBit searches the same offset table, so both agree on bit numbers.
 */
#include "modules/camera_logic/defect_neighbours.h"

#include <algorithm>

namespace {

struct Neighbour {
    int32_t dx, dy;
};
// An entry's position is its bit number, so reordering the table changes the meaning of every
// mask.
constexpr Neighbour kNeighbours[12] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0},  {-1, 1},
                                       {0, 1},   {1, 1},  {0, -2}, {2, 0},  {-2, 0}, {0, 2}};
constexpr int32_t kSensorLast = 1023;

}  // namespace

int NeighbourBit(int32_t dx, int32_t dy) {
    for (int k = 0; k < 12; ++k)
        if (kNeighbours[k].dx == dx && kNeighbours[k].dy == dy) return k;
    return -1;
}

void BuildNeighbourMasks(const uint32_t* defects, int32_t count, NeighbourMasks& masks) {
    masks.fill(0xFFFFFFFFu);
    const int n = defects ? std::clamp(count, 0, kNeighbourMaskCount) : 0;
    for (int i = 0; i < n; ++i) {
        const int32_t x = static_cast<int32_t>(defects[i] & 0xFFFF), y = static_cast<int32_t>(defects[i] >> 16);
        uint32_t mask = 0xFFFFF000u;
        for (int k = 0; k < 12; ++k) {
            const int32_t nx = x + kNeighbours[k].dx, ny = y + kNeighbours[k].dy;
            if (nx >= 0 && ny >= 0 && nx <= kSensorLast && ny <= kSensorLast) mask |= 1u << k;
        }
        // A neighbour that is itself listed cannot stand in. Entries compare
        // as packed values: x + 1 is entry + 1, y + 1 is entry + 0x10000.
        for (int j = 0; j < n; ++j) {
            // Signed 64-bit, since the difference can be negative: (4, 6) minus (5, 7) is 0x60004
            // - 0x70005 = -0x10001, which matches offset (-1, -1) and clears bit 0. An entry
            // compared with itself gives 0 and matches no offset.
            const int64_t d = static_cast<int64_t>(defects[j]) - static_cast<int64_t>(defects[i]);
            for (int k = 0; k < 12; ++k)
                if (d == static_cast<int64_t>(kNeighbours[k].dx) + static_cast<int64_t>(kNeighbours[k].dy) * 0x10000)
                    mask &= ~(1u << k);
        }
        masks[static_cast<size_t>(i)] = mask;
    }
}
