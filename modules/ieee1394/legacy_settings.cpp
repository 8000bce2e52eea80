/*
 * Stores a slot's image mode in the registry beside the camera kind, and loads it back only if the
 * stored kind equals the slot's.
 */
#include "modules/ieee1394/legacy_settings.h"

#include <string>

#include "modules/ieee1394/camera_slot.h"
#include "platform/registry.h"

namespace {

// LegacySaveSettings spells this path out key by key, so both must change together.
constexpr const char* kModuleKey = "SOFTWARE\\Talvern\\Qlox1394";

}  // namespace

int LegacyLoadSettings(CameraSlot& slot, int slotNumber) {
    kdx::RegKey module = kdx::RegKey::Open(HKEY_CURRENT_USER, kModuleKey, KEY_READ);
    if (!module) return 0;
    kdx::RegKey cam = kdx::RegKey::Open(module.Handle(), "cam" + std::to_string(slotNumber), KEY_READ);
    if (!cam) return 0;
    auto kind = cam.GetDword("HardWareType");
    if (!kind || *kind != slot.kind) return 0;
    // A matching record without a mode value sets mode 0 and still counts as loaded.
    slot.legacyImageProcessMode = static_cast<int32_t>(cam.GetDword("ImageProcessMode").value_or(0));
    return 1;
}

int LegacySaveSettings(const CameraSlot& slot, int slotNumber) {
    kdx::RegKey software = kdx::RegKey::Open(HKEY_CURRENT_USER, "SOFTWARE", KEY_ALL_ACCESS);
    if (!software) software = kdx::RegKey::Create(HKEY_CURRENT_USER, "SOFTWARE");
    kdx::RegKey vendor = kdx::RegKey::Create(software.Handle(), "Talvern");
    kdx::RegKey module = kdx::RegKey::Create(vendor.Handle(), "Qlox1394");
    kdx::RegKey cam = kdx::RegKey::Create(module.Handle(), "cam" + std::to_string(slotNumber));
    cam.SetDword("HardWareType", slot.kind);
    // The cast keeps the bits: -1 is stored as 0xFFFFFFFF and loads back as -1.
    cam.SetDword("ImageProcessMode", static_cast<uint32_t>(slot.legacyImageProcessMode));
    return 1;
}
