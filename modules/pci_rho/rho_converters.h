// Pixel converters: the camera's transfer buffer (10-bit sensor words in
// window orientation) turned into the image the caller asked for, in the
// frame record's orientation, written into the caller's buffer.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace qlox_rho {

struct CameraSlot;

constexpr size_t kLutEntries = 1024;

// A camera's red, green and blue tables of one output depth, indexed by a
// 10-bit level. They are kept stretched over levels -1024..2047 (entry
// level + 1024), the range the shared demosaic indexes. The camera's tone
// settings compute them at open (modules/pci_rho/lut); before that they
// hold the identity: the level's top eight bits, or the level shifted left
// by 6, with the ends repeated outside 0..1023.
template <class Pixel>
struct CameraLuts {
    using Table = std::array<Pixel, 3 * kLutEntries>;
    Table red, green, blue;

    CameraLuts() { Identity(); }
    void Identity() {
        for (size_t i = 0; i < red.size(); ++i) {
            const size_t level = i < kLutEntries ? 0 : std::min(i - kLutEntries, kLutEntries - 1);
            const Pixel v = sizeof(Pixel) == 1 ? static_cast<Pixel>(level >> 2) : static_cast<Pixel>(level << 6);
            red[i] = green[i] = blue[i] = v;
        }
    }
    static constexpr size_t At(uint16_t level) { return kLutEntries + level; }
};

enum class PixelOutput { Mono8, Mono16, Colour8, Colour16, RawBayer8, RawBayer16 };

// Bytes of one output element of the kind.
size_t OutputElementBytes(PixelOutput kind);

// The kind a frame read gives: raw Bayer when asked for, colour for the
// colour sensor, monochrome otherwise; 16 or 8 bits.
PixelOutput ChooseOutput(const CameraSlot& slot, bool rawBayer, int bits);

// Converts the width x height frame in the slot's transfer buffer into
// `out` (width x height elements, turned by `orientation`). The transfer
// buffer serves as scratch. False, with nothing written, when the frame
// does not fit the transfer or work buffer.
bool ConvertPixels(CameraSlot& slot, PixelOutput kind, int orientation, uint32_t width, uint32_t height,
                   uint8_t* out);

}  // namespace qlox_rho
