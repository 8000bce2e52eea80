// Per-camera registry settings: "SOFTWARE\Talvern\QloxPciC\cam%d" with the
// board identity, the image and tone settings, the "LiveInfo" subkey and
// one "PartitionInfo%02d" subkey per partition. Settings stored for
// another board or head are not taken.
#include <cstdio>
#include <cstring>

#include "modules/pci_sig/sig_module.h"
#include "platform/registry.h"

namespace qlox_sig {

namespace {

constexpr const char* kProductKey = "SOFTWARE\\Talvern\\QloxPciC";

// An open registry key, closed when it goes.
class Key {
public:
    // Open and Create overwrite the handle without closing an earlier one, so a Key takes one
    // successful call in its life.
    Key() = default;
    ~Key() {
        if (h_) RegCloseKey(h_);
    }
    // A copy would close the same handle a second time.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    // A null parent counts as failure, so opening below a Key that never opened fails without
    // reaching the registry.
    bool Open(HKEY parent, const char* name, REGSAM access) {
        return parent && RegOpenKeyExA(parent, name, 0, access, &h_) == ERROR_SUCCESS;
    }
    // Opens the key if it already exists, so values that are not written again stay in it.
    bool Create(HKEY parent, const char* name) {
        return parent && RegCreateKeyExA(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &h_,
                                         nullptr) == ERROR_SUCCESS;
    }
    HKEY Get() const { return h_; }

private:
    HKEY h_ = nullptr;
};

// Reads or writes the values of one key, noting whether every read found its value.
class Values {
public:
    // The direction is fixed here, which lets one field list serve both loading and saving and
    // keeps the names and order of the two in step. The key is borrowed: the Key that owns it must
    // outlive this object.
    Values(HKEY key, bool writing) : key_(key), writing_(writing) {}
    // A failed read clears this and no later read sets it again, so one check after a whole group
    // covers every field. The results of writes are not recorded here.
    bool ok = true;

    void Dword(const char* name, int32_t& v) {
        if (writing_) {
            RegSetValueExA(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
            return;
        }
        // The value goes into a local first, so a missing one or one that is not four bytes long
        // leaves v as it was.
        DWORD type = 0, size = 4;
        int32_t read = 0;
        if (RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size) == ERROR_SUCCESS &&
            size == 4)
            v = read;
        else
            ok = false;
    }
    // An int32_t reference cannot bind to an unsigned field, so the value passes through a signed
    // copy; after a failed read the copy still holds the old value and v does not change.
    void Dword(const char* name, uint32_t& v) {
        int32_t i = static_cast<int32_t>(v);
        Dword(name, i);
        v = static_cast<uint32_t>(i);
    }
    void Dword(const char* name, uint16_t& v) {
        int32_t i = v;
        Dword(name, i);
        v = static_cast<uint16_t>(i);
    }
    // Copies the raw bytes of v, so T must be trivially copyable. The stored size has to equal
    // sizeof v exactly, which means that changing a field's type makes values saved earlier fail
    // to read.
    template <class T>
    void Binary(const char* name, T& v) {
        if (writing_) {
            RegSetValueExA(key_, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&v), sizeof v);
            return;
        }
        DWORD type = 0, size = sizeof v;
        T read{};
        if (RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size) == ERROR_SUCCESS &&
            size == sizeof v)
            v = read;
        else
            ok = false;
    }

private:
    HKEY key_;
    bool writing_;
};

// The format takes exactly one int, or a char promoted to int for %c. The text is cut at 63
// characters; the longest name built here, RandCenterManualStartToMemEndFrames with four digits,
// takes 39.
std::string Name(const char* format, int n) {
    char text[64];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

// The fields "LiveInfo" and "PartitionInfo%02d" share.
void RecordFields(Values& v, LiveInfo& r) {
    // The names are the stored format, spelling included: renaming one makes settings saved
    // earlier read as incomplete, and the load then returns 0.
    v.Dword("FrameRate", r.FrameRate);
    v.Dword("Resolution", r.Resolution);
    v.Dword("ShutterSpeed", r.ShutterSpeed);
    v.Dword("DSShutterSpeed", r.DSShutterSpeed);
    v.Dword("FrameWidth", r.FrameWidth);
    v.Dword("FrameHeight", r.FrameHeight);
    v.Dword("TriggerMode", r.TriggerMode);
    v.Dword("ManualAfterFrame", r.ManualAfterFrame);
    v.Dword("RandomFrames", r.RandomFrames);
    v.Dword("ColorTempreture", r.ColorTempreture);
    v.Dword("SlaveMode", r.SlaveMode);
    v.Dword("ResetTrigger", r.ResetTrigger);
    v.Dword("SensorBitshift", r.SensorBitshift);
    v.Dword("ShutterDisplayMode", r.ShutterDisplayMode);
    v.Dword("VariableMode", r.VariableMode);
    v.Dword("VariableChannel", r.VariableChannel);
    v.Dword("VSensorPosX", r.VSensorPosX);
    v.Dword("VSensorPosY", r.VSensorPosY);
    v.Dword("BlockFileNum", r.BlockFileNum);
    v.Dword("BlockFileNumBank", r.BlockFileNumBank);
    v.Dword("BlockAdd", r.BlockAdd);
}

// The applied ColorTemp is not stored for the live settings; the load derives it again from
// ColorTempreture and the user values kept here.
void LiveFields(Values& v, CameraSlot& slot) {
    LiveInfo& r = slot.live;
    RecordFields(v, r);
    for (int i = 0; i < kVariableEntries; ++i) {
        VariableEntry& e = r.variable[static_cast<size_t>(i)];
        v.Dword(Name("VariableFrameRate%d", i).c_str(), e.rate);
        v.Dword(Name("VariableResolution%d", i).c_str(), e.window);
        v.Dword(Name("VariablePosition%d", i).c_str(), e.position);
    }
    v.Binary("UserColorTempR", r.UserColorTemp[0]);
    v.Binary("UserColorTempG", r.UserColorTemp[1]);
    v.Binary("UserColorTempB", r.UserColorTemp[2]);
    v.Dword("ImageProcessMode", r.ImageProcessMode);
    v.Dword("RandCenterManualTimes", r.RandCenterManualTimes);
    v.Dword("VMEM_H_Open", slot.VMEM_H_Open);
    v.Dword("VMEM_H_NotOpen", slot.VMEM_H_NotOpen);
}

// Unlike the live settings, a partition stores the colour values that were applied to it, and
// leaves out the variable entries and the user colour values.
void PartitionFields(Values& v, PartitionRecord& p) {
    RecordFields(v, p.live);
    v.Binary("ColorTempR", p.live.ColorTemp[0]);
    v.Binary("ColorTempG", p.live.ColorTemp[1]);
    v.Binary("ColorTempB", p.live.ColorTemp[2]);
    v.Dword("MaxFrame", p.live.MaxFrame);
    v.Dword("BlockSize", p.BlockSize);
    v.Dword("MemoryStartAddress", p.MemoryStartAddress);
    v.Dword("MemoryEndAddress", p.MemoryEndAddress);
    v.Dword("MemoryTriggerAddress", p.MemoryTriggerAddress);
    v.Dword("bLoop", p.bLoop);
    v.Dword("ImageProcessMode", p.live.ImageProcessMode);
    v.Dword("MemoryTwoStageOnAddress", p.MemoryTwoStageOnAddress);
    v.Dword("MemoryTwoStageOffAddress", p.MemoryTwoStageOffAddress);
    v.Dword("MemoryTwoStageFrameDev", p.MemoryTwoStageFrameDev);
    // This is the count of recorded events in the partition itself, not the requested count of the
    // same name inside p.live. It has to be read before the lists below, since it sets their
    // length.
    v.Dword("RandCenterManualTimes", p.RandCenterManualTimes);
    // The stored event count names how many event lists follow; only ten fit.
    if (p.RandCenterManualTimes < 0 || p.RandCenterManualTimes > kRandomEvents) {
        p.RandCenterManualTimes = 0;
        v.ok = false;
    }
    // A count of 2 handles the lists ending in 0000 and 0001; entries past the count are neither
    // read nor written.
    for (int i = 0; i < p.RandCenterManualTimes; ++i) {
        const size_t k = static_cast<size_t>(i);
        v.Dword(Name("RandCenterFrames%04d", i).c_str(), p.RandCenterFrames[k]);
        v.Dword(Name("RandCenterManualStartToMemEndFrames%04d", i).c_str(), p.RandCenterManualStartToMemEndFrames[k]);
        v.Dword(Name("MemoryRandCenterManualStartAddress%04d", i).c_str(), p.MemoryRandCenterManualStartAddress[k]);
        v.Dword(Name("MemoryRandCenterManualEndAddress%04d", i).c_str(), p.MemoryRandCenterManualEndAddress[k]);
        v.Dword(Name("MemoryRandCenterManualOffsetAddress%04d", i).c_str(), p.MemoryRandCenterManualOffsetAddress[k]);
    }
}

void GroupTwo(Values& v, CameraSlot& slot) {
    v.Dword("ExtOut1Mode", slot.ExtOut1Mode);
    v.Dword("ExtOut2Mode", slot.ExtOut2Mode);
    v.Dword("ExtOut1Nega", slot.ExtOut1Nega);
    v.Dword("ExtOut2Nega", slot.ExtOut2Nega);
    v.Dword("RegAccessCamera2", slot.RegAccessCamera2);
    v.Dword("NumberOfPartition", slot.NumberOfPartition);
    v.Dword("CurrentPartition", slot.CurrentPartition);
}

// The camera settings; a missing one keeps its default.
void SettingsFields(HKEY key, bool writing, CameraSettings& s) {
    auto dword = [&](const char* name, int32_t& value, int32_t fallback) {
        // A fresh Values for each setting keeps one missing value from resetting the others to
        // their fallbacks. When writing, ok stays true, so the fallback is never applied.
        Values v(key, writing);
        v.Dword(name, value);
        if (!v.ok) value = fallback;
    };
    auto real = [&](const char* name, float& value) {
        Values v(key, writing);
        // Floats are stored as their four raw bytes; 1.0 is the neutral gain and gamma.
        v.Binary(name, value);
        if (!v.ok) value = 1.0f;
    };
    // Under the camera key this name holds OrientationMode; the live and partition subkeys use the
    // same name for their own ImageProcessMode.
    dword("ImageProcessMode", s.OrientationMode, 0);
    dword("LiveResokutionMode", s.LiveResokutionMode, 0);
    dword("ChromaMode", s.ChromaMode, 0);
    dword("SensorBitshift", s.SensorBitshift, 0);
    dword("FreeUserLut", s.FreeUserLut, 0);
    dword("LutMode", s.LutMode, 0);
    const char* rgb = "RGB";
    for (size_t c = 0; c < 3; ++c) dword(Name("Brightness%c", rgb[c]).c_str(), s.UserLut.brightness[c], 0);
    for (size_t c = 0; c < 3; ++c) dword(Name("Contrast%c", rgb[c]).c_str(), s.UserLut.contrast[c], 0);
    for (size_t c = 0; c < 3; ++c) real(Name("Gain%c", rgb[c]).c_str(), s.UserLut.gain[c]);
    for (size_t c = 0; c < 3; ++c) real(Name("Gamma%c", rgb[c]).c_str(), s.UserLut.gamma[c]);
    Values v(key, writing);
    v.Binary("PixelGain", s.PixelGain);
    if (!v.ok) s.PixelGain = 0;
    Values e(key, writing);
    e.Binary("EdgeEnhancement", s.EdgeEnhancement);
    if (!e.ok) s.EdgeEnhancement = 0;
}

}  // namespace

// Returns 1 only when the identity matches and the partition counts, live settings and every
// partition in use read completely. The fields go straight into the slot as they are read. The
// slot's identity, head presets and slaveCapable must be filled in beforehand, because the stored
// data is checked against them or completed from them.
int LoadPciCameraSettings(int camera) {
    CameraSlot& slot = Module().Slot(camera);
    Key product;
    // The user's own key wins, and the machine-wide one is tried only if that cannot be opened. A
    // user key without this camera's subkey does not lead back to the machine-wide one.
    if (!product.Open(HKEY_CURRENT_USER, kProductKey, KEY_READ) && !product.Open(HKEY_LOCAL_MACHINE, kProductKey, KEY_READ))
        return 0;
    Key cam;
    if (!cam.Open(product.Get(), Name("cam%d", camera).c_str(), KEY_READ)) return 0;
    Values id(cam.Get(), false);
    // These are locals so that the stored identity is compared with the slot and never replaces
    // it.
    int32_t maxrate = -1, kind = -1, units = -1, device = -1, dimm = -1;
    id.Dword("MaxfrateType", maxrate);
    id.Dword("HardWareType", kind);
    id.Dword("MemoryUnit", units);
    id.Dword("DeviceID", device);
    id.Dword("DDRDimm", dimm);
    if (!id.ok || maxrate != slot.MaxfrateType || kind != slot.HardWareType || units != slot.MemoryUnit ||
        device != slot.DeviceID || dimm != slot.DDRDimm)
        return 0;
    Values two(cam.Get(), false);
    GroupTwo(two, slot);
    // Missing settings take their defaults here and do not make the load fail, unlike the groups
    // around it.
    SettingsFields(cam.Get(), false, slot.settings);
    if (!two.ok) return 0;
    // The counts index the partition records: they must fit them.
    if (slot.NumberOfPartition < 1 || slot.NumberOfPartition > kMaxPartitions || slot.CurrentPartition < 1 ||
        slot.CurrentPartition > slot.NumberOfPartition)
        return 0;
    Key liveKey;
    if (!liveKey.Open(cam.Get(), "LiveInfo", KEY_READ)) return 0;
    Values live(liveKey.Get(), false);
    LiveFields(live, slot);
    if (!live.ok) return 0;
    // Partitions count from 1 but their subkeys from 0: partition 1 is in PartitionInfo00.
    for (int k = 1; k <= slot.NumberOfPartition; ++k) {
        Key part;
        if (!part.Open(cam.Get(), Name("PartitionInfo%02d", k - 1).c_str(), KEY_READ)) return 0;
        Values v(part.Get(), false);
        PartitionFields(v, slot.Partition(k));
        if (!v.ok) return 0;
    }
    if (slot.HardWareType == kColourKind) {
        // Index 0 or 1 picks a preset reported by the head; any other value picks the user's
        // colour values.
        const int32_t index = slot.live.ColorTempreture;
        slot.live.ColorTemp = (index == 0 || index == 1) ? slot.head.presets[static_cast<size_t>(index)] : slot.live.UserColorTemp;
    } else {
        slot.live.ColorTemp[0] = 16;
        // Covers every partition record, not just those loaded above.
        for (auto& p : slot.partitions) p.live.ColorTemp[0] = 16;
    }
    // Stored settings that ask for slave mode are refused on a camera that cannot do it.
    if (!slot.slaveCapable && slot.live.SlaveMode) return 0;
    return 1;
}

// Writes to the current user's key, the one the load tries first. The identity values go in with
// the settings, so that a later load can tell whether they belong to the same board.
void SavePciCameraSettings(int camera) {
    CameraSlot& slot = Module().Slot(camera);
    Key product, cam;
    if (!product.Create(HKEY_CURRENT_USER, kProductKey) || !cam.Create(product.Get(), Name("cam%d", camera).c_str()))
        return;
    Values id(cam.Get(), true);
    id.Dword("MaxfrateType", slot.MaxfrateType);
    id.Dword("HardWareType", slot.HardWareType);
    id.Dword("MemoryUnit", slot.MemoryUnit);
    id.Dword("DeviceID", slot.DeviceID);
    id.Dword("DDRDimm", slot.DDRDimm);
    GroupTwo(id, slot);
    SettingsFields(cam.Get(), true, slot.settings);
    Key liveKey;
    if (liveKey.Create(cam.Get(), "LiveInfo")) {
        Values live(liveKey.Get(), true);
        LiveFields(live, slot);
    }
    for (int k = 1; k <= slot.NumberOfPartition && k <= kMaxPartitions; ++k) {
        const std::string name = Name("PartitionInfo%02d", k - 1);
        // Clears what an earlier save left. If that one had 5 events and this one has 2, the lists
        // numbered 0002 to 0004 would otherwise remain.
        RegDeleteTreeA(cam.Get(), name.c_str());
        Key part;
        // A partition whose key cannot be created is skipped and the rest are still saved; a later
        // load returns 0 when it finds that subkey missing.
        if (!part.Create(cam.Get(), name.c_str())) continue;
        Values v(part.Get(), true);
        PartitionFields(v, slot.Partition(k));
    }
}

}  // namespace qlox_sig
