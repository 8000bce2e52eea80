// Row kernels of the level, crosstalk and output stages, with the frame's
// switches (black table, gain source, crosstalk, output mapping) resolved
// once per frame instead of once per pixel. Each kernel gives, pixel for
// pixel, what CorrectRow followed by the output mapping gives.
#pragma once

#include <cstdint>

#include "modules/camera_logic/frame_converter.h"
#include "modules/camera_logic/frame_pipeline.h"

// What one row's kernel reads: the raw row (written back by the crosstalk
// kernel), the black-level row, the gains of the row and the tone table.
struct LevelRowArgs {
    uint16_t* raw = nullptr;
    const uint16_t* shade = nullptr;
    const uint16_t* gains = nullptr;
    const void* table = nullptr;
    uint32_t width = 0;
};

template <class Pixel>
using LevelRowKernel = void (*)(const LevelRowArgs& args, Pixel* out);

// The kernels chosen for one frame and how each row finds its inputs.
template <class Pixel>
struct LevelRowPlan {
    LevelRowKernel<Pixel> kernel = nullptr;  // null: the frame takes the general path
    const uint16_t* gainImage = nullptr;     // per-pixel gains, table layout
    const uint16_t* channels = nullptr;      // 64 channel gains (or one)
    bool perChannelRows = false;             // gains of row parity p at channels + 32p
    const void* table = nullptr;
};

// The plan of a frame; a plan without kernel for frames the kernels do not
// cover (crosstalk of kinds 33 and 34). `simd`: use the AVX2 steps where
// the processor has them (else the portable loops).
template <class Pixel>
LevelRowPlan<Pixel> PlanLevelRows(const ConverterContext& ctx, uint32_t width, OutputMapping mapping, bool simd);

// The plan of the corrected colour mosaic: each row's values limited to
// 0 .. 1023 and written back into the raw row (pass the raw row as `out`),
// kinds 20 and 21 with their crosstalk correction in place along the row;
// a plan without kernel for the crosstalk of kinds 33 and 34.
LevelRowPlan<uint16_t> PlanMosaicRows(const ConverterContext& ctx, uint32_t width, bool simd);

// Runs the plan on processed row `row` (raw row at `raw`) into `out`.
template <class Pixel>
void RunLevelRow(const LevelRowPlan<Pixel>& plan, const ConverterContext& ctx, const FrameGeometry& g,
                 uint32_t width, uint32_t row, uint16_t* raw, Pixel* out);
