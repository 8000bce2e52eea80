/*
 * Works out which frame sizes and record rates fit together when the sensor read-out must end
 * within one frame period, and keeps the module's copy of a camera's entries in step with the
 * camera. The limit handlers are arithmetic on Readout and the clock rate alone. Handlers that
 * talk to the camera take the module mutex and finish a pending transfer before they exchange
 * commands; RefreshVariableMode relies on its caller for the mutex. It leaves state and entry
 * number in the settings record, from which CurrentVariableSize later picks a size.
 */
#include "modules/camera_logic/variable_mode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "modules/camera_logic/camera_command.h"
#include "modules/camera_logic/camera_module.h"

namespace {

// Tells a camera kind without the variable mode apart from a failed request.
// HandleGetVariableRateList does not make the difference and answers -1 for both.
constexpr int kUnsupported = -2;
constexpr int kFailed = -1;

// The same clock in two types: the double keeps the fraction for the frame-rate limit and the
// exposure, the integer yields periods cut to whole clocks.
constexpr double kClockHz = 63000000.0;
constexpr uint32_t kClockHzInt = 63000000;
// Spare clocks at the end of a frame period. The size searches take back a step that leaves this
// many or fewer, and the frame-rate limit adds them to the read-out.
constexpr int64_t kMarginClocks = 5;
constexpr int32_t kMaxSide = 1024;
constexpr int32_t kWidthStep = 128;
constexpr int32_t kHeightStep = 16;

// The record rates of the variable mode, ascending.
constexpr std::array<int32_t, 72> kVariableRates = {
    60,     125,    250,    500,    600,    700,    800,    900,    1000,   1200,   1400,   1500,
    1800,   2000,   2100,   2400,   2500,   2800,   3000,   3500,   3600,   4000,   4200,   4500,
    5000,   5600,   6000,   6300,   7000,   7200,   7500,   8400,   9000,   10000,  12000,  12500,
    14000,  15000,  16800,  17500,  18000,  20000,  21000,  22500,  25000,  28000,  30000,  31500,
    35000,  36000,  37500,  42000,  45000,  50000,  52500,  60000,  62500,  63000,  70000,  75000,
    84000,  87500,  90000,  100000, 105000, 112500, 125000, 140000, 150000, 180000, 210000, 250000,
};
// Sensor variant 1 stops at this rate.
constexpr int32_t kVariant1FastestRate = 100000;
// Cameras set to the 50 Hz video standard offer 50 frames/s first.
constexpr int32_t kVideoStandardRate = 50;
// The extra place is for kVideoStandardRate, which is not in the table.
constexpr int kLongestRateList = static_cast<int>(kVariableRates.size()) + 1;

bool VariableKind(const CameraModule& m, int slot) {
    const uint32_t kind = m.Slot(slot).kind;
    return kind == 33 || kind == 34;
}

// One CameraCommand carries the request out and the answer back, so it is filled anew for each
// exchange and a caller can reuse its variable.
bool Exchange(CameraModule& m, int slot, uint32_t code, uint32_t a, uint32_t b, CameraCommand& reply) {
    reply = CameraCommand{code, a, b};
    return m.transport.SendCameraCommand(slot, reply) == 1;
}

// Frame period of a rate in whole clocks; the rate is positive.
int64_t PeriodClocks(int32_t rate) { return kClockHzInt / static_cast<uint32_t>(rate); }

// In clocks: 512 x 512 takes (16 + 7) * 512 / 2 + 150 = 6038.
double Readout(int32_t w, int32_t h) { return std::trunc((w / 32.0 + 7.0) * h / 2.0 + 150.0); }

// The largest side, in steps of `step` from two steps up, whose read-out
// (`readout` of the side, the other side held) fits the frame period.
template <typename ReadoutOfSide>
int32_t LargestSide(int64_t period, int32_t step, ReadoutOfSide readout) {
    // The loop runs one step too far and the return takes that step back. At 10000 frames/s the
    // period is 6300 clocks; with 512 rows the widths 256, 384 and 512 need 3990, 5014 and 6038,
    // 640 needs 7062, so the answer is 512. Past kMaxSide the same subtraction gives 1024.
    int32_t side = 2 * step;
    double r = readout(side);
    while (r < period - kMarginClocks && side <= kMaxSide) {
        side += step;
        r = readout(side);
        if (r >= period) break;
    }
    return side - step;
}

}  // namespace

uint32_t VariableReadoutClocks(int32_t width, int32_t height) {
    // Clamped at both ends because converting a double outside the range of uint32_t is undefined.
    const double r = Readout(width, height);
    return r <= 0 ? 0 : static_cast<uint32_t>(std::min(r, 4294967295.0));
}

int HandleGetVariableRateList(CameraModule& m, int slot, int32_t* rates, int32_t capacity) {
    ModuleLock lock(m);
    if (!lock.Owns()) return kFailed;
    if (m.transport.FinishPendingTransfer(slot) == -1) return kFailed;
    if (!VariableKind(m, slot) || !rates) return kFailed;
    const CameraSettings& s = m.settings[slot];
    // A capacity of 0 or less means the caller's buffer holds the full kLongestRateList entries.
    const int room = capacity > 0 ? std::min(capacity, kLongestRateList) : kLongestRateList;
    int count = 0;
    auto add = [&](int32_t rate) {
        if (count < room) rates[count++] = rate;
    };
    // Added before the table, so it takes the first place even when the room is short.
    if (s.MonitorStandard == 1) add(kVideoStandardRate);
    // Sensor variant 1 gets 64 of the 72 rates; the eight above 100000 are left out.
    for (int32_t rate : kVariableRates)
        if (s.SensorVariant != 1 || rate <= kVariant1FastestRate) add(rate);
    return count;
}

int HandleGetVariableResolutionLimit(int32_t rate, int32_t* width, int32_t* height) {
    if (rate <= 0) return kFailed;
    const int64_t p = PeriodClocks(rate);
    // The starting frame of 128 x 16 is not tested itself. At 60000 frames/s (1050 clocks) the
    // height grows to 128 with a read-out of 854; the width step to 256 would need 1110 and is
    // undone, which leaves 128 x 128.
    int32_t w = kWidthStep, h = kHeightStep;
    // Grow the frame square by square: the height up to the width, then the
    // width by one step, until the read-out no longer fits the period.
    for (;;) {
        const bool heightStep = h < w;
        if (heightStep)
            h += kHeightStep;
        else
            w += kWidthStep;
        auto undo = [&] {
            if (heightStep)
                h -= kHeightStep;
            else
                w -= kWidthStep;
        };
        const double r = Readout(w, h);
        if (r >= p) {
            undo();
            break;
        }
        if (h > kMaxSide) {
            h -= kHeightStep;
            break;
        }
        // Reached from 1024 x 1024 when the period still has room: the step to a width of 1152 is
        // taken back.
        if (w > kMaxSide) {
            w -= kWidthStep;
            break;
        }
        if (r >= p - kMarginClocks) {
            undo();
            break;
        }
    }
    if (width) *width = w;
    if (height) *height = h;
    return 1;
}

int HandleGetVariableWidthLimit(int32_t rate, int32_t height, int32_t* width) {
    if (rate <= 0) return kFailed;
    const int32_t w =
        LargestSide(PeriodClocks(rate), kWidthStep, [height](int32_t side) { return Readout(side, height); });
    if (width) *width = w;
    return 1;
}

int HandleGetVariableHeightLimit(int32_t rate, int32_t width, int32_t* height) {
    if (rate <= 0) return kFailed;
    const int32_t h =
        LargestSide(PeriodClocks(rate), kHeightStep, [width](int32_t side) { return Readout(width, side); });
    if (height) *height = h;
    return 1;
}

int HandleGetVariableFrameRateLimit(int32_t width, int32_t height) {
    // No frame, no rate: a size that is not positive would divide by zero.
    if (width <= 0 || height <= 0) return kFailed;
    // For 1024 x 1024 this is 20118 + 5 = 20123 clocks, which gives 3130 frames/s after
    // truncation.
    const double clocks = Readout(width, height) + kMarginClocks;
    return static_cast<int>(std::min<double>(std::trunc(kClockHz / clocks), 0x7FFFFFFF));
}

int HandleGetVariableSetting(CameraModule& m, int slot, int32_t n, int32_t* size, int32_t* position) {
    if (!VariableKind(m, slot)) return kUnsupported;
    if (!VariableEntryTables::ValidEntry(n)) return kFailed;
    // Answers from the module's copy without asking the camera, so it is as fresh as the last
    // ReadVariableSetting or HandleSetVariableSetting.
    const VariableEntryTables& t = m.variableEntries[slot];
    if (size) *size = static_cast<int32_t>(t.size[n]);
    if (position) *position = static_cast<int32_t>(t.position[n]);
    return static_cast<int32_t>(t.rate[n]);
}

int HandleSetVariableSetting(CameraModule& m, int slot, int32_t packed, int32_t size, int32_t position) {
    ModuleLock lock(m);
    if (!lock.Owns()) return kFailed;
    if (m.transport.FinishPendingTransfer(slot) == -1) return kFailed;
    if (!VariableKind(m, slot)) return kUnsupported;
    // Unsigned, so that the shift brings in zeros and the rate is the upper 24 bits: 256003 is
    // entry 3 at 1000 frames/s.
    const uint32_t word = static_cast<uint32_t>(packed);
    const int n = static_cast<int>(word & 0xFF);
    const int32_t rate = static_cast<int32_t>(word >> 8);
    // An entry the camera does not keep, or a rate of 0 (no frame period),
    // is refused before anything is written.
    if (!VariableEntryTables::ValidEntry(n) || rate <= 0) return kFailed;
    const uint32_t frame = static_cast<uint32_t>(size);
    const int32_t w = static_cast<int32_t>(frame >> 16), h = static_cast<int32_t>(frame & 0xFFFF);
    // What the read-out leaves of the frame period: at 1000 frames/s a 512 x 512 frame leaves
    // 63000 - 6038 = 56962 clocks.
    const double exposure = std::trunc(kClockHz / rate - Readout(w, h));

    VariableEntryTables& t = m.variableEntries[slot];
    // The module's tables take the new values before the camera has confirmed them.
    t.rate[n] = static_cast<uint32_t>(rate);
    t.period[n] = static_cast<uint32_t>(PeriodClocks(rate));
    t.size[n] = frame;
    t.position[n] = static_cast<uint32_t>(position);
    t.exposure[n] = static_cast<uint32_t>(static_cast<int64_t>(exposure));
    const uint32_t fields[5] = {t.rate[n], t.period[n], t.size[n], t.position[n], t.exposure[n]};
    int result = kFailed;
    // Each field goes out as its own command, with the entry number in the upper half of a and the
    // field number in the lower. All five are sent even if one fails, and the result is that of
    // the exposure, the last.
    for (uint32_t field = 0; field < 5; ++field) {
        CameraCommand r;
        const bool answered = Exchange(m, slot, CC_SET_VARIABLE_ENTRY, uint32_t(n) << 16 | field, fields[field], r);
        result = answered ? static_cast<int32_t>(r.a) : kFailed;
    }
    return result;
}

int HandleGetVariableCamMode(CameraModule& m, int slot, int32_t* state, int32_t* entry) {
    ModuleLock lock(m);
    if (!lock.Owns()) return kFailed;
    if (m.transport.FinishPendingTransfer(slot) == -1) return kFailed;
    if (!VariableKind(m, slot)) return kUnsupported;
    CameraCommand r;
    if (!Exchange(m, slot, CC_VARIABLE_MODE_STATE, 0, 0, r)) return kFailed;
    if (state) *state = static_cast<int32_t>(r.a);
    if (entry) *entry = static_cast<int32_t>(r.b & 0xFF);
    return static_cast<int32_t>(r.a);
}

void RefreshVariableMode(CameraModule& m, int slot) {
    CameraSettings& s = m.settings[slot];
    CameraCommand r;
    if (VariableKind(m, slot) && Exchange(m, slot, CC_VARIABLE_MODE_STATE, 0, 0, r)) {
        s.VariableModeState[0] = r.a;
        s.VariableModeState[1] = r.b & 0xFFFFFF;
    } else {
        // Zeroed so that a state from an earlier read cannot outlive a failed one;
        // CurrentVariableSize then takes the mode as off.
        s.VariableModeState[0] = 0;
        s.VariableModeState[1] = 0;
    }
}

int ReadVariableSetting(CameraModule& m, int slot, int n) {
    ModuleLock lock(m);
    if (!lock.Owns()) return kFailed;
    if (m.transport.FinishPendingTransfer(slot) == -1) return kFailed;
    if (!VariableKind(m, slot)) return kUnsupported;
    if (!VariableEntryTables::ValidEntry(n)) return kFailed;
    VariableEntryTables& t = m.variableEntries[slot];
    CameraCommand r;
    // Each reply is stored as it came; only the last read decides the result.
    const uint32_t entry = static_cast<uint32_t>(n);
    // The third argument selects the pair returned: 0 rate and period, 1 size and position, 2 the
    // exposure in a alone.
    Exchange(m, slot, CC_VARIABLE_ENTRY, entry, 0, r);
    t.rate[n] = r.a;
    t.period[n] = r.b;
    Exchange(m, slot, CC_VARIABLE_ENTRY, entry, 1, r);
    t.size[n] = r.a;
    t.position[n] = r.b;
    const bool last = Exchange(m, slot, CC_VARIABLE_ENTRY, entry, 2, r);
    t.exposure[n] = r.a;
    return last ? static_cast<int32_t>(r.a) : kFailed;
}

void ClearVariableEntry(CameraModule& m, int slot, int64_t n) {
    // The number is tested at its full 64 bits before it is narrowed; 0x100000001 would otherwise
    // become entry 1.
    if (VariableEntryTables::ValidEntry(n)) m.variableEntries[slot].Clear(static_cast<int>(n));
}

uint32_t CurrentVariableSize(CameraModule& m, int slot, int32_t rate) {
    const CameraSettings& s = m.settings[slot];
    if (s.VariableModeState[0] == 0) return 0;
    // In this state the size follows from the rate, not from an entry: 60000 frames/s gives 128 x
    // 128, packed as 0x00800080.
    if (s.VariableModeState[0] == 2) {
        int32_t w = 0, h = 0;
        if (HandleGetVariableResolutionLimit(rate, &w, &h) != 1) return 0;
        return static_cast<uint32_t>(w) << 16 | static_cast<uint32_t>(h);
    }
    const uint32_t n = s.VariableModeState[1];
    return VariableEntryTables::ValidEntry(n) ? m.variableEntries[slot].size[n] : 0;
}
