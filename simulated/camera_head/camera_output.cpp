#include "simulated/camera_head/camera_output.h"

#include <algorithm>
#include <cstring>

#include "simulated/camera_head/frame_memory.h"

namespace kdx::sim {

namespace {

// Four 10-bit pixels into five bytes.
void PackGroup(const uint16_t (&p)[4], uint8_t* b) {
    b[0] = static_cast<uint8_t>(p[0]);
    b[1] = static_cast<uint8_t>(p[0] >> 8 | p[1] << 2);
    b[2] = static_cast<uint8_t>(p[1] >> 6 | p[2] << 4);
    b[3] = static_cast<uint8_t>(p[2] >> 4 | p[3] << 6);
    b[4] = static_cast<uint8_t>(p[3] >> 2);
}

// A pattern row starts at value s = (row + seed) & 1023 and counts up
// modulo 1024. Table k holds the packed run k, k + 1, ... of 2048 values,
// so a row of up to 1024 pixels whose width is a multiple of four is one
// copy from table s & 3 at group (s & ~3) / 4.
constexpr uint32_t kPatternPeriod = 1024;
constexpr uint32_t kPatternRunPixels = 2 * kPatternPeriod;

struct PackedPatternRuns {
    std::vector<uint8_t> run[4];
    PackedPatternRuns() {
        for (uint32_t k = 0; k < 4; ++k) {
            run[k].resize(kPatternRunPixels / 4 * 5);
            for (uint32_t g = 0; g < kPatternRunPixels / 4; ++g) {
                uint16_t p[4];
                for (uint32_t i = 0; i < 4; ++i) p[i] = static_cast<uint16_t>((k + 4 * g + i) % kPatternPeriod);
                PackGroup(p, run[k].data() + 5 * g);
            }
        }
    }
};

// Made at first use and never destroyed: the camera answers as long as the
// process runs, also a module that closes its cameras while the process
// exits, when the statics made since the module loaded are already gone.
const PackedPatternRuns& PatternRuns() {
    static const PackedPatternRuns* const runs = new PackedPatternRuns;
    return *runs;
}

}  // namespace

std::vector<uint8_t> PackPixels10(std::span<const uint16_t> pixels) {
    const size_t whole = pixels.size() / 4;
    std::vector<uint8_t> bytes((pixels.size() + 3) / 4 * 5);
    const uint16_t* in = pixels.data();
    uint8_t* out = bytes.data();
    for (size_t g = 0; g < whole; ++g, in += 4, out += 5) {
        const uint16_t p[4] = {static_cast<uint16_t>(in[0] & 0x3FF), static_cast<uint16_t>(in[1] & 0x3FF),
                               static_cast<uint16_t>(in[2] & 0x3FF), static_cast<uint16_t>(in[3] & 0x3FF)};
        PackGroup(p, out);
    }
    if (const size_t rest = pixels.size() % 4) {
        uint16_t p[4] = {};
        for (size_t k = 0; k < rest; ++k) p[k] = in[k] & 0x3FF;
        PackGroup(p, out);
    }
    return bytes;
}

void PackFramePattern10(uint32_t width, uint32_t height, uint32_t seed, uint32_t rowStep, std::vector<uint8_t>& bytes) {
    if (rowStep == 0) rowStep = 1;
    const uint32_t rows = height / rowStep;
    const size_t pixels = size_t{width} * rows;
    bytes.resize((pixels + 3) / 4 * 5);
    uint8_t* out = bytes.data();
    if (width % 4 == 0 && width <= kPatternPeriod) {
        const PackedPatternRuns& runs = PatternRuns();
        const size_t rowBytes = size_t{width} / 4 * 5;
        for (uint32_t i = 0; i < rows; ++i, out += rowBytes) {
            const uint32_t start = FramePatternPixel(0, i * rowStep, seed);
            std::memcpy(out, runs.run[start & 3].data() + size_t{start / 4} * 5, rowBytes);
        }
        return;
    }
    // Rows that do not end on a group: pixel by pixel, the last group
    // padded with zeros.
    uint16_t group[4] = {};
    uint32_t filled = 0;
    for (uint32_t i = 0; i < rows; ++i) {
        for (uint32_t x = 0; x < width; ++x) {
            group[filled++] = FramePatternPixel(x, i * rowStep, seed);
            if (filled == 4) {
                PackGroup(group, out);
                out += 5;
                filled = 0;
            }
        }
    }
    if (filled) {
        for (uint32_t k = filled; k < 4; ++k) group[k] = 0;
        PackGroup(group, out);
    }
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
    CameraOutput out;
    CameraHeadOutput(head, selection, c, rule, out);
    return out;
}

void CameraHeadOutput(const CameraHead& head, RecordSelection& selection, const HeadCommand& c, FrameSendRule rule,
                      CameraOutput& out) {
    namespace ic = iso_command;
    out.kind = CameraOutputKind::kNone;
    if (c.code == ic::kRecordedFrame && (c.b & ic::kSelectRecords)) {
        selection.frame = c.a;
        selection.requestWord = c.b;
    }
    if (c.code == ic::kCalibrationMap) {
        out.kind = CameraOutputKind::kCalibrationMap;
        out.bytes = PackPixels10(head.CalibrationMap(c.a));
        return;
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
        return;
    }
    if (!SendsFrame(c, rule)) return;
    const bool live = c.code == ic::kLiveFrame;
    const uint32_t resolution = head.Value(19).first;
    const uint32_t width = std::clamp<uint32_t>(resolution >> 16, 1, 1024);
    const uint32_t height = std::clamp<uint32_t>(resolution & 0xFFFF, 1, 1024);
    const uint32_t rowStep = live ? (c.b >> 8) & 0xFF : 1;
    const uint32_t seed = live ? head.TakeLiveSeed() : RecordedFrameSeed(c.a, c.b);
    out.kind = CameraOutputKind::kFrame;
    PackFramePattern10(width, height, seed, rowStep, out.bytes);
}

}  // namespace kdx::sim
