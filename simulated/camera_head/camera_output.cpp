#include "simulated/camera_head/camera_output.h"

#include <algorithm>

#include "simulated/camera_head/frame_memory.h"

namespace kdx::sim {

std::vector<uint8_t> PackPixels10(std::span<const uint16_t> pixels) {
    const size_t groups = (pixels.size() + 3) / 4;
    std::vector<uint8_t> bytes(groups * 5, 0);
    for (size_t g = 0; g < groups; ++g) {
        uint16_t p[4] = {};
        for (size_t k = 0; k < 4 && 4 * g + k < pixels.size(); ++k) p[k] = pixels[4 * g + k] & 0x3FF;
        uint8_t* b = bytes.data() + 5 * g;
        b[0] = static_cast<uint8_t>(p[0]);
        b[1] = static_cast<uint8_t>(p[0] >> 8 | p[1] << 2);
        b[2] = static_cast<uint8_t>(p[1] >> 6 | p[2] << 4);
        b[3] = static_cast<uint8_t>(p[2] >> 4 | p[3] << 6);
        b[4] = static_cast<uint8_t>(p[3] >> 2);
    }
    return bytes;
}

namespace {

bool SendsFrame(const HeadCommand& c, FrameSendRule rule) {
    namespace ic = iso_command;
    if (rule == FrameSendRule::kSendBit || rule == FrameSendRule::kNetwork) {
        return (c.code == ic::kLiveFrame || c.code == ic::kRecordedFrame) && (c.b & ic::kSendFrame);
    }
    if (c.code == ic::kLiveFrame) return true;
    return c.code == ic::kRecordedFrame && !(c.b & ic::kSelectRecords);
}

}  // namespace

CameraOutput CameraHeadOutput(const CameraHead& head, RecordSelection& selection, const HeadCommand& c,
                              FrameSendRule rule) {
    namespace ic = iso_command;
    CameraOutput out;
    if (c.code == ic::kRecordedFrame && (c.b & ic::kSelectRecords)) {
        selection.frame = c.a;
        selection.requestWord = c.b;
    }
    if (c.code == ic::kCalibrationMap) {
        out.kind = CameraOutputKind::kCalibrationMap;
        out.bytes = PackPixels10(head.CalibrationMap(c.a));
        return out;
    }
    if (c.code == ic::kFrameRecords) {
        const uint32_t count = std::min(c.a, ic::kMaxRecords);
        const bool network = rule == FrameSendRule::kNetwork;
        const size_t size = network ? kNetworkFrameRecordBytes : kFrameRecordBytes;
        out.kind = CameraOutputKind::kFrameRecords;
        out.bytes.assign(count * size, 0);
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t seed = RecordedFrameSeed(selection.frame + k, selection.requestWord);
            auto record = network ? NetworkFrameRecord(seed) : FrameRecord(seed);
            std::copy(record.begin(), record.end(), out.bytes.begin() + k * size);
        }
        return out;
    }
    if (!SendsFrame(c, rule)) return out;
    const bool live = c.code == ic::kLiveFrame;
    const uint32_t resolution = head.Value(19).first;
    const uint32_t width = std::clamp<uint32_t>(resolution >> 16, 1, 1024);
    const uint32_t height = std::clamp<uint32_t>(resolution & 0xFFFF, 1, 1024);
    const uint32_t rowStep = live ? (c.b >> 8) & 0xFF : 1;
    const uint32_t seed = live ? head.TakeLiveSeed() : RecordedFrameSeed(c.a, c.b);
    out.kind = CameraOutputKind::kFrame;
    out.bytes = PackPixels10(FramePixels(width, height, seed, rowStep));
    return out;
}

}  // namespace kdx::sim
