/*
 * Brings a network camera from detected to usable and back. OpenSequence identifies the camera
 * first, because kind and firmware version decide which later commands are sent and which
 * fallbacks apply, then loads the settings and builds the tables that depend on them. Only the
 * early commands can make the open fail; later ones fall back to a default. OpenEthCamera and
 * CloseEthCamera keep the open flag and the buffers together: an open camera has its buffers, a
 * closed one has them freed.
 */
#include "modules/ethernet/eth_camera_open.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "modules/camera_logic/frame_output.h"
#include "modules/camera_logic/lut_handlers.h"
#include "modules/camera_logic/pixel_gain.h"
#include "modules/camera_logic/settings_store.h"
#include "modules/camera_logic/variable_mode.h"
#include "modules/ethernet/eth_calibration.h"
#include "modules/ethernet/eth_module_state.h"
#include "modules/ethernet/eth_properties.h"
#include "modules/ethernet/eth_transport.h"

namespace {

// The two groups differ in firmware thresholds, default gains and the source of the shading data.
bool Line1Or3(uint32_t kind) { return kind == 20 || kind == 21 || kind == 33 || kind == 34; }
bool Line2(uint32_t kind) { return kind == 22 || kind == 23; }

bool Exchange(EthModuleState& m, int slot, uint32_t code, uint32_t a, uint32_t b, CameraCommand& reply) {
    reply = CameraCommand{code, a, b};
    return SendEthCameraCommand(m, slot, reply) == 1;
}

// The shading table of the early cameras from "QloxRurShadingData_%03d" in
// the current directory; zeros when the file is missing or short.
void ReadShadingFile(EthModuleState& m, int slot) {
    // The table must already have its size, because its length sets how many words are read;
    // OpenSequence allocates it beforehand.
    std::vector<uint16_t>& table = m.buffers[slot].blackLevel;
    std::fill(table.begin(), table.end(), 0);
    char name[64];
    std::snprintf(name, sizeof name, "QloxRurShadingData_%03d", slot);
    if (FILE* f = std::fopen(name, "r")) {
        const size_t words = std::fread(table.data(), 2, table.size(), f);
        std::fclose(f);
        // A short read may have overwritten the front of the table, so all of it is cleared again.
        if (words != table.size()) std::fill(table.begin(), table.end(), 0);
    }
}

// The guards of the tone tables: inputs below 0 give 0, above 1023 full
// scale, whatever the tables hold in between.
void GuardToneTables(CameraBuffers& b) {
    // Index 1024 stands for input 0 and index 2048 for input 1024, so the two fills leave the 1024
    // entries of the regular inputs untouched.
    for (auto& t : b.toneTable8) {
        std::fill(t.begin(), t.begin() + 1024, 0);
        std::fill(t.begin() + 2048, t.end(), 255);
    }
    for (auto& t : b.cameraToneTable) {
        std::fill(t.begin(), t.begin() + 1024, 0);
        std::fill(t.begin() + 2048, t.end(), 255);
    }
    for (auto& t : b.toneTable10) {
        std::fill(t.begin(), t.begin() + 1024, 0);
        std::fill(t.begin() + 2048, t.end(), 1023);
    }
}

// Here kind is the number of the matrix preset, not the camera kind.
void ApplyColourMatrix(CameraSettings& s, const int32_t (&matrix)[9], uint32_t kind) {
    std::copy(std::begin(matrix), std::end(matrix), std::begin(s.ColorMatrix));
    s.ColorMatrixPreset = kind;
}

void ReadColourMatrixPreset(EthModuleState& m, int slot) {
    // Row by row in units of 1/256, so 256 on the diagonal passes each channel through unchanged.
    static constexpr int32_t kIdentity[9] = {256, 0, 0, 0, 256, 0, 0, 0, 256};
    static constexpr int32_t kPreset1[9] = {675, 370, 49, 117, 505, 132, 64, 491, 811};
    static constexpr int32_t kPresetOther[9] = {519, 168, 95, 101, 447, 91, 65, 335, 656};
    CameraSettings& s = m.settings[slot];
    const CameraSlotCommon& cs = m.slots[slot];
    if ((cs.kind == 20 || cs.kind == 21) && cs.firmwareVersion > 214) {
        CameraCommand r;
        // No answer and an answer of all ones are treated alike: identity matrix, preset 0.
        if (!Exchange(m, slot, 71, 0, 0, r) || r.a == 0xFFFFFFFFu) {
            ApplyColourMatrix(s, kIdentity, 0);
        } else if (r.a == 1) {
            // Only answer 1 also switches the matrix on; the other branches leave the switch as
            // the settings had it.
            ApplyColourMatrix(s, kPreset1, 1);
            s.ColorMatrixEnable = 1;
        } else {
            ApplyColourMatrix(s, kPresetOther, r.a);
        }
    } else if (cs.kind == 33 || cs.kind == 34) {
        // Only the preset number is set; the coefficients stay as they are and the camera is not
        // asked.
        s.ColorMatrixPreset = 1;
    }
}

int OpenSequence(EthModuleState& m, int slot) {
    CameraSlotCommon& cs = m.slots[slot];
    CameraSettings& s = m.settings[slot];
    CameraBuffers& buffers = m.buffers[slot];
    buffers.AllocateMissing();
    cs.width = 0;
    cs.height = 0;

    CameraCommand r;
    if (!Exchange(m, slot, 16, 0, 0, r)) return 0;
    s.RawKind = r.a;
    // Reply b packs four bytes, highest first: 0x01000201 means variant 1, partition flag 0,
    // monitor standard 2 and colour sensor 1.
    s.SensorVariant = r.b >> 24;
    s.PartitionFlag = (r.b >> 16) & 0xFF;
    s.MonitorStandard = (r.b >> 8) & 0xFF;
    s.ColorSensor = r.b & 0xFF;
    if (!Exchange(m, slot, 17, 0, 0, r)) return 0;
    cs.firmwareVersion = r.b;
    const uint32_t kind = cs.kind;
    const uint32_t firmware = cs.firmwareVersion;
    ReadEthResolution(m, slot, 0);
    SetEthCameraMode(m, slot, 1);

    if (!Exchange(m, slot, 54, 0, 0, r)) return 0;
    // Kept so that CloseEthCamera can give it back with command 144, which is sent with 0 just
    // below.
    s.StartupValue = r.a;
    if (!Exchange(m, slot, 144, 0, 0, r)) return 0;

    ResetToOpenDefaults(s);
    // Older firmware is not asked; it gets the same value 1 as a camera that fails to answer.
    if (Line1Or3(kind) && firmware > 210)
        s.CrosstalkCorrection = Exchange(m, slot, 70, 0, 0, r) ? (r.a != 0) : 1;
    else
        s.CrosstalkCorrection = 1;
    std::copy(std::begin(m.presetLutParams), std::end(m.presetLutParams), std::begin(s.PresetLutParams));

    if (!LoadCameraSettings(m.description.settingsStore, slot, firmware, s)) ApplyStoredDefaults(s);
    // Set after the load, so a stored shift does not carry over into a new session.
    s.SensorBitshift = 0;

    if (Line1Or3(kind) && firmware <= 100) {
        ReadShadingFile(m, slot);
    } else {
        ReadEthDefectMap(m, slot);
        if (Line2(kind) || firmware > 101) {
            // Sent twice, and only the second answer is used. An answer outside 0 to 3 keeps the
            // loaded setting.
            Exchange(m, slot, 55, 0, 0, r);
            if (Exchange(m, slot, 55, 0, 0, r)) {
                if (r.a == 1 || r.a == 3) s.BlackLevelCorrection = 1;
                else if (r.a == 0 || r.a == 2) s.BlackLevelCorrection = 0;
            }
        }
    }

    GuardToneTables(buffers);
    ComputeLut(m, slot, static_cast<int32_t>(s.LutMode));

    if (!ReadEthChannelGains(m, slot, false)) std::fill(std::begin(s.ChannelGain), std::end(s.ChannelGain),
                                                       static_cast<uint16_t>(Line1Or3(kind) ? 712 : 512));
    // A uniform table first, so that the values are defined if no pixel gain file can be read
    // below.
    std::fill(buffers.pixelGain.begin(), buffers.pixelGain.end(), static_cast<uint16_t>(Line2(kind) ? 512 : 712));

    // Camera and head number must be known before the file name is built from them.
    s.CameraID = Exchange(m, slot, 43, 0, 0, r) ? static_cast<int32_t>(r.a) : -1;
    if ((Line1Or3(kind) && firmware > 109) || (Line2(kind) && firmware >= 111))
        s.HeadInfo = Exchange(m, slot, 58, 0, 0, r) ? static_cast<int32_t>(r.a) : -1;
    else
        s.HeadInfo = 1;

    std::error_code ec;
    // The error_code form does not throw; on failure the directory is empty and the file name is
    // taken as relative.
    m.pixelGainDirectory = std::filesystem::current_path(ec).string();
    const std::string name = PixelGainFileName(ConverterKindOf(m, slot), s.CameraID, s.HeadInfo);
    if (ReadPixelGainFile(m, slot, (std::filesystem::path(m.pixelGainDirectory) / name).string()) != 1)
        s.PixelGain = 0;

    if (kind == 33 || kind == 34) {
        for (int n = 1; n <= 20; ++n) {
            // Cleared first because ReadVariableSetting can return before it stores anything,
            // which would leave the values of an earlier session.
            ClearVariableEntry(m, slot, n);
            ReadVariableSetting(m, slot, n);
        }
    }
    // Comes after the stored settings are loaded, so that the camera's answer overrides the matrix
    // saved with them.
    ReadColourMatrixPreset(m, slot);
    return 1;
}

}  // namespace

int OpenEthCamera(EthModuleState& m, int slot) {
    if (!m.enumerated) return 0;
    if (m.open[slot]) return 1;
    if (OpenSequence(m, slot) != 1) {
        // The camera stays closed and can be opened again.
        m.buffers[slot].Free();
        return 0;
    }
    m.open[slot] = true;
    return 1;
}

int CloseEthCamera(EthModuleState& m, int slot) {
    // Without the mutex nothing is undone: the camera stays open and keeps its buffers.
    ModuleLock lock(m);
    if (!lock.Owns()) return -1;
    if (!m.open[slot]) return 1;
    SetEthCameraMode(m, slot, 1);
    CameraCommand r{144, m.settings[slot].StartupValue, 0};
    // The result is ignored, so a camera that no longer answers can still be closed and its
    // settings saved.
    SendEthCameraCommand(m, slot, r);
    SaveCameraSettings(m.description.settingsStore, slot, m.slots[slot].kind, m.slots[slot].firmwareVersion,
                       m.settings[slot]);
    m.buffers[slot].Free();
    m.open[slot] = false;
    return 1;
}

void CloseAllEthCameras(EthModuleState& m) {
    // Slots count from 1. Each close takes the mutex by itself, so one that fails leaves its slot
    // open while the others go on.
    for (int s = 1; s <= kMaxCameraSlots; ++s)
        if (m.open[s]) CloseEthCamera(m, s);
}
