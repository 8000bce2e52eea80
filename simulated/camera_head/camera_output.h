// What a camera head sends on its data path after it has taken a command:
// frames (183 live, 178 recorded), the per-frame data records of the frame
// chosen before (184, 400 or 80 bytes a frame) and the calibration maps (185). Every transport's
// simulator (IEEE 1394 isochronous channel, optical-link receive FIFO,
// network data blocks) turns the same bytes into its own delivery.
//
// Frames go out as 10-bit pixels packed four into five bytes, least
// significant bits first (pixel k in bits 10k .. 10k + 9 of the stream).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "simulated/camera_head/camera_head.h"

namespace kdx::sim {

// Packs the pixels (low 10 bits of each); a last group of fewer than four
// pixels is padded with zeros.
std::vector<uint8_t> PackPixels10(std::span<const uint16_t> pixels);

// The packed bytes of PackPixels10(FramePixels(width, height, seed,
// rowStep)), written straight into `bytes` (resized, its storage reused), so
// a camera that sends a frame after frame neither allocates nor clears one.
void PackFramePattern10(uint32_t width, uint32_t height, uint32_t seed, uint32_t rowStep, std::vector<uint8_t>& bytes);

// Command codes that make the camera send.
namespace iso_command {
constexpr uint16_t kSetup = 188;          // a = channel info, b = byte count
constexpr uint16_t kLiveFrame = 183;      // b: 0x10000 send, bits 8-15 live row step
constexpr uint16_t kRecordedFrame = 178;  // a = frame; b = partition, block, 0x10000 frame / 0x20000 records
constexpr uint16_t kFrameRecords = 184;   // a = frame count
constexpr uint16_t kCalibrationMap = 185; // a = map (0 dark levels, 1 reference gains)
constexpr uint32_t kSendFrame = 0x10000;
constexpr uint32_t kSelectRecords = 0x20000;
constexpr uint32_t kMaxRecords = 10000;  // what the data area holds
}  // namespace iso_command

// When a frame command makes the camera send its frame.
enum class FrameSendRule : uint8_t {
    // Only when b carries the send bit (0x10000); IEEE 1394.
    kSendBit,
    // 183 always; 178 unless b asks for the data records (bit 17); the
    // optical link, whose receive FIFO the host drains after either.
    kUnlessRecords,
    // As kSendBit, and command 184 sends each data record in the network
    // cameras' 80-byte form (Ethernet).
    kNetwork,
};

enum class CameraOutputKind : uint8_t { kNone, kFrame, kFrameRecords, kCalibrationMap };

struct CameraOutput {
    CameraOutputKind kind = CameraOutputKind::kNone;
    std::vector<uint8_t> bytes;
};

// Which frame's data records command 184 sends: set by a 178 that asks for
// records. Kept per camera by the transport simulator.
struct RecordSelection {
    uint32_t frame = 0;
    uint32_t requestWord = 0;
};

// The bytes the camera sends for `command`, which it has taken and answered
// (kind kNone when the command sends nothing). A frame has the camera's
// current resolution (command 19: width in the high half, height in the
// low half) and carries its identity (live seed 0, recorded frames their
// frame number, event block and partition).
CameraOutput CameraHeadOutput(const CameraHead& head, RecordSelection& selection, const HeadCommand& command,
                              FrameSendRule rule);
// The same into `out`, whose byte storage is reused from one output to the
// next: its bytes are the output only when its kind is not kNone (they are
// left as they were otherwise, so the next frame needs no clearing).
void CameraHeadOutput(const CameraHead& head, RecordSelection& selection, const HeadCommand& command,
                      FrameSendRule rule, CameraOutput& out);

}  // namespace kdx::sim
