/*
 * Turns one frame of received 16-bit samples into the caller's 8-bit or 16-bit image. RunChecked
 * refuses unusable input and picks the pixel type from the mapping; Run then corrects and maps row
 * by row and passes the whole result through the later stages. Those work in place on one image,
 * which is the caller's buffer or, when the frame still has to be turned, the work buffer in the
 * context.
 */
#include "modules/camera_logic/frame_pipeline.h"

#include <cstring>

#include "modules/camera_logic/level_rows.h"
#include "modules/camera_logic/orientation.h"
#include "modules/camera_logic/tone_lut.h"

namespace {

template <class Pixel>
void Run(const ConverterContext& ctx, uint32_t width, uint32_t height, uint16_t* raw, Pixel* dst, OutputMapping mapping,
         std::vector<Pixel>& work, PipelineRoute route) {
    const CameraSettings& s = *ctx.settings;
    const FrameGeometry g = GeometryOf(ctx, width, height);
    const bool direct = WritesDirectly(s);
    // The work buffer is not grown here: one with fewer than width x height pixels ends the call
    // with dst untouched.
    if (!direct && work.size() < size_t{width} * height) return;
    Pixel* out = direct ? dst : work.data();

    const bool tone = mapping == OutputMapping::Tone8 || mapping == OutputMapping::Tone10;
    const bool line2 = ctx.kind == 22 || ctx.kind == 23;
    const bool colorCrosstalk = !tone && s.ColorSensor != 0;
    int32_t values[kMaxFrameSide];
    int32_t lookup[kMaxFrameSide];
    // Kinds 22 and 23 index the tone table with a row of their own, which CorrectRow fills beside
    // values and which may hold negative entries.
    int32_t* looked = (tone && line2) ? lookup : values;
    LevelRowPlan<Pixel> plan;
    if (route != PipelineRoute::General)
        plan = PlanLevelRows<Pixel>(ctx, width, mapping, route == PipelineRoute::RowKernelsSimd);
    uint16_t kept[kMaxFrameSide];
    for (uint32_t row = 0; row < g.rows; ++row) {
        uint16_t* received = raw + size_t{row} * width;
        // The crosstalk kernels write the level-corrected row back into their input, so a context
        // that keeps its received rows has them work on a copy.
        if (ctx.keepsReceivedRows) {
            std::memcpy(kept, received, width * sizeof(uint16_t));
            received = kept;
        }
        // Without a kernel, as on the General route, the row goes through CorrectRow and the
        // switch below.
        if (plan.kernel) {
            RunLevelRow(plan, ctx, g, width, row, received, out + size_t{row} * width);
            continue;
        }
        CorrectRow(ctx, g, width, row, received, colorCrosstalk, values, (tone && line2) ? lookup : nullptr);
        Pixel* o = out + size_t{row} * width;
        switch (mapping) {
            case OutputMapping::Shift8:
                // A top value of 1023 gives 255 here and 65472 with the shift by 6 below.
                for (uint32_t x = 0; x < width; ++x) o[x] = static_cast<Pixel>(values[x] >> 2);
                break;
            case OutputMapping::Shift16:
                for (uint32_t x = 0; x < width; ++x) o[x] = static_cast<Pixel>(values[x] << 6);
                break;
            case OutputMapping::Tone8:
                for (uint32_t x = 0; x < width; ++x)
                    o[x] = static_cast<Pixel>(ctx.toneTable8[looked[x] + kToneInputOffset]);
                break;
            case OutputMapping::Tone10:
                for (uint32_t x = 0; x < width; ++x)
                    o[x] = static_cast<Pixel>(ctx.toneTable10[looked[x] + kToneInputOffset]);
                break;
        }
    }

    constexpr uint32_t cap = sizeof(Pixel) == 1 ? 255 : 65535;
    if (ctx.defectCorrection) {
        const DefectRule rule = (!tone && s.ColorSensor != 0) ? DefectRule::Bayer : DefectRule::Mono;
        CorrectDefects(ctx, g, width, out, rule, cap);
    }
    if constexpr (sizeof(Pixel) == 1) {
        // Shift8 output of a colour sensor is still a mosaic and is left out of the brightness
        // check. The check runs ahead of edge enhancement, so enhanced pixels do not enter the
        // count.
        const bool checked = mapping == OutputMapping::Tone8 || s.ColorSensor == 0;
        if (checked && IsFullPipelineKind(ctx.kind) && s.HeadCode >= 30 && s.HeadCode <= 32 && s.IIState == 2 &&
            ctx.iiSafetyArmed && ctx.checkIIBrightness)
            ctx.checkIIBrightness(ctx.iiCheckContext, ctx.slot, out, width, g.rows);
    }
    if (tone && IsFullPipelineKind(ctx.kind) && ctx.edgeEnhancement && s.EdgeEnhancement != 0) {
        if constexpr (sizeof(Pixel) == 1)
            EnhanceEdges8(ctx, width, g.rows, out);
        else
            EnhanceEdges16(ctx, width, g.rows, out);
    }
    // Until here the stages handle g.rows rows; OrientImage takes the full height, so the
    // expansion comes first.
    ExpandRows(width, height, g, out);
    if (!direct) OrientImage(static_cast<int32_t>(s.ImageProcessMode), width, height, out, dst, sizeof(Pixel) * 8);
}

void RunChecked(const ConverterContext& ctx, uint32_t width, uint32_t height, uint16_t* raw, void* dst,
                OutputMapping mapping, PipelineRoute route) {
    if (!ctx.settings || !ctx.work || !raw || !dst || !ctx.unityGains || !ctx.kindGains) return;
    // Run keeps its rows in stack arrays of kMaxFrameSide entries, which a wider frame would
    // overrun.
    if (width == 0 || height == 0 || width > kMaxFrameSide || height > kMaxFrameSide) return;
    if (ctx.settings->BlackLevelCorrection && !ctx.shading) return;
    if ((mapping == OutputMapping::Tone8 && !ctx.toneTable8) || (mapping == OutputMapping::Tone10 && !ctx.toneTable10))
        return;
    if (mapping == OutputMapping::Shift8 || mapping == OutputMapping::Tone8)
        Run(ctx, width, height, raw, static_cast<uint8_t*>(dst), mapping, ctx.work->out8, route);
    else
        Run(ctx, width, height, raw, static_cast<uint16_t*>(dst), mapping, ctx.work->out16, route);
}

}  // namespace

void RunFramePipeline(const ConverterContext& ctx, uint32_t width, uint32_t height, uint16_t* raw, void* dst,
                      OutputMapping mapping) {
    RunChecked(ctx, width, height, raw, dst, mapping, PipelineRoute::RowKernelsSimd);
}

void RunFramePipelineAlong(PipelineRoute route, const ConverterContext& ctx, uint32_t width, uint32_t height,
                           uint16_t* raw, void* dst, OutputMapping mapping) {
    RunChecked(ctx, width, height, raw, dst, mapping, route);
}
