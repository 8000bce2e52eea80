/*
 * Corrects an unpacked sensor frame stage by stage for the pixel converters. GeometryOf places the
 * frame on the sensor-sized tables, and its result steers the later stages. CorrectRow works on
 * one raw row at a time, while defect correction, edge enhancement and row expansion change the
 * mapped image in place. Sorted defects and edge results go through the shared work buffers, which
 * have to be allocated beforehand. Processed rows lie packed at the top of the image until
 * ExpandRows spreads them, so it has to follow the stages that work on processed rows.
 */
#include "modules/camera_logic/frame_converter.h"

#include <algorithm>
#include <cstring>

#include "modules/camera_logic/defect_neighbours.h"
#include "modules/camera_logic/orientation.h"

namespace {

constexpr int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr int32_t Clamp10(int32_t v) { return Clamp(v, 0, 1023); }
constexpr int32_t Clamp64(int64_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : (v > hi ? hi : static_cast<int32_t>(v));
}

struct Offset {
    int32_t dx, dy;
};
constexpr Offset kDirect[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr Offset kSameColour[4] = {{-2, 0}, {2, 0}, {0, -2}, {0, 2}};
constexpr Offset kDiagonal[4] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

// Picks the neighbours by the parity of the position in the image, not on the sensor. In a Bayer
// pattern only green sites have their own colour on the diagonals, and kinds 22 and 23 have those
// sites on the opposite parity from the other kinds.
const Offset* CandidatesOf(uint32_t kind, DefectRule rule, int32_t rx, int32_t ry) {
    if (rule == DefectRule::Mono) return kDirect;
    const bool even = ((rx + ry) & 1) == 0;
    if (kind == 22 || kind == 23) return even ? kDiagonal : kSameColour;
    return even ? kSameColour : kDiagonal;
}

// True when the sorted defect list holds the sensor pixel (x, y).
bool InDefectList(const std::vector<uint32_t>& sorted, int64_t x, int64_t y) {
    // Rejected before packing, because a negative or oversized coordinate would otherwise turn
    // into the key of a different pixel.
    if (x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) return false;
    const uint32_t key = static_cast<uint32_t>(x) | static_cast<uint32_t>(y) << 16;
    return std::binary_search(sorted.begin(), sorted.end(), key);
}

// Mean of the counted candidates around image position (px, py); the
// exclusion looks at the sensor pixels around (sx, sy): in the defect's
// neighbour mask when one is given, else in the sorted list. Returns the
// count.
template <class Pixel>
uint32_t CorrectOne(Pixel* image, uint32_t width, uint32_t rows, const Offset* cand, int32_t px, int32_t py, int64_t sx,
                    int64_t sy, const std::vector<uint32_t>& sorted, const uint32_t* mask, uint32_t cap) {
    uint64_t sum = 0;
    uint32_t n = 0;
    for (int k = 0; k < 4; ++k) {
        const int32_t cx = px + cand[k].dx, cy = py + cand[k].dy;
        if (cx < 0 || cy < 0 || cx >= static_cast<int32_t>(width) || cy >= static_cast<int32_t>(rows)) continue;
        if (mask) {
            if ((*mask >> NeighbourBit(cand[k].dx, cand[k].dy) & 1) == 0) continue;
        } else if (InDefectList(sorted, sx + cand[k].dx, sy + cand[k].dy)) {
            continue;
        }
        sum += image[static_cast<size_t>(cy) * width + cx];
        ++n;
    }
    // With no usable neighbour the pixel keeps its value, and the returned 0 tells the caller so.
    // The mean is truncated, then limited to the largest output value.
    if (n) image[static_cast<size_t>(py) * width + px] = static_cast<Pixel>(std::min<uint64_t>(sum / n, cap));
    return n;
}

}  // namespace

// Grows buffers that are too small and leaves the others alone, so repeated calls per frame cost
// little. The 1024 reserved defects match the limit in CorrectDefects, whose list copy then needs
// no new memory.
void ConverterWorkBuffers::Allocate() {
    const size_t frame = size_t{kMaxFrameSide} * kMaxFrameSide;
    if (out8.size() < frame * 3) out8.assign(frame * 3, 0);
    if (out16.size() < frame * 3) out16.assign(frame * 3, 0);
    if (levels.size() < kMaxFrameSide) levels.assign(kMaxFrameSide, 0);
    if (edge8.size() < frame) edge8.assign(frame, 0);
    if (edge16.size() < frame) edge16.assign(frame, 0);
    defects.reserve(1024);
}

uint32_t CentredOrigin(uint32_t kind, uint32_t size) {
    const uint32_t side = SensorSideOf(kind);
    // A window as large as the sensor or larger starts at 0, which also keeps the unsigned
    // subtraction from wrapping; 256 pixels on a 512 sensor start at 128.
    return size >= side ? 0 : (side - size) >> 1;
}

bool FrameWindowValid(uint32_t kind, uint32_t width, uint32_t height, uint32_t originX, uint32_t originY,
                      uint32_t sideStep) {
    // A step of 0 counts as 1, since the remainder below would otherwise divide by zero.
    const uint32_t step = std::max<uint32_t>(sideStep, 1);
    auto sideOk = [step](uint32_t v) { return v >= 16 && v <= kMaxFrameSide && v % step == 0; };
    if (!sideOk(width) || !sideOk(height)) return false;
    const uint64_t side = SensorSideOf(kind);
    // Summed in 64 bits so that a huge origin cannot wrap round and appear to lie inside the
    // sensor.
    return uint64_t{originX} + width <= side && uint64_t{originY} + height <= side;
}

FrameGeometry GeometryOf(const ConverterContext& ctx, uint32_t width, uint32_t height) {
    FrameGeometry g;
    const CameraSettings& s = *ctx.settings;
    g.pitch = SensorSideOf(ctx.kind);
    if (ctx.kind == 33 || ctx.kind == 34) {
        g.originX = ctx.originX;
        g.originY = ctx.originY;
    } else {
        g.originX = CentredOrigin(ctx.kind, width);
        g.originY = CentredOrigin(ctx.kind, height);
    }
    // A divisor of 0 means full resolution. A live frame of height 1024 with divisor 4 has 256
    // processed rows; playback ignores the divisor.
    g.rowStep = s.CameraState == kPlaybackCameraState ? 1 : std::max<uint32_t>(s.LiveResokutionMode, 1);
    g.rows = height / g.rowStep;
    return g;
}

bool WritesDirectly(const CameraSettings& settings) {
    return settings.ImageProcessMode == ORIENT_NONE || settings.ImageProcessMode == ORIENT_NONE_ALT;
}

// Handles processed row `row`, with `raw` pointing at that row's first pixel. When the crosstalk
// stage runs, `raw` is overwritten with the values from before the crosstalk correction, and
// `lookup` is not filled; without that stage `raw` stays as it was.
void CorrectRow(const ConverterContext& ctx, const FrameGeometry& g, uint32_t width, uint32_t row, uint16_t* raw,
                bool colorCrosstalk, int32_t* values, int32_t* lookup) {
    const CameraSettings& s = *ctx.settings;
    const uint32_t kind = ctx.kind;
    const bool line2 = kind == 22 || kind == 23;
    // Table index of the row's first pixel. Reduced rows are scaled back to sensor rows: origin
    // (128, 256), row 10 and step 2 give (256 + 20) * 1024 + 128 = 282752.
    const size_t base = size_t{g.originY + row * g.rowStep} * g.pitch + g.originX;
    const uint16_t* shade = s.BlackLevelCorrection ? ctx.shading + base : nullptr;
    const uint32_t parity = (row * g.rowStep) & 1;

    // Gain source of this frame.
    const uint16_t* perPixel = nullptr;
    const uint16_t* channels = nullptr;
    // The most specific gain wins: per-pixel gains, then the reference table of kinds 33 and 34,
    // then channel gains. A null table falls through to the next choice, so a missing table does
    // not stop the conversion.
    if (s.PixelGain && s.GainCorrection && ctx.pixelGain)
        perPixel = ctx.pixelGain + base;
    else if ((kind == 33 || kind == 34) && s.GainCorrection && ctx.referenceGain)
        perPixel = ctx.referenceGain + base;
    else
        channels = s.GainCorrection ? s.ChannelGain : (s.KindDefaultGains ? ctx.kindGains : ctx.unityGains);
    auto gain = [&](uint32_t x) -> int32_t {
        if (perPixel) return perPixel[x];
        if (line2) return channels[0];
        // The channel table holds two sets of 32 gains, one for even and one for odd rows,
        // repeating every 32 columns.
        return channels[parity * 32 + (x & 31)];
    };
    auto black = [&](uint32_t x) -> int32_t { return shade ? shade[x] : 0; };
    // ((raw - black) x gain) >> 9, signed with an arithmetic shift. The
    // tables hold any 16-bit value, so the product is formed in 64 bits: a
    // black level far above the raw value must give a negative level, never
    // a wrapped positive one.
    auto level = [&](uint32_t x) -> int64_t { return ((int64_t{raw[x]} - black(x)) * gain(x)) >> 9; };

    const bool crosstalk = IsFullPipelineKind(kind) && s.CrosstalkCorrection && width > 64;
    if (!crosstalk) {
        for (uint32_t x = 0; x < width; ++x) {
            const int64_t v = level(x);
            values[x] = Clamp64(v, 0, 1023);
            if (lookup) lookup[x] = Clamp64(v, -1024, 2047);
        }
        return;
    }

    // Keeps the row as it was before crosstalk correction. Reading already corrected pixels on the
    // left instead would carry each correction on across the row.
    int32_t before[kMaxFrameSide];
    if (kind == 20 || kind == 21) {
        // Level-corrected row first, written back; then each pixel is
        // corrected with the pixel 32 (at the right edge 64) columns left.
        for (uint32_t x = 0; x < width; ++x) {
            before[x] = Clamp64(level(x), 0, 1023);
            raw[x] = static_cast<uint16_t>(before[x]);
        }
        for (uint32_t x = 0; x < width; ++x) {
            const int32_t v = before[x];
            int32_t u = v;
            // The first 32 columns have no partner to the left, and a saturated 1023 is left as it
            // is. With v = 500 and a partner of 340 the result is 510, or 520 under the right-edge
            // rule, which applies only to full-width rows.
            if (x >= 32 && v != 1023) {
                if (width == 1024 && x >= 992)
                    u = v + ((v - before[x - 64]) >> 3);
                else
                    u = v + ((v - before[x - 32]) >> 4);
            }
            values[x] = Clamp10(u);
        }
        return;
    }

    // Kinds 33 and 34: black level alone, written back; the crosstalk rules;
    // then the gain.
    for (uint32_t x = 0; x < width; ++x) {
        // Unlike kinds 20 and 21, the gain waits until after the crosstalk step, because the
        // thresholds below compare values that have no gain applied.
        before[x] = Clamp10(static_cast<int32_t>(raw[x]) - black(x));
        raw[x] = static_cast<uint16_t>(before[x]);
    }
    // The edge rule depends on the sensor position: it applies only if the window reaches sensor
    // column 992 or beyond.
    const bool ruleBAtEdge = uint64_t{g.originX} + width >= 992;
    for (uint32_t x = 0; x < width; ++x) {
        const int32_t b = before[x];
        int32_t c = b;
        if (x >= 32) {
            if (x >= width - 32 && ruleBAtEdge) {
                const int32_t p = before[x - 64], m = before[x - 32];
                // Corrects against the pixel 64 columns left, then against the one 32 left, using
                // the intermediate result. For b = 600, p = 440 and m = 480, colour goes 630, 639
                // and, as both partners are bright, 643; monochrome goes 610, 614, 618.
                int32_t t;
                if (colorCrosstalk) {
                    t = b + ((b - p) >> 4) + ((b - p) >> 3);
                    t = t + ((t - m) >> 4);
                } else {
                    t = b + ((b - p) >> 4);
                    t = t + ((t - m) >> 5);
                }
                if (p > 400 && m > 460) t = t + ((t - m) >> 5);
                c = t;
            } else {
                const int32_t a = before[x - 32];
                // Only a bright pixel after a dark one, or a fairly bright one after a bright one,
                // is changed: a = 100, b = 612 gives 628, and a = 700, b = 500 gives 475. Other
                // pairs pass unchanged.
                if (a <= 159 && b >= 581)
                    c = b + ((b - a) >> 5);
                else if (a >= 601 && b >= 441)
                    c = b + ((b - a) >> 3);
            }
        }
        // Limited before the gain as well as after it, so an overshoot from the crosstalk rules is
        // not amplified.
        c = Clamp10(c);
        values[x] = Clamp10((c * gain(x)) >> 9);
    }
}

template <class Pixel>
void CorrectDefects(const ConverterContext& ctx, const FrameGeometry& g, uint32_t width, Pixel* image, DefectRule rule,
                    uint32_t cap) {
    if (!ctx.defects || !ctx.work) return;
    // Entries past the first 1024 are ignored.
    const uint32_t count = std::min<uint32_t>(ctx.defectCount, 1024);
    std::vector<uint32_t>& sorted = ctx.work->defects;
    // The sorted copy serves the binary search only. The loop below walks the original list,
    // because neighbourMasks[i] belongs to entry i in that order.
    sorted.assign(ctx.defects, ctx.defects + count);
    std::sort(sorted.begin(), sorted.end());
    const int64_t s = g.rowStep;
    const bool echo = IsFullPipelineKind(ctx.kind);
    const bool masked = ctx.neighbourMasks && (ctx.kind == 22 || ctx.kind == 23);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t* mask = masked ? &ctx.neighbourMasks[i] : nullptr;
        const int64_t x = ctx.defects[i] & 0xFFFF, y = ctx.defects[i] >> 16;
        const int64_t rx = x - g.originX, dy = y - g.originY;
        // Has to come before the division, which rounds towards zero: a defect one row above the
        // window would otherwise land in row 0 at step 2.
        if (rx < 0 || dy < 0) continue;  // left of or above the window
        // Monochrome maps a sensor row to its reduced row, while Bayer adds the remainder. At step
        // 2, dy = 7 becomes row 3 for monochrome and row 4 for Bayer.
        const int64_t ry = rule == DefectRule::Mono ? dy / s : dy / s + dy % s;
        if (rx >= width || ry >= g.rows) continue;
        const Offset* cand = CandidatesOf(ctx.kind, rule, static_cast<int32_t>(rx), static_cast<int32_t>(ry));
        const uint32_t n = CorrectOne(image, width, g.rows, cand, static_cast<int32_t>(rx), static_cast<int32_t>(ry), x,
                                      y, sorted, mask, cap);
        // The same fault shows again 32 columns (64 near the right edge of
        // the sensor) to the right.
        if (!echo || rx >= static_cast<int64_t>(width) - 33) continue;
        const int64_t shift = x < 927 ? 32 : 64;
        const int64_t ex = rx + shift;
        // Needed for the 64-column shift, which can pass the right edge even though the check
        // above left room for 32.
        if (ex > static_cast<int64_t>(width) - 1) continue;
        if (ctx.echoOwnNeighbours) {
            // A pixel of its own: its site and its own neighbours in the
            // list (the shift is even, so the site's rule is the defect's).
            const Offset* own = CandidatesOf(ctx.kind, rule, static_cast<int32_t>(ex), static_cast<int32_t>(ry));
            CorrectOne(image, width, g.rows, own, static_cast<int32_t>(ex), static_cast<int32_t>(ry), x + shift, y,
                       sorted, mask, cap);
            continue;
        }
        // Without its own judgement the echo reuses the defect's candidate pattern and tests
        // exclusions around the defect's sensor position. In monochrome it is skipped when the
        // defect itself had no usable neighbour.
        if (rule == DefectRule::Mono && n == 0) continue;
        CorrectOne(image, width, g.rows, cand, static_cast<int32_t>(ex), static_cast<int32_t>(ry), x, y, sorted, mask, cap);
    }
}

// The template bodies live in this source file, so other sources can link only the pixel types
// instantiated here.
template void CorrectDefects<uint8_t>(const ConverterContext&, const FrameGeometry&, uint32_t, uint8_t*, DefectRule,
                                      uint32_t);
template void CorrectDefects<uint16_t>(const ConverterContext&, const FrameGeometry&, uint32_t, uint16_t*, DefectRule,
                                       uint32_t);

namespace {

// Level 1 adds a quarter of the edge signal, level 2 half, and any other value all of it.
int EdgeShift(uint32_t level) { return level == 1 ? 2 : level == 2 ? 1 : 0; }

template <class Pixel, class Enhance>
void EnhanceEdges(uint32_t width, uint32_t rows, Pixel* image, std::vector<Pixel>& scratch, Enhance enhance) {
    // Images without inner pixels, or larger than the scratch buffer, stay unchanged.
    if (rows < 3 || width < 3 || scratch.size() < size_t{width} * rows) return;
    for (uint32_t y = 1; y + 1 < rows; ++y) {
        const Pixel* row = image + size_t{y} * width;
        const Pixel* up = row - width;
        const Pixel* down = row + width;
        Pixel* out = scratch.data() + size_t{y} * width;
        for (uint32_t x = 1; x + 1 < width; ++x) out[x] = enhance(row[x], up[x], down[x], row[x - 1], row[x + 1]);
    }
    // Results are copied back only after the whole image is filtered, so each pixel sees
    // unfiltered neighbours. The one-pixel border is not copied, as scratch holds no result for
    // it.
    for (uint32_t y = 1; y + 1 < rows; ++y)
        std::memcpy(image + size_t{y} * width + 1, scratch.data() + size_t{y} * width + 1, (width - 2) * sizeof(Pixel));
}

}  // namespace

void EnhanceEdges8(const ConverterContext& ctx, uint32_t width, uint32_t rows, uint8_t* image) {
    const int k = EdgeShift(ctx.settings->EdgeEnhancement);
    EnhanceEdges(width, rows, image, ctx.work->edge8, [k](int32_t c, int32_t u, int32_t d, int32_t l, int32_t r) {
        // A pixel of 100 among four of 90 has an edge signal of 40, so level 1 gives 110 and level
        // 2 gives 120.
        return static_cast<uint8_t>(Clamp(c + ((4 * c - u - d - l - r) >> k), 0, 255));
    });
}

void EnhanceEdges16(const ConverterContext& ctx, uint32_t width, uint32_t rows, uint16_t* image) {
    const int k = EdgeShift(ctx.settings->EdgeEnhancement);
    EnhanceEdges(width, rows, image, ctx.work->edge16, [k](int32_t c, int32_t u, int32_t d, int32_t l, int32_t r) {
        // Works on the upper ten bits and scales the result back by 64; the lower six bits of the
        // centre pixel are dropped.
        const int32_t e = ((4 * (c >> 6) - (u >> 6) - (d >> 6) - (l >> 6) - (r >> 6)) >> k) * 64 + (c & 0xFFC0);
        return static_cast<uint16_t>(Clamp(e, 0, 65535));
    });
}

template <class Pixel>
void ExpandRows(uint32_t width, uint32_t height, const FrameGeometry& g, Pixel* image) {
    if (g.rowStep <= 1) return;
    // Going from the last row up keeps sources intact, since targets never lie above their source.
    // At step 2, row 1 goes to rows 2 and 3 before row 0 overwrites row 1.
    for (uint32_t i = g.rows; i-- > 0;) {
        for (uint32_t r = 0; r < g.rowStep; ++r) {
            const uint32_t target = i * g.rowStep + r;
            if (target >= height || target == i) continue;
            std::memmove(image + size_t{target} * width, image + size_t{i} * width, width * sizeof(Pixel));
        }
    }
}

template void ExpandRows<uint8_t>(uint32_t, uint32_t, const FrameGeometry&, uint8_t*);
template void ExpandRows<uint16_t>(uint32_t, uint32_t, const FrameGeometry&, uint16_t*);
