#include "modules/pci_rho/rho_converters.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "image_core/orientation.h"
#include "modules/camera_logic/colour_converters_demosaic.h"
#include "modules/pci_rho/rho_head_data.h"
#include "modules/pci_rho/rho_module.h"

namespace qlox_rho {

namespace {

constexpr uint16_t kLevelMask = 0x3FF;
constexpr int32_t kSensorSide = 512;

// Tone level of a sensor word: its 10-bit value shifted by the sensor bit
// shift and limited to 1023.
uint16_t ShiftedLevel(uint16_t word, int shift) {
    return static_cast<uint16_t>(std::min<uint32_t>(static_cast<uint32_t>(word & kLevelMask) << shift, 1023u));
}

int BitShift(const CameraSlot& slot) { return std::clamp<int>(slot.settings.SensorBitshift, 0, 2); }

// Writes one element per pixel in window orientation.
template <class Pixel, class F>
void MapPixels(const uint16_t* words, size_t pixels, Pixel* dst, F value) {
    for (size_t i = 0; i < pixels; ++i) dst[i] = value(words[i]);
}

// Defect correction. Each listed defect (sensor x | y << 16) that lies in
// the window becomes the mean of those of its candidates that lie in the
// image and are not listed themselves; with none it keeps its value. Four
// neighbours for the monochrome sensor; on the colour mosaic the diagonals
// of a green site, the pixels two steps away of a red or blue one. The
// image here is in window orientation: turning it afterwards moves every
// neighbour and the border with it, so the result is the same as
// correcting the turned image.
template <class Pixel>
void CorrectDefects(Pixel* image, uint32_t width, uint32_t height, const std::vector<uint32_t>& defects,
                    bool bayer, uint32_t maximum) {
    const int32_t x0 = (kSensorSide - static_cast<int32_t>(width)) / 2;
    const int32_t y0 = (kSensorSide - static_cast<int32_t>(height)) / 2;
    auto listed = [&](int32_t x, int32_t y) {
        const uint32_t entry = static_cast<uint32_t>(x + x0) | static_cast<uint32_t>(y + y0) << 16;
        return std::find(defects.begin(), defects.end(), entry) != defects.end();
    };
    static constexpr int32_t kCross[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    static constexpr int32_t kDiagonal[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    static constexpr int32_t kTwoSteps[4][2] = {{-2, 0}, {2, 0}, {0, -2}, {0, 2}};
    for (const uint32_t entry : defects) {
        const int32_t x = static_cast<int32_t>(entry & 0xFFFF) - x0, y = static_cast<int32_t>(entry >> 16) - y0;
        if (x < 0 || y < 0 || x >= static_cast<int32_t>(width) || y >= static_cast<int32_t>(height)) continue;
        const auto& candidates = !bayer ? kCross : ((x + y) % 2 == 0 ? kDiagonal : kTwoSteps);
        uint32_t sum = 0, count = 0;
        for (const auto& d : candidates) {
            const int32_t cx = x + d[0], cy = y + d[1];
            if (cx < 0 || cy < 0 || cx >= static_cast<int32_t>(width) || cy >= static_cast<int32_t>(height)) continue;
            if (listed(cx, cy)) continue;
            sum += image[static_cast<size_t>(cy) * width + static_cast<size_t>(cx)];
            ++count;
        }
        if (count != 0)
            image[static_cast<size_t>(y) * width + static_cast<size_t>(x)] = static_cast<Pixel>(std::min(sum / count, maximum));
    }
}

template <class Pixel>
void Demosaic(uint16_t* words, uint32_t width, uint32_t height, int shift, const std::vector<uint32_t>& defects,
              const CameraLuts<Pixel>& luts, Pixel* dst) {
    const size_t pixels = size_t{width} * height;
    for (size_t i = 0; i < pixels; ++i) words[i] &= kLevelMask;
    // The colour sensor's defects are corrected on the mosaic whenever it
    // has any.
    CorrectDefects(words, width, height, defects, true, 1023u);
    for (size_t i = 0; i < pixels; ++i) words[i] = ShiftedLevel(words[i], shift);
    const ColourToneTables<Pixel> tones{luts.red.data(), luts.green.data(), luts.blue.data()};
    // The colour sensor's mosaic: row 0 reads G R G R, row 1 B G B G.
    DemosaicToTones(words, width, height, BayerLayout::GreenFirst, 0, tones, dst);
}

}  // namespace

size_t OutputElementBytes(PixelOutput kind) {
    switch (kind) {
    case PixelOutput::Mono8:
    case PixelOutput::RawBayer8: return 1;
    case PixelOutput::Mono16:
    case PixelOutput::RawBayer16: return 2;
    case PixelOutput::Colour8: return 3;
    case PixelOutput::Colour16: return 6;
    }
    return 1;
}

PixelOutput ChooseOutput(const CameraSlot& slot, bool rawBayer, int bits) {
    const bool wide = bits == 16;
    if (rawBayer) return wide ? PixelOutput::RawBayer16 : PixelOutput::RawBayer8;
    if (slot.HardWareType == kColourKind) return wide ? PixelOutput::Colour16 : PixelOutput::Colour8;
    return wide ? PixelOutput::Mono16 : PixelOutput::Mono8;
}

bool ConvertPixels(CameraSlot& slot, PixelOutput kind, int orientation, uint32_t width, uint32_t height,
                   uint8_t* out) {
    RhoModule& m = Module();
    const size_t pixels = size_t{width} * height;
    const size_t bytes = pixels * OutputElementBytes(kind);
    if (!out || pixels > slot.transferBuffer.size()) return false;
    if (pixels == 0) return true;

    // The frame is converted in window orientation into the module's work
    // buffer and then turned into the caller's buffer; the work buffer is
    // one for the module, so one conversion runs through it at a time.
    std::lock_guard<std::mutex> lock(m.workLock);
    if (bytes > m.workBuffer.size()) return false;
    uint8_t* work = m.workBuffer.data();
    ApplyPixelGain(slot, width, height);
    uint16_t* words = slot.transferBuffer.data();
    const int shift = BitShift(slot);
    switch (kind) {
    case PixelOutput::Mono8:
        MapPixels(words, pixels, work,
                  [&](uint16_t w) { return slot.luts8.red[CameraLuts<uint8_t>::At(ShiftedLevel(w, shift))]; });
        break;
    case PixelOutput::Mono16:
        MapPixels(words, pixels, reinterpret_cast<uint16_t*>(work),
                  [&](uint16_t w) { return slot.luts16.red[CameraLuts<uint16_t>::At(w & kLevelMask)]; });
        break;
    case PixelOutput::RawBayer8:
        MapPixels(words, pixels, work, [](uint16_t w) { return static_cast<uint8_t>((w & kLevelMask) >> 2); });
        break;
    case PixelOutput::RawBayer16:
        MapPixels(words, pixels, reinterpret_cast<uint16_t*>(work),
                  [](uint16_t w) { return static_cast<uint16_t>((w & kLevelMask) << 6); });
        break;
    case PixelOutput::Colour8:
        Demosaic(words, width, height, shift, slot.headDefects, slot.luts8, work);
        break;
    case PixelOutput::Colour16:
        Demosaic(words, width, height, shift, slot.headDefects, slot.luts16, reinterpret_cast<uint16_t*>(work));
        break;
    }
    // Monochrome images are corrected when the camera's switch says so, raw
    // ones whenever the list has entries (on the mosaic for a colour sensor).
    const bool colourSensor = slot.HardWareType == kColourKind;
    switch (kind) {
    case PixelOutput::Mono8:
        if (slot.settings.DefectCorrection) CorrectDefects(work, width, height, slot.headDefects, false, 255u);
        break;
    case PixelOutput::Mono16:
        if (slot.settings.DefectCorrection)
            CorrectDefects(reinterpret_cast<uint16_t*>(work), width, height, slot.headDefects, false, 0xFFFFu);
        break;
    case PixelOutput::RawBayer8:
        CorrectDefects(work, width, height, slot.headDefects, colourSensor, 255u);
        break;
    case PixelOutput::RawBayer16:
        CorrectDefects(reinterpret_cast<uint16_t*>(work), width, height, slot.headDefects, colourSensor, 0xFFFFu);
        break;
    case PixelOutput::Colour8:
    case PixelOutput::Colour16:
        break;
    }
    OrientTransform transform = OrientationTransformOf(orientation);
    if (transform == OrientTransform::Unknown) transform = OrientTransform::None;
    return OrientPackedPicture(transform, width, height, static_cast<int>(OutputElementBytes(kind) * 8), work, out);
}

}  // namespace qlox_rho
