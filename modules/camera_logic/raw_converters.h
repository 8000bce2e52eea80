// Raw Bayer output of the new-generation cameras: the corrected 10-bit
// value shifted to 8 bits (v >> 2) or to the top of 16 bits (v << 6), no
// tone table. With a colour sensor the defect correction keeps to pixels of
// the same Bayer colour.
#pragma once

#include <cstdint>

#include "modules/camera_logic/frame_converter.h"

// Converts the unpacked W x H frame into dst (W x H pixels, rows packed;
// width and height swapped when the OrientationMode transposes). The
// column crosstalk correction writes its intermediate values back into raw.
void ConvertRawBayer8(const ConverterContext& ctx, uint32_t width, uint32_t height, uint16_t* raw, uint8_t* dst);
void ConvertRawBayer16(const ConverterContext& ctx, uint32_t width, uint32_t height, uint16_t* raw, uint16_t* dst);
