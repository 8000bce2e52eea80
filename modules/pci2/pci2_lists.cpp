// The list messages (record rates, shutter speeds, frame sizes, trigger
// modes, gain levels, gammas) and the camera's model name.
#include <cstring>
#include <string>

#include "driver_api/driver_proc.h"
#include "modules/pci2/pci2_module.h"
#include "modules/pci2/pci2_rate_table.h"

namespace qlox_pci2 {

namespace {

constexpr int32_t kTriggerModes[] = {0, 0x1000000, 0x2000000, 0x3000000, 0x4000000};
constexpr int32_t kGainLevels[] = {0, 2, 3, 4, 5};
constexpr int32_t kGammas[] = {0, 1, 2, 3, 4, 5, 6};

// In state 0 the current partition's copy of the settings counts, otherwise the live block.
const LiveInfo& InForce(CameraSlot& slot) { return slot.state != 0 ? slot.live : slot.Current().live; }

// Exchanges width and height: 512 x 480 becomes 480 x 512.
uint32_t Swapped(uint32_t resolution) { return resolution << 16 | resolution >> 16; }

}  // namespace

// Returns the number of entries written. No buffer size is passed, so the caller must provide room
// for the whole list.
int GetRecordRateList(int camera, int32_t* out) {
    CameraSlot& slot = Module().Slot(camera);
    if (!out) return -1;
    // The caller's buffer is left untouched in this case.
    if (slot.RegAccessCamera2 & kSlaveSyncBit) return 1;  // the signal sets the rate
    const int32_t fastest = MaxRecordRate(slot.MaxfrateType);
    int n = 0;
    for (const RateCapability& c : RateCapabilities()) {
        // Stopping here relies on the table being sorted by rising rate.
        if (c.rate > fastest) break;
        out[n++] = c.rate;
    }
    return n;
}

// Uses the first record whose rate is not below the normalised one, and returns -1 when the rate
// is -1 or above every record.
int GetShutterSpeedList(int camera, int32_t* out) {
    CameraSlot& slot = Module().Slot(camera);
    if (!out) return -1;
    const int32_t rate = InForce(slot).FrameRate;
    if (rate == -1) return -1;
    const int32_t normalised = NormaliseRate(rate);
    for (const RateCapability& c : RateCapabilities()) {
        if (c.rate < normalised) continue;
        int n = 0;
        // A rate between the table's (the synchronisation signal's) comes first.
        if (rate != c.shutters[0].shutter) out[n++] = rate;
        // A rate equal to the first shutter is written only here, so it does not appear twice.
        for (const ShutterCount& s : c.shutters) out[n++] = s.shutter;
        return n;
    }
    return -1;
}

int GetResolutionList(int camera, int32_t* out) {
    CameraSlot& slot = Module().Slot(camera);
    if (!out) return -1;
    const RateCapability* c = RecordOfRate(NormaliseRate(InForce(slot).FrameRate));
    if (!c) return 0;
    // Either of bits 0 and 2 makes the list report height before width.
    const bool turned = (slot.live.ImageProcessMode & 5) != 0;
    int n = 0;
    for (const uint32_t r : c->resolutions) out[n++] = static_cast<int32_t>(turned ? Swapped(r) : r);
    return n;
}

// The dispatcher sends three messages here; the default case is the gamma list.
int GetFixedList(int msg, int32_t* out) {
    if (!out) return -1;
    auto copy = [&](const auto& list) {
        // The list arrives as a reference to an array, so sizeof covers all its entries; as a
        // pointer it would not.
        std::memcpy(out, list, sizeof list);
        return static_cast<int>(std::size(list));
    };
    switch (msg) {
    case DP_GET_TRIGGER_MODE_LIST: return copy(kTriggerModes);
    case DP_GET_GAIN_LEVEL_LIST: return copy(kGainLevels);
    default: return copy(kGammas);
    }
}

// A 2K colour head gets a name ending in "2KC". The longest name takes 26 bytes with its
// terminator.
int GetPciModelName(int camera, char* out) {
    const CameraSlot& slot = Module().Slot(camera);
    if (!out) return -1;
    std::string name = "QUILLOX-PCI R2 model ";
    switch (slot.MaxfrateType) {
    case 0: name += "10K"; break;
    case 1: name += "2K"; break;
    case 2: name += "1K"; break;
    case 3: name += "500"; break;
    default: break;
    }
    if (slot.HardWareType == kColourKind) name += "C";
    std::memcpy(out, name.c_str(), name.size() + 1);
    // The name has been written by now, even for a hardware kind that returns -1.
    return slot.HardWareType == kColourKind || slot.HardWareType == kMonochromeKind ? 1 : -1;
}

}  // namespace qlox_pci2
