#include "modules/ieee1394/camera_open.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "modules/ieee1394/bus_access.h"
#include "modules/ieee1394/camera_logic/camera_kind.h"
#include "modules/ieee1394/camera_logic/settings_store.h"
#include "modules/ieee1394/command_mailbox.h"
#include "modules/ieee1394/ieee1394_transport.h"
#include "modules/ieee1394/lut_handlers.h"
#include "modules/ieee1394/module_state.h"

const char* const kIeee1394CameraClassText = "{6994AD05-93EF-11D0-A3CC-00A0C9223196}";

namespace {

// One exchange of the open and close sequences, through the module's
// transport (here the register mailbox).
bool Command(int slot, uint32_t code, uint32_t a, uint32_t b, CameraCommand& reply) {
    reply = CameraCommand{code, a, b};
    return Transport().SendCameraCommand(slot, reply) == 1;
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

int EnumerateCameras() {
    ModuleState& m = Module();
    if (m.enumerated) return 1;
    for (int s = 1; s <= kMaxCameraSlots; ++s) {
        m.open[s] = false;
        m.buffers[s].legacyFrame.clear();
    }
    m.cameraCount = 0;
    std::vector<uint32_t> serials;

    auto cls = kdx::ParseGuid(kIeee1394CameraClassText);
    kdx::DeviceInterfaceList list(*cls);
    if (list.Count() == 0) return 0;
    m.enumerated = true;

    std::string path;
    for (size_t index = 0; list.Path(index, path); ++index) {
        if (m.cameraCount >= kMaxCameraSlots) break;  // no slot left for more cameras
        const int slot = m.cameraCount + 1;
        CameraSlot& cs = m.slots[slot];
        // Paths longer than the slot's field cannot be opened as given.
        if (path.size() >= sizeof cs.devicePath) continue;
        std::memset(cs.devicePath, 0, sizeof cs.devicePath);
        std::memcpy(cs.devicePath, path.data(), path.size());
        cs.kind = 0;  // not yet known: accesses wait for the legacy ready register
        int64_t identity = ReadQuadlet(cs, ieee1394_reg::kIdentity);
        cs.kind = static_cast<uint32_t>(identity);
        if (IsLegacy10Identity(cs.kind) || IsLegacy11Identity(cs.kind)) {
            cs.firmwareVersion = static_cast<uint32_t>(ReadQuadlet(cs, ieee1394_reg::kLegacyFirmware)) & 0xFFFF;
            uint32_t serial = kUnknownSerial;
            if (IsLegacy11Identity(cs.kind) && cs.firmwareVersion >= 114)
                serial = static_cast<uint32_t>(ReadQuadletByte(cs, ieee1394_reg::kLegacySerial));
            WriteQuadletByte(cs, ieee1394_reg::kLegacyControl614, 8);
            WriteQuadlet(cs, ieee1394_reg::kLegacyControl730, 0);
            // The legacy open joins with the legacy camera kinds.
            serials.push_back(serial);
            ++m.cameraCount;
        } else if (IsNewGenerationIdentity(cs.kind)) {
            OpenCamera(slot);
            serials.push_back(kUnknownSerial);
            ++m.cameraCount;
        } else {
            // Not a camera of ours: the next interface takes the slot.
            cs = CameraSlot{};
        }
    }

    for (int s = 1; s <= kMaxCameraSlots; ++s) m.slots[s].order = 0;
    std::vector<uint32_t> order = ComputeSlotOrder(serials);
    for (size_t i = 0; i < order.size(); ++i) m.slots[i + 1].order = order[i];
    return 1;
}

int OpenCamera(int slot) {
    ModuleState& m = Module();
    if (!m.enumerated || slot < 1 || slot > kMaxCameraSlots) return 0;
    if (m.open[slot]) return 1;
    CameraSlot& cs = m.slots[slot];
    CameraSettings& s = m.settings[slot];
    CameraBuffers& buf = m.buffers[slot];

    buf.AllocateMissing();
    WriteQuadlet(cs, mailbox::kGoFlag, 0);
    WriteQuadlet(cs, mailbox::kReplyFlag, 0);
    Transport().SetBusSpeed(slot, 400);

    if (cs.listenHandle != INVALID_HANDLE_VALUE) CloseListenHandle(cs);
    cs.listenOverlapped = OVERLAPPED{};
    cs.width = 0;
    cs.height = 0;
    cs.originX = 0;
    cs.originY = 0;
    cs.listenHandle = INVALID_HANDLE_VALUE;
    cs.listenEvent = std::make_unique<kdx::Event>(false, false);
    cs.listenOverlapped.hEvent = cs.listenEvent.get();

    CameraCommand r;
    if (!Command(slot, CC_IDENTIFY, 0, 0, r)) return 0;
    s.RawKind = r.a;
    s.SensorVariant = r.b >> 24 & 0xFF;
    s.PartitionFlag = r.b >> 16 & 0xFF;
    s.MonitorStandard = r.b >> 8 & 0xFF;
    s.ColorSensor = r.b & 0xFF;
    MappedKind mapped = MapRawKind(s.RawKind, s.ColorSensor);
    cs.kind = mapped.kind;
    s.HeadCode = mapped.headCode;

    if (!Command(slot, CC_FIRMWARE_VERSION, 0, 0, r)) return 0;
    cs.firmwareVersion = r.b;
    const uint32_t fw = cs.firmwareVersion;
    const uint32_t kind = cs.kind;

    Command(slot, CC_DELIVER_LIVE_FRAME, 0, 0, r);
    if (!Command(slot, CC_STARTUP_VALUE, 0, 0, r)) return 0;
    s.StartupValue = r.a;
    if (!Command(slot, CC_SET_STARTUP_VALUE, 0, 0, r)) return 0;

    ResetToOpenDefaults(s);
    if (kind == 33 || kind == 34) {
        s.CrosstalkCorrection = fw < 114 ? 1 : 0;
    } else if (kind == 20 || kind == 21) {
        if (fw < 211)
            s.CrosstalkCorrection = 1;
        else
            s.CrosstalkCorrection = Command(slot, CC_VARIABLE_ENTRY, 0, 0, r) && r.a != 0 ? 1 : 0;
    } else {
        s.CrosstalkCorrection = 1;
    }
    std::copy(std::begin(m.presetLutParams), std::end(m.presetLutParams), std::begin(s.PresetLutParams));

    if (LoadCameraSettings(Qlox1394SettingsStore(), slot, fw, s) == 0) ApplyStoredDefaults(s);
    s.SensorBitshift = 0;
    s.ieee1394_speed = 400;
    Transport().SetBusSpeed(slot, 400);

    if ((kind == 20 || kind == 21) && fw <= 100) {
        ReadShadingFile(slot, buf.blackLevel);
    } else {
        // The defect map itself is read with the calibration data.
        if ((kind == 22 || kind == 23 || fw > 101) && Command(slot, CC_BLACK_LEVEL_STATE, 0, 0, r)) {
            if (r.a == 1 || r.a == 3) s.BlackLevelCorrection = 1;
            if (r.a == 0 || r.a == 2) s.BlackLevelCorrection = 0;
        }
    }

    // Guard bands of the tone tables (inputs below 0 and above 1023); the
    // middle is computed with the look-up table.
    for (auto* t : {&buf.toneTable8[0], &buf.toneTable8[1], &buf.toneTable8[2], &buf.cameraToneTable[0],
                    &buf.cameraToneTable[1], &buf.cameraToneTable[2]}) {
        std::fill(t->begin(), t->begin() + 1024, uint8_t{0});
        std::fill(t->begin() + 2048, t->end(), uint8_t{255});
    }
    for (auto& t : buf.toneTable10) {
        std::fill(t.begin(), t.begin() + 1024, uint16_t{0});
        std::fill(t.begin() + 2048, t.end(), uint16_t{1023});
    }
    ComputeLut(slot, static_cast<int32_t>(s.LutMode));

    if (kind == 33 || kind == 34) {
        if (!Command(slot, CC_EXTERNAL_SYNC_MODE, 0, 0, r)) return 0;
        s.ExternalSyncMode = r.a;
    }

    if (kind == 20 || kind == 21) {
        for (uint32_t ch = 1; ch <= 64; ++ch) {
            if (!Command(slot, CC_CHANNEL_GAIN, ch, 0, r)) {
                std::fill(std::begin(s.ChannelGain), std::end(s.ChannelGain), uint16_t{712});
                return 0;
            }
            s.ChannelGain[ch - 1] = static_cast<uint16_t>(std::clamp<uint32_t>(r.a, 1, 1024));
        }
    } else if ((kind == 22 || kind == 23) && fw >= 100) {
        if (!Command(slot, CC_CHANNEL_GAIN, 1, 0, r)) {
            s.ChannelGain[0] = 512;
            return 0;
        }
        s.ChannelGain[0] = static_cast<uint16_t>(std::clamp<uint32_t>(r.a, 1, 1024));
    } else if (kind == 33 || kind == 34) {
        // Reference gains; read from the camera with the calibration data.
        if (buf.reference.empty()) buf.reference.assign(kSensorEntries, 997);
    }

    s.IIState = 1;
    uint16_t unityGain = (kind == 22 || kind == 23) ? 512 : (kind == 33 || kind == 34) ? 997 : 712;
    std::fill(buf.pixelGain.begin(), buf.pixelGain.end(), unityGain);

    s.CameraID = Command(slot, CC_CAMERA_ID, 0, 0, r) ? static_cast<int32_t>(r.a) : -1;
    bool headInfoCommand = ((kind == 20 || kind == 21) && fw >= 110) || ((kind == 22 || kind == 23) && fw >= 111);
    if (headInfoCommand)
        s.HeadInfo = Command(slot, CC_HEAD_INFO, 0, 0, r) ? static_cast<int32_t>(r.a) : -1;
    else
        s.HeadInfo = 1;

    // The pixel-gain file is read with the pixel-gain table; its folder is
    // the current directory at open, noted for later writes.
    {
        std::error_code ec;
        std::string dir = std::filesystem::current_path(ec).string();
        m.pixelGainDirectory = dir.size() < 256 ? dir : std::string();
    }

    if (kind == 33 || kind == 34) {
        s.EdgeEnhancement = Command(slot, CC_EDGE_LEVEL, 0, 0, r) && r.a != 0xFFFFFFFFu ? r.a : 0;
        s.ColorMatrixEnable = 1;
        s.ColorMatrixPreset = 1;
    } else {
        s.EdgeEnhancement = 0;
        s.ColorMatrixEnable = 0;
        std::fill(std::begin(s.AeState), std::end(s.AeState), 0u);
    }

    if ((kind == 20 || kind == 21) && fw >= 215) {
        static const int32_t kPreset1[9] = {675, 370, 49, 117, 505, 132, 64, 491, 811};
        static const int32_t kPresetOther[9] = {519, 168, 95, 101, 447, 91, 65, 335, 656};
        static const int32_t kIdentity[9] = {256, 0, 0, 0, 256, 0, 0, 0, 256};
        if (Command(slot, CC_EDGE_LEVEL, 0, 0, r) && r.a != 0xFFFFFFFFu) {
            s.ColorMatrixPreset = r.a;
            const int32_t* rows = r.a == 1 ? kPreset1 : kPresetOther;
            std::copy(rows, rows + 9, s.ColorMatrix);
            if (r.a == 1) s.ColorMatrixEnable = 1;
        } else {
            std::copy(std::begin(kIdentity), std::end(kIdentity), s.ColorMatrix);
            s.ColorMatrixPreset = 0;
        }
    }

    m.open[slot] = true;
    return 1;
}

int CloseCamera(int slot) {
    ModuleState& m = Module();
    if (slot < 1 || slot > kMaxCameraSlots || !m.open[slot]) return 1;
    CameraSlot& cs = m.slots[slot];
    CameraSettings& s = m.settings[slot];
    Transport().FinishPendingTransfer(slot);
    CameraCommand r;
    Command(slot, CC_SET_CAMERA_STATE, 0, 0, r);
    Command(slot, CC_DELIVER_LIVE_FRAME, 0, 0x10000, r);
    Command(slot, CC_SET_STARTUP_VALUE, s.StartupValue, 0, r);
    SaveCameraSettings(Qlox1394SettingsStore(), slot, cs.kind, cs.firmwareVersion, s);
    // A receive still open is ended before its event goes.
    if (cs.listenHandle != INVALID_HANDLE_VALUE) CloseListenHandle(cs);
    cs.listenOverlapped = OVERLAPPED{};
    cs.listenEvent.reset();
    m.buffers[slot].Free();
    m.open[slot] = false;
    return 1;
}

void InitModuleGlobals() {
    ModuleState& m = Module();
    for (auto& b : m.buffers) b.Free();
    if (m.receiveBuffer.empty()) m.receiveBuffer.assign(2 * 1024 * 1024, 0);
    if (m.zeroTable.empty()) m.zeroTable.assign(kSensorEntries, 0);
    FillPresetLutParams(m.presetLutParams);
    const uint16_t fills[4] = {512, 997, 712, 512};
    for (int t = 0; t < 4; ++t) std::fill(std::begin(m.defaultChannelGains[t]), std::end(m.defaultChannelGains[t]), fills[t]);
}

void FreeModuleGlobals() {
    ModuleState& m = Module();
    for (int s = 1; s <= kMaxCameraSlots; ++s)
        if (m.open[s]) CloseCamera(s);
    m.receiveBuffer = {};
    m.zeroTable = {};
}

int DllMain(void*, uint32_t reason, void*) {
    ModuleState& m = Module();
    if (reason == 1) {
        InitModuleGlobals();
        EnumerateCameras();
    } else if (reason == 0) {
        for (int s = 1; s <= kMaxCameraSlots; ++s) {
            if (!m.open[s]) continue;
            if (IsNewGenerationKind(m.slots[s].kind)) CloseCamera(s);
            // Legacy cameras close with the legacy camera kinds.
        }
        FreeModuleGlobals();
    }
    return 1;
}
