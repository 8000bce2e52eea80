// Per-camera registry settings under HKCU "SOFTWARE\Talvern\QloxPci2\cam%d"
// (read from HKLM when the current user has no such key): the board
// information that tells whether the stored settings belong to this
// board, the control and mode words, the live settings and every
// partition's settings and memory layout.
#include <string>

#include "modules/pci2/pci2_module.h"
#include "modules/pci_tau/settings_registry.h"

namespace qlox_pci2 {

namespace {

constexpr const char* kModuleKey = "SOFTWARE\\Talvern\\QloxPci2";

// Frames are converted from the transfer buffer in whole quads: stored
// frame sizes must be even and no larger than the head's.
bool SizeFits(int width, int height) {
    return width > 0 && height > 0 && width % 2 == 0 && height % 2 == 0 && width <= 512 && height <= 480;
}

bool SizeFits(const LiveInfo& l) {
    const auto resolution = static_cast<uint32_t>(l.Resolution);
    return SizeFits(l.FrameWidth, l.FrameHeight) &&
           SizeFits(static_cast<int>(resolution >> 16), static_cast<int>(resolution & 0xFFFF));
}

// What a load takes over; it reaches the camera slot only when the whole
// load succeeds.
struct StoredSettings {
    int ExtOut1Mode, ExtOut2Mode, ExtOut1Nega, ExtOut2Nega;
    uint32_t RegAccessCamera1, RegAccessCamera2;
    int NumberOfPartition, CurrentPartition;
    LiveInfo live;
    std::array<PartitionRecord, kMaxPartitions> partitions;
};

bool ReadLive(const kdx::RegKey& cam, LiveInfo& l) {
    const kdx::RegKey key = kdx::RegKey::Open(cam.Handle(), "LiveInfo");
    if (!key) return false;
    qlox_tau::Reader r{key};
    qlox_tau::ReadSettings(r, l);
    r.Byte("UserColorTempR", l.UserColorTempR);
    r.Byte("UserColorTempG", l.UserColorTempG);
    r.Byte("UserColorTempB", l.UserColorTempB);
    if (!r.ok || !SizeFits(l)) return false;
    l.ImageProcessMode = static_cast<int>(key.GetDword("ImageProcessMode").value_or(0));
    return true;
}

bool ReadPartition(const kdx::RegKey& cam, int k, PartitionRecord& p) {
    const kdx::RegKey key = kdx::RegKey::Open(cam.Handle(), qlox_tau::PartitionKeyName(k));
    if (!key) return false;
    qlox_tau::Reader r{key};
    qlox_tau::ReadSettings(r, p.live);
    r.Byte("ColorTempR", p.live.colorTempGain[0]);
    r.Byte("ColorTempG", p.live.colorTempGain[1]);
    r.Byte("ColorTempB", p.live.colorTempGain[2]);
    r.Dword("MaxFrame", p.live.MaxFrame);
    r.Dword("BlockSize", p.BlockSize);
    r.Dword("MemoryStartAddress", p.MemoryStartAddress);
    r.Dword("MemoryEndAddress", p.MemoryEndAddress);
    r.Dword("MemoryTriggerAddress", p.MemoryTriggerAddress);
    if (!r.ok || !SizeFits(p.live) || p.BlockSize < 0) return false;
    p.live.ImageProcessMode = static_cast<int>(key.GetDword("ImageProcessMode").value_or(0));
    return true;
}

}  // namespace

int LoadPciCameraSettings(int camera) {
    CameraSlot& slot = Module().Slot(camera);
    const kdx::RegKey module = qlox_tau::OpenModuleKey(kModuleKey);
    if (!module) return 0;
    const kdx::RegKey cam = kdx::RegKey::Open(module.Handle(), qlox_tau::CameraKeyName(camera));
    if (!cam || !cam.GetDword("MaxfrateType")) return 0;

    qlox_tau::Reader r{cam};
    int32_t rateType = 0, kind = 0, memory = 0, id = 0;
    r.Dword("MaxfrateType", rateType);
    r.Dword("HardWareType", kind);
    r.Dword("MemoryUnit", memory);
    r.Dword("DeviceID", id);
    // Settings stored for another board are not taken.
    if (!r.ok || rateType != slot.MaxfrateType || kind != slot.HardWareType || memory != slot.MemoryUnit ||
        id != slot.DeviceID)
        return 0;

    StoredSettings s{slot.ExtOut1Mode,      slot.ExtOut2Mode,      slot.ExtOut1Nega,
                     slot.ExtOut2Nega,      slot.RegAccessCamera1, slot.RegAccessCamera2,
                     slot.NumberOfPartition, slot.CurrentPartition, slot.live,
                     slot.partitions};
    r.Dword("ExtOut1Mode", s.ExtOut1Mode);
    r.Dword("ExtOut2Mode", s.ExtOut2Mode);
    r.Dword("ExtOut1Nega", s.ExtOut1Nega);
    r.Dword("ExtOut2Nega", s.ExtOut2Nega);
    r.Dword("RegAccessCamera1", s.RegAccessCamera1);
    r.Dword("RegAccessCamera2", s.RegAccessCamera2);
    r.Dword("NumberOfPartition", s.NumberOfPartition);
    r.Dword("CurrentPartition", s.CurrentPartition);
    if (!r.ok) return 0;
    // The counts index the eight partition records.
    if (s.NumberOfPartition < 1 || s.NumberOfPartition > kMaxPartitions || s.CurrentPartition < 1 ||
        s.CurrentPartition > s.NumberOfPartition)
        return 0;
    if (!ReadLive(cam, s.live)) return 0;
    for (int k = 0; k < s.NumberOfPartition; ++k)
        if (!ReadPartition(cam, k, s.partitions[static_cast<size_t>(k)])) return 0;
    // The partitions in use begin with the first: without memory there is none.
    if (s.partitions[0].BlockSize == 0) return 0;

    if (slot.HardWareType & 1) {
        switch (s.live.ColorTempreture) {
        case 0: s.live.colorTempGain = {20, 18, 19}; break;
        case 1: s.live.colorTempGain = {16, 18, 21}; break;
        case 2: s.live.colorTempGain = {s.live.UserColorTempR, s.live.UserColorTempG, s.live.UserColorTempB}; break;
        default: break;
        }
    } else {
        s.live.colorTempGain[0] = 16;
        for (int k = 0; k < s.NumberOfPartition; ++k) s.partitions[static_cast<size_t>(k)].live.colorTempGain[0] = 16;
    }
    if (!slot.slaveCapable && s.live.SlaveMode != 0) return 0;

    slot.ExtOut1Mode = s.ExtOut1Mode;
    slot.ExtOut2Mode = s.ExtOut2Mode;
    slot.ExtOut1Nega = s.ExtOut1Nega;
    slot.ExtOut2Nega = s.ExtOut2Nega;
    slot.RegAccessCamera1 = s.RegAccessCamera1;
    slot.RegAccessCamera2 = s.RegAccessCamera2;
    slot.NumberOfPartition = s.NumberOfPartition;
    slot.CurrentPartition = s.CurrentPartition;
    slot.live = s.live;
    slot.partitions = s.partitions;
    return 1;
}

int SavePciCameraSettings(int camera) {
    const CameraSlot& slot = Module().Slot(camera);
    kdx::RegKey cam =
        kdx::RegKey::Create(HKEY_CURRENT_USER, std::string(kModuleKey) + "\\" + qlox_tau::CameraKeyName(camera));
    cam.SetDword("MaxfrateType", static_cast<uint32_t>(slot.MaxfrateType));
    cam.SetDword("HardWareType", static_cast<uint32_t>(slot.HardWareType));
    cam.SetDword("MemoryUnit", static_cast<uint32_t>(slot.MemoryUnit));
    cam.SetDword("DeviceID", static_cast<uint32_t>(slot.DeviceID));
    cam.SetDword("ExtOut1Mode", static_cast<uint32_t>(slot.ExtOut1Mode));
    cam.SetDword("ExtOut2Mode", static_cast<uint32_t>(slot.ExtOut2Mode));
    cam.SetDword("ExtOut1Nega", static_cast<uint32_t>(slot.ExtOut1Nega));
    cam.SetDword("ExtOut2Nega", static_cast<uint32_t>(slot.ExtOut2Nega));
    cam.SetDword("RegAccessCamera1", slot.RegAccessCamera1);
    cam.SetDword("RegAccessCamera2", slot.RegAccessCamera2);
    cam.SetDword("NumberOfPartition", static_cast<uint32_t>(slot.NumberOfPartition));
    cam.SetDword("CurrentPartition", static_cast<uint32_t>(slot.CurrentPartition));

    kdx::RegKey live = kdx::RegKey::Create(cam.Handle(), "LiveInfo");
    const LiveInfo& l = slot.live;
    qlox_tau::WriteSettings(live, l);
    qlox_tau::SetByte(live, "UserColorTempR", l.UserColorTempR);
    qlox_tau::SetByte(live, "UserColorTempG", l.UserColorTempG);
    qlox_tau::SetByte(live, "UserColorTempB", l.UserColorTempB);
    live.SetDword("ImageProcessMode", static_cast<uint32_t>(l.ImageProcessMode));

    for (int k = 0; k < slot.NumberOfPartition && k < kMaxPartitions; ++k) {
        const PartitionRecord& p = slot.partitions[static_cast<size_t>(k)];
        kdx::RegKey key = kdx::RegKey::Create(cam.Handle(), qlox_tau::PartitionKeyName(k));
        qlox_tau::WriteSettings(key, p.live);
        qlox_tau::SetByte(key, "ColorTempR", p.live.colorTempGain[0]);
        qlox_tau::SetByte(key, "ColorTempG", p.live.colorTempGain[1]);
        qlox_tau::SetByte(key, "ColorTempB", p.live.colorTempGain[2]);
        key.SetDword("MaxFrame", static_cast<uint32_t>(p.live.MaxFrame));
        key.SetDword("BlockSize", static_cast<uint32_t>(p.BlockSize));
        key.SetDword("MemoryStartAddress", p.MemoryStartAddress);
        key.SetDword("MemoryEndAddress", p.MemoryEndAddress);
        key.SetDword("MemoryTriggerAddress", p.MemoryTriggerAddress);
        key.SetDword("ImageProcessMode", static_cast<uint32_t>(p.live.ImageProcessMode));
    }
    return 1;
}

}  // namespace qlox_pci2
