// Defect correction and the pixel converters: the board's frame is lines
// of 12-byte groups, each carrying ten 8-bit pixels; it is repaired in
// place, then turned into a monochrome image through the red table, the
// undecoded colour mosaic, or a colour image (each pixel through its own
// colour's table, then the missing colours from the neighbours), and
// placed by the camera's orientation.
#include <algorithm>

#include "image_core/orientation.h"
#include "modules/pci_tau/mosaic_demosaic.h"
#include "modules/pci_tau/tau_module.h"

namespace qlox_tau {

namespace {

// Lines are padded to whole groups: 1280 pixels take 1536 bytes, and 1285 pixels take 129 groups,
// or 1548 bytes.
size_t LineBytes(uint32_t width) { return size_t{(width + 9) / 10} * 12; }

// Column 25 is the sixth pixel of the third group, at byte 24 + 5 = 29 of its line. The last two
// bytes of a group hold no pixel.
size_t ByteOf(uint32_t r, uint32_t c, size_t line) { return r * line + 12 * (c / 10) + c % 10; }

MosaicSite SiteAt(uint32_t r, uint32_t c) { return MosaicSiteAt(EvenRowColour::Red, r, c); }

}  // namespace

// Works in place on the raw groups, before any table is applied. Width and height must not exceed
// the sensor's, or the offsets below turn meaningless; TransferPciFrame checks this before
// calling.
void CorrectDefects(uint8_t* frame, uint32_t width, uint32_t height, const std::vector<uint32_t>& defects,
                    bool colour) {
    // The list uses sensor coordinates and the frame is a centred window. If the frame is 200
    // pixels narrower than the sensor, x0 is 100 and a defect in sensor column 150 lies in frame
    // column 50.
    const int32_t x0 = static_cast<int32_t>(kSensorWidth - width) / 2;
    const int32_t y0 = static_cast<int32_t>(kSensorHeight - height) / 2;
    const size_t line = LineBytes(width);
    auto inside = [&](int32_t r, int32_t c) {
        return r >= 0 && c >= 0 && r < static_cast<int32_t>(height) && c < static_cast<int32_t>(width);
    };
    auto listed = [&](int32_t r, int32_t c) {
        // The column is in the low 16 bits and the row in the high 16, the same packing as the
        // list entries.
        const uint32_t entry = static_cast<uint32_t>(c + x0) | static_cast<uint32_t>(r + y0) << 16;
        return std::find(defects.begin(), defects.end(), entry) != defects.end();
    };
    static constexpr int32_t kCross[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    static constexpr int32_t kDiagonal[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    static constexpr int32_t kTwoAway[4][2] = {{0, -2}, {0, 2}, {-2, 0}, {2, 0}};
    for (const uint32_t entry : defects) {
        const int32_t r = static_cast<int32_t>(entry >> 16) - y0, c = static_cast<int32_t>(entry & 0xFFFF) - x0;
        if (!inside(r, c)) continue;
        // A colour pixel may only be averaged with pixels of its own colour. In a Bayer mosaic
        // green has them on the diagonals, and red and blue two pixels away; an even r + c is
        // treated as green.
        const auto& candidates = !colour ? kCross : ((r + c) % 2 == 0 ? kDiagonal : kTwoAway);
        uint32_t sum = 0, count = 0;
        for (const auto& d : candidates) {
            const int32_t nr = r + d[0], nc = c + d[1];
            // Since listed neighbours are skipped, a repaired value never feeds another repair and
            // the order of the list does not matter.
            if (!inside(nr, nc) || listed(nr, nc)) continue;
            sum += frame[ByteOf(static_cast<uint32_t>(nr), static_cast<uint32_t>(nc), line)];
            ++count;
        }
        // With no usable neighbour the pixel stays as it is. Otherwise it gets the rounded-down
        // mean: 10, 20 and 31 give 20.
        if (count != 0)
            frame[ByteOf(static_cast<uint32_t>(r), static_cast<uint32_t>(c), line)] =
                static_cast<uint8_t>(std::min<uint32_t>(sum / count, 255));
    }
}

bool ConvertFrame(CameraSlot& slot, const LiveInfo& settings, bool raw, uint8_t* out) {
    const OrientTransform transform = OrientationTransformOf(settings.ImageProcessMode);
    if (transform == OrientTransform::Unknown) return false;
    const uint32_t width = static_cast<uint32_t>(settings.FrameWidth);
    const uint32_t height = static_cast<uint32_t>(settings.FrameHeight);
    const size_t line = LineBytes(width);
    const size_t pixels = size_t{width} * height;
    // All three buffers are checked before a pixel is read, so a false result here leaves the
    // caller's image untouched. The size of out is not known here and is up to the caller.
    if (width == 0 || height == 0 || line * height > slot.frameBuffer.size() || pixels > slot.mosaic.size() ||
        pixels * 3 > slot.work.size())
        return false;
    const bool colour = slot.Colour();
    uint8_t* m = slot.mosaic.data();
    const uint8_t* src = slot.frameBuffer.data();
    for (uint32_t r = 0; r < height; ++r)
        for (uint32_t c = 0; c < width; ++c) {
            const uint8_t v = src[ByteOf(r, c, line)];
            uint8_t& dst = m[size_t{r} * width + c];
            // On a monochrome camera raw has no effect, and the red table is applied either way.
            if (!colour)
                dst = settings.LutR[v];
            else if (raw)
                dst = v;
            else
                switch (SiteAt(r, c)) {
                case MosaicSite::Red: dst = settings.LutR[v]; break;
                case MosaicSite::Green: dst = settings.LutG[v]; break;
                case MosaicSite::Blue: dst = settings.LutB[v]; break;
                }
        }
    // The tables have already been applied, so the missing colours are interpolated from mapped
    // values. A raw colour frame skips this and leaves as an 8-bit mosaic.
    if (colour && !raw) {
        DemosaicMapped(m, width, height, EvenRowColour::Red, slot.work.data());
        return OrientPackedPicture(transform, width, height, 24, slot.work.data(), out);
    }
    return OrientPackedPicture(transform, width, height, 8, m, out);
}

}  // namespace qlox_tau
