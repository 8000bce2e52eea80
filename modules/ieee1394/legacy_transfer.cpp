// Frame and per-frame data transfers of the legacy cameras: the frame of
// the selected number is read from the camera's frame memory in blocks,
// its defect pixels are filled in from their neighbours, and the frame is
// placed in the caller's image in the camera's orientation.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "driver_api/driver_proc.h"
#include "modules/ieee1394/bus_access.h"
#include "modules/camera_logic/legacy_bayer_rows.h"
#include "modules/ieee1394/legacy_camera.h"
#include "modules/ieee1394/module_state.h"

namespace {

namespace reg = legacy_reg;

// Side of the sensor the defect coordinates refer to; the frame is its
// centred W x H window.
constexpr int kSensorSide = 1024;

struct DefectPixel {
    uint32_t x, y;
};

// The defect entries that fall inside the W x H frame, in frame
// coordinates, and a mask marking them.
std::vector<DefectPixel> DefectsInFrame(const CameraSlot& s, uint32_t w, uint32_t h, std::vector<uint8_t>& mask) {
    std::vector<DefectPixel> list;
    mask.assign(size_t(w) * h, 0);
    const int dx = (kSensorSide - int(w)) / 2, dy = (kSensorSide - int(h)) / 2;
    const int32_t n = std::min<int32_t>(std::max<int32_t>(s.defectCount, 0), kLegacyMaxDefects);
    for (int32_t i = 0; i < n; ++i) {
        const int x = int(s.defects[i] & 0xFFFF) - dx, y = int(s.defects[i] >> 16) - dy;
        if (x < 0 || y < 0 || x >= int(w) || y >= int(h)) continue;
        list.push_back({uint32_t(x), uint32_t(y)});
        mask[size_t(y) * w + x] = 1;
    }
    return list;
}

// Replaces each defect pixel by the average of the given neighbour offsets
// that lie in the frame and are not defects themselves; a pixel with no
// such neighbour is left as it is.
template <size_t N>
void FillDefects(uint8_t* frame, uint32_t w, uint32_t h, const std::vector<DefectPixel>& defects,
                 const std::vector<uint8_t>& mask, const int (&offsets)[N][2]) {
    for (const DefectPixel& d : defects) {
        uint32_t sum = 0, count = 0;
        for (const auto& o : offsets) {
            const int64_t x = int64_t(d.x) + o[0], y = int64_t(d.y) + o[1];
            if (x < 0 || y < 0 || x >= int64_t(w) || y >= int64_t(h)) continue;
            const size_t at = size_t(y) * w + size_t(x);
            if (mask[at]) continue;
            sum += frame[at];
            ++count;
        }
        if (count) frame[size_t(d.y) * w + d.x] = static_cast<uint8_t>(std::min<uint32_t>(255, sum / count));
    }
}

void CorrectMonochrome(uint8_t* frame, uint32_t w, uint32_t h, const CameraSlot& s) {
    std::vector<uint8_t> mask;
    const auto defects = DefectsInFrame(s, w, h, mask);
    static constexpr int kCross[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    FillDefects(frame, w, h, defects, mask, kCross);
}

// Mosaic G R / B G: a green defect takes its diagonal greens, a red or blue
// one the samples of its colour two pixels away.
void CorrectMosaic(uint8_t* frame, uint32_t w, uint32_t h, const CameraSlot& s) {
    std::vector<uint8_t> mask;
    const auto defects = DefectsInFrame(s, w, h, mask);
    std::vector<DefectPixel> green, other;
    for (const auto& d : defects) ((d.x + d.y) % 2 == 0 ? green : other).push_back(d);
    static constexpr int kDiagonal[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    static constexpr int kTwoAway[4][2] = {{-2, 0}, {2, 0}, {0, -2}, {0, 2}};
    FillDefects(frame, w, h, green, mask, kDiagonal);
    FillDefects(frame, w, h, other, mask, kTwoAway);
}

// Per-frame data: selects the frame when another is selected, then reads
// the record.
int TransferRecord(int slot, int32_t frame, void* buffer, uint32_t address, uint32_t size) {
    ModuleExchange lock;
    if (!lock.Owns()) return -1;
    if (!buffer) return -1;
    const CameraSlot& s = Module().slots[slot];
    const int64_t current = ReadQuadlet(s, reg::kCurrentFrame);
    if (current < 0) return -1;
    if (static_cast<uint32_t>(current) != static_cast<uint32_t>(frame) &&
        WriteQuadlet(s, reg::kCurrentFrame, static_cast<uint32_t>(frame)) != 1)
        return -1;
    return ReadBlock(s, address, size, size, buffer);
}

}  // namespace

int LegacyTransferFrame(int slot, int32_t frame, int32_t rawFlag, void* buffer) {
    ModuleState& m = Module();
    CameraSlot& s = m.slots[slot];
    std::vector<uint8_t>& pixels = m.legacyFrames[slot];
    uint32_t w = 0, h = 0;
    // The mutex is held until the frame is out: a close on another thread
    // frees the frame buffer under the same mutex.
    ModuleExchange lock;
    if (!lock.Owns()) return -1;
    {
        // A frame needs an open camera (its frame buffer) and somewhere to go.
        if (!buffer || pixels.size() != kLegacyFrameBufferSize) return -1;
        const int64_t res = ReadQuadlet(s, reg::kResolution);
        if (res < 0) return -1;
        w = static_cast<uint32_t>(res) >> 16;
        h = static_cast<uint32_t>(res) & 0xFFFF;
        if (s.kind == kLegacyKind101) h *= 2;
        // The camera's frame size is checked against the frame buffer.
        if (w == 0 || h == 0 || size_t(w) * h > kLegacyFrameBufferSize) return -1;
        if (frame != 0 && WriteQuadlet(s, reg::kCurrentFrame, static_cast<uint32_t>(frame)) != 1) return -1;
        if (ReadBlock(s, reg::kFrameMemory, kLegacyFramePacket, w * h, pixels.data()) != 1) return -1;
    }
    const bool mosaic = IsLegacy11Color(s.kind) && rawFlag != 1;
    const bool monochromeCorrection = rawFlag == 1 || s.kind == 11 || s.kind == kLegacyKind267;
    if (s.defectCorrection) {
        if (mosaic)
            CorrectMosaic(pixels.data(), w, h, s);
        else if (monochromeCorrection)
            CorrectMonochrome(pixels.data(), w, h, s);
    }
    auto* out = static_cast<uint8_t*>(buffer);
    // A conversion that writes nothing (an orientation code it does not
    // know) fails the read rather than handing back an untouched buffer.
    const bool converted =
        mosaic ? LegacyBayerToBgr(w, h, pixels.data(), out, s.legacyChannelTables, s.legacyImageProcessMode)
               : LegacyCopyOriented(w, h, pixels.data(), out, s.legacyImageProcessMode);
    return converted ? 1 : DP_RESULT_UNSUPPORTED;
}

int LegacyTransferTrva(int slot, int32_t frame, void* buffer) {
    return TransferRecord(slot, frame, buffer, reg::kTrvaRecord, kLegacyTrvaSize);
}

int LegacyTransferIrig(int slot, int32_t frame, void* buffer) {
    return TransferRecord(slot, frame, buffer, reg::kIrigRecord, kLegacyIrigSize);
}
