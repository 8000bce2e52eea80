#include "modules/camera_logic/camera_lifecycle.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "modules/camera_logic/auto_exposure.h"
#include "modules/camera_logic/camera_kind.h"
#include "modules/camera_logic/camera_module.h"
#include "modules/camera_logic/colour_matrix.h"
#include "modules/camera_logic/defect_map.h"
#include "modules/camera_logic/intensifier_safety.h"
#include "modules/camera_logic/lut_handlers.h"
#include "modules/camera_logic/pixel_gain.h"
#include "modules/camera_logic/settings_store.h"
#include "modules/camera_logic/variable_mode.h"
#include "modules/camera_logic/wait_ms.h"

namespace {

// One exchange of the open and close sequences through the module's
// transport.
bool Command(CameraModule& m, int slot, uint32_t code, uint32_t a, uint32_t b, CameraCommand& reply) {
    reply = CameraCommand{code, a, b};
    return m.transport.SendCameraCommand(slot, reply) == 1;
}

// The shading data of an early camera: "QloxRurShadingData_" and the slot
// as three digits, in the current directory, up to one sensor of 16-bit
// words into the black-level table. A missing file leaves the table zero;
// a short file fills what it holds.
void ReadShadingFile(int slot, std::vector<uint16_t>& table) {
    std::fill(table.begin(), table.end(), uint16_t{0});
    char name[40];
    std::snprintf(name, sizeof name, "QloxRurShadingData_%03d", slot);
    std::ifstream in(name, std::ios::binary);
    if (!in) return;
    std::vector<uint8_t> bytes(table.size() * 2);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    size_t words = static_cast<size_t>(in.gcount()) / 2;
    for (size_t i = 0; i < words; ++i) table[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
}

}  // namespace

void FillToneGuardBands(CameraBuffers& buf) {
    for (auto* t : {&buf.toneTable8[0], &buf.toneTable8[1], &buf.toneTable8[2], &buf.cameraToneTable[0],
                    &buf.cameraToneTable[1], &buf.cameraToneTable[2]}) {
        std::fill(t->begin(), t->begin() + 1024, uint8_t{0});
        std::fill(t->begin() + 2048, t->end(), uint8_t{255});
    }
    for (auto& t : buf.toneTable10) {
        std::fill(t.begin(), t.begin() + 1024, uint16_t{0});
        std::fill(t.begin() + 2048, t.end(), uint16_t{1023});
    }
}

namespace {

// The channel gains of kinds 20-23: false when a gain read fails (the
// gains then get their defaults).
bool ReadChannelGains(CameraModule& m, int slot, uint32_t kind, uint32_t fw, CameraSettings& s) {
    CameraCommand r;
    if (kind == 20 || kind == 21) {
        for (uint32_t ch = 1; ch <= 64; ++ch) {
            if (!Command(m, slot, CC_CHANNEL_GAIN, ch, 0, r)) {
                std::fill(std::begin(s.ChannelGain), std::end(s.ChannelGain), uint16_t{712});
                return false;
            }
            s.ChannelGain[ch - 1] = static_cast<uint16_t>(std::clamp<uint32_t>(r.a, 1, 1024));
        }
    } else if ((kind == 22 || kind == 23) && fw >= 100) {
        if (!Command(m, slot, CC_CHANNEL_GAIN, 1, 0, r)) {
            s.ChannelGain[0] = 512;
            return false;
        }
        s.ChannelGain[0] = static_cast<uint16_t>(std::clamp<uint32_t>(r.a, 1, 1024));
    }
    return true;
}

// The colour matrix of kinds 20 and 21 from firmware 215: the camera's
// preset picks one of two matrices; without a preset the identity.
void ReadColorMatrix(CameraModule& m, int slot, CameraSettings& s) {
    static const int32_t kPreset1[9] = {675, 370, 49, 117, 505, 132, 64, 491, 811};
    static const int32_t kPresetOther[9] = {519, 168, 95, 101, 447, 91, 65, 335, 656};
    static const int32_t kIdentity[9] = {256, 0, 0, 0, 256, 0, 0, 0, 256};
    CameraCommand r;
    if (Command(m, slot, CC_EDGE_LEVEL, 0, 0, r) && r.a != 0xFFFFFFFFu) {
        s.ColorMatrixPreset = r.a;
        const int32_t* rows = r.a == 1 ? kPreset1 : kPresetOther;
        std::copy(rows, rows + 9, s.ColorMatrix);
        if (r.a == 1) s.ColorMatrixEnable = 1;
    } else {
        std::copy(std::begin(kIdentity), std::end(kIdentity), s.ColorMatrix);
        s.ColorMatrixPreset = 0;
    }
}

}  // namespace

int OpenCamera(CameraModule& m, int slot) {
    if (!m.enumerated || slot < 1 || slot > kMaxCameraSlots) return 0;
    if (m.open[slot]) return 1;
    CameraSlotCommon& cs = m.Slot(slot);
    CameraSettings& s = m.settings[slot];
    CameraBuffers& buf = m.buffers[slot];
    CameraTransport& t = m.transport;

    const CameraModuleDescription& d = m.description;
    buf.AllocateMissing();
    t.ClearCommandFlags(slot);
    if (d.appliesBusSpeed) t.SetBusSpeed(slot, 400);
    t.PrepareFrameReceive(slot);
    cs.width = 0;
    cs.height = 0;
    cs.originX = 0;
    cs.originY = 0;
    ResetIISafetyArea(m, slot);

    CameraCommand r;
    if (!Command(m, slot, CC_IDENTIFY, 0, 0, r)) return 0;
    TakeIdentity(s, r.a, r.b);
    MappedKind mapped = MapRawKind(s.RawKind, s.ColorSensor);
    cs.kind = mapped.kind;
    s.HeadCode = mapped.headCode;
    // Kinds 35 and 36 have no handlers here: the camera is left as it is
    // (live state and start-up value untouched) rather than opened and then
    // closed by handlers that do not know it, which would never give it its
    // start-up value back.
    if (!IsNewGenerationKind(cs.kind)) return 0;

    if (!Command(m, slot, CC_FIRMWARE_VERSION, 0, 0, r)) return 0;
    cs.firmwareVersion = r.b;
    const uint32_t fw = cs.firmwareVersion;
    const uint32_t kind = cs.kind;

    Command(m, slot, CC_DELIVER_LIVE_FRAME, 0, 0, r);
    if (d.pauses.afterLiveAtOpen) WaitMilliseconds(d.pauses.afterLiveAtOpen);
    if (!Command(m, slot, CC_STARTUP_VALUE, 0, 0, r)) return 0;
    s.StartupValue = r.a;
    if (!Command(m, slot, CC_SET_STARTUP_VALUE, 0, 0, r)) return 0;

    ResetToOpenDefaults(s);
    if (kind == 33 || kind == 34) {
        s.CrosstalkCorrection = fw < 114 ? 1 : 0;
    } else if (kind == 20 || kind == 21) {
        if (fw < 211)
            s.CrosstalkCorrection = 1;
        else
            s.CrosstalkCorrection = Command(m, slot, CC_VARIABLE_ENTRY, 0, 0, r) && r.a != 0 ? 1 : 0;
    } else {
        s.CrosstalkCorrection = 1;
    }
    std::copy(std::begin(m.presetLutParams), std::end(m.presetLutParams), std::begin(s.PresetLutParams));

    if (LoadCameraSettings(d.settingsStore, slot, fw, s) == 0) {
        ApplyStoredDefaults(s);
        s.ieee1394_speed = d.busSpeedDefault;
    }
    s.SensorBitshift = 0;
    if (d.appliesBusSpeed) {
        s.ieee1394_speed = 400;
        t.SetBusSpeed(slot, 400);
    }

    if ((kind == 20 || kind == 21) && fw <= 100) {
        ReadShadingFile(slot, buf.blackLevel);
    } else {
        ReadDefectMap(m, slot);
        if ((kind == 22 || kind == 23 || fw > 101) && Command(m, slot, CC_BLACK_LEVEL_STATE, 0, 0, r)) {
            if (r.a == 1 || r.a == 3) s.BlackLevelCorrection = 1;
            if (r.a == 0 || r.a == 2) s.BlackLevelCorrection = 0;
        }
    }

    FillToneGuardBands(buf);
    ComputeLut(m, slot, static_cast<int32_t>(s.LutMode));

    // From here on the camera holds 0 as its start-up value: an open that
    // fails gives it its own value back, or the value would be lost for
    // good (the slot is not open, so no close restores it, and the next
    // open would read the 0).
    auto fail = [&] {
        Command(m, slot, CC_SET_STARTUP_VALUE, s.StartupValue, 0, r);
        return 0;
    };
    if (kind == 33 || kind == 34) {
        if (!Command(m, slot, CC_EXTERNAL_SYNC_MODE, 0, 0, r)) return fail();
        s.ExternalSyncMode = r.a;
    }

    if (!ReadChannelGains(m, slot, kind, fw, s)) return fail();
    if (kind == 33 || kind == 34) {
        if (buf.reference.empty()) buf.reference.assign(kSensorEntries, 997);
        ReadReferenceTable(m, slot);
    }

    s.IIState = 1;
    uint16_t unityGain = (kind == 22 || kind == 23) ? 512 : (kind == 33 || kind == 34) ? 997 : 712;
    std::fill(buf.pixelGain.begin(), buf.pixelGain.end(), unityGain);

    s.CameraID = Command(m, slot, CC_CAMERA_ID, 0, 0, r) ? static_cast<int32_t>(r.a) : -1;
    bool headInfoCommand = ((kind == 20 || kind == 21) && fw >= 110) || ((kind == 22 || kind == 23) && fw >= 111);
    if (headInfoCommand)
        s.HeadInfo = Command(m, slot, CC_HEAD_INFO, 0, 0, r) ? static_cast<int32_t>(r.a) : -1;
    else
        s.HeadInfo = 1;

    // The pixel-gain file from the current directory; without it the
    // per-pixel gain stays off. Its folder is noted for later writes.
    if (ReadPixelGainFile(m, slot, PixelGainFileName(kind, s.CameraID, s.HeadInfo)) != 1) s.PixelGain = 0;
    {
        std::error_code ec;
        std::string dir = std::filesystem::current_path(ec).string();
        m.pixelGainDirectory = dir.size() < 256 ? dir : std::string();
    }

    if (kind == 33 || kind == 34) {
        // The camera's stored variable-resolution entries, fresh for this camera.
        m.variableEntries[slot].ClearAll();
        for (int n = 1; n <= kVariableEntryCount; ++n) ReadVariableSetting(m, slot, n);
        s.EdgeEnhancement = Command(m, slot, CC_EDGE_LEVEL, 0, 0, r) && r.a != 0xFFFFFFFFu ? r.a : 0;
        s.ColorMatrixEnable = 1;
        s.ColorMatrixPreset = 1;
        ReadColorMatrix(m, slot);
        if (ReadAutoExposureState(m, slot) != -2) {
            int32_t first = 0, second = 0;
            HandleGetAeArea(m, slot, &first, &second);
            HandleGetAeParam(m, slot, &first, &second);
        }
    } else {
        s.EdgeEnhancement = 0;
        s.ColorMatrixEnable = 0;
        std::fill(std::begin(s.AeState), std::end(s.AeState), 0u);
    }

    if ((kind == 20 || kind == 21) && fw >= 215)
        ReadColorMatrix(m, slot, s);
    else if ((kind == 20 || kind == 21) && fw == 214)
        SetIdentityColorMatrix(m, slot);  // answered by the getters, but no preset to read

    m.open[slot] = true;
    return 1;
}

int CloseCamera(CameraModule& m, int slot) {
    if (slot < 1 || slot > kMaxCameraSlots || !m.open[slot]) return 1;
    const CameraSlotCommon& cs = m.Slot(slot);
    CameraSettings& s = m.settings[slot];
    m.transport.FinishPendingTransfer(slot);
    CameraCommand r;
    Command(m, slot, CC_SET_CAMERA_STATE, 0, 0, r);
    Command(m, slot, CC_DELIVER_LIVE_FRAME, 0, 0x10000, r);
    if (m.description.pauses.afterLiveAtClose) WaitMilliseconds(m.description.pauses.afterLiveAtClose);
    Command(m, slot, CC_SET_STARTUP_VALUE, s.StartupValue, 0, r);
    SaveCameraSettings(m.description.settingsStore, slot, cs.kind, cs.firmwareVersion, s);
    m.transport.ReleaseFrameReceive(slot);
    m.buffers[slot].Free();
    m.open[slot] = false;
    return 1;
}

void InitModuleGlobals(CameraModule& m) {
    for (auto& b : m.buffers) b.Free();
    if (m.receiveBuffer.empty()) m.receiveBuffer.assign(kReceiveBufferBytes, 0);
    if (m.zeroTable.empty()) m.zeroTable.assign(kSensorEntries, 0);
    FillPresetLutParams(m.presetLutParams);
    const uint16_t fills[4] = {512, 997, 712, 512};
    for (int t = 0; t < 4; ++t)
        std::fill(std::begin(m.defaultChannelGains[t]), std::end(m.defaultChannelGains[t]), fills[t]);
}

void FreeModuleGlobals(CameraModule& m, CloseCameraWorker closeCamera) {
    for (int s = 1; s <= kMaxCameraSlots; ++s)
        if (m.open[s]) closeCamera(m, s);
    m.receiveBuffer = {};
    m.zeroTable = {};
}
