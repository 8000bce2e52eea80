/*
 * Rebuilds, reads out and uploads the tone tables held per camera slot in the module's buffers.
 * ComputeLut turns the slot's settings into tone parameters and fills the tables;
 * HandleSetLutParam stores new parameters first and then goes through it. HandleGetLut and
 * UploadLut compute nothing, so they deliver whatever the last fill left there.
 */
#include "modules/camera_logic/lut_handlers.h"

#include <cstring>
#include <span>
#include <vector>

#include "modules/camera_logic/camera_module.h"
#include "modules/camera_logic/tone_lut.h"

namespace {

// Looks at sizes, not contents: one short vector among the nine is enough to refuse, so
// ComputeToneTables is never handed a span below kToneEntries.
bool TablesPresent(const CameraBuffers& buf) {
    for (int ch = 0; ch < 3; ++ch)
        if (buf.toneTable10[ch].size() < kToneEntries || buf.toneTable8[ch].size() < kToneEntries ||
            buf.cameraToneTable[ch].size() < kToneEntries)
            return false;
    return true;
}

}  // namespace

int ComputeLut(CameraModule& m, int slot, int32_t mode) {
    ModuleLock lock(m);
    if (!lock.Owns()) return -1;
    if (m.transport.FinishPendingTransfer(slot) == -1) return -1;
    const CameraSettings& s = m.settings[slot];
    CameraBuffers& buf = m.buffers[slot];
    LutParams params;
    // Both checks come before the first write, so a refused mode leaves the old tables whole.
    if (!ToneParamsForMode(s, mode, params) || !TablesPresent(buf)) return -1;
    ToneTableTargets targets;
    for (int ch = 0; ch < 3; ++ch) {
        targets.camera[ch] = std::span<uint8_t>(buf.cameraToneTable[ch]);
        targets.tone8[ch] = std::span<uint8_t>(buf.toneTable8[ch]);
        targets.tone10[ch] = std::span<uint16_t>(buf.toneTable10[ch]);
    }
    const uint32_t whiteBalance[3] = {s.ColorBalance[0], s.ColorBalance[1], s.ColorBalance[2]};
    ComputeToneTables(params, whiteBalance, s.SensorBitshift, targets);
    return 1;
}

int HandleGetLut(CameraModule& m, int slot, int32_t channel, void* dst) {
    if (channel < 0 || channel > 2) return -2;
    if (!dst) return -1;
    const std::vector<uint16_t>& table = m.buffers[slot].toneTable10[channel];
    if (table.size() < kToneEntries) return -1;
    // Skipping kToneInputOffset entries puts the value for input 0 at the start of dst, which
    // needs room for 2048 bytes.
    std::memcpy(dst, table.data() + kToneInputOffset, 1024 * sizeof(uint16_t));
    return 1;
}

int HandleSetLutParam(CameraModule& m, int slot, int32_t selector, const void* params) {
    // Handled ahead of the null check, so params may be null here; the stored parameters and
    // LutMode stay as they were.
    if (selector == -1) return ComputeLut(m, slot, -1);
    if (!params) return -1;
    // The frame converters read the parameters and tables under the lock.
    ModuleLock lock(m);
    // ComputeLut takes the same lock again while this one is held, so ModuleLock must allow
    // nesting on one thread.
    if (!lock.Owns()) return -1;
    CameraSettings& s = m.settings[slot];
    std::memcpy(&s.LutParams, params, sizeof(LutParams));
    s.FreeUserLut = 0;
    int32_t mode;
    if (selector == 0 || selector == 1)
        mode = selector;
    else if (selector == 9)
        mode = 5;
    else
        return -1;
    // Selector 9 arrives here as mode 5. The mode is stored before the rebuild and stays stored
    // even if ComputeLut then gives -1.
    s.LutMode = static_cast<uint32_t>(mode);
    return ComputeLut(m, slot, mode);
}

int HandleGetLutParam(CameraModule& m, int slot, void* dst) {
    if (!dst) return -1;
    std::memcpy(dst, &m.settings[slot].LutParams, sizeof(LutParams));
    return 1;
}

int UploadLut(CameraModule& m, int slot) {
    ModuleLock lock(m);
    if (!lock.Owns()) return -1;
    if (m.transport.FinishPendingTransfer(slot) == -1) return -1;
    const bool colour = m.settings[slot].ColorSensor != 0;
    const int tables = colour ? 3 : 1;
    // The 8-bit camera tables' entries for inputs 0-1023, in channel order.
    std::vector<uint8_t> payload;
    payload.reserve(size_t{kCameraTableBytes} * tables);
    for (int ch = 0; ch < tables; ++ch) {
        const std::vector<uint8_t>& table = m.buffers[slot].cameraToneTable[ch];
        // A short table ends the call before anything is sent, so no partial set goes out.
        if (table.size() < kToneEntries) return -1;
        payload.insert(payload.end(), table.begin() + kToneInputOffset,
                       table.begin() + kToneInputOffset + kCameraTableBytes);
    }
    CameraCommand prepare{CC_PREPARE_LUT_UPLOAD, colour ? 1u : 0u, 0};
    return m.transport.UploadTable(slot, prepare, payload);
}
