#include "modules/camera_logic/legacy_bayer_rows.h"

#include <cstddef>
#include <new>
#include <vector>

#include "modules/camera_logic/orientation.h"

bool LegacyOrientationKnown(int32_t mode) { return OrientationTransformOf(mode) != OrientTransform::Unknown; }

namespace {

// Colour of a mosaic site: 0 red, 1 green, 2 blue.
int SiteColour(uint32_t x, uint32_t y) {
    if ((x + y) % 2 == 0) return 1;
    return (y % 2 == 0) ? 0 : 2;
}

}  // namespace

bool LegacyCopyOriented(uint32_t w, uint32_t h, const uint8_t* source, uint8_t* destination, int32_t mode) {
    if (!LegacyOrientationKnown(mode) || !source || !destination) return false;
    return OrientPackedPicture(OrientationTransformOf(mode), w, h, 8, source, destination);
}

bool LegacyBayerToBgr(uint32_t w, uint32_t h, const uint8_t* source, uint8_t* destination,
                      const LegacyChannelTables& tables, int32_t mode) {
    if (!LegacyOrientationKnown(mode) || !source || !destination) return false;
    // An upright frame is written in place; a turned one is built upright in
    // a work area and turned into the caller's image.
    const OrientTransform turn = OrientationTransformOf(mode);
    std::vector<uint8_t> work;
    if (turn != OrientTransform::None) {
        try {
            work.resize(size_t(w) * h * 3);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    uint8_t* upright = turn == OrientTransform::None ? destination : work.data();
    // The table value of the sample at (x, y), which carries its site's colour.
    auto sample = [&](uint32_t x, uint32_t y) { return tables[SiteColour(x, y)][source[size_t(y) * w + x]]; };
    struct Sum {
        uint32_t total = 0, count = 0;
        uint8_t Average() const { return count ? static_cast<uint8_t>(total / count) : 0; }
    };
    // Adds the sample at (x + dx, y + dy) when it lies inside the frame.
    auto add = [&](Sum& s, uint32_t x, uint32_t y, int dx, int dy) {
        const int64_t nx = int64_t(x) + dx, ny = int64_t(y) + dy;
        if (nx < 0 || ny < 0 || nx >= int64_t(w) || ny >= int64_t(h)) return;
        s.total += sample(uint32_t(nx), uint32_t(ny));
        ++s.count;
    };
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t rgb[3];
            const int own = SiteColour(x, y);
            rgb[own] = sample(x, y);
            if (own == 1) {
                // Green: the row's other colour left and right, the column's above and below.
                Sum across, upDown;
                add(across, x, y, -1, 0);
                add(across, x, y, 1, 0);
                add(upDown, x, y, 0, -1);
                add(upDown, x, y, 0, 1);
                const bool evenRow = y % 2 == 0;
                rgb[0] = evenRow ? across.Average() : upDown.Average();
                rgb[2] = evenRow ? upDown.Average() : across.Average();
            } else {
                Sum green, diagonal;
                add(green, x, y, -1, 0);
                add(green, x, y, 1, 0);
                add(green, x, y, 0, -1);
                add(green, x, y, 0, 1);
                add(diagonal, x, y, -1, -1);
                add(diagonal, x, y, 1, -1);
                add(diagonal, x, y, -1, 1);
                add(diagonal, x, y, 1, 1);
                rgb[1] = green.Average();
                rgb[own == 0 ? 2 : 0] = diagonal.Average();
            }
            uint8_t* out = upright + (size_t(y) * w + x) * 3;
            out[0] = rgb[2];
            out[1] = rgb[1];
            out[2] = rgb[0];
        }
    }
    if (turn != OrientTransform::None) return OrientPackedPicture(turn, w, h, 24, work.data(), destination);
    return true;
}
