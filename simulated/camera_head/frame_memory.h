// What the simulated camera head shows in its frames and per-frame data
// records. Every frame carries its own identity: pixel (x, y) of the frame
// with identity `seed` is (x + y + seed) & 1023, a 10-bit value a test can
// predict. The live image has seed 0; a recorded frame's seed is built from
// the frame number, the event block and the partition the host asked for,
// so a test sees which frame arrived.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kdx::sim {

constexpr uint16_t FramePatternPixel(uint32_t x, uint32_t y, uint32_t seed) {
    return static_cast<uint16_t>((x + y + seed) & 1023);
}

// Identity of a recorded frame: frame number a, event block (bits 20-23 of
// the request word) and partition (bits 24-31).
constexpr uint32_t RecordedFrameSeed(uint32_t frame, uint32_t requestWord) {
    return frame + 16 * ((requestWord >> 20) & 0xF) + 64 * (requestWord >> 24);
}

// Rows of one frame of `width` x `height` pixels; every `rowStep`-th row
// when the live image is sent at a reduced vertical resolution (0 counts as
// 1), so `height / rowStep` rows.
std::vector<uint16_t> FramePixels(uint32_t width, uint32_t height, uint32_t seed, uint32_t rowStep = 1);

// The IRIG time of a recorded frame: day 123, 10:20:30.000000 plus `seed`
// milliseconds, so a test can tell every frame's time code.
struct IrigTime {
    uint32_t dayOfYear = 0;
    uint32_t hour = 0;
    uint32_t minute = 0;
    uint32_t second = 0;
    uint32_t microseconds = 0;
};
IrigTime FrameIrigTime(uint32_t seed);

// The ten five-bit time-code groups a frame record carries for a time (one
// group a sample). The camera's second digits stand one second before the
// time they mark, so the groups hold the time one second earlier.
std::vector<uint32_t> IrigGroups(const IrigTime& time);

// The 400-byte data record of one frame: ten samples of 40 bytes, ten
// little-endian 32-bit words each. Word 10k holds the digital and analog
// inputs of sample k stored bit-reversed (as the camera's input stage
// delivers them): digital channels = (seed + k) & 0x3F, analog channel C =
// seed & 0x3FF (range 0: a tenth of it), analog A, B and D 0. Word 10k + 5
// is the second input word; its low five bits, read without reversal, are
// time-code group k of FrameIrigTime(seed). Word 10k + 1 holds the seed
// itself, for tests.
constexpr uint32_t kFrameRecordBytes = 400;
std::vector<uint8_t> FrameRecord(uint32_t seed);

// The same record in the 80-byte form of the network cameras: sample k in
// words 2k (word 10k above) and 2k + 1 (word 10k + 5 above).
constexpr uint32_t kNetworkFrameRecordBytes = 80;
std::vector<uint8_t> NetworkFrameRecord(uint32_t seed);

uint32_t ReverseBits32(uint32_t v);

}  // namespace kdx::sim
