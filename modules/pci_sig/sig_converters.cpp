/*
 * Turns the 10-bit samples in a camera's frame buffer into an 8- or 16-bit mono, colour or raw
 * image. ConvertFrame drives it: GainStep builds a separate buffer of corrected levels, the branch
 * for the chosen Converter maps them to output values, and OrientImage turns the result when an
 * orientation asks for it. Colour heads have defects mended in the levels before the demosaic,
 * while mono and raw have them mended in the output values. The frame buffer is only read here, so
 * one frame can be converted again with other settings. Window ties window pixels to the
 * full-sensor gain, offset and defect data.
 */
#include "modules/pci_sig/sig_converters.h"

#include <algorithm>
#include <vector>

#include "image_core/orientation.h"
#include "modules/camera_logic/colour_converters_demosaic.h"

namespace qlox_sig {

namespace {

// Levels 0..1023 index the mono LUTs at 1024..2047, so level 0 reads entry 1024 and a table needs
// at least 2048 entries.
constexpr int32_t kLutOffset = 1024;
constexpr uint32_t kLineLagColumns = 32;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::min(std::max(v, lo), hi); }

// A rectangle of the sensor. The frame buffer and the output are packed at the window's own width,
// but the per-pixel tables cover the whole sensor, so the two need different indices.
struct Window {
    uint32_t width, height, x0, y0;
    // Index into a full-sensor table with kSensor entries per line: with x0 = 128 and y0 = 2,
    // window pixel (5, 0) is entry 2 * kSensor + 133.
    size_t At(uint32_t x, uint32_t y) const { return size_t{y0 + y} * kSensor + x0 + x; }
};

// The gain for pixels without a table entry, in units of 1/512 because GainStep shifts the product
// right by 9: 512 is 1.0 and 768 is 1.5.
int32_t UnityFactor(const CameraSlot& slot) {
    if (!(slot.settings.debugFlags & debug::kHeadUnity)) return 512;
    return slot.head.headValue < 100 ? 712 : 768;
}

// Offset subtraction, line-lag correction and gain: the 10-bit level t of
// every pixel of the window, line after line.
std::vector<uint16_t> GainStep(const CameraSlot& slot, const Window& w) {
    const SigModule& m = Module();
    const uint32_t flags = slot.settings.debugFlags;
    const bool offset = flags & debug::kOffset;
    // Without the offset switch, or with an empty shading table, the offsets come from the
    // module's work buffer; a position past the end of the chosen table counts as offset 0.
    const std::vector<uint16_t>& offsets = offset && !slot.shading.empty() ? slot.shading : m.work;
    const std::vector<uint16_t>& gains = slot.settings.PixelGain == 1 ? slot.userGain : slot.defaultGain;
    const bool useGain = (flags & debug::kGainTable) && !gains.empty();
    const bool lineLag = (flags & debug::kLineLag) && w.width > 64;
    const int32_t unity = UnityFactor(slot);
    std::vector<uint16_t> out(size_t{w.width} * w.height);
    // One whole line of offset-corrected samples is kept, because the lag step looks back at
    // uncorrected values; working in place would feed each correction into the next.
    std::vector<int32_t> s(w.width);
    for (uint32_t y = 0; y < w.height; ++y) {
        for (uint32_t x = 0; x < w.width; ++x) {
            const size_t at = w.At(x, y);
            const int32_t off = at < offsets.size() ? offsets[at] : 0;
            s[x] = static_cast<int32_t>(slot.frame[size_t{y} * w.width + x]) - off;
            if (lineLag) s[x] = Clamp(s[x], 0, 1023);
        }
        for (uint32_t x = 0; x < w.width; ++x) {
            int32_t c = s[x];
            // The first 32 columns have no pixel far enough to the left, and a saturated sample
            // stays at 1023 since its true level is unknown.
            if (lineLag && x >= kLineLagColumns && s[x] < 1023) {
                // The lag adds a fraction of the difference to an earlier column: for s[x] = 800
                // and s[x - 32] = 160 it is 640 >> 5 = 20, giving 820. A darker pixel gets a
                // negative lag.
                const int32_t lag = (w.width == 1024 && x >= 992) ? (s[x] - s[x - 64]) >> 4 : (s[x] - s[x - 32]) >> 5;
                c = Clamp(s[x] + lag, 0, 1023);
            }
            const size_t at = w.At(x, y);
            const int32_t g = useGain && at < gains.size() ? gains[at] : unity;
            // Fixed-point gain, then back to 10 bits: 600 * 768 >> 9 = 900, while 800 * 768 >> 9 =
            // 1200 is held at 1023. A negative sample, possible when the lag step is off, ends as
            // 0.
            out[size_t{y} * w.width + x] = static_cast<uint16_t>(Clamp((c * g) >> 9, 0, 1023));
        }
    }
    return out;
}

bool Listed(const std::vector<uint32_t>& defects, int64_t x, int64_t y) {
    // Negative coordinates must go first, as the casts below would turn them into large unsigned
    // values.
    if (x < 0 || y < 0) return false;
    // List entries hold sensor coordinates, x in the low half and y in the high half: (5, 3) is
    // 0x00030005.
    const uint32_t entry = static_cast<uint32_t>(x) | static_cast<uint32_t>(y) << 16;
    return std::find(defects.begin(), defects.end(), entry) != defects.end();
}

// Defect correction: each listed pixel inside the window becomes the mean
// of its neighbours that lie inside the window and are not listed; with
// the line-lag correction the pixel 32 (or 64) columns to its right too.
template <class P>
void CorrectDefects(const CameraSlot& slot, const Window& w, P* image, bool bayer, uint32_t cap) {
    const auto& defects = slot.head.defects;
    const bool lineLag = (slot.settings.debugFlags & debug::kLineLag) && w.width > 64;
    // (x, y) is the pixel to mend and (listX, listY) the listed pixel that spoils it. They differ
    // for a lag pixel, whose neighbours are judged by whether the neighbours of the original
    // defect are listed.
    auto correct = [&](int64_t x, int64_t y, int64_t listX, int64_t listY) {
        static constexpr int kCross[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        static constexpr int kSame[4][2] = {{-2, 0}, {2, 0}, {0, -2}, {0, 2}};
        static constexpr int kDiagonal[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        // On a Bayer image only samples of the same colour may be averaged. With red first, red
        // and blue sit where x + y is even and repeat two pixels away; green sits where it is odd
        // and has green on its diagonals.
        const auto& around = !bayer ? kCross : ((x + y) % 2 == 0 ? kSame : kDiagonal);
        uint32_t sum = 0, count = 0;
        for (const auto& d : around) {
            const int64_t nx = x + d[0], ny = y + d[1];
            if (nx < 0 || ny < 0 || nx >= w.width || ny >= w.height) continue;
            if (Listed(defects, listX + d[0] + w.x0, listY + d[1] + w.y0)) continue;
            sum += image[static_cast<size_t>(ny) * w.width + static_cast<size_t>(nx)];
            ++count;
        }
        // With no usable neighbour the pixel keeps its value, which also avoids a division by
        // zero.
        if (count) image[static_cast<size_t>(y) * w.width + static_cast<size_t>(x)] = static_cast<P>(std::min(sum / count, cap));
    };
    for (uint32_t entry : defects) {
        // Sensor coordinates become window coordinates; signed 64-bit values let a defect left of
        // or above the window come out negative and be skipped.
        const int64_t x = static_cast<int64_t>(entry & 0xFFFF) - w.x0, y = static_cast<int64_t>(entry >> 16) - w.y0;
        if (x < 0 || y < 0 || x >= w.width || y >= w.height) continue;
        correct(x, y, x, y);
        if (lineLag && x < static_cast<int64_t>(w.width) - 33) {
            const int64_t step = (entry & 0xFFFF) > 926 ? 64 : 32;
            // The test above leaves room for a step of 32 only, so a step of 64 needs its own
            // bound: in a 1024-wide window x = 980 would reach 1044.
            if (x + step < w.width) correct(x + step, y, x, y);
        }
    }
}

// Strength 1 adds a quarter of the edge signal, 2 a half and other values all of it. Callers skip
// strength 0 themselves.
int EdgeShift(int32_t e) { return e == 1 ? 2 : (e == 2 ? 1 : 0); }

// Monochrome edge enhancement on values scaled down by `scale`.
template <class P>
void EnhanceMono(P* image, const Window& w, int32_t e, int32_t scale, int32_t maximum) {
    // The outermost pixels lack a neighbour and are left as they are, so a window under 3 by 3 has
    // nothing to enhance.
    if (w.width < 3 || w.height < 3) return;
    // Neighbours are read from this copy, otherwise pixels already enhanced would influence those
    // after them.
    const std::vector<P> src(image, image + size_t{w.width} * w.height);
    const int k = EdgeShift(e);
    for (uint32_t y = 1; y + 1 < w.height; ++y)
        for (uint32_t x = 1; x + 1 < w.width; ++x) {
            const size_t i = size_t{y} * w.width + x;
            const int32_t v = src[i] / scale;
            // Four times the centre less its four neighbours. With strength 2, a centre of 100 and
            // neighbours of 90, (400 - 360) >> 1 = 20, so the pixel becomes 120 before scaling
            // back.
            const int32_t d = (4 * v - src[i - 1] / scale - src[i + 1] / scale - src[i - w.width] / scale -
                               src[i + w.width] / scale) >> k;
            image[i] = static_cast<P>(Clamp((v + d) * scale, 0, maximum));
        }
}

// Colour edge enhancement on the luminance, then the colour matrix.
template <class P>
void FinishColour(const CameraSlot& slot, P* image, const Window& w, int32_t scale, int32_t maximum) {
    const size_t pixels = size_t{w.width} * w.height;
    const int32_t e = slot.settings.EdgeEnhancement;
    if (e != 0 && w.width >= 3 && w.height >= 3) {
        std::vector<int32_t> luma(pixels);
        // Channels lie in the order blue, green, red. The weights 151, 77 and 28 add up to 256, so
        // the shift by 8 keeps a grey pixel at its own value.
        for (size_t i = 0; i < pixels; ++i)
            luma[i] = (151 * (image[3 * i + 1] / scale) + 77 * (image[3 * i + 2] / scale) + 28 * (image[3 * i] / scale)) >> 8;
        const int k = EdgeShift(e);
        for (uint32_t y = 1; y + 1 < w.height; ++y)
            for (uint32_t x = 1; x + 1 < w.width; ++x) {
                const size_t i = size_t{y} * w.width + x;
                const int32_t d = (4 * luma[i] - luma[i - w.width] - luma[i - 1] - luma[i + 1] - luma[i + w.width]) >> k;
                // The same step goes to all three channels, which sharpens brightness and leaves
                // the colour differences alone unless a channel clamps. The luma was taken
                // beforehand, so changed pixels do not feed back.
                for (int c = 0; c < 3; ++c) image[3 * i + c] = static_cast<P>(Clamp(image[3 * i + c] + d * scale, 0, maximum));
            }
    }
    if (slot.settings.ColorMatrixEnable != 1) return;
    const auto& mtx = slot.settings.colorMatrix;
    // Matrix factors are in 1/256. At scale 64 the result is a 10-bit level moved up by 6: a sum
    // of 0x20000 gives 512 << 6 = 32768, and the top is 0xFFC0, which is 1023 << 6.
    auto limit = [scale](int32_t sum) -> int32_t {
        if (sum < 0) return 0;
        if (sum >= 0x10000 * (scale == 1 ? 1 : 4)) return scale == 1 ? 255 : 0xFFC0;
        return scale == 1 ? sum >> 8 : std::min((sum >> 8) << 6, 0xFFC0);
    };
    for (size_t i = 0; i < pixels; ++i) {
        // All three inputs are read before any is written, since each output mixes them. The
        // off-diagonal factors are stored as positive amounts to subtract.
        const int32_t b = image[3 * i] / scale, g = image[3 * i + 1] / scale, r = image[3 * i + 2] / scale;
        const int32_t r2 = mtx[0] * r - mtx[1] * g - mtx[2] * b;
        const int32_t g2 = mtx[4] * g - mtx[3] * r - mtx[5] * b;
        const int32_t b2 = mtx[8] * b - mtx[6] * r - mtx[7] * g;
        image[3 * i] = static_cast<P>(limit(b2));
        image[3 * i + 1] = static_cast<P>(limit(g2));
        image[3 * i + 2] = static_cast<P>(limit(r2));
    }
}

// Mending must precede the demosaic, which would spread a bad sample over its neighbours; edges
// and matrix follow because they need complete pixels.
template <class P>
void Colour(CameraSlot& slot, const Window& w, std::vector<uint16_t>& levels, P* out,
            const std::array<std::vector<P>, 6>& luts, int32_t scale, int32_t maximum) {
    // Defects are mended in the gain-stepped levels, never in the frame
    // buffer: its samples stay as the DMA left them, so a second conversion
    // of the same frame (the service tool's 16-bit copy) starts from them.
    if (slot.settings.DefectCorrection) CorrectDefects<uint16_t>(slot, w, levels.data(), true, 1023);
    const ColourToneTables<P> tones{luts[0].data(), luts[1].data(), luts[2].data()};
    DemosaicToTones(levels.data(), w.width, w.height, BayerLayout::RedFirst, 0, tones, out);
    FinishColour(slot, out, w, scale, maximum);
}

}  // namespace

// A raw request wins over the kind of head, and a depth other than 16 selects an 8-bit converter.
Converter ChooseConverter(const CameraSlot& slot, bool raw, int bits) {
    const bool wide = bits == 16;
    if (raw) return wide ? Converter::Raw16 : Converter::Raw8;
    if (slot.HardWareType == kColourKind) return wide ? Converter::Colour16 : Converter::Colour8;
    return wide ? Converter::Mono16 : Converter::Mono8;
}

// Sizes the staging buffer in ConvertFrame and, times 8, gives OrientImage its bit depth, so a new
// converter needs an entry here.
size_t ConverterPixelBytes(Converter kind) {
    switch (kind) {
    case Converter::Mono8:
    case Converter::Raw8: return 1;
    case Converter::Mono16:
    case Converter::Raw16: return 2;
    case Converter::Colour8: return 3;
    case Converter::Colour16: return 6;
    }
    return 1;
}

void ConvertFrame(CameraSlot& slot, Converter kind, const LiveInfo& record, uint32_t width, uint32_t height,
                  uint8_t* out, int32_t orientation) {
    // The window stays on the sensor (the resolution setters keep it so);
    // an origin that would not is taken as 0.
    Window w{width, height, static_cast<uint32_t>(std::max(record.VSensorPosX, 0)),
             static_cast<uint32_t>(std::max(record.VSensorPosY, 0))};
    if (w.x0 + width > kSensor) w.x0 = 0;
    if (w.y0 + height > kSensor) w.y0 = 0;
    const size_t pixels = size_t{width} * height;
    // In these cases the caller's image is left untouched and no error is reported.
    if (pixels == 0 || pixels > slot.frame.size() || slot.luts8[0].empty()) return;
    // Orientations 0 and 26 are written straight to the caller; others go through staging, because
    // turning needs the finished image as its source.
    const bool direct = orientation == 0 || orientation == 26;
    std::vector<uint8_t> staging;
    uint8_t* dst = out;
    if (!direct) {
        staging.resize(pixels * ConverterPixelBytes(kind));
        dst = staging.data();
    }
    std::vector<uint16_t> levels = GainStep(slot, w);
    const bool defects = slot.settings.DefectCorrection != 0;
    const int32_t edge = slot.settings.EdgeEnhancement;
    switch (kind) {
    case Converter::Mono8:
        for (size_t i = 0; i < pixels; ++i) dst[i] = slot.luts8[0][levels[i] + kLutOffset];
        // Defects are mended before the edge step, which would otherwise amplify them.
        if (defects) CorrectDefects<uint8_t>(slot, w, dst, false, 255);
        if (edge) EnhanceMono<uint8_t>(dst, w, edge, 1, 255);
        break;
    case Converter::Mono16: {
        auto* d = reinterpret_cast<uint16_t*>(dst);
        for (size_t i = 0; i < pixels; ++i) d[i] = slot.luts16[0][levels[i] + kLutOffset];
        if (defects) CorrectDefects<uint16_t>(slot, w, d, false, 65535);
        if (edge) EnhanceMono<uint16_t>(d, w, edge, 64, 65535);
        break;
    }
    case Converter::Raw8:
        // Raw output skips LUT and edge step: the 10-bit level just loses its two low bits, 1023
        // becoming 255.
        for (size_t i = 0; i < pixels; ++i) dst[i] = static_cast<uint8_t>(levels[i] >> 2);
        if (defects) CorrectDefects<uint8_t>(slot, w, dst, true, 255);
        break;
    case Converter::Raw16: {
        auto* d = reinterpret_cast<uint16_t*>(dst);
        // The level moves to the top of the 16-bit word, so 1023 becomes 65472 and the low six
        // bits stay 0.
        for (size_t i = 0; i < pixels; ++i) d[i] = static_cast<uint16_t>(levels[i] << 6);
        if (defects) CorrectDefects<uint16_t>(slot, w, d, true, 65535);
        break;
    }
    case Converter::Colour8:
        Colour<uint8_t>(slot, w, levels, dst, slot.luts8, 1, 255);
        break;
    case Converter::Colour16:
        Colour<uint16_t>(slot, w, levels, reinterpret_cast<uint16_t*>(dst), slot.luts16, 64, 65535);
        break;
    }
    if (!direct) OrientImage(orientation, width, height, staging.data(), out, static_cast<int>(ConverterPixelBytes(kind) * 8));
}

}  // namespace qlox_sig
