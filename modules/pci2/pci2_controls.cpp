// The camera control workers: record rate (with the high-speed
// restriction timer), shutter speed, colour temperature, the external
// outputs and the reset trigger, each written to the camera control word
// (board register 8) or the mode word (register 28) the module mirrors.
#include <algorithm>

#include "modules/pci2/pci2_module.h"
#include "modules/pci2/pci2_rate_table.h"
#include "platform/clock.h"

namespace qlox_pci2 {

namespace {

// Board-facing setters build a new word from the mirrored control or mode word, write it, and
// update the mirror only when the write returns 1, so a refused write leaves the mirror as it was.
// In the control word the low byte is the rate code, bits 8 to 23 are the exposure, and the top
// byte is carried over. The shutters on offer depend on the live frame rate, so the rate has to be
// set before the shutter. While stopped, a rate goes to the board without being remembered, and
// the other setters refuse.
constexpr uint32_t kExposureMask = 0xFFFF00;
constexpr uint32_t kKeepExposure = 0xFF0000FF;
constexpr uint32_t kResetTriggerBit = 1u << 22;
constexpr uint32_t kSecondOutputBit = 1u << 25;
// The first output's field is bits 26 to 28, directly below the three board configuration bits
// that opening a camera writes.
constexpr int kFirstOutputShift = 26;

// Returns -1 for a speed the rate does not offer; callers must test this before using it as an
// index.
int ShutterIndex(const RateCapability& record, int32_t shutter) {
    for (size_t j = 0; j < record.shutters.size(); ++j)
        if (record.shutters[j].shutter == shutter) return static_cast<int>(j);
    return -1;
}

}  // namespace

int32_t NowSeconds() { return static_cast<int32_t>(kdx::Clock::Instance().NowMs() / 1000); }

int SetPci2RecordRate(int camera, int32_t rate) {
    Pci2Module& m = Module();
    CameraSlot& slot = m.Slot(camera);
    rate = std::min(rate, MaxRecordRate(slot.MaxfrateType));
    const RateCapability* record = RecordOfRate(rate);
    if (!record) return -1;
    const uint32_t word = (slot.RegAccessCamera1 & 0xFF000000u) | ((record->shutters[0].count | record->code) & 0xFFFFFFu);
    // While stopped the board runs at a recording's rate. Leaving the live rate and the mirror
    // alone lets Live restore them.
    if (slot.state == 0) return m.WriteReg(camera, reg::kControl, word);
    const bool changed = rate != slot.live.FrameRate;
    int32_t result = 1;
    if (changed) {
        if (m.WriteReg(camera, reg::kControl, word) != 1) return -1;
        slot.live.FrameRate = rate;
        slot.RegAccessCamera1 = word;
        result = m.WriteReg(camera, reg::kRateCode, word & 0xFF);
        if (result != 1) return -1;
    }
    int32_t limit = 0;
    if (rate == 3000) limit = 1200;
    else if (rate == 5000) limit = 600;
    else if (rate == 10000) limit = 300;
    // The timer starts afresh even when the rate is unchanged. Rates without a limit leave it as
    // it stands.
    if (limit != 0) {
        RestrictionTimer& timer = slot.live.restriction;
        timer.limit = timer.remainingBase = limit;
        timer.start = NowSeconds();
        timer.enabled = 1;
    }
    return changed ? result : 1;
}

int SetPci2ShutterSpeed(int camera, int32_t shutter) {
    Pci2Module& m = Module();
    CameraSlot& slot = m.Slot(camera);
    if (slot.state == 0) return -1;
    const RateCapability* record = RecordOfRate(NormaliseRate(slot.live.FrameRate));
    if (!record) return -1;
    const int j = ShutterIndex(*record, NormaliseRate(shutter));
    if (j < 0) return -1;
    // Clearing the exposure bits while keeping the low byte changes the shutter without touching
    // the rate code.
    uint32_t word = slot.RegAccessCamera1 & kKeepExposure;
    // In slave synchronisation a shutter no faster than the frame rate
    // leaves the exposure to the synchronisation signal.
    if ((slot.RegAccessCamera2 & kSlaveSyncBit) && slot.live.FrameRate >= shutter) {
        slot.live.ShutterSpeed = slot.live.FrameRate;
    } else {
        word |= record->shutters[static_cast<size_t>(j)].count & kExposureMask;
        slot.live.ShutterSpeed = shutter;
    }
    const int32_t result = m.WriteReg(camera, reg::kControl, word);
    if (result == 1) {
        slot.live.ShutterSpeed = shutter;
        slot.RegAccessCamera1 = word;
    }
    return result;
}

// More forgiving than SetPci2ShutterSpeed: a speed the rate does not offer becomes the record's
// first shutter instead of an error. A shutter no faster than the rate leaves the exposure bits
// zero with or without slave synchronisation: at rate 1000, shutter 2000 gets a count and shutter
// 1000 does not.
int MatchPci2ShutterSpeed(int camera, int32_t shutter) {
    Pci2Module& m = Module();
    CameraSlot& slot = m.Slot(camera);
    if (slot.state == 0) return -1;
    const int32_t rate = NormaliseRate(slot.live.FrameRate);
    const RateCapability* record = RecordOfRate(rate);
    if (!record) return -1;
    int j = ShutterIndex(*record, shutter);
    if (j < 0) {
        j = 0;
        shutter = record->shutters[0].shutter;
    }
    uint32_t word = slot.RegAccessCamera1 & ~kExposureMask;
    if (rate < shutter) {
        slot.live.ShutterSpeed = shutter;
        word |= record->shutters[static_cast<size_t>(j)].count & kExposureMask;
    } else {
        slot.live.ShutterSpeed = slot.live.FrameRate;
    }
    const int32_t result = m.WriteReg(camera, reg::kControl, word);
    if (result == 1) slot.RegAccessCamera1 = word;
    return result;
}

int SetPci2ColorTemperature(int camera, int32_t value) {
    CameraSlot& slot = Module().Slot(camera);
    // The camera kind is tested first, so a head of another kind answers -2 even while stopped.
    if (slot.HardWareType != kColourKind) return -2;
    if (slot.state == 0) return -1;
    LiveInfo& live = slot.live;
    const auto v = static_cast<uint32_t>(value);
    // The top byte picks the setting and the lower three carry user gains: 0x02141213 is setting 2
    // with red 20, green 18 and blue 19.
    const uint32_t index = v >> 24;
    switch (index) {
    case 0: live.colorTempGain = {20, 18, 19}; break;
    case 1: live.colorTempGain = {16, 18, 21}; break;
    case 2: {
        const auto r = static_cast<uint8_t>(v >> 16), g = static_cast<uint8_t>(v >> 8), b = static_cast<uint8_t>(v);
        // One gain above 63 rejects all three; the user gains stored earlier then apply and the
        // call still succeeds.
        if (r <= 63 && g <= 63 && b <= 63) {
            live.UserColorTempR = r;
            live.UserColorTempG = g;
            live.UserColorTempB = b;
        }
        live.colorTempGain = {live.UserColorTempR, live.UserColorTempG, live.UserColorTempB};
        break;
    }
    default: return -1;
    }
    live.ColorTempreture = static_cast<int>(index);
    // ConvertFrame reads the tables, not the gains, so without this step the new gains would have
    // no effect on pictures.
    ComputeChannelLuts(camera);
    return 1;
}

int SetPci2ExternalOutMode(int camera, int output, int32_t value) {
    Pci2Module& m = Module();
    CameraSlot& slot = m.Slot(camera);
    if (slot.state == 0) return -1;
    uint32_t word = slot.RegAccessCamera2;
    if (output == 0) {
        // Both tables are indexed by value - 2. Value 3 writes field 3 and stores mode 1, negation
        // 1. Values 6 and 7 store the same pair as 2 and 3, so only the mode word tells them
        // apart.
        static constexpr uint32_t kBits[6] = {2, 3, 0, 1, 4, 5};
        static constexpr int kOutputs[6] = {2, 3, 0, 1, 2, 3};
        if (value < 2 || value > 7) return -1;
        word = (word & ~(7u << kFirstOutputShift)) | kBits[value - 2] << kFirstOutputShift;
        const int32_t result = m.WriteReg(camera, reg::kMode, word);
        if (result == 1) {
            slot.ExtOut1Mode = (kOutputs[value - 2] >> 1) & 1;
            slot.ExtOut1Nega = kOutputs[value - 2] & 1;
            slot.RegAccessCamera2 = word;
        }
        return result;
    }
    if (output == 1) {
        if (value != 0 && value != 1) return -1;
        word = value ? word | kSecondOutputBit : word & ~kSecondOutputBit;
        const int32_t result = m.WriteReg(camera, reg::kMode, word);
        if (result == 1) {
            slot.ExtOut2Mode = slot.ExtOut2Nega = value;
            slot.RegAccessCamera2 = word;
        }
        return result;
    }
    return -1;
}

int GetPci2ExternalOutMode(const CameraSlot& slot, int output) {
    if (output == 1) return (slot.RegAccessCamera2 & kSecondOutputBit) ? 1 : 0;
    if (output != 0) return -1;
    // The inverse of the table in the setter: field 0 reads back as 4 and field 4 as 6. Fields 6
    // and 7 match no value and give -1.
    static constexpr int kValues[6] = {4, 5, 2, 3, 6, 7};
    const uint32_t bits = (slot.RegAccessCamera2 >> kFirstOutputShift) & 7;
    return bits < 6 ? kValues[bits] : -1;
}

int SetPci2ResetTrigger(int camera, int32_t value) {
    Pci2Module& m = Module();
    CameraSlot& slot = m.Slot(camera);
    // The reset trigger cannot be changed during slave synchronisation, not even switched off.
    if (slot.state == 0 || (slot.RegAccessCamera2 & kSlaveSyncBit)) return -1;
    if (value != 0 && value != 1) return -1;
    uint32_t word = slot.RegAccessCamera2 & ~(kSlaveSyncBit | kResetTriggerBit);
    if (value == 1) word |= kResetTriggerBit;
    const int32_t result = m.WriteReg(camera, reg::kMode, word);
    if (result == 1) {
        slot.live.ResetTrigger = value;
        slot.RegAccessCamera2 = word;
    }
    return result;
}

}  // namespace qlox_pci2
