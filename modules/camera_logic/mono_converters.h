// Monochrome output of the new-generation cameras: the corrected 10-bit
// value looked up in the camera's red tone tables (8-bit, or 16-bit with
// the 10-bit result in the top bits), with edge enhancement where the
// camera has it.
#pragma once

#include <cstdint>

#include "modules/camera_logic/frame_converter.h"

void ConvertMono8(const ConverterContext& ctx, uint32_t width, uint32_t height, uint16_t* raw, uint8_t* dst);
void ConvertMono16(const ConverterContext& ctx, uint32_t width, uint32_t height, uint16_t* raw, uint16_t* dst);
