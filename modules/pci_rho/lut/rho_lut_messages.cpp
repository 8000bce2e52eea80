// The LUT messages and properties of a PCI board camera: reading a table
// and the user block, recomputing, setting the user block with the mode,
// the LUT mode and the sensor bit shift.
#include <cstring>

#include "modules/pci_rho/lut/rho_lut.h"

namespace rho_lut {

int GetLutTable(const LutCamera& camera, int32_t channel, uint16_t* out) {
    if (!out || channel < 0 || channel > 2) return -1;
    const std::span<uint16_t> table = camera.tables.table16[static_cast<size_t>(channel)];
    if (table.size() < kTableEntries) return -1;
    std::memcpy(out, table.data() + kTableOffset, kLevels * sizeof(uint16_t));
    return 1;
}

int GetLutParam(const LutCamera& camera, void* out) {
    if (!out) return -1;
    std::memcpy(out, &camera.user, sizeof(LutParams));
    return 1;
}

int CalcLut(const LutCamera& camera, int32_t index) { return ComputeLut(camera, index); }

int SetLutParam(const LutCamera& camera, int32_t code, const void* params) {
    if (code == -1) return ComputeLut(camera, kNeutralIndex);
    if (!params) return -1;
    // The block is the user's from now on, even when the mode code turns out
    // to name no block.
    camera.freeUserLut = 0;
    std::memcpy(&camera.user, params, sizeof(LutParams));
    const int32_t index = LutIndexOfCode(code);
    if (index < 0) return -1;
    camera.mode = index;
    return ComputeLut(camera, index);
}

int GetLutMode(const LutCamera& camera) {
    int32_t code = LutCodeOfIndex(camera.mode);
    if (code < 0) {
        camera.mode = 0;
        code = 0;
    }
    // Reading the mode brings the stored mode's tables back.
    ComputeLut(camera, camera.mode);
    return code;
}

int SetLutMode(const LutCamera& camera, int32_t code) {
    const int32_t index = LutIndexOfCode(code);
    if (index < 0) return -1;
    camera.mode = index;
    return ComputeLut(camera, index);
}

int GetSensorBitShift(const LutCamera& camera) { return camera.sensorBitshift; }

int SetSensorBitShift(const LutCamera& camera, int32_t shift) {
    if (static_cast<uint32_t>(shift) > 2) return -1;
    camera.sensorBitshift = shift;
    ComputeLut(camera, camera.mode);
    return 1;
}

}  // namespace rho_lut
