// The 16-bit to 8-bit step of the image object: each sample shifted right
// by a bit window and cut to its low byte, or saturated at 255.
#pragma once

#include <cstddef>
#include <cstdint>

// out[i] = in[i] >> shift, saturated at 255 or cut to the low byte; a shift
// of 16 or more gives 0. Runs the fastest way the processor offers.
void NarrowSamples(const uint16_t* in, uint8_t* out, size_t count, unsigned shift, bool saturate);

// The ways the step can run, all with the same result: one sample at a
// time (the portable path and the reference), SSE2 and AVX2.
enum class NarrowPath { Portable, Sse2, Avx2 };
bool NarrowPathAvailable(NarrowPath path);
// NarrowSamples along a given path; an unavailable path runs the portable one.
void NarrowSamplesWith(NarrowPath path, const uint16_t* in, uint8_t* out, size_t count, unsigned shift,
                       bool saturate);
