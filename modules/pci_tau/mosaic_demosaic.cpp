/*
 * Turns an 8-bit mosaic into a blue, green, red image in one pass. MosaicSiteAt names the colour a
 * site carries, which is copied; the two others are means over fixed lists of neighbour offsets.
 * The means read the mosaic alone, so `out` needs width * height * 3 bytes of its own that do not
 * overlap it.
 */
#include "modules/pci_tau/mosaic_demosaic.h"

#include <cstddef>

namespace qlox_tau {

namespace {

// Rounds down: 10 + 11 + 11 over 3 gives 10. n is 0 when no neighbour lies inside the frame, as
// above and below in an image of one row, and the mean is then 0.
uint32_t Mean(uint32_t sum, uint32_t n) {
    switch (n) {
    case 1: return sum;
    case 2: return sum >> 1;
    case 3: return sum / 3;
    case 4: return sum >> 2;
    default: return 0;
    }
}

}  // namespace

void DemosaicMapped(const uint8_t* m, uint32_t width, uint32_t height, EvenRowColour even, uint8_t* out) {
    const int32_t W = static_cast<int32_t>(width), H = static_cast<int32_t>(height);
    // Offsets are row first, then column. Neighbours outside the frame count neither in the sum
    // nor in the divisor, so edges do not darken: the site at row 0, column 1 of a larger frame
    // averages three greens, not four.
    auto mean = [&](int32_t r, int32_t c, const int32_t (*offsets)[2], int n) {
        uint32_t sum = 0, count = 0;
        for (int i = 0; i < n; ++i) {
            const int32_t y = r + offsets[i][0], x = c + offsets[i][1];
            if (y < 0 || x < 0 || y >= H || x >= W) continue;
            sum += m[static_cast<size_t>(y) * width + static_cast<size_t>(x)];
            ++count;
        }
        return static_cast<uint8_t>(Mean(sum, count));
    };
    static constexpr int32_t kCross[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    static constexpr int32_t kDiagonal[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    static constexpr int32_t kRow[2][2] = {{0, -1}, {0, 1}};
    static constexpr int32_t kColumn[2][2] = {{-1, 0}, {1, 0}};
    for (int32_t r = 0; r < H; ++r)
        for (int32_t c = 0; c < W; ++c) {
            const uint8_t own = m[static_cast<size_t>(r) * width + static_cast<size_t>(c)];
            uint8_t red, green, blue;
            switch (MosaicSiteAt(even, static_cast<uint32_t>(r), static_cast<uint32_t>(c))) {
            case MosaicSite::Green: {
                green = own;
                const uint8_t inRow = mean(r, c, kRow, 2), inColumn = mean(r, c, kColumn, 2);
                // The colour of the green site's own row comes from left and right.
                const bool redRow = (even == EvenRowColour::Red) == (r % 2 == 0);
                // With red in the even rows, the green site at row 1, column 1 lies in a blue row,
                // so its red comes from rows 0 and 2.
                red = redRow ? inRow : inColumn;
                blue = redRow ? inColumn : inRow;
                break;
            }
            case MosaicSite::Red:
                red = own;
                green = mean(r, c, kCross, 4);
                blue = mean(r, c, kDiagonal, 4);
                break;
            default:
                blue = own;
                green = mean(r, c, kCross, 4);
                red = mean(r, c, kDiagonal, 4);
                break;
            }
            uint8_t* px = out + (static_cast<size_t>(r) * width + static_cast<size_t>(c)) * 3;
            px[0] = blue;
            px[1] = green;
            px[2] = red;
        }
}

}  // namespace qlox_tau
