/*
 * Fetches the camera's packed 10-bit reference frame and splits it into a defect list and a
 * shading table, and passes the tone-table upload on to the shared code. The frame arrives in the
 * module's receive buffer, which is why the mutex is held throughout; list and table are touched
 * only after the exchange succeeded.
 */
#include "modules/ethernet/eth_calibration.h"

#include <vector>

#include "modules/camera_logic/defect_map.h"
#include "modules/camera_logic/lut_handlers.h"
#include "modules/camera_logic/pixel_unpack.h"
#include "modules/ethernet/eth_module_state.h"
#include "modules/ethernet/eth_transport.h"
#include "modules/ethernet/net/eth_wire.h"

namespace {

constexpr uint32_t kMapSide = 1024;
constexpr uint32_t kMapPixels = kMapSide * kMapSide;
// Four 10-bit pixels are packed into five bytes.
constexpr uint32_t kMapBytes = kMapPixels / 4 * 5;  // 0x140000
constexpr uint16_t kDefectBit = 0x200;

}  // namespace

int ReadEthDefectMap(EthModuleState& m, int slot) {
    ModuleLock lock(m);
    if (!lock.Owns()) return -1;
    // The buffer has to take the pixel block and a command beside it.
    if (m.receiveBuffer.size() < kMapBytes + kdx::eth::kEthCommandBytes) return -1;
    CameraCommand command{185, 0, 1};
    if (SendEthCameraDataCommand(m, slot, command, kMapBytes, m.receiveBuffer.data()) != 1) return -1;

    std::vector<uint16_t> map(kMapPixels, 0);
    UnpackPixels10(std::span<const uint8_t>(m.receiveBuffer.data(), kMapBytes), kMapPixels, map);

    CameraSlotCommon& cs = m.slots[slot];
    cs.defectCount = 0;
    cs.defects[0] = 0;
    const bool window = cs.kind == 22 || cs.kind == 23;
    const uint32_t first = window ? 256 : 0;
    const uint32_t last = window ? 768 : kMapSide;
    for (uint32_t y = first; y < last; ++y) {
        for (uint32_t x = first; x < last; ++x) {
            uint16_t& v = map[y * kMapSide + x];
            if (!(v & kDefectBit)) continue;
            if (cs.defectCount < kMaxDefectPixels) {
                // In window coordinates: for kind 22 the pixel x = 300, y = 260 is stored as 44 |
                // 4 << 16.
                cs.defects[cs.defectCount++] = (x - first) | (y - first) << 16;
                // The flag shares the word with the shading value and must not be copied into the
                // table as part of it.
                v &= ~kDefectBit;
            } else if (window) {
                v &= ~kDefectBit;
            }
        }
    }
    cs.defectCorrection = cs.defectCount != 0 ? 1 : 0;

    std::vector<uint16_t>& shading = m.buffers[slot].blackLevel;
    if (shading.size() < kMapPixels) shading.assign(kMapPixels, 0);
    if (window) {
        // The window is stored with 512 values per row from the table's start, matching the list's
        // coordinates.
        for (uint32_t y = 0; y < 512; ++y)
            for (uint32_t x = 0; x < 512; ++x) shading[y * 512 + x] = map[(y + 256) * kMapSide + x + 256];
    } else {
        std::copy(map.begin(), map.end(), shading.begin());
    }
    return 1;
}

int UploadEthLut(EthModuleState& m, int slot) { return UploadLut(m, slot) == 1 ? 1 : -1; }
