/*
 * Turns a raw Bayer frame into an oriented colour image. Convert checks the inputs and picks the
 * work buffer for the component size, then RunColour runs the stages in a fixed order: mosaic
 * correction in raw, demosaic through the tone tables, edge enhancement, colour matrix, row
 * expansion and orientation. The stages share the buffers of ctx.work, so conversions running at
 * the same time need separate ones. The 8-bit and 16-bit paths are the same templates with
 * different shifts and limits.
 */
#include "modules/camera_logic/colour_converters.h"

#include <algorithm>

#include "modules/camera_logic/colour_converters_demosaic.h"
#include "modules/camera_logic/level_rows.h"
#include "modules/camera_logic/orientation.h"

namespace {

constexpr int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr uint16_t Clamp10(int32_t v) { return static_cast<uint16_t>(v < 0 ? 0 : (v > 1023 ? 1023 : v)); }

// Level 1 applies a quarter of the difference, level 2 half, and other levels the full difference.
int EdgeShift(uint32_t level) { return level == 1 ? 2 : level == 2 ? 1 : 0; }

// Luminance of a pixel stored blue, green, red.
inline int32_t Luminance(int32_t b, int32_t g, int32_t r) { return (151 * g + 77 * r + 28 * b) >> 8; }

// Luminance of every pixel into `lum`, then each component of the interior
// pixels moved by `step` times the luminance difference D to the four
// direct neighbours. Border pixels have D = 0 and keep their values.
template <class Pixel, int kShiftIn, int64_t kStep, int64_t kMax>
void EnhanceEdges(uint32_t level, uint32_t width, uint32_t rows, Pixel* image, uint16_t* lum) {
    // With fewer than three columns or rows there is no interior pixel to change.
    if (width < 3 || rows < 3) return;
    const size_t pixels = size_t{width} * rows;
    // The whole luminance plane is filled before a pixel moves, so the differences come from the
    // unsharpened image. The weights add up to 256, so a grey of 200 gives 51200 >> 8 = 200.
    for (size_t i = 0; i < pixels; ++i) {
        const Pixel* p = image + i * 3;
        lum[i] = static_cast<uint16_t>(Luminance(p[0] >> kShiftIn, p[1] >> kShiftIn, p[2] >> kShiftIn));
    }
    const int k = EdgeShift(level);
    for (uint32_t y = 1; y + 1 < rows; ++y) {
        const uint16_t* l = lum + size_t{y} * width;
        const uint16_t* up = l - width;
        const uint16_t* down = l + width;
        Pixel* row = image + size_t{y} * width * 3;
        for (uint32_t x = 1; x + 1 < width; ++x) {
            // Four times the centre minus its neighbours is 0 on a flat area. A centre of 120
            // among neighbours of 100 gives 80, which level 1 reduces to 20.
            const int32_t d = (4 * int32_t{l[x]} - up[x] - down[x] - l[x - 1] - l[x + 1]) >> k;
            Pixel* p = row + size_t{x} * 3;
            for (int c = 0; c < 3; ++c) p[c] = static_cast<Pixel>(Clamp(p[c] + kStep * d, 0, kMax));
        }
    }
}

// red' = (rr R - rg G - rb B) >> 8 and likewise for green and blue, on
// 10-bit (16-bit output, shifted down by 6) or 8-bit components. The
// coefficients come from the camera or the registry, so the sums are
// formed in 64 bits.
template <class Pixel, int kShift, int64_t kMax>
void ApplyMatrix(const int32_t (&m)[9], Pixel* image, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i) {
        Pixel* p = image + i * 3;
        // The three components are read before the first store, so each sum uses the original
        // values.
        const int64_t B = p[0] >> kShift, G = p[1] >> kShift, R = p[2] >> kShift;
        // With coefficients 300, 20 and 24 a grey of 100 gives (30000 - 2000 - 2400) >> 8 = 100: a
        // row whose first coefficient less the other two is 256 keeps greys unchanged.
        const int64_t red = (m[0] * R - m[1] * G - m[2] * B) >> 8;
        const int64_t green = (m[4] * G - m[3] * R - m[5] * B) >> 8;
        const int64_t blue = (m[8] * B - m[6] * R - m[7] * G) >> 8;
        p[0] = static_cast<Pixel>(Clamp(blue * (int64_t{1} << kShift), 0, kMax));
        p[1] = static_cast<Pixel>(Clamp(green * (int64_t{1} << kShift), 0, kMax));
        p[2] = static_cast<Pixel>(Clamp(red * (int64_t{1} << kShift), 0, kMax));
    }
}

template <class Pixel>
ColourToneTables<Pixel> TonesOf(const ColourConverterContext& cc) {
    if constexpr (sizeof(Pixel) == 1)
        return {cc.toneTable8[0], cc.toneTable8[1], cc.toneTable8[2]};
    else
        return {cc.toneTable10[0], cc.toneTable10[1], cc.toneTable10[2]};
}

template <class Pixel>
void RunColour(const ColourConverterContext& cc, uint32_t width, uint32_t height, uint16_t* raw, Pixel* dst,
               std::vector<Pixel>& work, PipelineRoute route) {
    const ConverterContext& ctx = cc.base;
    const CameraSettings& s = *ctx.settings;
    const ColourToneTables<Pixel> tones = TonesOf<Pixel>(cc);
    if (!tones.red || !tones.green || !tones.blue) return;
    const FrameGeometry g = GeometryOf(ctx, width, height);
    if (g.rows == 0) return;
    const size_t frame = size_t{width} * height;
    // When no orientation step is needed the stages write straight into dst; otherwise they fill
    // the work buffer and OrientImage produces dst at the end.
    const bool direct = WritesDirectly(s);
    if (!direct && work.size() < frame * 3) return;
    // Tested even when no edge enhancement will run, because that step takes the buffer as its
    // luminance plane without checking its size. Leaving here keeps raw unchanged too.
    if (ctx.work->edge16.size() < frame) return;
    Pixel* out = direct ? dst : work.data();

    CorrectColourMosaic(ctx, g, width, raw, route);
    const DemosaicRowPath path = route == PipelineRoute::General      ? DemosaicRowPath::PerPixel
                                 : route == PipelineRoute::RowKernels ? DemosaicRowPath::Rows
                                                                      : DemosaicRowPath::RowsSimd;
    DemosaicToTones(raw, width, g.rows, BayerLayoutOf(ctx.kind), EffectiveChroma(s.ChromaMode), tones, out, path);
    if (IsFullPipelineKind(ctx.kind)) {
        // The enhancement runs before the matrix, so the matrix mixes the sharpened components.
        // Both touch only the g.rows rows present, before the expansion fills the full height.
        if (ctx.edgeEnhancement && s.EdgeEnhancement != 0) {
            if constexpr (sizeof(Pixel) == 1)
                EnhanceColourEdges8(s.EdgeEnhancement, width, g.rows, out, ctx.work->edge16.data());
            else
                EnhanceColourEdges16(s.EdgeEnhancement, width, g.rows, out, ctx.work->edge16.data());
        }
        if (s.ColorMatrixEnable == 1) {
            if constexpr (sizeof(Pixel) == 1)
                ApplyColourMatrix8(s.ColorMatrix, out, size_t{width} * g.rows);
            else
                ApplyColourMatrix16(s.ColorMatrix, out, size_t{width} * g.rows);
        }
    }
    // Rows of three components: the expansion copies 3 W components a row.
    ExpandRows(width * 3, height, g, out);
    if (!direct)
        OrientImage(static_cast<int32_t>(s.ImageProcessMode), width, height, out, dst,
                    static_cast<int>(sizeof(Pixel) * 24));
}

template <class Pixel>
void Convert(const ColourConverterContext& cc, uint32_t width, uint32_t height, uint16_t* raw, Pixel* dst,
             PipelineRoute route) {
    const ConverterContext& ctx = cc.base;
    if (!ctx.settings || !ctx.work || !raw || !dst || !ctx.unityGains || !ctx.kindGains) return;
    // The upper limit also protects the one-row array in CorrectColourMosaic, which holds
    // kMaxFrameSide values.
    if (width == 0 || height == 0 || width > kMaxFrameSide || height > kMaxFrameSide) return;
    // The shading data is required only while black level correction is on.
    if (ctx.settings->BlackLevelCorrection && !ctx.shading) return;
    if constexpr (sizeof(Pixel) == 1)
        RunColour(cc, width, height, raw, dst, ctx.work->out8, route);
    else
        RunColour(cc, width, height, raw, dst, ctx.work->out16, route);
}

}  // namespace

void CorrectColourMosaic(const ConverterContext& ctx, const FrameGeometry& g, uint32_t width, uint16_t* raw,
                         PipelineRoute route) {
    const CameraSettings& s = *ctx.settings;
    LevelRowPlan<uint16_t> plan;
    // The general route asks for no plan. Whenever the plan has no kernel, the loop further down
    // does the work.
    if (route != PipelineRoute::General)
        plan = PlanMosaicRows(ctx, width, route == PipelineRoute::RowKernelsSimd);
    if (plan.kernel) {
        for (uint32_t row = 0; row < g.rows; ++row) {
            uint16_t* r = raw + size_t{row} * width;
            RunLevelRow(plan, ctx, g, width, row, r, r);
        }
        // Runs after the last row is corrected, so defects are filled from corrected values.
        if (ctx.defectCorrection) CorrectDefects(ctx, g, width, raw, DefectRule::Bayer, 1023);
        return;
    }
    // Kinds 20 and 21 correct the crosstalk in place: the pixel 32 columns
    // to the left (64 in the last 32 columns of a full-width row) has
    // already been corrected when it is used.
    const bool inPlaceCrosstalk = (ctx.kind == 20 || ctx.kind == 21) && s.CrosstalkCorrection && width > 64;
    int32_t values[kMaxFrameSide];
    for (uint32_t row = 0; row < g.rows; ++row) {
        uint16_t* r = raw + size_t{row} * width;
        // Level correction (kinds 33 and 34 also their crosstalk rules, in
        // the colour-sensor form); kinds 20 and 21 leave the level-corrected
        // row in r when their crosstalk correction runs.
        CorrectRow(ctx, g, width, row, r, true, values, nullptr);
        if (!inPlaceCrosstalk) {
            for (uint32_t x = 0; x < width; ++x) r[x] = static_cast<uint16_t>(values[x]);
            continue;
        }
        // The first 32 columns have no pixel that far to the left and keep their level-corrected
        // values.
        for (uint32_t x = 32; x < width; ++x) {
            const int32_t v = r[x];
            // A value at the 10-bit maximum stays there and is not pulled down by its left
            // neighbour.
            if (v == 1023) continue;
            const bool edge = width == 1024 && x >= 992;
            // For a value of 500 and a left value of 340 the difference of 160 adds 160 >> 4 = 10.
            // In columns 992 to 1023 of a 1024-wide row it adds 160 >> 3 = 20, taken from 64
            // columns back.
            const int32_t left = edge ? r[x - 64] : r[x - 32];
            r[x] = Clamp10(v + ((v - left) >> (edge ? 3 : 4)));
        }
    }
    if (ctx.defectCorrection) CorrectDefects(ctx, g, width, raw, DefectRule::Bayer, 1023);
}

void EnhanceColourEdges8(uint32_t level, uint32_t width, uint32_t rows, uint8_t* image, uint16_t* luminance) {
    EnhanceEdges<uint8_t, 0, 1, 255>(level, width, rows, image, luminance);
}

void EnhanceColourEdges16(uint32_t level, uint32_t width, uint32_t rows, uint16_t* image, uint16_t* luminance) {
    // Luminance is computed on the components shifted down by 6, so a step of 64 scales the
    // difference back to 16 bits. Results may use the full range up to 65535.
    EnhanceEdges<uint16_t, 6, 64, 65535>(level, width, rows, image, luminance);
}

void ApplyColourMatrix8(const int32_t (&matrix)[9], uint8_t* image, size_t pixels) {
    ApplyMatrix<uint8_t, 0, 255>(matrix, image, pixels);
}

void ApplyColourMatrix16(const int32_t (&matrix)[9], uint16_t* image, size_t pixels) {
    // The limit 65472 is 1023 * 64, the largest 10-bit component shifted back up. The lower six
    // bits of the input are dropped.
    ApplyMatrix<uint16_t, 6, 65472>(matrix, image, pixels);
}

void ConvertColor8(const ColourConverterContext& ctx, uint32_t width, uint32_t height, uint16_t* raw, uint8_t* dst) {
    Convert(ctx, width, height, raw, dst, PipelineRoute::RowKernelsSimd);
}

void ConvertColor16(const ColourConverterContext& ctx, uint32_t width, uint32_t height, uint16_t* raw,
                    uint16_t* dst) {
    Convert(ctx, width, height, raw, dst, PipelineRoute::RowKernelsSimd);
}

void ConvertColor8Along(PipelineRoute route, const ColourConverterContext& ctx, uint32_t width, uint32_t height,
                        uint16_t* raw, uint8_t* dst) {
    Convert(ctx, width, height, raw, dst, route);
}

void ConvertColor16Along(PipelineRoute route, const ColourConverterContext& ctx, uint32_t width, uint32_t height,
                         uint16_t* raw, uint16_t* dst) {
    Convert(ctx, width, height, raw, dst, route);
}
