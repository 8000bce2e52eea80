// The rate capability records, built once from the shutter ladder and the
// resolution ladder, and the list messages over them.
#include "modules/pci_rho/rho_rate_tables.h"

#include <algorithm>

#include "modules/pci_rho/rho_module.h"
#include "modules/pci_rho/rho_properties.h"

namespace qlox_rho {

namespace {

// Works out which rates, shutters, exposures and resolutions a camera can be given, and copies
// them out as lists. The shutter ladder and the rate table are each built on first use and stay
// constant after that; building the table asks for the ladder, so the ladder is finished first.
// The per-camera lists and ResolutionAllowed start from the rate in the record GetterRecord picks
// and find the matching table record. The list functions are given no buffer size, so the caller
// must provide room for the longest result.
constexpr std::array<int32_t, kRateRecords> kRates = {60, 125, 250, 500, 1000, 2000, 4000, 8000, 16000, 32000};
// Paired with kRates by position, so both must be edited together: 1000 is the fifth rate and
// takes the fifth code, 0x80.
constexpr std::array<int32_t, kRateRecords> kRateCodes = {0xC0, 0xB0, 0xA0, 0x90, 0x80, 0x00, 0x01, 0x02, 0x03, 0x04};
// Widths and heights run from large to small, which makes the first resolution of a record its
// largest. SetRecordRate relies on that order.
constexpr std::array<int32_t, 4> kWidths = {512, 256, 128, 64};
constexpr std::array<int32_t, 5> kHeights = {512, 256, 128, 64, 32};
// The 60 record's first count is one above the rounded period.
constexpr uint32_t kLongest60Exposure = 18134u << 8;

constexpr std::array<int32_t, 10> kTriggerModes = {0,         0x1000000, 0x2000000, 0x3000000, 0x4000000,
                                                   0x6000000, 0x7000000, 0x8000001, 0x8000002, 0x8000003};
constexpr std::array<int32_t, 4> kGainLevels = {0, 2, 3, 4};

// The tallest frame the board records at a rate.
int32_t MaxHeight(int32_t rate) {
    if (rate <= 2000) return 512;
    if (rate <= 4000) return 256;
    if (rate <= 8000) return 128;
    if (rate <= 16000) return 64;
    return 32;
}

// The groups add 6, 16, 8 and 31 values, exactly the 61 of kShutterLadderSize. A value added
// without raising the size would be written past the end, and one removed would leave a zero
// there. The values must ascend, because SnapShutterUp searches by halving.
std::array<int32_t, kShutterLadderSize> BuildLadder() {
    std::array<int32_t, kShutterLadderSize> ladder{};
    size_t n = 0;
    for (int32_t s : {60, 125, 250, 500, 1000, 2000}) ladder[n++] = s;
    for (int32_t s = 2500; s <= 10000; s += 500) ladder[n++] = s;
    for (int32_t s = 11000; s <= 18000; s += 1000) ladder[n++] = s;
    for (int32_t s : {19500, 21000, 22000, 23500, 25500, 27000, 29500, 32000, 34000, 36500, 39000,
                      42000, 45500, 49500, 54500, 57500, 60500, 64000, 68000, 72500, 77500, 83500,
                      90500, 99000, 109000, 121000, 136000, 155500, 181500, 217500, 272000})
        ladder[n++] = s;
    return ladder;
}

std::array<RateCapability, kRateRecords> BuildTable() {
    const auto& ladder = ShutterLadder();
    std::array<RateCapability, kRateRecords> table{};
    for (size_t r = 0; r < kRateRecords; ++r) {
        RateCapability& rec = table[r];
        rec.rate = kRates[r];
        rec.rateCode = kRateCodes[r];
        int32_t n = 0;
        for (int32_t s : ladder) {
            // A shutter slower than the rate would expose for longer than one frame. The 2000
            // record therefore drops the first five ladder values and keeps 56.
            if (s < rec.rate) continue;
            rec.shutters[static_cast<size_t>(n)] = s;
            rec.exposures[static_cast<size_t>(n)] = static_cast<int32_t>(PeriodExposure(s));
            ++n;
        }
        rec.shutterCount = rec.exposureCount = n;
        // Index 0 is the shutter 60, where PeriodExposure gives (1088000 + 30) / 60 = 18133; the
        // record holds 18134 instead.
        if (rec.rate == 60) rec.exposures[0] = static_cast<int32_t>(kLongest60Exposure);
        int32_t m = 0;
        // Each width is combined with the heights the rate permits, giving 20 resolutions at 1000
        // and 12 at 8000.
        for (int32_t w : kWidths)
            for (int32_t h : kHeights)
                if (h <= MaxHeight(rec.rate)) rec.resolutions[static_cast<size_t>(m++)] = w << 16 | h;
        rec.resolutionCount = m;
    }
    return table;
}

// The record whose resolutions apply at a rate: 1 counts as 60, rates
// between table rates above 60 go up to the next; rates 2-59, 0 and rates
// above the table have none.
const RateCapability* ResolutionRecord(int32_t rate) {
    if (rate == 1) return FindRateRecord(60);
    if (rate > 60) return FindRateRecord(SnapRateUp(rate));
    return FindRateRecord(rate);
}

}  // namespace

// 512x256 is 0x02000100 and becomes 0x01000200; a second swap restores it. Working unsigned keeps
// the right shift from bringing in sign bits.
int32_t Swapped(int32_t resolution) {
    const uint32_t v = static_cast<uint32_t>(resolution);
    return static_cast<int32_t>((v << 16) | (v >> 16));
}

bool QuarterTurn(int32_t imageProcessMode) { return (imageProcessMode & 5) != 0; }

const std::array<int32_t, kShutterLadderSize>& ShutterLadder() {
    // A local static is initialised once, even when several threads make the first call together.
    static const auto ladder = BuildLadder();
    return ladder;
}

const std::array<RateCapability, kRateRecords>& RateTable() {
    static const auto table = BuildTable();
    return table;
}

const RateCapability* FindRateRecord(int32_t rate) {
    for (const RateCapability& rec : RateTable())
        if (rec.rate == rate) return &rec;
    return nullptr;
}

int32_t SnapRateUp(int32_t rate) {
    // Rates up to 30 and from 32000 on pass unchanged; between them 31 becomes 60 and 1500 becomes
    // 2000.
    if (rate <= 30 || rate >= kMaxTableRate) return rate;
    for (int32_t r : kRates)
        if (rate <= r) return r;
    return rate;
}

int32_t SnapShutterUp(int32_t shutter) {
    const auto& ladder = ShutterLadder();
    // Turning away values above the last entry guarantees that lower_bound finds one, so its
    // result can be dereferenced. 2100 becomes 2500.
    if (shutter <= 30 || shutter > ladder.back()) return shutter;
    return *std::lower_bound(ladder.begin(), ladder.end(), shutter);
}

uint32_t PeriodExposure(int32_t rate) {
    // Keeps a zero rate from reaching the division.
    if (rate <= 0) return 0;
    // Adding half the rate rounds to the nearest count: 1000 gives 1088500 / 1000 = 1088.
    const uint32_t count = (static_cast<uint32_t>(kExposureClock) + static_cast<uint32_t>(rate) / 2) /
                           static_cast<uint32_t>(rate);
    // The limit keeps the count within 16 bits. Rate 16 would need 68000 and gets 65535.
    return std::min(count, 0xFFFFu) << 8;
}

int32_t RateCap(int maxfrateType) {
    switch (maxfrateType) {
    case 1: return 16000;
    case 2: return 8000;
    case 3: return 4000;
    case 4: return 2000;
    case 5: return 1000;
    case 6: return 500;
    default: return 32000;
    }
}

int GetRecordRateList(int camera, int32_t* out) {
    const CameraSlot& slot = Module().Slot(camera);
    if (slot.settings.RegAccessCamera2 & kControlSyncInput) {
        // Externally synchronised: the rate is the input's, told as the one entry.
        out[0] = GetterRecord(slot).FrameRate;
        return 1;
    }
    const int32_t cap = RateCap(slot.MaxfrateType);
    int n = 0;
    // A board of class 3 is capped at 4000 and gets the seven rates from 60 to 4000.
    for (const RateCapability& rec : RateTable())
        if (rec.rate <= cap) out[n++] = rec.rate;
    return n;
}

int GetShutterSpeedList(int camera, int32_t* out) {
    const int32_t rate = GetterRecord(Module().Slot(camera)).FrameRate;
    const int32_t snapped = SnapRateUp(rate);
    const auto& table = RateTable();
    // Rates up to 30 are not snapped, but the search still lands on the 60 record for them. A rate
    // above 32000 finds none and gives an empty list.
    const auto rec = std::find_if(table.begin(), table.end(),
                                  [snapped](const RateCapability& r) { return r.rate >= snapped; });
    if (rec == table.end()) return 0;
    int n = 0;
    // Puts the whole-period shutter first when the ladder part does not start with it: rate 1500
    // lists 1500, 2000, 2500 and so on. With the 60 record this can make 62 entries.
    if (rate != rec->shutters[0]) out[n++] = rate;
    for (int32_t i = 0; i < rec->shutterCount; ++i) out[n++] = rec->shutters[static_cast<size_t>(i)];
    return n;
}

int GetResolutionList(int camera, int32_t* out) {
    const CameraSlot& slot = Module().Slot(camera);
    const RateCapability* rec = ResolutionRecord(GetterRecord(slot).FrameRate);
    if (!rec) return 0;
    const bool swap = QuarterTurn(slot.live.ImageProcessMode);
    for (int32_t i = 0; i < rec->resolutionCount; ++i) {
        const int32_t r = rec->resolutions[static_cast<size_t>(i)];
        out[i] = swap ? Swapped(r) : r;
    }
    return rec->resolutionCount;
}

int GetTriggerModeList(int32_t* out) {
    std::copy(kTriggerModes.begin(), kTriggerModes.end(), out);
    return static_cast<int>(kTriggerModes.size());
}

int GetGainLevelList(int32_t* out) {
    std::copy(kGainLevels.begin(), kGainLevels.end(), out);
    return static_cast<int>(kGainLevels.size());
}

bool ResolutionAllowed(int camera, int32_t resolution) {
    const RateCapability* rec = ResolutionRecord(GetterRecord(Module().Slot(camera)).FrameRate);
    if (!rec) return false;
    // The unused slots of the array are zero, so the search stops at the count; otherwise a
    // resolution of 0 would be accepted.
    const auto end = rec->resolutions.begin() + rec->resolutionCount;
    return std::find(rec->resolutions.begin(), end, resolution) != end;
}

}  // namespace qlox_rho
