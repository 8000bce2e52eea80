// What the earlier PCI modules' registry settings share: the key names,
// a reader that stops at the first value it cannot read, and the settings
// block that "LiveInfo" and every "PartitionInfo%02d" hold up to
// `SensorBitshift` (for any settings record with those fields).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/registry.h"

namespace qlox_tau {

// The module's key of the current user, else of the machine.
inline kdx::RegKey OpenModuleKey(const char* path) {
    kdx::RegKey key = kdx::RegKey::Open(HKEY_CURRENT_USER, path);
    if (!key) key = kdx::RegKey::Open(HKEY_LOCAL_MACHINE, path);
    return key;
}

inline std::string CameraKeyName(int camera) { return "cam" + std::to_string(camera); }

inline std::string PartitionKeyName(int k) {
    char name[32];
    std::snprintf(name, sizeof name, "PartitionInfo%02d", k);
    return name;
}

struct Reader {
    const kdx::RegKey& key;
    bool ok = true;
    void Dword(const char* name, int32_t& field) {
        if (!ok) return;
        const auto v = key.GetDword(name);
        if (v)
            field = static_cast<int32_t>(*v);
        else
            ok = false;
    }
    void Dword(const char* name, uint32_t& field) {
        int32_t v = static_cast<int32_t>(field);
        Dword(name, v);
        field = static_cast<uint32_t>(v);
    }
    void Byte(const char* name, uint8_t& field) {
        if (!ok) return;
        const auto v = key.GetBinary(name);
        if (v && v->size() == 1)
            field = (*v)[0];
        else
            ok = false;
    }
};

template <class Settings>
void ReadSettings(Reader& r, Settings& l) {
    r.Dword("FrameRate", l.FrameRate);
    r.Dword("Resolution", l.Resolution);
    r.Dword("ShutterSpeed", l.ShutterSpeed);
    r.Dword("FrameWidth", l.FrameWidth);
    r.Dword("FrameHeight", l.FrameHeight);
    r.Dword("TriggerMode", l.TriggerMode);
    r.Dword("ManualAfterFrame", l.ManualAfterFrame);
    r.Dword("RandomFrames", l.RandomFrames);
    r.Dword("Gain", l.Gain);
    r.Dword("Gamma", l.Gamma);
    r.Dword("ColorTempreture", l.ColorTempreture);
    r.Dword("SlaveMode", l.SlaveMode);
    r.Dword("ResetTrigger", l.ResetTrigger);
    r.Dword("SensorBitshift", l.SensorBitshift);
}

template <class Settings>
void WriteSettings(kdx::RegKey& key, const Settings& l) {
    key.SetDword("FrameRate", static_cast<uint32_t>(l.FrameRate));
    key.SetDword("Resolution", static_cast<uint32_t>(l.Resolution));
    key.SetDword("ShutterSpeed", static_cast<uint32_t>(l.ShutterSpeed));
    key.SetDword("FrameWidth", static_cast<uint32_t>(l.FrameWidth));
    key.SetDword("FrameHeight", static_cast<uint32_t>(l.FrameHeight));
    key.SetDword("TriggerMode", static_cast<uint32_t>(l.TriggerMode));
    key.SetDword("ManualAfterFrame", static_cast<uint32_t>(l.ManualAfterFrame));
    key.SetDword("RandomFrames", static_cast<uint32_t>(l.RandomFrames));
    key.SetDword("Gain", static_cast<uint32_t>(l.Gain));
    key.SetDword("Gamma", static_cast<uint32_t>(l.Gamma));
    key.SetDword("ColorTempreture", static_cast<uint32_t>(l.ColorTempreture));
    key.SetDword("SlaveMode", static_cast<uint32_t>(l.SlaveMode));
    key.SetDword("ResetTrigger", static_cast<uint32_t>(l.ResetTrigger));
    key.SetDword("SensorBitshift", static_cast<uint32_t>(l.SensorBitshift));
}

inline void SetByte(kdx::RegKey& key, const char* name, uint8_t v) { key.SetBinary(name, &v, 1); }

}  // namespace qlox_tau
