#include "modules/camera_logic/legacy_bayer_rows.h"

#include <cstddef>

#include "modules/camera_logic/orientation.h"

bool LegacyOrientationKnown(int32_t mode) { return OrientationTransformOf(mode) != OrientTransform::Unknown; }

LegacyOrientedPosition LegacyOrientPosition(int32_t mode, uint32_t w, uint32_t h, uint32_t x, uint32_t y) {
    switch (OrientationTransformOf(mode)) {
        case OrientTransform::Rotate90:
            return {h - 1 - y, x};
        case OrientTransform::Rotate180:
            return {w - 1 - x, h - 1 - y};
        case OrientTransform::Rotate270:
            return {y, w - 1 - x};
        case OrientTransform::MirrorH:
            return {w - 1 - x, y};
        case OrientTransform::MirrorV:
            return {x, h - 1 - y};
        case OrientTransform::R90andMH:
            return {y, x};
        case OrientTransform::R90andMV:
            return {h - 1 - y, w - 1 - x};
        default:
            return {x, y};
    }
}

namespace {

// Output row length in pixels of a W x H frame turned by mode.
uint32_t OutputWidth(int32_t mode, uint32_t w, uint32_t h) { return OrientationTransposes(mode) ? h : w; }

// Colour of a mosaic site: 0 red, 1 green, 2 blue.
int SiteColour(uint32_t x, uint32_t y) {
    if ((x + y) % 2 == 0) return 1;
    return (y % 2 == 0) ? 0 : 2;
}

}  // namespace

bool LegacyCopyOriented(uint32_t w, uint32_t h, const uint8_t* source, uint8_t* destination, int32_t mode) {
    if (!LegacyOrientationKnown(mode) || !source || !destination) return false;
    const OrientTransform t = OrientationTransformOf(mode);
    if (t == OrientTransform::None) {
        for (size_t i = 0; i < size_t(w) * h; ++i) destination[i] = source[i];
        return true;
    }
    const size_t outWidth = OutputWidth(mode, w, h);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* row = source + size_t(y) * w;
        for (uint32_t x = 0; x < w; ++x) {
            const LegacyOrientedPosition p = LegacyOrientPosition(mode, w, h, x, y);
            destination[size_t(p.row) * outWidth + p.column] = row[x];
        }
    }
    return true;
}

bool LegacyBayerToBgr(uint32_t w, uint32_t h, const uint8_t* source, uint8_t* destination,
                      const LegacyChannelTables& tables, int32_t mode) {
    if (!LegacyOrientationKnown(mode) || !source || !destination) return false;
    const size_t outWidth = OutputWidth(mode, w, h);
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
            const LegacyOrientedPosition p = LegacyOrientPosition(mode, w, h, x, y);
            uint8_t* out = destination + (size_t(p.row) * outWidth + p.column) * 3;
            out[0] = rgb[2];
            out[1] = rgb[1];
            out[2] = rgb[0];
        }
    }
    return true;
}
