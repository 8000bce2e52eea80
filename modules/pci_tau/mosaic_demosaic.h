// Demosaic of the earlier PCI boards' colour heads: an 8-bit mosaic whose
// green sites are those with row + column even, the other colour of the
// even rows red on one head and blue on the other. Each value has already
// been through its own colour's table; every missing colour is the integer
// mean of the neighbours inside the frame that carry it (green: left,
// right, up, down; a green site's row colour: left and right, its other
// colour: up and down; the opposite colour of a red or blue site: the four
// diagonals).
#pragma once

#include <cstdint>

namespace qlox_tau {

enum class MosaicSite { Red, Green, Blue };

// Which colour shares the even rows with green.
enum class EvenRowColour { Red, Blue };

constexpr MosaicSite MosaicSiteAt(EvenRowColour even, uint32_t row, uint32_t column) {
    if ((row + column) % 2 == 0) return MosaicSite::Green;
    const bool evenRow = row % 2 == 0;
    const bool red = (even == EvenRowColour::Red) == evenRow;
    return red ? MosaicSite::Red : MosaicSite::Blue;
}

// Writes width x height pixels of blue, green, red into out.
void DemosaicMapped(const uint8_t* mosaic, uint32_t width, uint32_t height, EvenRowColour even, uint8_t* out);

}  // namespace qlox_tau
