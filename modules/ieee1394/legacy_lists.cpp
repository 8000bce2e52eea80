// Capability lists and the defect-list dialogue of the legacy cameras.
#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "driver_api/driver_proc.h"
#include "modules/ieee1394/bus_access.h"
#include "modules/ieee1394/legacy_camera.h"
#include "modules/ieee1394/module_state.h"

namespace {

namespace reg = legacy_reg;

// Width in the upper 16 bits, height in the lower: Res(1024, 512) is 0x04000200.
constexpr uint32_t Res(uint32_t w, uint32_t h) { return (w << 16) + h; }

// Kind-11 family: nine rates, a shutter list each, and a tail of one shared
// resolution list (the faster the rate, the smaller the frames offered).
constexpr std::array<uint32_t, 9> kKind11Rates = {60, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
constexpr std::array<uint32_t, 11> kKind11Shutters = {125,  250,   500,   1000,  2000,  4000,
                                                      8000, 16000, 32000, 64000, 128000};
// The order matters: kKind11FirstResolution holds indexes into this list, so inserting or moving
// an entry shifts what every later rate offers.
constexpr std::array<uint32_t, 14> kKind11Resolutions = {
    Res(1024, 1024), Res(1024, 512), Res(512, 512), Res(512, 256), Res(256, 256), Res(512, 128), Res(256, 128),
    Res(128, 128),   Res(512, 64),   Res(256, 64),  Res(128, 64),  Res(64, 64),   Res(256, 32),  Res(128, 32)};
// First entry of the resolution list at each rate of kKind11Rates.
constexpr std::array<uint32_t, 9> kKind11FirstResolution = {0, 0, 0, 0, 1, 3, 5, 8, 12};

// Kind-10 family: one resolution per rate. Kind 101 offers the first nine.
struct Kind10Record {
    uint32_t rate;
    uint32_t resolution;
};
// Kind 101 uses a prefix of this table, so new records must not be placed among the first nine
// without adjusting kKind101Records.
constexpr std::array<Kind10Record, 14> kKind10Records = {{{30, Res(256, 256)},
                                                          {60, Res(256, 256)},
                                                          {125, Res(256, 256)},
                                                          {250, Res(256, 256)},
                                                          {500, Res(256, 256)},
                                                          {750, Res(256, 256)},
                                                          {1125, Res(256, 256)},
                                                          {2250, Res(256, 256)},
                                                          {4500, Res(256, 256)},
                                                          {9000, Res(256, 128)},
                                                          {13500, Res(128, 128)},
                                                          {18000, Res(256, 64)},
                                                          {27000, Res(128, 64)},
                                                          {40500, Res(64, 64)}}};
// Covers the rates 30 to 4500, all of them at 256 x 256.
constexpr size_t kKind101Records = 9;

size_t Kind10RecordCount(uint32_t kind) { return kind == kLegacyKind101 ? kKind101Records : kKind10Records.size(); }

constexpr std::array<uint32_t, 11> kTriggerModes = {0,         0x1000000, 0x2000000, 0x3000001, 0x3000002, 0x3000003,
                                                    0x3000004, 0x3000010, 0x3000040, 0x3000080, 0x3000100};

// Returns the number of entries copied. The buffer's size is not passed, so the caller must
// provide room for the longest list; a null buffer is accepted only when the list is empty.
int Copy(std::span<const uint32_t> list, uint32_t* buffer) {
    if (!list.empty() && !buffer) return -1;
    std::copy(list.begin(), list.end(), buffer);
    return static_cast<int>(list.size());
}

// Index of the kind-11 record of a rate, or -1.
int Kind11Record(uint32_t rate) {
    // Only an exact rate matches: 1000 gives index 4, while 1500 gives -1.
    auto it = std::find(kKind11Rates.begin(), kKind11Rates.end(), rate);
    return it == kKind11Rates.end() ? -1 : static_cast<int>(it - kKind11Rates.begin());
}

// The defect list can be read and written on kind-11 firmware 114 and on
// 200 and later.
bool HasDefectList(const CameraSlot& s) {
    // Firmware 115 to 199 is therefore left out, although it is newer than 114.
    return IsLegacy11Family(s.kind) && (s.firmwareVersion == 114 || s.firmwareVersion >= 200);
}

// Defect entries hold x in the low half and y in the high half, the reverse of a resolution word:
// 0x00200010 is x 16, y 32.
uint32_t EntryX(uint32_t e) { return e & 0xFFFF; }
uint32_t EntryY(uint32_t e) { return e >> 16; }

}  // namespace

// The search stops at the family's own record count, so rate 9000 gives 256 x 128 for kind 10 but
// 0 for kind 101.
uint32_t LegacyKind10Resolution(uint32_t kind, uint32_t rate) {
    for (size_t i = 0; i < Kind10RecordCount(kind); ++i)
        if (kKind10Records[i].rate == rate) return kKind10Records[i].resolution;
    return 0;
}

int LegacyGetRecordRateList(int slot, uint32_t* buffer) {
    const CameraSlot& s = Module().slots[slot];
    if (IsLegacy10Family(s.kind)) {
        // Sized for the longest table; kind 101 fills only nine places.
        uint32_t rates[kKind10Records.size()];
        const size_t n = Kind10RecordCount(s.kind);
        for (size_t i = 0; i < n; ++i) rates[i] = kKind10Records[i].rate;
        return Copy({rates, n}, buffer);
    }
    if (!IsLegacy11Family(s.kind)) return -1;
    // Rates up to the model number, which is the fastest the model records.
    const int64_t model = ReadQuadlet(s, reg::kModel);
    if (model < 0) return -1;
    // The rates rise, so counting stops at the first one above the model number. Model 1000 gives
    // n = 5, the rates 60 to 1000; a number below 60 gives an empty list.
    size_t n = 0;
    while (n < kKind11Rates.size() && kKind11Rates[n] <= model) ++n;
    return Copy({kKind11Rates.data(), n}, buffer);
}

int LegacyGetShutterSpeedList(int slot, uint32_t* buffer) {
    const CameraSlot& s = Module().slots[slot];
    if (IsLegacy10Family(s.kind)) return 0;
    if (!IsLegacy11Family(s.kind)) return -1;
    // LegacyGetProperty takes the module mutex itself, which is why none is taken here. Its -1
    // also covers the case where the mutex was not obtained.
    const int rate = LegacyGetProperty(slot, CP_RECORD_RATE, 0);
    if (rate < 0) return -1;
    // A rate outside the table has no shutter list.
    if (Kind11Record(static_cast<uint32_t>(rate)) < 0) return 0;
    // One place for the rate itself plus all shutters. Rate 60 fills all 12 places; rate 1000
    // gives 8 entries, 1000 followed by 2000 to 128000.
    uint32_t list[1 + kKind11Shutters.size()];
    size_t n = 0;
    list[n++] = static_cast<uint32_t>(rate);
    for (uint32_t v : kKind11Shutters)
        if (v > static_cast<uint32_t>(rate)) list[n++] = v;
    return Copy({list, n}, buffer);
}

int LegacyGetResolutionList(int slot, uint32_t* buffer) {
    const CameraSlot& s = Module().slots[slot];
    if (!IsLegacy10Family(s.kind) && !IsLegacy11Family(s.kind)) return -1;
    const int rate = LegacyGetProperty(slot, CP_RECORD_RATE, 0);
    if (rate < 0) return -1;
    uint32_t list[kKind11Resolutions.size()];
    size_t n = 0;
    if (IsLegacy10Family(s.kind)) {
        // A rate missing from the table gives 0, which leaves the list empty and makes the result
        // 0 rather than a failure.
        const uint32_t r = LegacyKind10Resolution(s.kind, static_cast<uint32_t>(rate));
        if (r) list[n++] = r;
    } else {
        // The list runs from the rate's first entry to the end of the table: rate 4000 is record
        // 6, which starts at index 5 and gives nine entries, 512 x 128 to 128 x 32.
        const int record = Kind11Record(static_cast<uint32_t>(rate));
        if (record >= 0)
            for (size_t i = kKind11FirstResolution[record]; i < kKind11Resolutions.size(); ++i)
                list[n++] = kKind11Resolutions[i];
    }
    // The tables hold image sizes, which for kind 101 already count both
    // halves of the frame (the rate setting halves them for the register),
    // so the list matches what CP_RESOLUTION reports at that rate.
    for (size_t i = 0; i < n; ++i) {
        // Bit 0 or bit 2 of the mode means a turned image, so the two halves change places: 512 x
        // 256 (0x02000100) is listed as 0x01000200.
        const uint32_t w = list[i] >> 16, h = list[i] & 0xFFFF;
        list[i] = (s.legacyImageProcessMode & 5) ? (h << 16) + w : (w << 16) + h;
    }
    return Copy({list, n}, buffer);
}

int LegacyGetTriggerModeList(int slot, uint32_t* buffer) {
    const CameraSlot& s = Module().slots[slot];
    if (!IsLegacy10Family(s.kind) && !IsLegacy11Family(s.kind)) return -1;
    return Copy(kTriggerModes, buffer);
}

int LegacyGetGainLevelList(int slot, uint32_t* buffer) {
    ModuleExchange lock;
    if (!lock.Owns()) return -1;
    const CameraSlot& s = Module().slots[slot];
    static constexpr uint32_t kKind11Gains[4] = {0, 2, 3, 4};
    static constexpr uint32_t kKind10Gains[2] = {0, 2};
    // Monochrome kind-11 cameras have gain levels on any firmware, the colour ones only from 116
    // on. The values listed are gain levels, not the register codes 0 to 3.
    if ((IsLegacy11Family(s.kind) && !IsLegacy11Color(s.kind)) ||
        (IsLegacy11Color(s.kind) && s.firmwareVersion >= 116)) {
        // Level 0 is not offered at record rates of 125 and below on newer firmware.
        const bool dropFirst = s.firmwareVersion >= 115 && ReadQuadlet(s, reg::kRecordRate) <= 125;
        // A failed rate read is negative and so also counts as 125 or below, which drops level 0
        // from the list.
        return dropFirst ? Copy({kKind11Gains + 1, 3}, buffer) : Copy(kKind11Gains, buffer);
    }
    if (s.kind == 10 || s.kind == kLegacyKind10Color) return Copy(kKind10Gains, buffer);
    return 0;
}

int LegacyGetGammaList(int slot, uint32_t* buffer) {
    const CameraSlot& s = Module().slots[slot];
    static constexpr uint32_t kGammas[3] = {0, 4, 6};
    if (s.kind == 10 || s.kind == kLegacyKind10Color) return Copy(kGammas, buffer);
    return 0;
}

// Works in two ways depending on m.open. On an open slot it copies the list held in the slot and
// returns the count, and the buffer needs room for up to 1024 entries. Before that it fetches the
// list from the camera into the slot, does not use the buffer, and returns the result of the last
// register write.
int LegacyGetDefectPixelList(int slot, int32_t* count, uint32_t* buffer) {
    ModuleState& m = Module();
    CameraSlot& s = m.slots[slot];
    if (!HasDefectList(s)) return -1;
    if (m.open[slot]) {
        if (!buffer || !count) return -1;
        const int32_t n = std::clamp<int32_t>(s.defectCount, 0, kLegacyMaxDefects);
        std::memcpy(buffer, s.defects, sizeof(uint32_t) * n);
        *count = n;
        return n;
    }
    // At open: read the list from the camera.
    ModuleExchange lock;
    if (!lock.Owns()) return -1;
    // Each failure during the dialogue leaves correction off and an empty list, so a partly filled
    // table is not used.
    auto refuse = [&s] {
        s.defectCorrection = 0;
        s.defectCount = 0;
        return -1;
    };
    // The dialogue register steers the read: 1 makes the header with the entry count available, 2
    // fetches the next entry, 3 ends the exchange.
    if (WriteQuadletByte(s, reg::kDefectDialogue, 1) != 1) return refuse();
    const int64_t header = ReadQuadlet(s, reg::kDefectRead);
    // A failed header read is turned into 0xFFFF, which exceeds the limit of 1024, so the branch
    // below handles it together with an oversized count.
    const uint32_t n = header < 0 ? 0xFFFF : static_cast<uint32_t>(header) & 0xFFFF;
    if (n > kLegacyMaxDefects) {
        WriteQuadletByte(s, reg::kDefectDialogue, 3);
        return refuse();
    }
    int32_t kept = 0;
    for (uint32_t i = 0; i < n; ++i) {
        // Each entry takes two steps, the request and then the read; failure of either becomes -1.
        const int64_t e = WriteQuadletByte(s, reg::kDefectDialogue, 2) == 1 ? ReadQuadlet(s, reg::kDefectRead) : -1;
        if (e < 0) {
            // A list cut short is not used: the correction would miss pixels.
            WriteQuadletByte(s, reg::kDefectDialogue, 3);
            return refuse();
        }
        const uint32_t entry = static_cast<uint32_t>(e);
        // Entries with a coordinate above 2048 are skipped and later ones close the gap, so kept
        // can end below n but never above it.
        if (EntryX(entry) <= 2048 && EntryY(entry) <= 2048) s.defects[kept++] = entry;
    }
    // Correction is switched on even when no entry was kept.
    s.defectCorrection = 1;
    s.defectCount = kept;
    if (count) *count = kept;
    return WriteQuadletByte(s, reg::kDefectDialogue, 3);
}

// Sends the whole list, commits it, then asks the camera how many entries it now holds. A count of
// 0 is refused, so this call cannot be used to empty the list.
int LegacySetDefectPixelList(int slot, int32_t count, const uint32_t* entries) {
    ModuleState& m = Module();
    CameraSlot& s = m.slots[slot];
    if (!HasDefectList(s)) return -1;
    if (!m.open[slot] || !entries || count <= 0) return -1;
    ModuleExchange lock;
    if (!lock.Owns()) return -1;
    for (int32_t i = 0; i < count; ++i)
        if (WriteQuadlet(s, reg::kDefectWrite, entries[i]) != 1) return -1;
    if (WriteQuadletByte(s, reg::kDefectCommit, 255) != 1) return -1;
    if (WriteQuadletByte(s, reg::kDefectDialogue, 1) != 1) return -1;
    const int64_t header = ReadQuadlet(s, reg::kDefectRead);
    if (header < 0) return -1;
    const int32_t n = static_cast<int32_t>(header & 0xFFFF);
    // The smallest of the three is kept: with 5 entries sent and 3 reported by the camera, the
    // slot keeps the first 3.
    const int32_t taken = std::min({count, n, static_cast<int32_t>(kLegacyMaxDefects)});
    if (WriteQuadletByte(s, reg::kDefectDialogue, 3) != 1) return -1;
    // The slot's copy changes only after every step has succeeded. After an earlier failure it
    // still holds the previous list, whatever the camera has already taken in.
    s.defectCount = taken;
    std::memcpy(s.defects, entries, sizeof(uint32_t) * taken);
    return taken;
}
