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
    if (!StoredForBoard(r, slot)) return 0;
    ReadOutputs(r, slot);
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
        ReadLiveInfo(lr, slot.live);
        if (!lr.ok || !SizeFits(slot.live)) return 0;
    }
    for (int k = 0; k < slot.NumberOfPartition; ++k) {
        const kdx::RegKey key = kdx::RegKey::Open(cam.Handle(), PartitionKeyName(k));
        if (!key) return 0;
        PartitionRecord& p = slot.partitions[static_cast<size_t>(k)];
        Reader pr{key};
        ReadPartitionInfo(pr, p, p.info, GainBytes{p.info.ColorTempR, p.info.ColorTempG, p.info.ColorTempB});
        if (!pr.ok || !SizeFits(p.info) || p.BlockSize < 0) return 0;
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
    WriteBoardInformation(cam, slot);
    WriteOutputs(cam, slot);
    cam.SetDword("RegAccessCamera", slot.RegAccessCamera);
    cam.SetDword("RegAccessBoard", slot.RegAccessBoard);
    cam.SetDword("NumberOfPartition", static_cast<uint32_t>(slot.NumberOfPartition));
    cam.SetDword("CurrentPartition", static_cast<uint32_t>(slot.CurrentPartition));

    kdx::RegKey live = kdx::RegKey::Create(cam.Handle(), "LiveInfo");
    WriteLiveInfo(live, slot.live);

    for (int k = 0; k < slot.NumberOfPartition && k < kMaxPartitions; ++k) {
        const PartitionRecord& p = slot.partitions[static_cast<size_t>(k)];
        kdx::RegKey key = kdx::RegKey::Create(cam.Handle(), PartitionKeyName(k));
        WritePartitionInfo(key, p, p.info, p.info.ColorTempR, p.info.ColorTempG, p.info.ColorTempB);
    }
    return 1;
}

}  // namespace qlox_tau
