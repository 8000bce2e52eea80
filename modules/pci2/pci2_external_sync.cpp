// External synchronisation: the modes of the synchronisation input, the
// slave synchronisation that follows the signal's measured period (frame
// size, rate class and line time chosen from it), and its re-entry at open
// and on going live.
#include <algorithm>

#include "modules/pci2/pci2_module.h"
#include "platform/clock.h"

namespace qlox_pci2 {

namespace {

constexpr uint32_t kSyncInputBit = 1u << 23;
constexpr uint32_t kSyncSecondBit = 1u << 24;
constexpr uint32_t kSyncBits = 0xFu << 21;  // bits 21-24
constexpr uint32_t kResetTriggerBit = 1u << 22;
constexpr uint32_t kConfigurationBits = 0xE0000000u;
constexpr uint32_t kSyncChangeBit = 1u << 10;
// Signal periods are counted in ticks of this clock, so rate = clock / period: 158400 ticks are
// 250 Hz.
constexpr uint32_t kBoardClockHz = 39600000;
constexpr uint32_t kSlowestPeriod = 1320000;  // 30 Hz
constexpr uint64_t kSyncSettleLimitMs = 1000;

// Rounds to nearest, where plain division would cut off: 39600000 / 661000 is 59.9 and gives 60.
// `b` must not be 0.
uint32_t RoundedQuotient(uint32_t a, uint32_t b) { return (a + b / 2) / b; }

// Changes the live block only; callers pass Resolution to SetPci2Resolution afterwards. Width sits
// in the upper 16 bits, height in the lower.
void FullFrame(LiveInfo& live) {
    live.FrameWidth = 512;
    live.FrameHeight = 480;
    live.Resolution = 512 << 16 | 480;
}

// The word that leaves slave synchronisation.
uint32_t LeftSlaveWord(const CameraSlot& slot) {
    // Bit 22 survives only while ResetTrigger is 1; the input bits 23 and 24 are left for the
    // caller to settle.
    uint32_t clear = kSlaveSyncBit | kConfigurationBits;
    if (slot.live.ResetTrigger != 1) clear |= kResetTriggerBit;
    return slot.RegAccessCamera2 & ~clear;
}

// Waits for the board to notice the new synchronisation: bit 10 of register
// 4 rises (looked for up to 100 ms) and falls again; then the board's
// period measurement in register 48.
uint32_t MeasureSyncPeriod(int camera) {
    // Expects the mode word to be written already. If the bit never rises, the first loop times
    // out and the register is read all the same, so the caller must judge the period.
    Pci2Module& m = Module();
    auto& clock = kdx::Clock::Instance();
    auto changing = [&] { return (static_cast<uint32_t>(m.ReadReg(camera, reg::kStatus)) & kSyncChangeBit) != 0; };
    uint64_t since = clock.NowMs();
    while (!changing() && clock.NowMs() - since <= 100) {
    }
    // The module would wait without end for a board whose bit stays up.
    since = clock.NowMs();
    while (changing() && clock.NowMs() - since <= kSyncSettleLimitMs) BoardPause(1);
    // Ends the command 16 that both callers gave before measuring.
    m.WriteReg(camera, reg::kCommand, 0);
    return static_cast<uint32_t>(m.ReadReg(camera, reg::kSyncPeriod));
}

// Sorts the period into three cases: no usable signal, too fast for the board, or followed. The
// slot's mode word must already hold the slave bits, because the second case clears them there.
void FollowSignal(int camera, uint32_t period) {
    Pci2Module& m = Module();
    CameraSlot& slot = m.Slot(camera);
    LiveInfo& live = slot.live;
    uint32_t fastest = 10000;
    switch (slot.MaxfrateType) {
    case 1: fastest = 2000; break;
    case 2: fastest = 1000; break;
    case 3: fastest = 500; break;
    default: break;
    }
    // The shortest period allowed: 3960 ticks at 10000 frames/s, 79200 at 500.
    const uint32_t limit = RoundedQuotient(kBoardClockHz, fastest);
    // Ruling out 0 here also protects the division by the period further down.
    if (period == 0 || period > kSlowestPeriod) {
        // No signal, or one below 30 Hz: free-running at 250 frames/s.
        FullFrame(live);
        SetPci2RecordRate(camera, 250);
        SetPci2Resolution(camera, static_cast<uint32_t>(live.Resolution));
        // Set after the rate call, so FrameRate reads 1 although 250 was requested.
        live.FrameRate = 1;
        live.ShutterSpeed = 250;
        SetPci2ShutterSpeed(camera, 250);
        return;
    }
    if (period < limit) {
        // Faster than the board allows: slave synchronisation is left.
        slot.RegAccessCamera2 = LeftSlaveWord(slot) & kModeWordKeepMask;
        live.SlaveMode = 0;
        m.WriteReg(camera, reg::kMode, slot.RegAccessCamera2);
        FullFrame(live);
        SetPci2RecordRate(camera, 250);
        BoardPause(30);
        SetPci2Resolution(camera, static_cast<uint32_t>(live.Resolution));
        SetPci2ShutterSpeed(camera, 250);
        BoardPause(30);
        return;
    }
    // The period now lies between the limit and kSlowestPeriod, so the rate is within 30 to 10000.
    const uint32_t rate = RoundedQuotient(kBoardClockHz, period);
    struct Class {
        uint32_t upTo, width, height;
        int32_t rate;
    };
    // Must stay sorted by rising upTo: the search takes each class's lower bound from the entry
    // before it.
    static constexpr Class kClasses[] = {{30, 512, 480, 30},     {60, 512, 480, 60},     {125, 512, 480, 125},
                                         {250, 512, 480, 250},   {500, 512, 240, 500},   {1000, 256, 240, 1000},
                                         {2000, 256, 120, 2000}, {3000, 128, 120, 3000}, {5000, 128, 80, 5000},
                                         {10000, 128, 32, 10000}};
    // A rate outside the classes keeps the frame, and its "class" is the period.
    auto rateClass = static_cast<int32_t>(period);
    uint32_t from = 30;
    for (const Class& c : kClasses) {
        // A period of 120000 ticks gives rate 330, which falls in 251 to 500: the frame becomes
        // 512 x 240 and the class 500.
        if (rate >= from && rate <= c.upTo) {
            live.FrameWidth = static_cast<int>(c.width);
            live.FrameHeight = static_cast<int>(c.height);
            live.Resolution = static_cast<int>(c.width << 16 | c.height);
            rateClass = c.rate;
            break;
        }
        from = c.upTo + 1;
    }
    SetPci2RecordRate(camera, rateClass);
    // The board is set by class, but FrameRate keeps the measured rate, 330 in the example, and
    // the shutter is matched to that too.
    live.FrameRate = static_cast<int>(rate);
    SetPci2Resolution(camera, static_cast<uint32_t>(live.Resolution));
    MatchPci2ShutterSpeed(camera, static_cast<int32_t>(rate));
    // These values equal the frame widths of the class table, so a change there must be repeated
    // here.
    uint32_t lineTicks = 512;
    if (rateClass == 1000 || rateClass == 2000) lineTicks = 256;
    else if (rateClass == 3000 || rateClass == 5000 || rateClass == 10000) lineTicks = 128;
    // For period 120000 and 512 ticks this is 118992 / 556 = 214. The period is at least 3960
    // here, so the subtraction cannot go below zero.
    m.WriteReg(camera, reg::kLineTime, ((period - 1008) / (lineTicks + 44)) & 0xFFFF);
}

}  // namespace

// Returns -2 for a board without slave synchronisation and -1 in state 0, for a mode outside 0 to
// 4 or when the mode write fails.
int SetPci2ExternalSyncMode(int camera, int32_t mode) {
    Pci2Module& m = Module();
    CameraSlot& slot = m.Slot(camera);
    if (!slot.slaveCapable) return -2;
    if (slot.state == 0) return -1;
    if (mode < 0 || mode > 4) return -1;
    LiveInfo& live = slot.live;
    // Following a signal may have shrunk the frame, so leaving it restores the full frame and 250
    // frames/s.
    if (mode <= 2 && (slot.RegAccessCamera2 & kSlaveSyncBit)) {
        slot.RegAccessCamera2 = LeftSlaveWord(slot);
        FullFrame(live);
        if (mode == 0) SetPci2RecordRate(camera, 250);
        else live.FrameRate = 250;
        SetPci2ShutterSpeed(camera, 250);
        SetPci2Resolution(camera, static_cast<uint32_t>(live.Resolution));
    }
    // Read after the block above, or the slave bit cleared there would be written back.
    uint32_t word = slot.RegAccessCamera2;
    switch (mode) {
    case 0:
        live.SlaveMode = 0;
        word &= ~kSyncInputBit;
        break;
    case 1:
        live.SlaveMode = 1;
        word = (word | kSyncInputBit) & ~kSyncSecondBit;
        break;
    case 2:
        live.SlaveMode = 1;
        word |= kSyncInputBit | kSyncSecondBit;
        break;
    default:
        live.SlaveMode = 1;
        // Mode 3 sets bits 21 and 23, mode 4 also bit 24: the inputs of modes 1 and 2 with the
        // slave bit added.
        word = (word & ~kSyncBits) | (mode == 3 ? 0xA00000u : 0x1A00000u);
        break;
    }
    const int32_t result = m.WriteReg(camera, reg::kMode, word);
    if (mode >= 3) {
        m.WriteReg(camera, reg::kCommand, 16);
        BoardPause(33);
    }
    // Must precede FollowSignal, which edits the stored word when the signal is too fast.
    slot.RegAccessCamera2 = word;
    if (result != 1) return -1;
    // Only modes 3 and 4 get here with the slave bit set. FollowSignal may still drop slave mode,
    // and the result stays 1; SlaveMode then reads 0.
    if (word & kSlaveSyncBit) FollowSignal(camera, MeasureSyncPeriod(camera));
    return result;
}

// Unlike the mode setter, this keeps the frame size and rate already in the settings. Any mode
// other than 4 is entered as mode 3.
int EnterPci2ExternalSync(int camera, int mode) {
    Pci2Module& m = Module();
    CameraSlot& slot = m.Slot(camera);
    if (!slot.slaveCapable) return -2;
    if (slot.state == 0) return -1;
    // The mask clears bits 21 to 24 first, so the addition cannot carry into other bits.
    const uint32_t word = (slot.RegAccessCamera2 & 0xFE1FFFFFu) + (mode == 4 ? 0x1A00000u : 0xA00000u);
    slot.live.SlaveMode = 1;
    const int32_t result = m.WriteReg(camera, reg::kMode, word);
    m.WriteReg(camera, reg::kCommand, 16);
    BoardPause(33);
    slot.RegAccessCamera2 = word;
    if (result != 1) return -1;
    // The period is not used; the call waits for the board to settle and ends command 16 before
    // the resolution is set again.
    MeasureSyncPeriod(camera);
    SetPci2Resolution(camera, static_cast<uint32_t>(slot.live.Resolution));
    return result;
}

}  // namespace qlox_pci2
