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
// pixels written.
size_t UnpackPixels10(std::span<const uint8_t> stream, size_t count, std::span<uint16_t> dst);

// Bytes that `count` packed pixels occupy: count x 10 / 8.
constexpr uint32_t PackedBytes10(uint32_t count) { return static_cast<uint32_t>(uint64_t{count} * 10 / 8); }
