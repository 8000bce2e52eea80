// The camera's settings in the registry: "SOFTWARE\Talvern\LYNPCI\cam%d"
// under the current user (read from the local machine when the user has no
// key), with the live settings record in "LiveInfo" and each partition's
// record in "PartitionInfo%02d". A stored set is used only when the board
// identification stored with it matches the board found.
#include "modules/pci_rho/rho_registry.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "modules/pci_rho/rho_module.h"
#include "platform/registry.h"

namespace qlox_rho {

namespace {

// Keeps a camera's settings between runs by writing them to the registry and reading them back as
// a whole set or not at all. Loading compares the stored board identification, reads the camera's
// values, the live record and each counted partition into local copies, and assigns them to the
// slot once all checks have passed. Saving takes the same value names from the slot. Tables of
// names and accessors drive both directions, so a required entry added to one is saved from then
// on, and sets stored earlier without it no longer load.
constexpr const char* kBaseKey = "SOFTWARE\\Talvern\\LYNPCI";
constexpr const char* kLiveKey = "LiveInfo";

// The pattern must take exactly one int, as "PartitionInfo%02d" with 2 gives PartitionInfo02. The
// longest pattern used here makes a name of about 40 characters, well inside the buffer; a longer
// one would be cut off.
std::string Numbered(const char* pattern, int n) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, n);
    return name;
}

// The values the live record and a partition record both keep.
struct RecordField {
    const char* name;
    int32_t LiveInfo::*member;
};
// The names are the stored format. Renaming one makes existing sets incomplete, since
// ReadRecordFields requires every entry.
constexpr RecordField kRecordFields[] = {
    {"FrameRate", &LiveInfo::FrameRate},
    {"Resolution", &LiveInfo::Resolution},
    {"ShutterSpeed", &LiveInfo::ShutterSpeed},
    {"FrameWidth", &LiveInfo::FrameWidth},
    {"FrameHeight", &LiveInfo::FrameHeight},
    {"TriggerMode", &LiveInfo::TriggerMode},
    {"ManualAfterFrame", &LiveInfo::ManualAfterFrame},
    {"RandomFrames", &LiveInfo::RandomFrames},
    {"Gain", &LiveInfo::Gain},
    {"Gamma", &LiveInfo::Gamma},
    {"ColorTempreture", &LiveInfo::ColorTempreture},
    {"SlaveMode", &LiveInfo::SlaveMode},
    {"ResetTrigger", &LiveInfo::ResetTrigger},
    {"SensorBitshift", &LiveInfo::SensorBitshift},
};

// Reads values of one key; a missing value of those that must be there
// marks the set incomplete.
class ValueReader {
public:
    // The reader keeps a reference to the key, so the key must outlive it.
    explicit ValueReader(const kdx::RegKey& key) : key_(key) {}
    // A missing value leaves the target as it was and is remembered in complete_. Callers can
    // therefore read a whole group and test Complete once at the end.
    void Dword(const char* name, int32_t& out) {
        if (const auto v = key_.GetDword(name)) out = static_cast<int32_t>(*v);
        else complete_ = false;
    }
    void Dword(const char* name, uint32_t& out) {
        if (const auto v = key_.GetDword(name)) out = *v;
        else complete_ = false;
    }
    // A missing value takes the fallback and does not count against completeness. This suits
    // values whose absence should not reject the set.
    void DwordOr(const char* name, int32_t& out, int32_t fallback) const {
        const auto v = key_.GetDword(name);
        out = v ? static_cast<int32_t>(*v) : fallback;
    }
    void Byte(const char* name, uint8_t& out) {
        if (const auto v = key_.GetRecord<uint8_t>(name)) out = *v;
        else complete_ = false;
    }
    void FloatOr(const char* name, float& out, float fallback) const {
        const auto v = key_.GetRecord<float>(name);
        out = v ? *v : fallback;
    }
    bool Complete() const { return complete_; }

private:
    const kdx::RegKey& key_;
    bool complete_ = true;
};

// The bits of a negative number are kept: the -1 that a two-stage address starts with is stored as
// 0xFFFFFFFF, and the cast in Dword turns it back into -1.
void WriteDword(kdx::RegKey& key, const char* name, int32_t value) { key.SetDword(name, static_cast<uint32_t>(value)); }

void ReadRecordFields(ValueReader& r, LiveInfo& record) {
    for (const RecordField& f : kRecordFields) r.Dword(f.name, record.*f.member);
}
void WriteRecordFields(kdx::RegKey& key, const LiveInfo& record) {
    for (const RecordField& f : kRecordFields) WriteDword(key, f.name, record.*f.member);
}

// The value names are the prefix plus a channel letter, such as ColorTempR. The live key and the
// partition keys use different prefixes, so the prefix must match the one WriteBalance was given.
void ReadBalance(ValueReader& r, const char* prefix, std::array<uint8_t, 3>& rgb) {
    const char* channel[] = {"R", "G", "B"};
    for (size_t i = 0; i < 3; ++i) r.Byte((std::string(prefix) + channel[i]).c_str(), rgb[i]);
}
void WriteBalance(kdx::RegKey& key, const char* prefix, const std::array<uint8_t, 3>& rgb) {
    const char* channel[] = {"R", "G", "B"};
    for (size_t i = 0; i < 3; ++i) key.SetRecord((std::string(prefix) + channel[i]).c_str(), rgb[i]);
}

// The user LUT block, by channel.
void ReadUserLut(const ValueReader& r, LutParams& lut) {
    const char* channel[] = {"R", "G", "B"};
    for (size_t i = 0; i < 3; ++i) {
        const std::string c = channel[i];
        // The fallbacks of 0 for brightness and contrast and 1.0 for gain and gamma let a set
        // without user LUT values load.
        r.DwordOr(("Brightness" + c).c_str(), lut.brightness[i], 0);
        r.DwordOr(("Contrast" + c).c_str(), lut.contrast[i], 0);
        r.FloatOr(("Gain" + c).c_str(), lut.gain[i], 1.0f);
        r.FloatOr(("Gamma" + c).c_str(), lut.gamma[i], 1.0f);
    }
}
void WriteUserLut(kdx::RegKey& key, const LutParams& lut) {
    const char* channel[] = {"R", "G", "B"};
    for (size_t i = 0; i < 3; ++i) WriteDword(key, (std::string("Brightness") + channel[i]).c_str(), lut.brightness[i]);
    for (size_t i = 0; i < 3; ++i) WriteDword(key, (std::string("Contrast") + channel[i]).c_str(), lut.contrast[i]);
    for (size_t i = 0; i < 3; ++i) key.SetRecord((std::string("Gain") + channel[i]).c_str(), lut.gain[i]);
    for (size_t i = 0; i < 3; ++i) key.SetRecord((std::string("Gamma") + channel[i]).c_str(), lut.gamma[i]);
}

// One random-centre or random-manual event of a partition.
struct EventField {
    const char* pattern;
    // Returns the address of entry k in the given record, so the same accessor serves reading and
    // writing. The index is not checked here; callers stay below the clamped event count.
    int32_t* (*at)(PartitionRecord&, size_t);
};
const EventField kEventFields[] = {
    {"RandCenterFrames%04d", [](PartitionRecord& p, size_t k) { return &p.live.RandCenterFrames[k]; }},
    {"RandCenterManualStartToMemEndFrames%04d",
     [](PartitionRecord& p, size_t k) { return &p.live.RandCenterManualStartToMemEndFrames[k]; }},
    {"MemoryRandCenterManualStartAddress%04d",
     [](PartitionRecord& p, size_t k) { return &p.MemoryRandCenterManualStartAddress[k]; }},
    {"MemoryRandCenterManualEndAddress%04d",
     [](PartitionRecord& p, size_t k) { return &p.MemoryRandCenterManualEndAddress[k]; }},
    {"MemoryRandCenterManualOffsetAddress%04d",
     [](PartitionRecord& p, size_t k) { return &p.MemoryRandCenterManualOffsetAddress[k]; }},
};

// A record holds ten events; a stored count beyond that reads ten.
int32_t EventCount(int32_t stored) { return std::clamp(stored, 0, kRandomEvents); }

// A partition's own values after the record's, in the order they are stored;
// only the orientation may be missing.
struct PartitionField {
    const char* name;
    // A function rather than a member pointer, because some of the values sit in the partition
    // itself and others in the live record nested inside it.
    int32_t* (*at)(PartitionRecord&);
    bool optional;
};
const PartitionField kPartitionFields[] = {
    {"MaxFrame", [](PartitionRecord& p) { return &p.live.MaxFrame; }, false},
    {"BlockSize", [](PartitionRecord& p) { return &p.BlockSize; }, false},
    {"MemoryStartAddress", [](PartitionRecord& p) { return &p.MemoryStartAddress; }, false},
    {"MemoryEndAddress", [](PartitionRecord& p) { return &p.MemoryEndAddress; }, false},
    {"MemoryTriggerAddress", [](PartitionRecord& p) { return &p.MemoryTriggerAddress; }, false},
    {"ImageProcessMode", [](PartitionRecord& p) { return &p.live.ImageProcessMode; }, true},
    {"MemoryTwoStageOnAddress", [](PartitionRecord& p) { return &p.MemoryTwoStageOnAddress; }, false},
    {"MemoryTwoStageOffAddress", [](PartitionRecord& p) { return &p.MemoryTwoStageOffAddress; }, false},
    {"MemoryTwoStageFrameDev", [](PartitionRecord& p) { return &p.MemoryTwoStageFrameDev; }, false},
    {"RandCenterManualTimes", [](PartitionRecord& p) { return &p.live.RandCenterManualTimes; }, false},
};

// Fills the record as it goes, even when a value is missing. The caller therefore passes a record
// from its local copy and drops that copy on a false answer.
bool ReadPartition(const kdx::RegKey& key, PartitionRecord& p) {
    ValueReader r(key);
    ReadRecordFields(r, p.live);
    ReadBalance(r, "ColorTemp", p.live.ColorBalance);
    for (const PartitionField& f : kPartitionFields) {
        if (f.optional) r.DwordOr(f.name, *f.at(p), 0);
        else r.Dword(f.name, *f.at(p));
    }
    // The count has to be limited before it bounds the loop below. A stored 12 becomes 10 and
    // reads the events numbered 0000 to 0009; a negative count becomes 0 and reads none.
    p.live.RandCenterManualTimes = EventCount(p.live.RandCenterManualTimes);
    for (int32_t k = 0; k < p.live.RandCenterManualTimes; ++k)
        for (const EventField& f : kEventFields)
            r.Dword(Numbered(f.pattern, k).c_str(), *f.at(p, static_cast<size_t>(k)));
    return r.Complete();
}

// The record comes by value because the table's accessors need a non-const record, while the
// settings being saved are const.
void WritePartition(kdx::RegKey& key, PartitionRecord p) {
    WriteRecordFields(key, p.live);
    WriteBalance(key, "ColorTemp", p.live.ColorBalance);
    for (const PartitionField& f : kPartitionFields) WriteDword(key, f.name, *f.at(p));
    // The loop is limited to the ten entries of the arrays, in the same way as on reading, so the
    // events written are those ReadPartition will ask for.
    const int32_t events = EventCount(p.live.RandCenterManualTimes);
    for (int32_t k = 0; k < events; ++k)
        for (const EventField& f : kEventFields)
            WriteDword(key, Numbered(f.pattern, k).c_str(), *f.at(p, static_cast<size_t>(k)));
}

// A missing identification value counts as a mismatch, just like a different one. Settings stored
// for another board are refused before any of them is read.
bool IdentityMatches(const kdx::RegKey& cam, const CameraSlot& slot) {
    const std::pair<const char*, int> identity[] = {{"MaxfrateType", slot.MaxfrateType},
                                                    {"HardWareType", slot.HardWareType},
                                                    {"MemoryUnit", slot.MemoryUnit},
                                                    {"DeviceID", slot.DeviceID}};
    for (const auto& [name, current] : identity) {
        const auto stored = cam.GetDword(name);
        if (!stored || static_cast<int32_t>(*stored) != current) return false;
    }
    return true;
}

}  // namespace

int LoadPciCameraSettings(int camera) {
    CameraSlot& slot = Module().Slot(camera);
    kdx::RegKey base = kdx::RegKey::Open(HKEY_CURRENT_USER, kBaseKey, KEY_READ);
    // The local machine is tried when the user's base key cannot be opened. If that key exists but
    // has no entry for this camera, the load ends with 0 without looking there.
    if (!base) base = kdx::RegKey::Open(HKEY_LOCAL_MACHINE, kBaseKey, KEY_READ);
    if (!base) return 0;
    const kdx::RegKey cam = kdx::RegKey::Open(base.Handle(), Numbered("cam%d", camera), KEY_READ);
    if (!cam || !IdentityMatches(cam, slot)) return 0;

    // Read into copies: the camera's records change only when the whole set is usable.
    CameraSettings s = slot.settings;
    // Starting from the current record keeps the fields that are not read below, such as MaxFrame.
    LiveInfo live = slot.live;
    ValueReader r(cam);
    r.Dword("ExtOut1Mode", s.ExtOut1Mode);
    r.Dword("ExtOut2Mode", s.ExtOut2Mode);
    r.Dword("ExtOut1Nega", s.ExtOut1Nega);
    r.Dword("ExtOut2Nega", s.ExtOut2Nega);
    r.Dword("RegAccessCamera1", s.RegAccessCamera1);
    r.Dword("RegAccessCamera2", s.RegAccessCamera2);
    r.Dword("NumberOfPartition", s.NumberOfPartition);
    r.Dword("CurrentPartition", s.CurrentPartition);
    r.DwordOr("ImageProcessMode", live.ImageProcessMode, 0);
    r.DwordOr("LiveResokutionMode", s.LiveResokutionMode, 0);
    r.DwordOr("ChromaMode", s.ChromaMode, 0);
    r.DwordOr("SensorBitshift", s.SensorBitshift, 0);
    r.DwordOr("FreeUserLut", s.FreeUserLut, 0);
    r.DwordOr("LutMode", s.LutMode, 0);
    ReadUserLut(r, s.UserLut);
    // PixelGain is stored as a four-byte record rather than a plain number, so it must be read
    // with the same type it is saved with. When it is missing, the switch is off.
    const auto pixelGain = cam.GetRecord<int32_t>("PixelGain");
    s.PixelGain = pixelGain && *pixelGain != 0;
    if (!r.Complete()) return 0;
    // The counts index the camera's eight partition records.
    if (s.NumberOfPartition < 1 || s.NumberOfPartition > kMaxPartitions) return 0;
    // With two partitions stored, a current partition of 3 would select a record that was not
    // loaded, so the set is refused.
    if (s.CurrentPartition < 1 || s.CurrentPartition > s.NumberOfPartition) return 0;

    const kdx::RegKey liveKey = kdx::RegKey::Open(cam.Handle(), kLiveKey, KEY_READ);
    if (!liveKey) return 0;
    ValueReader lr(liveKey);
    ReadRecordFields(lr, live);
    ReadBalance(lr, "UserColorTemp", live.UserColorBalance);
    lr.DwordOr("ImageProcessMode", live.ImageProcessMode, 0);
    lr.Dword("RandCenterManualTimes", live.RandCenterManualTimes);
    // Brought into 0 to 10 for the same reason as a partition's count: the event arrays of a
    // LiveInfo have ten entries.
    live.RandCenterManualTimes = EventCount(live.RandCenterManualTimes);
    if (!lr.Complete()) return 0;

    // Key numbers count from 0, so partition 1 is stored in PartitionInfo00. One missing or
    // incomplete partition rejects the whole set.
    for (int p = 0; p < s.NumberOfPartition; ++p) {
        const kdx::RegKey key = kdx::RegKey::Open(cam.Handle(), Numbered("PartitionInfo%02d", p), KEY_READ);
        if (!key || !ReadPartition(key, s.partitions[static_cast<size_t>(p)])) return 0;
    }

    // The applied balance is not stored with the live record but rebuilt from the colour
    // temperature: 0 and 1 take the head's presets and 2 the user's balance. Any other value keeps
    // the balance the slot already had.
    if (slot.HardWareType == kColourKind) {
        switch (live.ColorTempreture) {
        case 0: live.ColorBalance = slot.headPresets[0]; break;
        case 1: live.ColorBalance = slot.headPresets[1]; break;
        case 2: live.ColorBalance = live.UserColorBalance; break;
        default: break;
        }
    } else {
        // Other hardware kinds get a fixed first channel of 16, in the live record and in all
        // eight partition records, whatever was stored for them.
        live.ColorBalance[0] = 16;
        for (PartitionRecord& p : s.partitions) p.live.ColorBalance[0] = 16;
    }
    // A synchronised set made for a board with a synchronisation input.
    if (!slot.externalSync && live.SlaveMode != 0) return 0;
    // Both records are replaced together, after the last check that can fail, so a refused set
    // leaves the slot as it was. The board itself is not programmed here.
    slot.settings = s;
    slot.live = live;
    return 1;
}

// Saves under the current user, which is where loading looks first. A set that came from the local
// machine is thus stored as the user's own on the next save.
void SavePciCameraSettings(int camera) {
    const CameraSlot& slot = Module().Slot(camera);
    const CameraSettings& s = slot.settings;
    kdx::RegKey cam = kdx::RegKey::Create(HKEY_CURRENT_USER, std::string(kBaseKey) + "\\" + Numbered("cam%d", camera));
    if (!cam) return;
    // These four values are what IdentityMatches compares on the next load; without them the set
    // would be refused.
    WriteDword(cam, "MaxfrateType", slot.MaxfrateType);
    WriteDword(cam, "HardWareType", slot.HardWareType);
    WriteDword(cam, "MemoryUnit", slot.MemoryUnit);
    WriteDword(cam, "DeviceID", slot.DeviceID);
    WriteDword(cam, "ExtOut1Mode", s.ExtOut1Mode);
    WriteDword(cam, "ExtOut2Mode", s.ExtOut2Mode);
    WriteDword(cam, "ExtOut1Nega", s.ExtOut1Nega);
    WriteDword(cam, "ExtOut2Nega", s.ExtOut2Nega);
    cam.SetDword("RegAccessCamera1", s.RegAccessCamera1);
    cam.SetDword("RegAccessCamera2", s.RegAccessCamera2);
    WriteDword(cam, "NumberOfPartition", s.NumberOfPartition);
    WriteDword(cam, "CurrentPartition", s.CurrentPartition);
    WriteDword(cam, "ImageProcessMode", slot.live.ImageProcessMode);
    WriteDword(cam, "LiveResokutionMode", s.LiveResokutionMode);
    WriteDword(cam, "ChromaMode", s.ChromaMode);
    WriteDword(cam, "SensorBitshift", s.SensorBitshift);
    WriteDword(cam, "FreeUserLut", s.FreeUserLut);
    WriteDword(cam, "LutMode", s.LutMode);
    WriteUserLut(cam, s.UserLut);
    // The cast fixes the stored type as int32_t, which is the type the load asks for.
    cam.SetRecord("PixelGain", static_cast<int32_t>(s.PixelGain ? 1 : 0));

    // If this key cannot be created, the rest is still written, but a load refuses a set that has
    // no live key.
    kdx::RegKey live = kdx::RegKey::Create(cam.Handle(), kLiveKey);
    if (live) {
        WriteRecordFields(live, slot.live);
        WriteBalance(live, "UserColorTemp", slot.live.UserColorBalance);
        WriteDword(live, "ImageProcessMode", slot.live.ImageProcessMode);
        WriteDword(live, "RandCenterManualTimes", slot.live.RandCenterManualTimes);
    }
    // Partitions past the current count keep their old keys; they are never read.
    const int partitions = std::clamp(s.NumberOfPartition, 1, kMaxPartitions);
    for (int p = 0; p < partitions; ++p) {
        const std::string name = Numbered("PartitionInfo%02d", p);
        // Deleting the key first removes events left from an earlier save. Going from seven events
        // to three would otherwise leave the values numbered 0003 to 0006 behind.
        cam.DeleteSubKey(name);
        kdx::RegKey key = kdx::RegKey::Create(cam.Handle(), name);
        if (key) WritePartition(key, s.partitions[static_cast<size_t>(p)]);
    }
}

}  // namespace qlox_rho
