// Colour pixels of three bytes turned from blue, green, red into red,
// green, blue (and back: the swap is its own inverse).
#pragma once

#include <cstddef>
#include <cstdint>

// Writes `pixels` pixels of `in` to `out` with the first and third byte of
// each swapped; in and out do not overlap. Runs with SIMD where the
// processor has it.
void SwapRedBlue(const uint8_t* in, uint8_t* out, size_t pixels);

// The ways the swap can run: a pixel at a time (portable, the reference)
// sixteen-byte shuffles (SSSE3) or two of them in one register (AVX2). A
// path the processor lacks falls back to the next simpler one.
enum class SwizzlePath { Portable, Ssse3, Avx2 };
bool SwizzlePathAvailable(SwizzlePath path);
void SwapRedBlueWith(SwizzlePath path, const uint8_t* in, uint8_t* out, size_t pixels);
