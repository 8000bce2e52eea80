/*
 * Turns a block index into one set of tone parameters and has the camera modules' shared tone
 * routine fill the caller's six tables from it. The index picks a preset, the caller's user block
 * or neutral parameters; index and table sizes are checked before anything is written. Mode codes
 * are translated to indexes beforehand, and no camera state is kept here.
 */
#include "modules/pci_rho/lut/rho_lut.h"

#include <algorithm>

#include "modules/camera_logic/camera_settings.h"
#include "modules/camera_logic/tone_lut.h"

namespace rho_lut {

static_assert(kTableEntries == kToneEntries && kTableOffset == static_cast<size_t>(kToneInputOffset),
              "the tables share the tone-table layout of the camera modules");
static_assert(kPresetCount == kPresetLutCount);

const std::array<LutParams, kPresetCount>& LutPresets() {
    // Built on the first call and shared afterwards, so views may keep pointing at these blocks.
    static const std::array<LutParams, kPresetCount> presets = [] {
        LutParams blocks[kPresetCount];
        FillPresetLutParams(blocks);
        std::array<LutParams, kPresetCount> out{};
        for (int i = 0; i < kPresetCount; ++i) out[static_cast<size_t>(i)] = blocks[i];
        return out;
    }();
    return presets;
}

LutParams NeutralLut() { return NeutralLutParams(); }

int32_t LutIndexOfCode(int32_t code) { return LutModeFromExternal(code); }

// Presets 0-4 are their own codes, while index 5 becomes code 9.
int32_t LutCodeOfIndex(int32_t index) {
    if (index >= 0 && index < kPresetCount) return index;
    return index == kUserIndex ? kUserCode : -1;
}

int ComputeLut(const LutCamera& camera, int32_t index) {
    LutParams params;
    if (index == kNeutralIndex) {
        params = NeutralLutParams();
    } else if (index >= 0 && index < kPresetCount) {
        params = camera.presets[static_cast<size_t>(index)];
    } else if (index == kUserIndex) {
        params = camera.user;
    } else {
        return -1;
    }
    const LutTables& t = camera.tables;
    for (size_t c = 0; c < 3; ++c)
        if (t.table8[c].size() < kTableEntries || t.table16[c].size() < kTableEntries) return -1;

    // The same arithmetic as the camera modules' tone tables: the sensor bit
    // shift stays out of the tables here (the converters apply it), and the
    // tables the camera modules send to their cameras are not needed.
    std::array<std::array<uint8_t, kTableEntries>, 3> unused;
    // The shared routine also wants a camera table per channel; those go to local storage and are
    // dropped on return.
    ToneTableTargets targets;
    for (size_t c = 0; c < 3; ++c) {
        targets.camera[c] = unused[c];
        targets.tone8[c] = t.table8[c];
        targets.tone10[c] = t.table16[c];
    }
    uint32_t balance[3];
    // The factors are passed on unsigned, where -1 would turn into 4294967295, so negative ones
    // count as 0.
    for (size_t c = 0; c < 3; ++c) balance[c] = static_cast<uint32_t>(std::max(camera.balance[c], 0));
    ComputeToneTables(params, balance, 0, targets);
    return 1;
}

}  // namespace rho_lut
