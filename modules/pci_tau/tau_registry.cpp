// Per-camera registry settings: the board information (to tell whether
// the stored settings belong to this board), the control words, the live
// settings and every partition's layout and recording, under
// HKCU "SOFTWARE\Talvern\QloxTauPCI\cam%d" (read from HKLM when the
// current user has no such key).
#include <optional>
#include <string>

#include "modules/pci_tau/settings_registry.h"
#include "modules/pci_tau/tau_module.h"

namespace qlox_tau {

namespace {

constexpr const char* kModuleKey = "SOFTWARE\\Talvern\\QloxTauPCI";

// The module divides by the frame size and converts frames of it into a
// buffer of the sensor's size: stored sizes outside the sensor are refused.
bool SizeFits(const LiveInfo& l) {
    return l.FrameWidth > 0 && l.FrameHeight > 0 && l.FrameWidth <= static_cast<int32_t>(kSensorWidth) &&
           l.FrameHeight <= static_cast<int32_t>(kSensorHeight) && l.FrameWidth % 10 == 0;
}

}  // namespace

int LoadPciCameraSettings(int camera) {
    CameraSlot& slot = Module().Slot(camera);
    const kdx::RegKey module = OpenModuleKey(kModuleKey);
    if (!module) return 0;
    const kdx::RegKey cam = kdx::RegKey::Open(module.Handle(), CameraKeyName(camera));
    if (!cam || !cam.GetDword("MaxfrateType")) return 0;

    Reader r{cam};
    int32_t rateType = 0, kind = 0, memory = 0, id = 0;
    r.Dword("MaxfrateType", rateType);
    r.Dword("HardWareType", kind);
    r.Dword("MemoryUnit", memory);
    r.Dword("DeviceID", id);
    if (!r.ok || rateType != slot.MaxfrateType || kind != slot.HardWareType || memory != slot.MemoryUnit ||
        id != slot.DeviceID)
        return 0;
    r.Dword("ExtOut1Mode", slot.ExtOut1Mode);
    r.Dword("ExtOut2Mode", slot.ExtOut2Mode);
    r.Dword("ExtOut1Nega", slot.ExtOut1Nega);
    r.Dword("ExtOut2Nega", slot.ExtOut2Nega);
    r.Dword("RegAccessCamera", slot.RegAccessCamera);
    r.Dword("RegAccessBoard", slot.RegAccessBoard);
    r.Dword("NumberOfPartition", slot.NumberOfPartition);
    r.Dword("CurrentPartition", slot.CurrentPartition);
    if (!r.ok) return 0;
    // Eight partition records: counts and a current partition outside them are refused.
    if (slot.NumberOfPartition < 1 || slot.NumberOfPartition > kMaxPartitions || slot.CurrentPartition < 1 ||
        slot.CurrentPartition > slot.NumberOfPartition)
        return 0;

    {
        const kdx::RegKey liveKey = kdx::RegKey::Open(cam.Handle(), "LiveInfo");
        if (!liveKey) return 0;
        Reader lr{liveKey};
        LiveInfo& l = slot.live;
        ReadSettings(lr, l);
        lr.Byte("UserColorTempR", l.UserColorTempR);
        lr.Byte("UserColorTempG", l.UserColorTempG);
        lr.Byte("UserColorTempB", l.UserColorTempB);
        if (!lr.ok || !SizeFits(l)) return 0;
        l.ImageProcessMode = static_cast<int32_t>(liveKey.GetDword("ImageProcessMode").value_or(0));
    }
    for (int k = 0; k < slot.NumberOfPartition; ++k) {
        const kdx::RegKey key = kdx::RegKey::Open(cam.Handle(), PartitionKeyName(k));
        if (!key) return 0;
        PartitionRecord& p = slot.partitions[static_cast<size_t>(k)];
        Reader pr{key};
        ReadSettings(pr, p.info);
        pr.Byte("ColorTempR", p.info.ColorTempR);
        pr.Byte("ColorTempG", p.info.ColorTempG);
        pr.Byte("ColorTempB", p.info.ColorTempB);
        pr.Dword("MaxFrame", p.info.MaxFrame);
        pr.Dword("BlockSize", p.BlockSize);
        pr.Dword("MemoryStartAddress", p.MemoryStartAddress);
        pr.Dword("MemoryEndAddress", p.MemoryEndAddress);
        pr.Dword("MemoryTriggerAddress", p.MemoryTriggerAddress);
        if (!pr.ok || !SizeFits(p.info) || p.BlockSize < 0) return 0;
        p.info.ImageProcessMode = static_cast<int32_t>(key.GetDword("ImageProcessMode").value_or(0));
    }

    LiveInfo& l = slot.live;
    if (slot.HardWareType == kColourKind) {
        switch (l.ColorTempreture) {
        case 0: l.ColorTempR = 22, l.ColorTempG = 16, l.ColorTempB = 35; break;
        case 1: l.ColorTempR = 14, l.ColorTempG = 16, l.ColorTempB = 49; break;
        case 2: l.ColorTempR = l.UserColorTempR, l.ColorTempG = l.UserColorTempG, l.ColorTempB = l.UserColorTempB; break;
        default: break;
        }
    } else {
        l.ColorTempR = 16;
        for (int k = 0; k < slot.NumberOfPartition; ++k) slot.partitions[static_cast<size_t>(k)].info.ColorTempR = 16;
    }
    return 1;
}

int SavePciCameraSettings(int camera) {
    const CameraSlot& slot = Module().Slot(camera);
    kdx::RegKey cam = kdx::RegKey::Create(HKEY_CURRENT_USER, std::string(kModuleKey) + "\\" + CameraKeyName(camera));
    cam.SetDword("MaxfrateType", static_cast<uint32_t>(slot.MaxfrateType));
    cam.SetDword("HardWareType", static_cast<uint32_t>(slot.HardWareType));
    cam.SetDword("MemoryUnit", static_cast<uint32_t>(slot.MemoryUnit));
    cam.SetDword("DeviceID", static_cast<uint32_t>(slot.DeviceID));
    cam.SetDword("ExtOut1Mode", static_cast<uint32_t>(slot.ExtOut1Mode));
    cam.SetDword("ExtOut2Mode", static_cast<uint32_t>(slot.ExtOut2Mode));
    cam.SetDword("ExtOut1Nega", static_cast<uint32_t>(slot.ExtOut1Nega));
    cam.SetDword("ExtOut2Nega", static_cast<uint32_t>(slot.ExtOut2Nega));
    cam.SetDword("RegAccessCamera", slot.RegAccessCamera);
    cam.SetDword("RegAccessBoard", slot.RegAccessBoard);
    cam.SetDword("NumberOfPartition", static_cast<uint32_t>(slot.NumberOfPartition));
    cam.SetDword("CurrentPartition", static_cast<uint32_t>(slot.CurrentPartition));

    kdx::RegKey live = kdx::RegKey::Create(cam.Handle(), "LiveInfo");
    const LiveInfo& l = slot.live;
    WriteSettings(live, l);
    SetByte(live, "UserColorTempR", l.UserColorTempR);
    SetByte(live, "UserColorTempG", l.UserColorTempG);
    SetByte(live, "UserColorTempB", l.UserColorTempB);
    live.SetDword("ImageProcessMode", static_cast<uint32_t>(l.ImageProcessMode));

    for (int k = 0; k < slot.NumberOfPartition && k < kMaxPartitions; ++k) {
        const PartitionRecord& p = slot.partitions[static_cast<size_t>(k)];
        kdx::RegKey key = kdx::RegKey::Create(cam.Handle(), PartitionKeyName(k));
        WriteSettings(key, p.info);
        SetByte(key, "ColorTempR", p.info.ColorTempR);
        SetByte(key, "ColorTempG", p.info.ColorTempG);
        SetByte(key, "ColorTempB", p.info.ColorTempB);
        key.SetDword("MaxFrame", static_cast<uint32_t>(p.info.MaxFrame));
        key.SetDword("BlockSize", static_cast<uint32_t>(p.BlockSize));
        key.SetDword("MemoryStartAddress", p.MemoryStartAddress);
        key.SetDword("MemoryEndAddress", p.MemoryEndAddress);
        key.SetDword("MemoryTriggerAddress", p.MemoryTriggerAddress);
        key.SetDword("ImageProcessMode", static_cast<uint32_t>(p.info.ImageProcessMode));
    }
    return 1;
}

}  // namespace qlox_tau
