/*
 * Takes a connected camera from its first identity command to the open state, and back. The open
 * saves the camera's start-up value, sets it to 0 and then fills settings, tables and buffers in a
 * fixed order, since later steps use what earlier ones stored. If one of those steps fails, the
 * saved value is sent back at once, because the close does nothing for a camera that is not marked
 * open. The close sends the value back, saves the settings and frees the buffers under the module
 * mutex.
 */
#include "modules/gige/geth_camera_open.h"

#include <filesystem>

#include "driver_api/driver_proc.h"
#include "modules/camera_logic/auto_exposure.h"
#include "modules/camera_logic/camera_lifecycle.h"
#include "modules/camera_logic/colour_matrix.h"
#include "modules/camera_logic/defect_map.h"
#include "modules/camera_logic/lut_handlers.h"
#include "modules/camera_logic/pixel_gain.h"
#include "modules/camera_logic/property_handlers.h"
#include "modules/camera_logic/settings_store.h"
#include "modules/camera_logic/variable_mode.h"
#include "modules/gige/geth_module_state.h"
#include "modules/gige/geth_transport.h"

namespace {

// The reply starts out as the request itself, so its a and b count as an answer only when this
// returns true.
bool Command(GEthModuleState& m, int d, uint32_t code, uint32_t a, uint32_t b, CameraCommand& reply) {
    reply = CameraCommand{code, a, b};
    return SendGEthCameraCommand(m, d, reply) == 1;
}

// Steps after the camera's start-up value was cleared: 1, or the failure.
int OpenAfterStartupCleared(GEthModuleState& m, int d) {
    CameraSlotCommon& cs = m.slots[d];
    CameraSettings& s = m.settings[d];
    CameraBuffers& buf = m.buffers[d];

    // Order matters: defaults first, then the value that depends on the firmware, then the stored
    // record. The bit shift is zeroed after the load, so a stored one takes no effect.
    ResetToOpenDefaults(s);
    // Column correction only on firmware below 114.
    s.CrosstalkCorrection = cs.firmwareVersion < 114 ? 1 : 0;
    std::copy(std::begin(m.presetLutParams), std::end(m.presetLutParams), std::begin(s.PresetLutParams));
    if (LoadCameraSettings(m.description.settingsStore, d, cs.firmwareVersion, s) == 0) ApplyStoredDefaults(s);
    s.SensorBitshift = 0;

    // In this and the following checked reads only -1 ends the open; another negative result, such
    // as -2, lets it go on.
    if (ReadDefectMap(m, d) == -1) return 0;
    if (HandleGetProperty(m, d, CP_SHADING_MODE, 0) == -1) return 0;
    FillToneGuardBands(buf);
    ComputeLut(m, d, static_cast<int32_t>(s.LutMode));
    if (HandleGetProperty(m, d, CP_EXTERNAL_SYNC_MODE_2, 0) == -1) return 0;
    if (buf.reference.empty()) buf.reference.assign(kSensorEntries, 997);
    if (ReadReferenceTable(m, d) == -1) return 0;
    // Every gain gets the same value before the file is tried, so no gains of an earlier camera
    // remain when the file cannot be read and PixelGain is switched off.
    std::fill(buf.pixelGain.begin(), buf.pixelGain.end(), uint16_t{997});

    // The camera's number is the last byte of its address.
    s.CameraID = static_cast<int32_t>(m.cameras[d].address & 0xFF);
    s.HeadInfo = 1;
    if (ReadPixelGainFile(m, d, PixelGainFileName(cs.kind, s.CameraID, s.HeadInfo)) != 1) s.PixelGain = 0;
    {
        // With the error code the call does not throw; a failure gives an empty path, and a path
        // of 256 characters or more is stored as empty too.
        std::error_code ec;
        const std::string dir = std::filesystem::current_path(ec).string();
        m.pixelGainDirectory = dir.size() < 256 ? dir : std::string();
    }

    m.variableEntries[d].ClearAll();
    // The mutex is taken anew for each entry, so other threads can get in between. An entry whose
    // lock is not had is skipped and stays cleared; the open does not fail for it.
    for (int n = 1; n <= kVariableEntryCount; ++n) {
        ModuleLock lock(m);
        if (lock.Owns()) ReadVariableSetting(m, d, n);
    }
    if (HandleGetProperty(m, d, CP_EDGE_LEVEL, 0) == -1) return 0;

    s.ColorMatrixEnable = 1;
    ReadColorMatrix(m, d);
    // Only -2 skips the two reads, and their results do not affect the open.
    if (ReadAutoExposureState(m, d) != -2) {
        int32_t first = 0, second = 0;
        HandleGetAeArea(m, d, &first, &second);
        HandleGetAeParam(m, d, &first, &second);
    }
    return 1;
}

}  // namespace

int OpenGEthCamera(GEthModuleState& m, int d) {
    // Detection has to set the enumerated flag before it calls this, or every open is refused.
    if (!m.enumerated || d < 1 || d > kMaxCameraSlots) return 0;
    if (m.open[d]) return 1;
    m.cameras[d].health = kGEthHealthy;
    m.links[d].Reset(m.cameras[d].handle);
    CameraSlotCommon& cs = m.slots[d];
    CameraSettings& s = m.settings[d];
    // Buffers may still be there from a failed open, since the close returns before freeing them
    // when the camera is not open.
    m.buffers[d].AllocateMissing();
    cs.width = cs.height = cs.originX = cs.originY = 0;

    CameraCommand r;
    if (!Command(m, d, CC_IDENTIFY, 0, 0, r)) return 0;
    TakeIdentity(s, r.a, r.b);
    // A missing firmware answer is not fatal. The stand-by value 0xFFFFFFFF is above 114, so
    // column correction then stays off.
    cs.firmwareVersion = Command(m, d, CC_FIRMWARE_VERSION, 0, 0, r) ? r.b : 0xFFFFFFFFu;

    if (!Command(m, d, CC_DELIVER_LIVE_FRAME, 0, 1, r)) return 0;
    if (ReadGEthDataBlock(m, d, 0, m.receiveBuffer.data()) != 1) return -1;
    if (!Command(m, d, CC_STARTUP_VALUE, 0, 0, r)) return 0;
    // The failure path below and the close both send this field back, so the steps that reset and
    // load the settings must leave it alone.
    s.StartupValue = r.a;
    if (!Command(m, d, CC_SET_STARTUP_VALUE, 0, 0, r)) return 0;

    const int result = OpenAfterStartupCleared(m, d);
    if (result != 1) {
        // The close that follows skips a camera that is not open: give the
        // camera its own start-up value back now, or it would keep the 0.
        Command(m, d, CC_SET_STARTUP_VALUE, s.StartupValue, 0, r);
        return result;
    }
    m.open[d] = true;
    return 1;
}

int CloseGEthCamera(GEthModuleState& m, int d) {
    ModuleLock lock(m);
    if (!lock.Owns()) return -1;
    if (d < 1 || d > kMaxCameraSlots || !m.open[d]) return 1;
    CameraCommand r;
    // A camera that has not answered is not asked again: its close goes on
    // as after a failed command 114.
    if (!m.links[d].silent && Command(m, d, CC_SET_CAMERA_STATE, 0, 0, r)) {
        Command(m, d, CC_DELIVER_LIVE_FRAME, 0, 0x10000, r);
        ReadGEthDataBlock(m, d, 0, m.receiveBuffer.data());
        Command(m, d, CC_SET_STARTUP_VALUE, m.settings[d].StartupValue, 0, r);
    }
    // Saving and freeing run whether or not the camera answered the commands above.
    SaveCameraSettings(m.description.settingsStore, d, m.slots[d].kind, m.slots[d].firmwareVersion, m.settings[d]);
    m.buffers[d].Free();
    m.open[d] = false;
    return 1;
}
