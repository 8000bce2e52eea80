// The pixel converters: the board's quad-ordered 8-bit frame in the
// transfer buffer becomes a raster through the camera's look-up tables
// (monochrome and the undecoded mosaic through the red table, a colour
// head's pixels each through its own colour's table and then demosaiced),
// placed by the camera's orientation into the caller's buffer. Also the
// three look-up tables from the colour-temperature gains and the gamma.
#include <mutex>

#include "image_core/orientation.h"
#include "modules/pci2/pci2_module.h"
#include "modules/pci_tau/mosaic_demosaic.h"

namespace qlox_pci2 {

namespace {

// The colour head's mosaic: even rows G B, odd rows R G.
constexpr qlox_tau::EvenRowColour kMosaic = qlox_tau::EvenRowColour::Blue;

// Rewrites the quads (per pair of rows, 2 x 2 quads left to right, each
// top left, top right, bottom left, bottom right) into a raster, every
// pixel through the table `table(row, column)` names.
template <class TableOf>
void QuadsToRaster(const uint8_t* quads, uint32_t width, uint32_t height, uint8_t* raster, TableOf table) {
    for (uint32_t p = 0; p < height / 2; ++p) {
        const uint8_t* q = quads + size_t{p} * 2 * width;
        uint8_t* top = raster + size_t{2 * p} * width;
        uint8_t* bottom = top + width;
        for (uint32_t k = 0; k < width / 2; ++k, q += 4) {
            const uint32_t c = 2 * k, r = 2 * p;
            top[c] = table(r, c)[q[0]];
            top[c + 1] = table(r, c + 1)[q[1]];
            bottom[c] = table(r + 1, c)[q[2]];
            bottom[c + 1] = table(r + 1, c + 1)[q[3]];
        }
    }
}

}  // namespace

void ComputeChannelLuts(int camera) {
    CameraSlot& slot = Module().Slot(camera);
    LiveInfo& block = slot.state != 0 ? slot.live : slot.Current().live;
    qlox_tau::ComputeChannelTable(block.LutR, block.colorTempGain[0], block.Gamma);
    qlox_tau::ComputeChannelTable(block.LutG, block.colorTempGain[1], block.Gamma);
    qlox_tau::ComputeChannelTable(block.LutB, block.colorTempGain[2], block.Gamma);
}

bool ConvertFrame(CameraSlot& slot, const LiveInfo& settings, bool raw, uint8_t* out) {
    Pci2Module& m = Module();
    const bool colour = (slot.HardWareType & 1) != 0;
    const OrientTransform transform =
        colour && raw ? OrientTransform::None : OrientationTransformOf(settings.ImageProcessMode);
    if (transform == OrientTransform::Unknown || !out) return false;
    // The frame size comes from the settings (and so from the registry):
    // it must be whole quads and fit the transfer and work buffers.
    if (settings.FrameWidth <= 0 || settings.FrameHeight <= 0 || settings.FrameWidth % 2 || settings.FrameHeight % 2)
        return false;
    const auto width = static_cast<uint32_t>(settings.FrameWidth);
    const auto height = static_cast<uint32_t>(settings.FrameHeight);
    const size_t pixels = size_t{width} * height;
    if (pixels > slot.transferBuffer.size()) return false;

    // The module's one work buffer serves one conversion at a time.
    std::lock_guard<std::mutex> lock(m.workLock);
    if (pixels > m.workBuffer.size() || 3 * pixels > m.colourBuffer.size()) return false;
    uint8_t* raster = m.workBuffer.data();
    const uint8_t* quads = slot.transferBuffer.data();
    if (!colour || raw) {
        QuadsToRaster(quads, width, height, raster, [&](uint32_t, uint32_t) { return settings.LutR.data(); });
        return OrientPackedPicture(transform, width, height, 8, raster, out);
    }
    QuadsToRaster(quads, width, height, raster, [&](uint32_t r, uint32_t c) {
        switch (qlox_tau::MosaicSiteAt(kMosaic, r, c)) {
        case qlox_tau::MosaicSite::Red: return settings.LutR.data();
        case qlox_tau::MosaicSite::Green: return settings.LutG.data();
        default: return settings.LutB.data();
        }
    });
    if (transform == OrientTransform::None) {
        qlox_tau::DemosaicMapped(raster, width, height, kMosaic, out);
        return true;
    }
    qlox_tau::DemosaicMapped(raster, width, height, kMosaic, m.colourBuffer.data());
    return OrientPackedPicture(transform, width, height, 24, m.colourBuffer.data(), out);
}

}  // namespace qlox_pci2
