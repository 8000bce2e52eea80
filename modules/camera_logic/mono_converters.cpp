/*
 * Both converters hand the whole frame to RunFramePipeline and differ just in the output mapping
 * and the pixel type of dst.
 */
#include "modules/camera_logic/mono_converters.h"

#include "modules/camera_logic/frame_pipeline.h"

void ConvertMono8(const ConverterContext& ctx, uint32_t width, uint32_t height, uint16_t* raw, uint8_t* dst) {
    RunFramePipeline(ctx, width, height, raw, dst, OutputMapping::Tone8);
}

void ConvertMono16(const ConverterContext& ctx, uint32_t width, uint32_t height, uint16_t* raw, uint16_t* dst) {
    RunFramePipeline(ctx, width, height, raw, dst, OutputMapping::Tone10);
}
