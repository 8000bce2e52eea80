// Record rate, shutter, trigger mode, colour balance, external
// synchronisation, external outputs and reset trigger: each setting is
// checked against the rate capability records and written into the
// board's mode word or control word, with the board's pauses.
#include "modules/pci_rho/rho_board_control.h"

#include <algorithm>

#include "driver_api/driver_proc.h"
#include "modules/pci_rho/rho_module.h"
#include "modules/pci_rho/rho_properties.h"
#include "modules/pci_rho/rho_rate_tables.h"
#include "platform/clock.h"

namespace qlox_rho {

namespace {

// In the mode word the rate code takes bits 0-7, the exposure bits 8-23 and the strobe bit 31. The
// capability records hold their codes already in these positions, so they are OR-ed in without
// shifting.
constexpr uint32_t kModeRateMask = 0xFFu;
constexpr uint32_t kModeExposureMask = 0xFFFFu << 8;
constexpr uint32_t kModeStrobe = 0x80000000u;
constexpr uint32_t kControlSyncBits = 0xFu << 21;  // bits 21-24

constexpr uint32_t kSyncCommand = 16;
constexpr uint32_t kExternalPeriod = 48;       // board register: ticks of one external period
constexpr uint32_t kSyncSettlingBit = 1u << 10;  // register 4, while the input settles
constexpr uint32_t kSyncSettleMs = 100;
constexpr uint32_t kSyncSettleLimitMs = 1000;
// Frequency is this clock divided by the measured ticks: 87040 ticks are 500 frames a second.
constexpr double kPeriodClock = 43520000.0;  // external period ticks per second

constexpr int32_t kDefaultRate = 500;
// Width in the upper 16 bits, height in the lower 16, the packing that SetLiveResolution takes
// apart.
constexpr int32_t kFullFrame = 512 << 16 | 512;

bool Running(const CameraSlot& slot) { return slot.state != 0; }

// Writes the register only. The stored copy, RegAccessCamera2, is the caller's to keep in step;
// most setters here update it only after this returns 1.
int32_t WriteControl(int camera, uint32_t word) { return Module().WriteReg(camera, reg::kControl, word); }

// Keeps the packed resolution and the separate width and height in agreement; change them through
// here.
void SetLiveResolution(LiveInfo& live, int32_t resolution) {
    live.Resolution = resolution;
    live.FrameWidth = resolution >> 16;
    live.FrameHeight = resolution & 0xFFFF;
}

// Adding one half before truncating rounds correctly only for quotients that are not negative. The
// caller rules out a zero divisor.
int32_t RoundedDivide(double a, double b) { return static_cast<int32_t>(a / b + 0.5); }

// The record rate and frame height the board runs at for an external
// frequency (60-32000 frames a second).
std::pair<int32_t, int32_t> SyncRateAndHeight(int32_t f) {
    struct Step {
        int32_t upTo, rate, height;
    };
    // Must stay in ascending order because the first step that is not below the frequency wins:
    // 750 runs at 1000 with 512 lines, 3000 at 4000 with 256 lines.
    static constexpr Step kSteps[] = {{60, 60, 512},       {125, 125, 512},     {250, 250, 512},
                                      {500, 500, 512},     {1000, 1000, 512},   {2000, 2000, 512},
                                      {4000, 4000, 256},   {8000, 8000, 128},   {16000, 16000, 64},
                                      {32000, 32000, 32}};
    for (const Step& s : kSteps)
        if (f <= s.upTo) return {s.rate, s.height};
    return {32000, 32};
}

// Back to the board's own clock: 512 x 512 at 500 frames a second.
void InternalClockDefaults(int camera, int32_t frameRate) {
    CameraSlot& slot = Module().Slot(camera);
    SetLiveResolution(slot.live, kFullFrame);
    SetPciResolution(camera, static_cast<uint32_t>(kFullFrame));
    SetPciRecordRate(camera, kDefaultRate);
    // Replaces the rate that SetPciRecordRate may have stored. It has to come before the shutter
    // call, which picks the allowed shutters by live.FrameRate.
    slot.live.FrameRate = frameRate;
    slot.live.ShutterSpeed = kDefaultRate;
    SetPciShutterSpeed(camera, kDefaultRate);
}

// After the synchronisation input was switched on: the board measures the
// external period, and the rate, height and exposure follow it.
void FollowExternalPeriod(int camera) {
    RhoModule& m = Module();
    CameraSlot& slot = m.Slot(camera);
    auto& clock = kdx::Clock::Instance();
    const uint64_t since = clock.NowMs();
    // Polls the status for at least 100 ms before the settling bit is believed.
    while (clock.NowMs() - since < kSyncSettleMs) {
        m.ReadReg(camera, reg::kMemoryStatus);
        BoardPause(1);
    }
    // A board that never ends settling is given up on, not waited for forever.
    const uint64_t settling = clock.NowMs();
    while (static_cast<uint32_t>(m.ReadReg(camera, reg::kMemoryStatus)) & kSyncSettlingBit) {
        if (clock.NowMs() - settling > kSyncSettleLimitMs) break;
        BoardPause(1);
    }
    m.WriteReg(camera, reg::kCommand, 0);
    const uint32_t r = static_cast<uint32_t>(m.ReadReg(camera, kExternalPeriod));
    // A period of 0 ticks would divide by zero; it counts as frequency 0 and so takes the fallback
    // below.
    const int32_t frequency = r == 0 ? 0 : RoundedDivide(kPeriodClock, r);
    // The table starts at 60. The frequency is already rounded, so 59.5 still counts as 60 and is
    // followed, while 59.4 falls back to the board's own clock.
    if (frequency <= 59) {
        InternalClockDefaults(camera, 1);
        return;
    }
    const int32_t cap = RateCap(slot.MaxfrateType);
    // Compares the unrounded frequency, so a cap of 2000 is already exceeded at 21759 ticks, about
    // 2000.09, although that rounds to 2000.
    if (kPeriodClock / r > cap) {
        // Faster than the board records: leave synchronisation.
        slot.settings.RegAccessCamera2 &= ~(kControlSyncBits | kControlBoardBits);
        slot.live.SlaveMode = 0;
        // The board leaves synchronisation first; the default rate, resolution and shutter are set
        // after that, with the sync input bit already clear in the stored word that
        // SetPciShutterSpeed looks at.
        WriteControl(camera, slot.settings.RegAccessCamera2);
        SetLiveResolution(slot.live, kFullFrame);
        SetPciRecordRate(camera, kDefaultRate);
        BoardPause(30);
        SetPciResolution(camera, static_cast<uint32_t>(kFullFrame));
        SetPciShutterSpeed(camera, kDefaultRate);
        BoardPause(30);
        return;
    }
    const auto [rate, height] = SyncRateAndHeight(frequency);
    SetPciRecordRate(camera, rate);
    // The board runs at the table rate, but the live record keeps the measured frequency: at 750
    // the board is set to 1000 and FrameRate says 750. It must follow the SetPciRecordRate call,
    // which stores the table rate.
    slot.live.FrameRate = frequency;
    SetLiveResolution(slot.live, 512 << 16 | height);
    SetPciResolution(camera, static_cast<uint32_t>(slot.live.Resolution));

    uint32_t exposure = PeriodExposure(frequency);
    if (const RateCapability* rec = FindRateRecord(rate); rec && frequency > rate) {
        for (int32_t i = 0; i < rec->shutterCount; ++i)
            if (rec->shutters[static_cast<size_t>(i)] == frequency)
                exposure = static_cast<uint32_t>(rec->exposures[static_cast<size_t>(i)]);
    }
    slot.live.ShutterSpeed = frequency;
    const uint32_t word = (slot.settings.RegAccessCamera1 & ~kModeExposureMask) | exposure;
    // The stored word keeps the strobe bit clear, so later words built from it start with the
    // strobe low.
    slot.settings.RegAccessCamera1 = word & ~kModeStrobe;
    StrobedModeWrite(camera, word);

    // One fortieth of the period, rounded to nearest: 87040 ticks give 2176. The sum is taken in
    // 64 bits so that it cannot wrap. At 60 frames a second and above the quotient stays below
    // 18300, well inside its 16 bits.
    const uint32_t divider = static_cast<uint32_t>((uint64_t{r} + 20) / 40) & 0xFFFFu;
    slot.settings.RegAccessCamera2 = (slot.settings.RegAccessCamera2 & ~kControlSyncDividerMask) | divider << 4;
    WriteControl(camera, slot.settings.RegAccessCamera2);
}

// The board of the first camera without a synchronisation input: what a
// slave camera runs at.
const CameraSlot* SyncReference() {
    // Cameras count from 1, and the lowest-numbered match wins. The result points into the
    // module's own slot, and is null when each board has a synchronisation input.
    RhoModule& m = Module();
    for (int i = 1; i <= m.boardCount; ++i)
        if (!m.Slot(i).externalSync) return &m.Slot(i);
    return nullptr;
}

}  // namespace

// Writes the word with the strobe low, high and low again, pausing after each write, so that the
// board sees one pulse. The incoming strobe bit does not matter. The first write that fails ends
// the sequence with -1, and the stored mode word is left to the caller.
int StrobedModeWrite(int camera, uint32_t word) {
    RhoModule& m = Module();
    const uint32_t values[3] = {word & ~kModeStrobe, word | kModeStrobe, word & ~kModeStrobe};
    for (uint32_t v : values) {
        if (m.WriteReg(camera, reg::kMode, v) != 1) return -1;
        BoardPause(1);
    }
    return 1;
}

// Limits the rate to what the camera type allows and needs a capability record for exactly that
// rate. The exposure already set is kept when it fits into the new frame period.
int SetPciRecordRate(int camera, int32_t rate) {
    CameraSlot& slot = Module().Slot(camera);
    rate = std::min(rate, RateCap(slot.MaxfrateType));
    const RateCapability* rec = FindRateRecord(rate);
    if (!rec) return -1;
    // The first exposure in a record is used as the longest one the rate permits.
    const uint32_t longest = static_cast<uint32_t>(rec->exposures[0]);
    const uint32_t code = static_cast<uint32_t>(rec->rateCode);
    uint32_t word = slot.settings.RegAccessCamera1;
    // Without a running camera the board gets the rate with its longest exposure in one plain
    // write. The stored mode word and the live record stay as they were.
    if (!Running(slot)) {
        word = (word & ~(kModeExposureMask | kModeRateMask)) | longest | code;
        return Module().WriteReg(camera, reg::kMode, word) == 1 ? 1 : -1;
    }
    uint32_t exposure = word & kModeExposureMask;
    // A higher rate has a shorter frame, so an exposure that no longer fits is cut to the longest
    // allowed and the shutter then equals the rate.
    if (longest < exposure) {
        exposure = longest;
        slot.live.ShutterSpeed = rate;
    }
    word = (word & ~(kModeExposureMask | kModeRateMask)) | exposure | code;
    // Compared with the live record, not with the board. After external synchronisation FrameRate
    // may be a measured 750 while the board runs at 1000, so a request for 1000 is still written.
    if (rate == slot.live.FrameRate) return 1;
    if (StrobedModeWrite(camera, word) != 1) return -1;
    // Stored only after the board took the whole pulse, so a failed write leaves the old word and
    // rate in place.
    slot.settings.RegAccessCamera1 = word;
    slot.live.FrameRate = rate;
    return 1;
}

int SetPciShutterSpeed(int camera, int32_t shutter) {
    CameraSlot& slot = Module().Slot(camera);
    if (!Running(slot)) return -1;
    LiveInfo& live = slot.live;
    // FrameRate may be a measured external frequency with no record of its own, so it is snapped
    // to a table rate and limited before the lookup.
    const RateCapability* rec = FindRateRecord(std::min(SnapRateUp(live.FrameRate), RateCap(slot.MaxfrateType)));
    if (!rec) return -1;
    const int32_t snapped = SnapShutterUp(shutter);
    // A shutter the rate does not allow becomes one whole frame period.
    int32_t reported = live.FrameRate;
    uint32_t exposure = PeriodExposure(live.FrameRate);
    for (int32_t i = 0; i < rec->shutterCount; ++i)
        if (rec->shutters[static_cast<size_t>(i)] == snapped) {
            // The match is made on the snapped shutter, but the live record reports the value the
            // caller asked for.
            reported = shutter;
            exposure = static_cast<uint32_t>(rec->exposures[static_cast<size_t>(i)]);
            break;
        }
    // Under external synchronisation the real frame period can be longer than the record's. With
    // 750 measured and a record for 1000, a shutter below 1000 exposes for the whole period of
    // 750.
    if ((slot.settings.RegAccessCamera2 & kControlSyncInput) && reported < rec->rate) {
        exposure = PeriodExposure(live.FrameRate);
        live.ShutterSpeed = live.FrameRate;
    } else {
        live.ShutterSpeed = reported;
    }
    const uint32_t word = (slot.settings.RegAccessCamera1 & ~kModeExposureMask) | exposure;
    slot.settings.RegAccessCamera1 = word & ~kModeStrobe;
    if (StrobedModeWrite(camera, word) != 1) return -1;
    live.ShutterSpeed = reported;
    return 1;
}

// The top byte of the code is the mode. For 0x4000000 and 0x7000000 the lower 24 bits carry a
// frame count; the other modes must match their code exactly. The choice ends up in the trigger
// bits of the control word.
int SetPciTriggerMode(int camera, int32_t code) {
    CameraSlot& slot = Module().Slot(camera);
    if (!Running(slot)) return -1;
    const uint32_t c = static_cast<uint32_t>(code);
    const uint32_t top = c & 0xFF000000u;
    const bool withFrame = top == 0x4000000u || top == 0x7000000u;  // manual, random manual
    uint32_t bits = 0;
    switch (c) {
    case 0: bits = 0; break;
    case 0x1000000u: bits = 1; break;
    case 0x2000000u: bits = 2; break;
    case 0x3000000u: bits = 3; break;
    case 0x6000000u: bits = 4; break;
    case 0x8000001u: bits = 5; break;
    case 0x8000002u: bits = 6; break;
    case 0x8000003u: bits = 7; break;
    // The two modes with a frame count give the board the same bits as 0x1000000 and 0x6000000;
    // the difference lives only in the live record.
    default:
        if (top == 0x4000000u) bits = 1;
        else if (top == 0x7000000u) bits = 4;
        else return -1;
    }
    const uint32_t word = (slot.settings.RegAccessCamera2 & ~kControlTriggerMask) | bits;
    if (WriteControl(camera, word) != 1) return -1;
    slot.settings.RegAccessCamera2 = word;
    LiveInfo& live = slot.live;
    // The count is stripped from the stored mode: 0x4000064 is kept as mode 0x4000000 with
    // ManualAfterFrame 100.
    live.TriggerMode = static_cast<int32_t>(withFrame ? top : c);
    if (withFrame) {
        const int32_t after = static_cast<int32_t>(c & 0xFFFFFFu);
        // A count of 0 becomes 1, and the count stays below MaxFrame.
        live.ManualAfterFrame = std::min(after == 0 ? 1 : after, live.MaxFrame - 1);
    }
    return 1;
}

// The top byte selects head preset 0, head preset 1 or the user balance (2); the lower three bytes
// are red, green and blue. 0x2102030 asks for user factors 16, 32 and 48. The result goes into the
// tone tables, not into a board register.
int SetPciColorTemperature(int camera, int32_t value) {
    CameraSlot& slot = Module().Slot(camera);
    if (slot.HardWareType == kMonochromeKind) return DP_RESULT_UNSUPPORTED;
    if (!Running(slot)) return -1;
    const uint32_t v = static_cast<uint32_t>(value);
    const uint32_t index = v >> 24;
    const std::array<uint8_t, 3> asked = {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                                          static_cast<uint8_t>(v)};
    LiveInfo& live = slot.live;
    std::array<uint8_t, 3> applied{};
    if (index == 0 || index == 1) {
        applied = slot.headPresets[index];
    } else if (index == 2) {
        // One factor above 63 rejects all three. The call still succeeds and applies the user
        // balance stored earlier.
        if (asked[0] <= 63 && asked[1] <= 63 && asked[2] <= 63) live.UserColorBalance = asked;
        applied = live.UserColorBalance;
    } else {
        return -1;
    }
    live.ColorBalance = applied;
    for (size_t i = 0; i < 3; ++i) slot.settings.ColorBalanceWords[i] = applied[i];
    live.ColorTempreture = static_cast<int32_t>(index);
    // Comes last, once the balance words hold the new factors.
    RecomputeCameraLut(camera);
    return 1;
}

// Answers in the format SetPciColorTemperature takes, index in the top byte and factors below, so
// the result can be handed back to it.
int GetPciColorTemperature(int camera) {
    CameraSlot& slot = Module().Slot(camera);
    if (slot.HardWareType == kMonochromeKind) return DP_RESULT_UNSUPPORTED;
    const LiveInfo& rec = GetterRecord(slot);
    auto pack = [](const std::array<uint8_t, 3>& rgb) {
        return static_cast<int32_t>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
    };
    switch (rec.ColorTempreture) {
    case 0: return pack(slot.headPresets[0]);
    case 1: return 0x1000000 | pack(slot.headPresets[1]);
    case 2:
        // This getter also writes: the user factors are copied into the balance words, without
        // recomputing the tables.
        for (size_t i = 0; i < 3; ++i) slot.settings.ColorBalanceWords[i] = rec.UserColorBalance[i];
        return 0x2000000 | pack(rec.UserColorBalance);
    default: return -1;
    }
}

// Mode 0 runs on the board's own clock, 1 and 2 make the board a slave that copies the settings of
// a reference board, and 3 and 4 follow the external input. Boards without that input and modes
// outside 0-4 are ignored without a result.
void SetPciSyncMode(int camera, int32_t mode) {
    RhoModule& m = Module();
    CameraSlot& slot = m.Slot(camera);
    if (!slot.externalSync || mode < 0 || mode > 4) return;
    LiveInfo& live = slot.live;
    // A reference to the stored word: each change below is visible at once to the functions called
    // from here, before the register is written.
    uint32_t& control = slot.settings.RegAccessCamera2;
    if (mode <= 2) {
        // Has to be read before the next statement clears the bit.
        const bool wasSynchronised = control & kControlSyncInput;
        // Clearing the input bit before the defaults are restored matters, because
        // SetPciShutterSpeed would otherwise still apply its rule for external synchronisation.
        control &= ~(kControlSyncInput | kControlResetTrigger | kControlBoardBits);
        // The reset trigger is rebuilt from the live record, which remembers the user's choice.
        if (live.ResetTrigger == 1) control |= kControlResetTrigger;
        if (wasSynchronised) {
            SetLiveResolution(live, kFullFrame);
            SetPciRecordRate(camera, kDefaultRate);
            SetPciShutterSpeed(camera, kDefaultRate);
            if (mode != 0) live.FrameRate = kDefaultRate;
            SetPciResolution(camera, static_cast<uint32_t>(kFullFrame));
        }
    }
    if (mode == 0) {
        live.SlaveMode = 0;
        control &= ~kControlSlave;
        WriteControl(camera, control);
        return;
    }
    if (mode <= 2) {
        const CameraSlot* reference = SyncReference();
        // A board never copies itself. Mode 1 copies only from an open reference, mode 2 also from
        // a closed one; without a match the board keeps its settings and still becomes a slave.
        if (reference && reference != &slot && (mode == 2 || reference->open)) {
            const LiveInfo ref = reference->live;
            SetPciRecordRate(camera, ref.FrameRate);
            SetLiveResolution(live, ref.Resolution);
            SetPciResolution(camera, static_cast<uint32_t>(ref.Resolution));
            // After the rate, because the allowed shutters depend on the frame rate now in the
            // live record.
            SetPciShutterSpeed(camera, ref.ShutterSpeed);
        }
        live.SlaveMode = 1;
        control |= kControlSlave;
        // This bit is the only difference between modes 1 and 2 in the control word, and likewise
        // between 3 and 4.
        if (mode == 2) control |= kControlSecondSync;
        else control &= ~kControlSecondSync;
        WriteControl(camera, control);
        return;
    }
    control = (control & ~kControlSyncBits) | kControlSyncInput | kControlSlave | (mode == 4 ? kControlSecondSync : 0);
    live.SlaveMode = 1;
    const bool written = WriteControl(camera, control) == 1;
    // The command goes out even when the control write failed, but the period is followed only
    // after a successful one. FollowExternalPeriod sets the command register back to 0 before it
    // reads the period.
    m.WriteReg(camera, reg::kCommand, kSyncCommand);
    if (written) FollowExternalPeriod(camera);
}

// Switches an external input back on without measuring again: the control bits are rebuilt, the
// command is sent, and the resolution in the live record is applied after a pause. Type 4 sets the
// second sync bit; other types leave it clear.
void ResumeExternalSync(int camera, int type) {
    RhoModule& m = Module();
    CameraSlot& slot = m.Slot(camera);
    if (!slot.externalSync || !Running(slot)) return;
    const uint32_t word = (slot.settings.RegAccessCamera2 & ~kControlSyncBits) | kControlSyncInput | kControlSlave |
                          (type == 4 ? kControlSecondSync : 0);
    slot.live.SlaveMode = 1;
    const bool written = WriteControl(camera, word) == 1;
    m.WriteReg(camera, reg::kCommand, kSyncCommand);
    BoardPause(33);
    slot.settings.RegAccessCamera2 = word;
    if (written) SetPciResolution(camera, static_cast<uint32_t>(slot.live.Resolution));
}

// Output 0 takes the values 2-7 and output 1 takes 0 or 1. A refused value or a failed write
// leaves the stored word and the mode fields unchanged.
int SetPciExternalOut(int camera, int32_t output, int32_t value) {
    CameraSlot& slot = Module().Slot(camera);
    if (!Running(slot)) return -1;
    CameraSettings& s = slot.settings;
    uint32_t word = s.RegAccessCamera2;
    if (output == 0) {
        struct Out1 {
            int32_t value;
            uint32_t bits;
            int32_t code;
        };
        // Each row gives the caller's value, its control bits and a two-bit code. The code's upper
        // bit becomes ExtOut1Mode and the lower one ExtOut1Nega: value 5 has code 1, so mode 0 and
        // nega 1. Values 2 and 6 share code 2 and differ only in the control bits.
        static constexpr Out1 kOut1[] = {{2, 0x8000000u, 2}, {3, 0xC000000u, 3}, {4, 0u, 0},
                                         {5, 0x4000000u, 1}, {6, 0x10000000u, 2}, {7, 0x14000000u, 3}};
        const auto it = std::find_if(std::begin(kOut1), std::end(kOut1), [value](const Out1& o) { return o.value == value; });
        if (it == std::end(kOut1)) return -1;
        word = (word & ~kControlOut1Mask) | it->bits;
        if (WriteControl(camera, word) != 1) return -1;
        s.ExtOut1Mode = (it->code >> 1) & 1;
        s.ExtOut1Nega = it->code & 1;
    } else if (output == 1) {
        if (value != 0 && value != 1) return -1;
        word = value ? (word | kControlOut2) : (word & ~kControlOut2);
        if (WriteControl(camera, word) != 1) return -1;
        s.ExtOut2Mode = s.ExtOut2Nega = value;
    } else {
        return -1;
    }
    s.RegAccessCamera2 = word;
    return 1;
}

int GetPciExternalOut(int camera, int32_t output) {
    // Answers from the stored control word without reading the board, so it also works while the
    // camera is not running.
    const uint32_t word = Module().Slot(camera).settings.RegAccessCamera2;
    if (output == 1) return (word & kControlOut2) ? 1 : 0;
    if (output != 0) return -1;
    // The reverse of the kOut1 table in SetPciExternalOut; a new value has to be added in both
    // places. Bit patterns outside the table give -1.
    switch (word & kControlOut1Mask) {
    case 0: return 4;
    case 0x4000000u: return 5;
    case 0x8000000u: return 2;
    case 0xC000000u: return 3;
    case 0x10000000u: return 6;
    case 0x14000000u: return 7;
    default: return -1;
    }
}

int SetPciResetTrigger(int camera, int32_t value) {
    CameraSlot& slot = Module().Slot(camera);
    if (!Running(slot)) return -1;
    uint32_t word = slot.settings.RegAccessCamera2;
    // The reset trigger cannot be changed while the external input drives the board, whatever the
    // value.
    if (word & kControlSyncInput) return -1;
    if (value != 0 && value != 1) return -1;
    word &= ~(kControlSyncInput | kControlResetTrigger);
    if (value == 1) word |= kControlResetTrigger;
    if (WriteControl(camera, word) != 1) return -1;
    slot.settings.RegAccessCamera2 = word;
    // SetPciSyncMode reads this to restore the control bit when it is asked for modes 0 to 2.
    slot.live.ResetTrigger = value;
    return 1;
}

}  // namespace qlox_rho
