#include "modules/gige/geth_pixel_access.h"

#include <algorithm>

#include "driver_api/driver_proc.h"
#include "modules/camera_logic/colour_converters_demosaic.h"
#include "modules/camera_logic/pixel_access.h"
#include "modules/gige/geth_module_state.h"

namespace {

// The 10-bit level a 16-bit tone table gives value v (-1024 .. 2047).
uint32_t ToneLevel(const std::vector<uint16_t>& table, int32_t v) {
    return table[static_cast<size_t>(std::clamp(v, -1024, 2047) + 1024)] >> 6;
}

// The pixel of the last frame as the frame buffer holds it: a monochrome
// camera's value, or for a colour camera the demosaic of that one pixel
// from the corrected mosaic, through the 16-bit R, G and B tone tables, as
// R << 20 | G << 10 | B. At the top-right corner green is the pixel's own
// value.
int ReadPixel(GEthModuleState& m, int slot, uint32_t x, uint32_t y) {
    ModuleLock lock(m);
    if (!lock.Owns()) return DP_RESULT_BUSY;
    const CameraSlotCommon& cs = m.Slot(slot);
    const CameraBuffers& buf = m.buffers[slot];
    const uint32_t width = cs.width, height = cs.height;
    if (x >= width || y >= height || buf.rawFrame.size() < size_t{width} * height) return DP_RESULT_BUSY;
    const uint16_t* frame = buf.rawFrame.data();
    if (!m.settings[slot].ColorSensor) return frame[size_t{y} * width + x];

    for (int c = 0; c < 3; ++c)
        if (buf.toneTable10[c].size() < kToneTableEntries) return DP_RESULT_BUSY;
    DemosaicRgb rgb = DemosaicPixel(frame, width, height, BayerLayoutOf(cs.kind),
                                    EffectiveChroma(m.settings[slot].ChromaMode), x, y);
    if (y == 0 && x + 1 == width) rgb.green = frame[x];
    return static_cast<int>(ToneLevel(buf.toneTable10[0], rgb.red) << 20 | ToneLevel(buf.toneTable10[1], rgb.green) << 10 |
                            ToneLevel(buf.toneTable10[2], rgb.blue));
}

}  // namespace

int GEthPixelAccess(GEthModuleState& m, int slot, int32_t command, intptr_t x, intptr_t y) {
    switch (command) {
    case PA_READ_PIXEL:
        // Only positions of the frame the buffer holds are read.
        if (x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) return DP_RESULT_BUSY;
        return ReadPixel(m, slot, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    case PA_CALIBRATION_SWEEP:
        return HandlePixelAccess(m, slot, command, x, y);
    default:
        return DP_RESULT_UNSUPPORTED;
    }
}
