#include "modules/pci_rho/rho_converters.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "image_core/orientation.h"
#include "modules/camera_logic/colour_converters_demosaic.h"
#include "modules/pci_rho/rho_module.h"

namespace qlox_rho {

namespace {

constexpr uint16_t kLevelMask = 0x3FF;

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

template <class Pixel>
void Demosaic(uint16_t* words, uint32_t width, uint32_t height, int shift, const CameraLuts<Pixel>& luts,
              Pixel* dst) {
    const size_t pixels = size_t{width} * height;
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
    uint16_t* words = slot.transferBuffer.data();
    const int shift = BitShift(slot);
    switch (kind) {
    case PixelOutput::Mono8:
        MapPixels(words, pixels, work, [&](uint16_t w) { return slot.luts8.red[CameraLuts<uint8_t>::At(ShiftedLevel(w, shift))]; });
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
        Demosaic(words, width, height, shift, slot.luts8, work);
        break;
    case PixelOutput::Colour16:
        Demosaic(words, width, height, shift, slot.luts16, reinterpret_cast<uint16_t*>(work));
        break;
    }
    OrientTransform transform = OrientationTransformOf(orientation);
    if (transform == OrientTransform::Unknown) transform = OrientTransform::None;
    return OrientPackedPicture(transform, width, height, static_cast<int>(OutputElementBytes(kind) * 8), work, out);
}

}  // namespace qlox_rho
