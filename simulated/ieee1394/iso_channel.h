// The camera's side of the isochronous channel: frames go out as 10-bit
// pixels packed four into five bytes, least significant bits first (pixel
// k in bits 10k .. 10k + 9 of the stream).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kdx::sim {

// Packs the pixels (low 10 bits of each); a last group of fewer than four
// pixels is padded with zeros.
std::vector<uint8_t> PackPixels10(std::span<const uint16_t> pixels);

// Command codes that make the camera send.
namespace iso_command {
constexpr uint16_t kSetup = 188;          // a = channel info, b = byte count
constexpr uint16_t kLiveFrame = 183;      // b: 0x10000 send, bits 8-15 live row step
constexpr uint16_t kRecordedFrame = 178;  // a = frame; b = partition, block, 0x10000 frame / 0x20000 records
constexpr uint16_t kFrameRecords = 184;   // a = frame count
constexpr uint32_t kSendFrame = 0x10000;
constexpr uint32_t kSelectRecords = 0x20000;
constexpr uint32_t kMaxRecords = 10000;  // what the data area holds
}  // namespace iso_command

}  // namespace kdx::sim
