// Processed output of the new-generation colour cameras: the Bayer mosaic
// is level- and crosstalk-corrected in the raw-frame buffer, its defects
// are filled from pixels of the same colour, and the demosaic turns it into
// 24-bit (three bytes) or 48-bit (three 16-bit words) pixels through the
// camera's red, green and blue tone tables, components in memory order
// blue, green, red. Kinds 20, 21, 33 and 34 then get the optional edge
// enhancement and colour matrix. A reduced live frame is expanded to full
// height and the frame is oriented into the caller's buffer.
#pragma once

#include <cstdint>

#include "modules/camera_logic/frame_converter.h"
#include "modules/camera_logic/frame_pipeline.h"

// The converter inputs of a colour camera: those of the monochrome
// converters plus the green and blue tone tables (index 0 red, 1 green,
// 2 blue; kToneEntries entries each).
struct ColourConverterContext {
    ConverterContext base;
    const uint8_t* toneTable8[3] = {};
    const uint16_t* toneTable10[3] = {};
};

// Convert the unpacked W x H frame into dst: W x H pixels of three bytes
// (ConvertColor8) or three words (ConvertColor16), rows packed; width and
// height swapped when the OrientationMode transposes. The corrected mosaic
// is left in raw. Frames the converters cannot read (sizes outside
// 1 .. 1024, a missing table or buffer) leave dst untouched.
void ConvertColor8(const ColourConverterContext& ctx, uint32_t width, uint32_t height, uint16_t* raw, uint8_t* dst);
void ConvertColor16(const ColourConverterContext& ctx, uint32_t width, uint32_t height, uint16_t* raw,
                    uint16_t* dst);

// The converters along one route (frame_pipeline.h): the per-pixel
// reference stages, or the row kernels, portable or with SIMD steps. The
// converters above take the fastest; all give the same frame.
void ConvertColor8Along(PipelineRoute route, const ColourConverterContext& ctx, uint32_t width, uint32_t height,
                        uint16_t* raw, uint8_t* dst);
void ConvertColor16Along(PipelineRoute route, const ColourConverterContext& ctx, uint32_t width, uint32_t height,
                         uint16_t* raw, uint16_t* dst);

// The correction of the mosaic in place: level correction, column
// crosstalk correction (kinds 20 and 21 in place along the row, kinds 33
// and 34 on the black-level-subtracted row before the gain), every value
// limited to 0 .. 1023, then the defects by the Bayer rule of the kind.
void CorrectColourMosaic(const ConverterContext& ctx, const FrameGeometry& g, uint32_t width, uint16_t* raw,
                         PipelineRoute route = PipelineRoute::RowKernelsSimd);

// Edge enhancement of a W x rows colour image (three components a pixel):
// every component of an interior pixel moves by the luminance difference
// to its four direct neighbours. `luminance` must hold W x rows entries.
void EnhanceColourEdges8(uint32_t level, uint32_t width, uint32_t rows, uint8_t* image, uint16_t* luminance);
void EnhanceColourEdges16(uint32_t level, uint32_t width, uint32_t rows, uint16_t* image, uint16_t* luminance);

// The colour matrix (rows red, green, blue; 256 = 1, off-diagonal
// coefficients subtracted) applied to `pixels` colour pixels.
void ApplyColourMatrix8(const int32_t (&matrix)[9], uint8_t* image, size_t pixels);
void ApplyColourMatrix16(const int32_t (&matrix)[9], uint16_t* image, size_t pixels);
