// The list messages (record rates, shutter speeds, resolutions, trigger
// modes, gain levels, gammas) and the three look-up tables computed from
// the colour gains and the gamma.
#include "modules/pci_tau/channel_luts.h"
#include "modules/pci_tau/tau_module.h"
#include "modules/pci_tau/tau_rate_table.h"

namespace qlox_tau {

namespace {

// Only an exact rate matches; the list functions answer a null result with an empty list.
const RateCapability* RecordOfRate(int32_t rate) {
    for (const auto& c : RateCapabilities())
        if (c.rate == rate) return &c;
    return nullptr;
}

}  // namespace

// The state decides which block gets the tables: the live one, or in playback the current
// partition's record. Callers must therefore set slot.state and the current partition first.
void ComputeChannelLuts(CameraSlot& slot) {
    LiveInfo& block = slot.state != 0 ? slot.live : slot.Current().info;
    ComputeChannelTable(block.LutR, block.ColorTempR, block.Gamma);
    ComputeChannelTable(block.LutG, block.ColorTempG, block.Gamma);
    ComputeChannelTable(block.LutB, block.ColorTempB, block.Gamma);
}

int GetRecordRateList(int camera, int32_t* out) {
    const int32_t cap = RateCap(Module().Slot(camera).MaxfrateType);
    int n = 0;
    for (const auto& c : RateCapabilities()) {
        // Stopping at the first rate above the cap relies on the table being in rising order.
        if (c.rate > cap) break;
        // With a null out nothing is written and only the count comes back, so a caller can ask
        // for the size first.
        if (out) out[n] = c.rate;
        ++n;
    }
    return n;
}

int GetShutterSpeedList(int camera, int32_t* out) {
    const RateCapability* c = RecordOfRate(Module().Slot(camera).Record().FrameRate);
    if (!c) return 0;
    if (out)
        for (size_t i = 0; i < c->shutters.size(); ++i) out[i] = c->shutters[i];
    return static_cast<int>(c->shutters.size());
}

int GetResolutionList(int camera, int32_t* out) {
    const CameraSlot& slot = Module().Slot(camera);
    const RateCapability* c = RecordOfRate(slot.Record().FrameRate);
    if (!c) return 0;
    // Either of the orientation bits 1 and 4 swaps width and height in the answer, so 0x05000400
    // (1280 x 1024) is listed as 0x04000500.
    const bool rotated = (slot.live.ImageProcessMode & 5) != 0;
    if (out)
        for (size_t i = 0; i < c->resolutions.size(); ++i) {
            const uint32_t r = static_cast<uint32_t>(c->resolutions[i]);
            out[i] = static_cast<int32_t>(rotated ? (r << 16 | r >> 16) : r);
        }
    return static_cast<int>(c->resolutions.size());
}

int GetTriggerModeList(int camera, int32_t* out) {
    const int32_t maxFrame = Module().Slot(camera).live.MaxFrame;
    int n = 0;
    for (const int32_t code : kTriggerModeList) {
        // The low 20 bits of a code are its frame count. The list ends at the first code needing
        // more frames than the live MaxFrame, so later codes are left out even if they would fit.
        if ((code & 0xFFFFF) > maxFrame) break;
        if (out) out[n] = code;
        ++n;
    }
    return n;
}

// The list holds the levels themselves, and 1 is not among them.
int GetGainLevelList(int32_t* out) {
    static constexpr int32_t kLevels[4] = {0, 2, 3, 4};
    if (out)
        for (int i = 0; i < 4; ++i) out[i] = kLevels[i];
    return 4;
}

int GetGammaList(int32_t* out) {
    if (out)
        for (int i = 0; i < 7; ++i) out[i] = i;
    return 7;
}

}  // namespace qlox_tau
