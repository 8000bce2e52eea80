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
    qlox_tau::ReadLiveInfo(r, l);
    return r.ok && SizeFits(l);
}

bool ReadPartition(const kdx::RegKey& cam, int k, PartitionRecord& p) {
    const kdx::RegKey key = kdx::RegKey::Open(cam.Handle(), qlox_tau::PartitionKeyName(k));
    if (!key) return false;
    qlox_tau::Reader r{key};
    auto& gain = p.live.colorTempGain;
    qlox_tau::ReadPartitionInfo(r, p, p.live, qlox_tau::GainBytes{gain[0], gain[1], gain[2]});
    return r.ok && SizeFits(p.live) && p.BlockSize >= 0;
}

}  // namespace

int LoadPciCameraSettings(int camera) {
    CameraSlot& slot = Module().Slot(camera);
    const kdx::RegKey module = qlox_tau::OpenModuleKey(kModuleKey);
    if (!module) return 0;
    const kdx::RegKey cam = kdx::RegKey::Open(module.Handle(), qlox_tau::CameraKeyName(camera));
    if (!cam || !cam.GetDword("MaxfrateType")) return 0;

    qlox_tau::Reader r{cam};
    if (!qlox_tau::StoredForBoard(r, slot)) return 0;

    StoredSettings s{slot.ExtOut1Mode,      slot.ExtOut2Mode,      slot.ExtOut1Nega,
                     slot.ExtOut2Nega,      slot.RegAccessCamera1, slot.RegAccessCamera2,
                     slot.NumberOfPartition, slot.CurrentPartition, slot.live,
                     slot.partitions};
    qlox_tau::ReadOutputs(r, s);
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
    qlox_tau::WriteBoardInformation(cam, slot);
    qlox_tau::WriteOutputs(cam, slot);
    cam.SetDword("RegAccessCamera1", slot.RegAccessCamera1);
    cam.SetDword("RegAccessCamera2", slot.RegAccessCamera2);
    cam.SetDword("NumberOfPartition", static_cast<uint32_t>(slot.NumberOfPartition));
    cam.SetDword("CurrentPartition", static_cast<uint32_t>(slot.CurrentPartition));

    kdx::RegKey live = kdx::RegKey::Create(cam.Handle(), "LiveInfo");
    qlox_tau::WriteLiveInfo(live, slot.live);

    for (int k = 0; k < slot.NumberOfPartition && k < kMaxPartitions; ++k) {
        const PartitionRecord& p = slot.partitions[static_cast<size_t>(k)];
        kdx::RegKey key = kdx::RegKey::Create(cam.Handle(), qlox_tau::PartitionKeyName(k));
        const auto& gain = p.live.colorTempGain;
        qlox_tau::WritePartitionInfo(key, p, p.live, gain[0], gain[1], gain[2]);
    }
    return 1;
}

}  // namespace qlox_pci2
