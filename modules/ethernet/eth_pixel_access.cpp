/*
 * Serves the pixel-access sub-commands and uploads defect lists for one camera. Channel gains go
 * to shared code, while pixel read-out and level measurement run here under the module lock. A
 * read-out uses the frame already in the slot's rawFrame buffer; a measurement reads a new live
 * one. The defect upload sends one command per entry and sets the slot's count and correction
 * switch after the last one succeeded.
 */
#include "modules/ethernet/eth_pixel_access.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "modules/camera_logic/defect_map.h"
#include "modules/camera_logic/frame_transfer.h"
#include "modules/camera_logic/pixel_access.h"
#include "modules/ethernet/eth_module_state.h"
#include "modules/ethernet/eth_transport.h"

namespace {

int ReadPixel(EthModuleState& m, int slot, intptr_t bx, intptr_t cy) {
    const CameraSlotCommon& cs = m.slots[slot];
    const std::vector<uint16_t>& raw = m.buffers[slot].rawFrame;
    // Only positions of the last frame are read.
    if (bx < 0 || cy < 0 || bx >= intptr_t{cs.width} || cy >= intptr_t{cs.height}) return -1;
    // Narrowing comes after the range check: on a 64-bit build 0x100000005 would otherwise turn
    // into column 5.
    const auto x = static_cast<int32_t>(bx), y = static_cast<int32_t>(cy);
    // The buffer can be shorter than the slot's width and height imply, so its length is checked
    // before indexing.
    if (raw.size() < size_t{cs.width} * cs.height) return -1;
    if (m.settings[slot].ColorSensor) return GetCorrectedPixelColor(m, slot, x, y);
    return raw[size_t(y) * cs.width + size_t(x)];
}

// A live frame as raw 16-bit data with the camera's switches as they are,
// measured into 64 channel gains at `gains`.
int CaptureAndMeasure(EthModuleState& m, int slot, uint16_t* gains) {
    if (!gains) return -1;
    std::vector<uint16_t> capture(kSensorEntries, 0);
    ReadRawFrame16(m, slot, 0, capture.data());
    const CameraSlotCommon& cs = m.slots[slot];
    // Compared before the move below, while capture still owns the data; a frame size beyond the
    // buffer answers 0 without measuring.
    if (size_t{cs.width} * cs.height > capture.size()) return 0;
    // Keeps the frame reachable for GetCapturedPixel while the measurement runs; from here on the
    // data is read through held.
    const CapturedFrameHold held(m.capturedFrame, slot, cs.width, cs.height, std::move(capture));
    return MeasureChannelLevels(cs.kind, m.settings[slot].ColorSensor != 0, held.data(), cs.width, cs.height, gains)
               ? 1
               : 0;
}

}  // namespace

int HandleEthPixelAccess(EthModuleState& m, int slot, int32_t sub, intptr_t b, intptr_t c) {
    switch (sub) {
    case PA_SET_CHANNEL_GAINS:
    case PA_GET_CHANNEL_GAINS:
        return HandlePixelAccess(m, slot, sub, b, c);
    case PA_UPLOAD_CHANNEL_GAINS:
        return UploadChannelGains(m, slot, true);
    case PA_READ_PIXEL:
    case PA_MEASURE_CHANNEL_LEVELS: {
        // The last frame and the receive buffer are the frame read's,
        // under the module lock.
        ModuleLock lock(m);
        if (!lock.Owns()) return -1;
        if (sub == PA_READ_PIXEL) return ReadPixel(m, slot, b, c);
        return CaptureAndMeasure(m, slot, reinterpret_cast<uint16_t*>(b));
    }
    default:
        return static_cast<int>(b);
    }
}

int HandleEthSetDefectPixelList(EthModuleState& m, int slot, int32_t count, uint32_t* entries) {
    ModuleLock lock(m);
    if (!lock.Owns()) return -1;
    // A negative count would become the list's length.
    if (count < 0) return -1;
    const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(count), kMaxDefectPixels);
    if (n == 0) {
        CameraCommand clear{CC_SET_DEFECT_ENTRY, 0, 0};
        return SendEthCameraCommand(m, slot, clear) == 1 ? 0 : -1;
    }
    if (!entries) return -1;
    // Ascending as unsigned words, written back; equal entries all stay.
    std::sort(entries, entries + n);
    CameraSlotCommon& cs = m.slots[slot];
    // The offset applies to the coordinates sent; the slot's list keeps the caller's values.
    const uint32_t offset = (cs.kind == 22 || cs.kind == 23) ? 256 : 0;
    for (uint32_t i = 1; i <= n; ++i) {
        const uint32_t e = entries[i - 1];
        cs.defects[i - 1] = e;
        const uint32_t x = (e & 0xFFFF) + offset, y = (e >> 16) + offset;
        // The first word holds the total and the 1-based entry number, the second x above y, the
        // reverse of the entry's layout. For kind 22, entry 1 of 3 at x 10, y 20 (0x0014000A) is
        // sent as 0x00030001 and 0x010A0114, that is 266 and 276.
        CameraCommand c{CC_SET_DEFECT_ENTRY, n << 16 | i, x << 16 | y};
        if (SendEthCameraCommand(m, slot, c) != 1) return -1;
    }
    cs.defectCount = static_cast<int32_t>(n);
    cs.defectCorrection = 1;
    // Called once the entries, count and switch are all in place.
    m.DefectListChanged(slot);
    return static_cast<int>(n);
}
