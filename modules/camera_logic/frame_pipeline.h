// The stage sequence the raw and monochrome converters share; they differ
// only in the output mapping.
#pragma once

#include <cstdint>

#include "modules/camera_logic/frame_converter.h"

enum class OutputMapping {
    Shift8,   // v >> 2
    Shift16,  // v << 6
    Tone8,    // red ToneTable8 entry
    Tone10,   // red ToneTable10 entry
};

// Runs the stages for a W x H frame into dst (W x H pixels of 8 or 16
// bits). Frames the converters cannot read (sizes outside 1 .. 1024, a
// missing table or buffer) leave dst untouched.
void RunFramePipeline(const ConverterContext& ctx, uint32_t width, uint32_t height, uint16_t* raw, void* dst,
                      OutputMapping mapping);

// How the level, crosstalk and output stages run: through CorrectRow with
// every switch tested per pixel (the reference), or through row kernels
// chosen once per frame, portable or with the SIMD steps the processor
// offers. RunFramePipeline takes the fastest; all give the same frame.
enum class PipelineRoute { General, RowKernels, RowKernelsSimd };
void RunFramePipelineAlong(PipelineRoute route, const ConverterContext& ctx, uint32_t width, uint32_t height,
                           uint16_t* raw, void* dst, OutputMapping mapping);
