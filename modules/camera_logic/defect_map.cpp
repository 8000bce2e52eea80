#include "modules/camera_logic/defect_map.h"

#include <algorithm>
#include <span>
#include <vector>

#include "modules/camera_logic/camera_module.h"
#include "modules/camera_logic/pixel_unpack.h"
#include "modules/camera_logic/wait_ms.h"
#include "platform/clock.h"

namespace {

constexpr uint32_t kMapSide = 1024;
constexpr uint32_t kMapPacketSize = 1024;

bool IsSmallSensor(uint32_t kind) { return kind == 22 || kind == 23; }
bool HasReferenceGains(uint32_t kind) { return kind == 33 || kind == 34; }

// Asks the camera for map `map`, waits until it is ready and fetches and
// unpacks it: the map's 1024 x 1024 values, or nothing when the camera
// refuses or the block read fails. The map is fetched into a buffer of its
// own, so a failed read never passes stale data (or a frame read ahead
// into the receive buffer) off as calibration values.
// `exchangeEnd` receives the tick at which the camera's answer arrived.
bool FetchCalibrationMap(CameraModule& m, int slot, uint32_t map, std::vector<uint16_t>& values,
                         DWORD& exchangeEnd) {
    const DWORD start = GetTickCount();
    CameraCommand c{CC_PREPARE_CALIBRATION, map, 1};
    if (m.transport.SendCameraCommand(slot, c) != 1) return false;
    exchangeEnd = GetTickCount();
    if (map == 0) m.timing.Write(kExchangeTimeOffset, 40, exchangeEnd - start);
    WaitMilliseconds(HasReferenceGains(m.Slot(slot).kind) ? 300 : 3000);
    const uint32_t bytes = std::max(m.description.calibrationTransferBytes, kCalibrationMapBytes);
    std::vector<uint8_t> block(bytes, 0);
    if (m.transport.ReadBlock(slot, kCameraDataArea, kMapPacketSize, bytes, block.data()) != 1) return false;
    if (m.description.pauses.afterMapTransfer) WaitMilliseconds(m.description.pauses.afterMapTransfer);
    values.assign(size_t{kMapSide} * kMapSide, 0);
    UnpackPixels10(std::span<const uint8_t>(block.data(), kCalibrationMapBytes), values.size(), values);
    return true;
}

// The defect list from the marked values, rows top to bottom, at most 1024
// entries; kinds 22 and 23 take the central 512 x 512 of the map, in their
// own sensor's coordinates. The correction switch follows the count.
void CollectDefects(CameraSlotCommon& cs, const std::vector<uint16_t>& values) {
    const bool small = IsSmallSensor(cs.kind);
    const uint32_t first = small ? 256 : 0;
    const uint32_t side = small ? 512 : kMapSide;
    int count = 0;
    for (uint32_t y = 0; y < side && count < kMaxDefectPixels; ++y)
        for (uint32_t x = 0; x < side && count < kMaxDefectPixels; ++x)
            if (values[size_t{y + first} * kMapSide + x + first] & 0x200) cs.defects[count++] = x | y << 16;
    cs.defectCount = count;
    cs.defectCorrection = count != 0 ? 1 : 0;
}

}  // namespace

int ReadDefectMap(CameraModule& m, int slot) {
    std::vector<uint16_t> values;
    DWORD exchangeEnd = 0;
    if (!FetchCalibrationMap(m, slot, 0, values, exchangeEnd)) return -1;
    CameraSlotCommon& cs = m.Slot(slot);
    if (!HasReferenceGains(cs.kind)) {
        CollectDefects(cs, values);
        m.DefectListChanged(slot);
    }
    std::vector<uint16_t>& shading = m.buffers[slot].blackLevel;
    if (shading.size() < kSensorEntries) shading.assign(kSensorEntries, 0);
    if (IsSmallSensor(cs.kind)) {
        for (uint32_t y = 0; y < 512; ++y)
            for (uint32_t x = 0; x < 512; ++x)
                shading[size_t{y} * 512 + x] = values[size_t{y + 256} * kMapSide + x + 256] & 0x1FF;
    } else {
        for (size_t i = 0; i < kSensorEntries; ++i) shading[i] = values[i] & 0x1FF;
    }
    m.timing.Write(kConversionTimeOffset, 41, GetTickCount() - exchangeEnd);
    return 1;
}

int ReadReferenceTable(CameraModule& m, int slot) {
    CameraSlotCommon& cs = m.Slot(slot);
    if (!HasReferenceGains(cs.kind)) return -1;
    std::vector<uint16_t> values;
    DWORD exchangeEnd = 0;
    if (!FetchCalibrationMap(m, slot, 1, values, exchangeEnd)) return -1;
    CollectDefects(cs, values);
    m.DefectListChanged(slot);
    std::vector<uint16_t>& reference = m.buffers[slot].reference;
    if (reference.size() < kSensorEntries) reference.assign(kSensorEntries, 997);
    for (size_t i = 0; i < kSensorEntries; ++i) reference[i] = static_cast<uint16_t>((values[i] & 0x1FF) << 2);
    return 1;
}

int HandleGetDefectPixelList(CameraModule& m, int slot, int32_t* count, uint32_t* entries) {
    if (!entries) return -1;
    const CameraSlotCommon& cs = m.Slot(slot);
    const int n = std::clamp(cs.defectCount, 0, kMaxDefectPixels);
    std::copy(cs.defects, cs.defects + n, entries);
    if (count) *count = n;
    return n;
}

int HandleSetDefectPixelList(CameraModule& m, int slot, int32_t n, uint32_t* entries) {
    if (!entries || n < 0) return -1;
    ModuleLock lock(m);
    if (!lock.Owns()) return -1;
    if (m.transport.FinishPendingTransfer(slot) == -1) return -1;
    CameraSlotCommon& cs = m.Slot(slot);

    // Sorted by row, then column; repeats dropped.
    // The caller's list is rewritten in place, end marks after the kept
    // entries; only the n entries the caller gave are written.
    const int given = std::min(n, kMaxDefectPixels);
    std::vector<uint32_t> list(entries, entries + given);
    std::stable_sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    std::copy(list.begin(), list.end(), entries);
    std::fill(entries + list.size(), entries + given, 0xFFFFFFFFu);

    if (list.empty()) {
        CameraCommand c{CC_SET_DEFECT_ENTRY, 0, 0};
        return m.transport.SendCameraCommand(slot, c) == 1 ? 0 : -1;
    }
    // The list's entries change below, also when the camera stops
    // answering half-way: whatever the module derives from the list follows.
    struct ListChanged {
        CameraModule& m;
        int slot;
        ~ListChanged() { m.DefectListChanged(slot); }
    } changed{m, slot};
    // The camera takes its own coordinates, column in the high half; the
    // small sensor sits in the middle of the camera's 1024 x 1024 space.
    const uint32_t offset = IsSmallSensor(cs.kind) ? 256 : 0;
    const uint32_t total = static_cast<uint32_t>(list.size());
    for (uint32_t k = 1; k <= total; ++k) {
        const uint32_t e = list[k - 1];
        cs.defects[k - 1] = e;
        const uint32_t x = (e & 0xFFFF) + offset, y = (e >> 16) + offset;
        CameraCommand c{CC_SET_DEFECT_ENTRY, total << 16 | k, x << 16 | (y & 0xFFFF)};
        if (m.transport.SendCameraCommand(slot, c) != 1) return -1;
    }
    cs.defectCount = static_cast<int32_t>(total);
    cs.defectCorrection = 1;
    return static_cast<int>(total);
}

bool IsListedDefect(const CameraModule& m, int slot, int32_t x, int32_t y) {
    if (x < 0 || y < 0) return false;
    const CameraSlotCommon& cs = m.Slot(slot);
    const uint32_t e = static_cast<uint32_t>(x) | static_cast<uint32_t>(y) << 16;
    const int n = std::clamp(cs.defectCount, 0, kMaxDefectPixels);
    return std::find(cs.defects, cs.defects + n, e) != cs.defects + n;
}
