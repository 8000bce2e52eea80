// Unpacking of the cameras' 10-bit pixel stream: four pixels packed into
// five bytes, least significant bits first, so pixel k occupies bits 10k to
// 10k + 9 counted from bit 0 of byte 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Unpacks `count` pixels of the stream into one 16-bit word each, in stream
// order. Whole groups of four are written while fewer than `count` pixels
// have been written, so a count that is not a multiple of four writes up to
// the next multiple of four. Never writes past `dst` nor reads past
// `stream`: the groups stop at whichever ends first. Returns the number of
// pixels written. Runs the fastest way the processor offers (chosen once).
size_t UnpackPixels10(std::span<const uint8_t> stream, size_t count, std::span<uint16_t> dst);

// The ways the unpacking can run, all with the same result: byte by byte
// (the reference), 64-bit loads (the portable way), and the SSSE3 and AVX2
// byte shuffles.
enum class UnpackPath { Bytewise, Portable, Ssse3, Avx2 };
// True when this processor can run the path.
bool UnpackPathAvailable(UnpackPath path);
// UnpackPixels10 along a given path; an unavailable path runs the portable one.
size_t UnpackPixels10With(UnpackPath path, std::span<const uint8_t> stream, size_t count, std::span<uint16_t> dst);

// Bytes that `count` packed pixels occupy: count x 10 / 8.
constexpr uint32_t PackedBytes10(uint32_t count) { return static_cast<uint32_t>(uint64_t{count} * 10 / 8); }
