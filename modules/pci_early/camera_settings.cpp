// Each board's camera settings between runs: HKCU "SOFTWARE\Talvern\QloxPci"
// with a subkey "cam%d" per board (board index + 1), read from HKLM when
// the current user has none. Stored settings are taken only for a camera of
// the same hardware type and rate class as the one they were saved from.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "modules/pci_early/camera_commands.h"
#include "platform/registry.h"

namespace early {

namespace {

constexpr const char* kModuleKey = "SOFTWARE\\Talvern\\QloxPci";

struct DwordField {
    const char* name;
    int32_t BoardFrameInfo::*field;
};

// The DWORD values after the two identity values, in the order written.
const DwordField kLiveAndMemory[] = {
    {"LiveFrameRate", &BoardFrameInfo::LiveFrameRate},
    {"LiveResolution", &BoardFrameInfo::LiveResolution},
    {"LiveShutterSpeed", &BoardFrameInfo::LiveShutterSpeed},
    {"LiveFrameWidth", &BoardFrameInfo::LiveFrameWidth},
    {"LiveFrameHeight", &BoardFrameInfo::LiveFrameHeight},
    {"LiveTriggerMode", &BoardFrameInfo::LiveTriggerMode},
    {"LiveManualAfterFrame", &BoardFrameInfo::LiveManualAfterFrame},
    {"MemoryFrameRate", &BoardFrameInfo::MemoryFrameRate},
    {"MemoryResolution", &BoardFrameInfo::MemoryResolution},
    {"MemoryShutterSpeed", &BoardFrameInfo::MemoryShutterSpeed},
    {"MemoryFrameWidth", &BoardFrameInfo::MemoryFrameWidth},
    {"MemoryFrameHeight", &BoardFrameInfo::MemoryFrameHeight},
    {"MemoryTriggerMode", &BoardFrameInfo::MemoryTriggerMode},
    {"MemoryManualAfterFrame", &BoardFrameInfo::MemoryManualAfterFrame},
    {"Gain", &BoardFrameInfo::Gain},
    {"Gamma", &BoardFrameInfo::Gamma},
    {"ColorTempreture", &BoardFrameInfo::ColorTempreture},
};

// The doubles of the record lie on 4-byte boundaries: they are copied by
// their byte offsets, never through a double pointer.
struct DoubleField {
    const char* name;
    size_t offset;
};
const DoubleField kUserGains[] = {
    {"UserCalibColorRed", offsetof(BoardFrameInfo, UserCalibColorRed)},
    {"UserCalibColorGreen", offsetof(BoardFrameInfo, UserCalibColorGreen)},
    {"UserCalibColorBlue", offsetof(BoardFrameInfo, UserCalibColorBlue)},
};

const DwordField kOutputs[] = {
    {"SyncMode", &BoardFrameInfo::SyncMode},
    {"ExtOut1Mode", &BoardFrameInfo::ExtOut1Mode},
    {"ExtOut2Mode", &BoardFrameInfo::ExtOut2Mode},
    {"ExtOut1Nega", &BoardFrameInfo::ExtOut1Nega},
    {"ExtOut2Nega", &BoardFrameInfo::ExtOut2Nega},
    {"EnableRestrictionTime", &BoardFrameInfo::EnableRestrictionTime},
};

std::string CameraKey(int b) { return "cam" + std::to_string(b + 1); }

void ReadDwords(const kdx::RegKey& key, BoardFrameInfo& r, const DwordField* fields, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (auto v = key.GetDword(fields[i].name)) r.*fields[i].field = static_cast<int32_t>(*v);
}

void WriteDwords(kdx::RegKey& key, const BoardFrameInfo& r, const DwordField* fields, size_t count) {
    for (size_t i = 0; i < count; ++i) key.SetDword(fields[i].name, static_cast<uint32_t>(r.*fields[i].field));
}

}  // namespace

bool LoadPciCameraSettings(int b) {
    kdx::RegKey module = kdx::RegKey::Open(HKEY_CURRENT_USER, kModuleKey);
    if (!module) module = kdx::RegKey::Open(HKEY_LOCAL_MACHINE, kModuleKey);
    if (!module) return false;
    kdx::RegKey camera = kdx::RegKey::Open(module.Handle(), CameraKey(b));
    if (!camera) return false;
    BoardFrameInfo& r = Module().boards[b];
    const auto rateClass = camera.GetDword("Maxfrate_type");
    const auto hardwareType = camera.GetDword("HardWareType");
    if (!rateClass || !hardwareType || static_cast<int32_t>(*rateClass) != r.Maxfrate_type ||
        static_cast<int32_t>(*hardwareType) != r.HardWareType)
        return false;
    ReadDwords(camera, r, kLiveAndMemory, std::size(kLiveAndMemory));
    for (const auto& g : kUserGains) {
        double v = 0;
        auto bytes = camera.GetBinary(g.name);
        if (!bytes || bytes->size() != sizeof v) continue;
        std::memcpy(&v, bytes->data(), sizeof v);
        // A gain that is not a number the colour tables can take is not taken.
        if (std::isfinite(v) && v >= 0 && v <= 255.0 / 16)
            std::memcpy(reinterpret_cast<uint8_t*>(&r) + g.offset, &v, sizeof v);
    }
    ReadDwords(camera, r, kOutputs, std::size(kOutputs));
    const auto mode = camera.GetDword("ImageProcessMode");
    r.ImageProcessMode = mode ? static_cast<int32_t>(*mode) : 0;
    return true;
}

void SavePciCameraSettings(int b) {
    kdx::RegKey camera = kdx::RegKey::Create(HKEY_CURRENT_USER, std::string(kModuleKey) + "\\" + CameraKey(b));
    if (!camera) return;  // not reported
    const BoardFrameInfo& r = Module().boards[b];
    camera.SetDword("Maxfrate_type", static_cast<uint32_t>(r.Maxfrate_type));
    camera.SetDword("HardWareType", static_cast<uint32_t>(r.HardWareType));
    WriteDwords(camera, r, kLiveAndMemory, std::size(kLiveAndMemory));
    for (const auto& g : kUserGains) camera.SetBinary(g.name, reinterpret_cast<const uint8_t*>(&r) + g.offset, sizeof(double));
    WriteDwords(camera, r, kOutputs, std::size(kOutputs));
    camera.SetDword("ImageProcessMode", static_cast<uint32_t>(r.ImageProcessMode));
}

}  // namespace early
