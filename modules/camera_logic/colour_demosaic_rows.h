// The interior rows of the colour demosaic in two passes: the interpolated
// values of a whole row first (portable, or eight pixels a step with AVX2),
// then the tone-table lookups. Each gives, pixel for pixel, what the
// per-pixel interior rules of colour_converters_demosaic.cpp give.
#pragma once

#include <cstdint>

#include "modules/camera_logic/colour_converters_demosaic.h"

// Columns 1 .. W-2 of interior row y (1 <= y <= rows - 2) of the W-wide
// mosaic, `row` pointing at the row's first pixel. `simd`: use the AVX2
// step where the processor has it. False (nothing written) for a width
// outside 3 .. 1024, which the row buffers do not hold.
template <class Pixel>
bool DemosaicInteriorRow(const uint16_t* row, uint32_t width, uint32_t y, BayerLayout layout, uint32_t chroma,
                         const ColourToneTables<Pixel>& tones, Pixel* out, bool simd);
