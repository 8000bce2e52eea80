// Camera properties: the get and set table of DP_GET_PROPERTY and
// DP_SET_PROPERTY, and the workers for rate, resolution, shutter, colour
// temperature, external synchronisation, external outputs and reset trigger.
#include <algorithm>

#include "driver_api/driver_proc.h"
#include "modules/pci_rho/access/pci_board_access.h"
#include "modules/pci_sig/sig_module.h"
#include "modules/pci_sig/sig_rate_tables.h"
#include "modules/pci_sig/sig_variable.h"
#include "platform/clock.h"

namespace qlox_sig {

namespace {

// Reads and changes the camera's properties by number, passing each change to a worker that writes
// board registers and keeps the slot's settings in step. GetProperty and SetProperty hold the busy
// flag for the whole call, and the workers here run under it without taking it themselves. While
// the camera runs, rate, resolution and shutter are also stored in the live record; reads come
// from the record in use. The three depend on each other in that order: the rate limits the
// window, and shutter timing is computed from the stored rate and width. Control word changes
// start from the slot's copy of the register.
constexpr int32_t kHighSpeed = 89999;
constexpr uint64_t kMeasureWaitMs = 1000;

bool Running(const CameraSlot& slot) { return slot.state != 0; }

// Exchanges width and height, so 1024 x 512 (0x04000200) becomes 512 x 1024 (0x02000400). Applying
// it twice gives the first value back, which lets get and set share it.
int32_t Swapped(int32_t resolution) {
    const uint32_t v = static_cast<uint32_t>(resolution);
    return static_cast<int32_t>((v & 0xFFFF) << 16 | v >> 16);
}

// Reads the mode back from the control word: bit 21 separates modes 3 and 4 from 1 and 2, and bit
// 24 picks the second of each pair. A board that cannot be a slave answers -2.
int32_t ExternalSyncMode(const CameraSlot& slot) {
    if (!slot.slaveCapable) return -2;
    if (!slot.live.SlaveMode) return 0;
    const bool clock = slot.RegAccessCamera2 & ctl::kExternalClock, alt = slot.RegAccessCamera2 & ctl::kSlaveAlt;
    return clock ? (alt ? 4 : 3) : (alt ? 2 : 1);
}

// The slot's copy follows only a write that reported 1, so the next change to a single bit starts
// from a word the board accepted. The pause comes after a failed write too.
int WriteControl(int camera, uint32_t word) {
    SigModule& m = Module();
    const int32_t result = m.WriteReg(camera, reg::kControl, word);
    if (result == 1) m.Slot(camera).RegAccessCamera2 = word;
    BoardPause(33);
    return result;
}

// Back to the internal clock at 1000 fps, 1024 x 1024, shutter 1000.
void UndoExternalClock(int camera) {
    SigModule& m = Module();
    CameraSlot& slot = m.Slot(camera);
    slot.live.SlaveMode = 0;
    slot.externalPeriod = 0;
    // The sync bits go first: while they stand in the slot's copy, SetResolution takes its
    // outside-clock branch and puts VariableMode back to 2.
    WriteControl(camera, slot.RegAccessCamera2 & ctl::kSyncMask);
    slot.live.VariableMode = 0;
    SetRecordRate(camera, 1000);
    BoardPause(30);
    SetResolution(camera, static_cast<uint32_t>(kSensor) << 16 | kSensor);
    BoardPause(30);
    SetShutterSpeed(camera, 1000);
    BoardPause(30);
}

// The camera runs on an outside clock: its period is measured and the
// largest window for that rate is taken.
int MeasureExternalClock(int camera, int32_t mode) {
    SigModule& m = Module();
    CameraSlot& slot = m.Slot(camera);
    slot.live.SlaveMode = 1;
    // The mask clears bits 21-24, so the addition cannot carry. 0xA00000 sets bits 21 and 23 for
    // mode 3, and 0x1A00000 adds bit 24 for mode 4.
    const uint32_t word = (slot.RegAccessCamera2 & 0xFE1FFFFFu) + (mode == 4 ? 0x1A00000u : 0xA00000u);
    WriteControl(camera, word);
    m.WriteReg(camera, reg::kCommand, 16);
    BoardPause(33);
    slot.live.VariableMode = 2;
    auto& clock = kdx::Clock::Instance();
    const uint64_t since = clock.NowMs();
    while (clock.NowMs() - since < 101) m.ReadReg(camera, reg::kStatus);
    // The measurement ends with bit 10; one that never ends counts as no clock.
    const uint64_t waitFrom = clock.NowMs();
    // Stays false if the wait runs out, which turns the period and then the rate into 0, and the
    // range check below rejects it.
    bool ended = false;
    while (clock.NowMs() - waitFrom < kMeasureWaitMs) {
        const int32_t status = m.ReadReg(camera, reg::kStatus);
        if (status != -1 && !(static_cast<uint32_t>(status) & (1u << 10))) {
            ended = true;
            break;
        }
        BoardPause(1);
    }
    m.WriteReg(camera, reg::kCommand, 0);
    const uint32_t period = ended ? static_cast<uint32_t>(m.ReadReg(camera, reg::kBlockSpan)) : 0;
    // Adding half the period rounds the division to the nearest rate instead of cutting it off, so
    // 999.6 becomes 1000. A period of 0 or all ones counts as no reading; the 64-bit sum cannot
    // overflow.
    const int32_t rate = period != 0 && period != 0xFFFFFFFFu
                             ? static_cast<int32_t>((static_cast<uint64_t>(kExternalClock) + period / 2) / period)
                             : 0;
    // A rate outside 60 to the model's maximum puts the camera back on its internal clock, so a
    // failed switch does not leave it waiting for outside pulses.
    if (rate < 60 || rate > MaxRate(slot)) {
        UndoExternalClock(camera);
        return -1;
    }
    const WindowSize window = LargestWindow(rate);
    slot.externalPeriod = period;
    // The rate has to be stored before the shutter call below, which computes its counts from
    // live.FrameRate.
    slot.live.FrameRate = rate;
    m.WriteReg(camera, reg::kRate, static_cast<uint32_t>(rate));
    BoardPause(33);
    // Both arguments pack the horizontal value in the high half. The position centres the window:
    // a width of 512 starts at (1024 - 512) / 2 = 256.
    SetVariableWindow(camera, static_cast<uint32_t>(window.width) << 16 | static_cast<uint32_t>(window.height),
                      static_cast<uint32_t>((kSensor - window.width) / 2) << 16 |
                          static_cast<uint32_t>((kSensor - window.height) / 2));
    slot.live.VariableMode = 2;
    SetShutterSpeed(camera, rate);
    return WriteControl(camera, word);
}

// Mode 0 is off, 1 and 2 make the board a slave, and 3 and 4 follow a measured outside clock.
// Answers -2 when the board cannot be a slave and -1 for an unknown mode.
int SetExternalSync(int camera, int32_t mode) {
    SigModule& m = Module();
    CameraSlot& slot = m.Slot(camera);
    if (!slot.slaveCapable) return -2;
    if (mode < 0 || mode > 4) return -1;
    if (mode >= 3) return MeasureExternalClock(camera, mode);
    // Bits 21, 22 and 29-31 are dropped from the working word, and the reset trigger bit is then
    // rebuilt from the live setting, because an outside clock mode clears it in the register.
    uint32_t k = slot.RegAccessCamera2 & ~(ctl::kExternalClock | ctl::kResetTrigger | 0xE0000000u);
    if (slot.live.ResetTrigger == 1) k |= ctl::kResetTrigger;
    const bool wasExternal = slot.RegAccessCamera2 & ctl::kExternalClock;
    if (wasExternal) {
        SetRecordRate(camera, 1000);
        SetResolution(camera, static_cast<uint32_t>(kSensor) << 16 | kSensor);
        SetShutterSpeed(camera, 1000);
    }
    // Off the outside clock the window is a fixed resolution again, which
    // the restore (still on the outside clock's control word) would leave
    // marked as the largest window for an outside rate.
    auto leaveExternal = [&] {
        // A camera that was not on the outside clock keeps its variable mode and window.
        if (!wasExternal) return;
        slot.live.VariableMode = 0;
        slot.externalPeriod = 0;
    };
    if (mode == 0) {
        slot.live.SlaveMode = 0;
        leaveExternal();
        return WriteControl(camera, k & ~ctl::kSlave);
    }
    // A slave takes over the master board's rate, resolution and shutter.
    for (int i = 1; i <= m.boardCount; ++i) {
        CameraSlot& master = m.Slot(i);
        // The first other board that is not slave capable counts as the master. If there is none,
        // the camera keeps its own rate, resolution and shutter.
        if (i == camera || master.slaveCapable) continue;
        SetRecordRate(camera, master.live.FrameRate);
        SetResolution(camera, static_cast<uint32_t>(master.live.Resolution));
        SetShutterSpeed(camera, master.live.ShutterSpeed);
        break;
    }
    leaveExternal();
    slot.live.SlaveMode = 1;
    k |= ctl::kSlave;
    // Bit 24 is the only difference between modes 1 and 2, so it is cleared explicitly for mode 1
    // in case mode 2 or 4 left it set.
    k = mode == 2 ? (k | ctl::kSlaveAlt) : (k & ~ctl::kSlaveAlt);
    return WriteControl(camera, k);
}

// Output 0 takes values 2-7 and output 1 takes 0 or 1; other combinations are refused before
// anything changes.
int SetExternalOut(int camera, int32_t value, int32_t index) {
    CameraSlot& slot = Module().Slot(camera);
    uint32_t word = slot.RegAccessCamera2;
    if (index == 0 && value >= 2 && value <= 7) {
        static constexpr uint32_t kBits[6] = {2, 3, 0, 1, 4, 5};
        static constexpr int32_t kFlags[6] = {2, 3, 0, 1, 2, 3};
        // The value becomes a 3-bit code in bits 26-28. Value 7 uses the last entries: code 5 and
        // flags 3, so both mode and negation become 1. Value 4 gives code 0 with both 0.
        word = (word & ~(7u << 26)) | kBits[value - 2] << 26;
        slot.ExtOut1Mode = (kFlags[value - 2] >> 1) & 1;
        slot.ExtOut1Nega = kFlags[value - 2] & 1;
    } else if (index == 1 && (value == 0 || value == 1)) {
        word = (word & ~(1u << 25)) | static_cast<uint32_t>(value) << 25;
        slot.ExtOut2Mode = slot.ExtOut2Nega = value;
    } else {
        return -1;
    }
    return WriteControl(camera, word);
}

int32_t ExternalOutMode(const CameraSlot& slot, int32_t index) {
    if (index == 1) return slot.ExtOut2Mode;
    if (index != 0) return -1;
    // The reverse of the kBits table in SetExternalOut, indexed by the code: code 5 gives 7 and
    // code 0 gives 4. Codes 6 and 7 are not produced there and answer -1. The two tables must be
    // changed together.
    static constexpr int32_t kModes[8] = {4, 5, 2, 3, 6, 7, -1, -1};
    return kModes[(slot.RegAccessCamera2 >> 26) & 7];
}

int SetResetTrigger(int camera, int32_t value) {
    CameraSlot& slot = Module().Slot(camera);
    // Refused while stopped and while the outside clock bit is set.
    if (!Running(slot) || (slot.RegAccessCamera2 & ctl::kExternalClock)) return -1;
    uint32_t word = slot.RegAccessCamera2;
    if (value == 0)
        word &= ~(ctl::kExternalClock | ctl::kResetTrigger);
    else if (value == 1)
        word |= ctl::kResetTrigger;
    else
        return -1;
    const int result = WriteControl(camera, word);
    slot.live.ResetTrigger = value;
    // The shutter is written again because SetShutterSpeed switches the exposure option off while
    // the reset trigger is on; the new trigger value must therefore be stored first.
    SetShutterSpeed(camera, slot.live.ShutterSpeed);
    return result;
}

// Source 1 answers from the head information held in the slot, source 0 reads the board's EEPROM
// on each call, and other sources answer 0.
int32_t DeviceIdValue(int camera, const CameraSlot& slot, int32_t id, int32_t source) {
    if (source == 1) {
        switch (id) {
        case CP_DEVICE_ID_1: return slot.head.modelCode;
        case CP_DEVICE_ID_2: return slot.head.identity1;
        case CP_DEVICE_ID_3: return slot.head.identity2;
        default: return slot.head.headValue;
        }
    }
    if (source != 0) return 0;
    // Starting from zeros makes words that the read does not fill answer 0.
    uint16_t words[kEepromIdentityWords] = {};
    ReadEepromIdentity(camera, words);
    switch (id) {
    // The first two identities are stored in reverse order, word 1 then word 0. These three are
    // BCD, while word 8 is returned as it stands.
    case CP_DEVICE_ID_1: return FromBcd(words[1]);
    case CP_DEVICE_ID_2: return FromBcd(words[0]);
    case CP_DEVICE_ID_3: return FromBcd(words[2]);
    default: return words[8];
    }
}

}  // namespace

// The upper limit that SetRecordRate caps to, that the rate list is filtered by and that a
// measured outside clock must not pass. Type 0 and unknown types get 109500.
int MaxRate(const CameraSlot& slot) {
    switch (slot.MaxfrateType) {
    case 1: return 30000;
    case 2: return 10000;
    case 3: return 5000;
    case 4: return 3000;
    case 5: return 1000;
    case 6: return 500;
    default: return 109500;
    }
}

int SetRecordRate(int camera, int32_t rate) {
    SigModule& m = Module();
    CameraSlot& slot = m.Slot(camera);
    // With this debug flag set, the rate register gets 10 whatever was asked for, and the live
    // settings stay as they are.
    if (slot.settings.debugFlags & debug::kRateTest) return m.WriteReg(camera, reg::kRate, 10);
    // Capping comes before the table check, so a request for 10000 on a 5000 model is looked up as
    // 5000 rather than refused for being too high. A rate missing from the table answers -1 with
    // nothing written.
    const int32_t r = std::min(rate, MaxRate(slot));
    if (std::find(kSettableRates.begin(), kSettableRates.end(), r) == kSettableRates.end()) return -1;
    if (Running(slot)) {
        if (slot.live.ShutterSpeed < slot.live.FrameRate) slot.live.ShutterSpeed = r;
        slot.live.FrameRate = r;
    }
    const int32_t result = m.WriteReg(camera, reg::kRate, static_cast<uint32_t>(r));
    BoardPause(33);
    return result;
}

int SetResolution(int camera, uint32_t resolution) {
    SigModule& m = Module();
    CameraSlot& slot = m.Slot(camera);
    const int32_t w = static_cast<int32_t>(resolution >> 16), h = static_cast<int32_t>(resolution & 0xFFFF);
    // Only the window widths of the table and heights in 16-line steps
    // exist; anything else would pass the sensor or the frame buffer.
    if (WidthIndex(w) < 0 || h < 16 || h > kSensor || h % 16 != 0) return -1;
    const int32_t rate = Running(slot) ? slot.live.FrameRate : slot.Current().live.FrameRate;
    // H is the height the sensor reads out, w x h the part that is delivered. It is the largest
    // height the rate allows at this width, and not less than h, so a smaller frame is cut from
    // the middle of a taller read-out.
    const int32_t H = std::max(LargestHeight(rate, w), h);
    if (m.WriteReg(camera, reg::kReadOut, static_cast<uint32_t>(H) << 16 | static_cast<uint32_t>(w)) != 1) return -1;
    BoardPause(33);
    if (OnExternalClock(slot)) {
        // The head takes its frame timing for this width from the rate.
        if (m.WriteReg(camera, reg::kExternalLines, static_cast<uint32_t>(ExternalBlankCounts(rate, w))) != 1) return -1;
        BoardPause(33);
        if (Running(slot)) slot.live.VariableMode = 2;
    }
    // The transfer chain is rebuilt for each size, at two bytes per pixel, and points straight
    // into slot.frame. That buffer must already be allocated and must not be reallocated while the
    // chain is in use.
    if (qlox_pci::BuildDmaChain(m.Handle(camera), static_cast<uint32_t>(w * h * 2), slot.frame.data()) != 1) return -1;
    BoardPause(33);
    if (Running(slot)) {
        LiveInfo& live = slot.live;
        live.FrameWidth = w;
        live.FrameHeight = h;
        live.Resolution = static_cast<int32_t>(resolution);
        // The frame size decides how many frames fit a block, so the partition's limits are
        // recomputed. At 192 frames per block, a 4-block partition holds 768 frames.
        const MemoryGeometry g = GeometryOf(slot.DDRDimm, w, h);
        live.BlockFileNumBank = g.framesPerBlock;
        live.BlockFileNum = slot.Current().BlockSize * g.framesPerBlock;
        live.MaxFrame = live.BlockFileNum;
        const uint32_t top = static_cast<uint32_t>(live.TriggerMode) & 0xFF000000u;
        if (top == 0x3000000u || top == 0x6000000u || top == 0x7000000u)
            live.RandomFrames = std::min(live.RandomFrames, live.MaxFrame);
        // Leaves at least one frame of the partition before the trigger, as SelectPartition does.
        if (top == 0x4000000u) live.ManualAfterFrame = std::min(live.ManualAfterFrame, live.MaxFrame - 1);
    }
    // Vertical goes in the high half here. For 512 x 256 with H 1024, the origin is 0 down and 256
    // across, and the window offset further on is (1024 - 256) / 2 = 384 lines.
    const uint32_t origin = static_cast<uint32_t>((kSensor - H) / 2) << 16 | static_cast<uint32_t>((kSensor - w) / 2);
    if (m.WriteReg(camera, reg::kWindowOrigin, origin) != 1) return -1;
    BoardPause(33);
    if (m.WriteReg(camera, reg::kFrameSize, static_cast<uint32_t>(h) << 16 | static_cast<uint32_t>(w)) != 1) return -1;
    BoardPause(33);
    if (m.WriteReg(camera, reg::kWindowOffset, static_cast<uint32_t>((H - h) / 2) << 16) != 1) return -1;
    BoardPause(33);
    if (Running(slot)) {
        // The stored position is that of the delivered window, so it uses h and not the read-out
        // height H.
        slot.live.VSensorPosX = (kSensor - w) / 2;
        slot.live.VSensorPosY = (kSensor - h) / 2;
    }
    return 1;
}

// Turns a speed into two counts of the shutter clock: C, how long the shutter is open, and E, the
// delay before it opens. It needs a running camera, because rate, width and exposure option come
// from the live record. Call it again after one of those changes, or the registers keep the old
// timing.
int SetShutterSpeed(int camera, int32_t speed) {
    SigModule& m = Module();
    CameraSlot& slot = m.Slot(camera);
    if (!Running(slot)) return -1;
    LiveInfo& live = slot.live;
    const int32_t R = std::max(live.FrameRate, 1);
    const ShutterList& list = ShutterListOf(live.FrameWidth);
    const bool achievedMode = live.ShutterDisplayMode == 1;
    // In display mode 1 callers pass achieved speeds, otherwise nominal ones; both lists share the
    // same index k.
    const std::vector<int32_t>& keys = achievedMode ? list.achieved : list.nominal;
    int32_t C = speed, E = 0;
    for (size_t k = 0; k < keys.size(); ++k) {
        // For a speed between two entries, mode 1 takes the count of the next faster entry, and
        // the other modes open for the whole frame less the 18-count margin.
        if (k > 0 && speed > keys[k - 1] && speed < keys[k]) {
            C = achievedMode ? kShutterClock / list.achieved[k] : kShutterClock / R - 18;
            E = 0;
            break;
        }
        if (speed == keys[k]) {
            C = kShutterClock / list.achieved[k];
            const bool open = achievedMode ? R == list.nominal[k] : speed == R;
            // The delay pushes the opening to the end of the frame. With a frame of 10000 counts
            // and an opening of 2000, E is 10000 - 2000 - 18 = 7982.
            E = open ? 0 : kShutterClock / R - C - 18;
            break;
        }
    }
    // The head gets a different level for a shutter open all through the frame than for one with a
    // delay.
    const uint16_t level = (E == 0 || speed == R) ? slot.VMEM_H_Open : slot.VMEM_H_NotOpen;
    m.WriteReg(camera, reg::kLevel, static_cast<uint32_t>(level) << 16 | slot.head.levelWord);
    BoardPause(33);
    m.WriteReg(camera, reg::kHeadMode, 0x1B00010);
    BoardPause(33);
    m.WriteReg(camera, reg::kShutterDelay, static_cast<uint32_t>(E));
    BoardPause(1);
    live.ShutterSpeed = speed;
    double factor = 0;
    switch (live.DSShutterSpeed) {
    case 1: factor = 0.75; break;
    case 2: factor = 0.85; break;
    case 3: factor = 0.90; break;
    default: break;
    }
    // From 90000 up, or with the reset trigger on, the exposure option is not available; the
    // stored option is cleared too, so reading it back shows 0.
    if (R > kHighSpeed || speed > kHighSpeed || live.ResetTrigger == 1) {
        factor = 0;
        live.DSShutterSpeed = 0;
    }
    // The second point lies the chosen fraction into the opening. With E 7982, C 2000 and option
    // 1, it is 7982 + 1500 = 9482. Without an option it equals E.
    const int32_t E2 = E + static_cast<int32_t>(C * factor);
    m.WriteReg(camera, reg::kSecondShutter, static_cast<uint32_t>(E2));
    BoardPause(1);
    // Openings of 87 counts or more are written less 87, so 2000 becomes 1913. Shorter ones would
    // go negative, so they are written whole with bit 31 set: 50 becomes 0x80000032.
    m.WriteReg(camera, reg::kOpenCount, C >= 87 ? static_cast<uint32_t>(C - 87) : static_cast<uint32_t>(C) + 0x80000000u);
    BoardPause(1);
    const int32_t result = m.WriteReg(camera, reg::kShutter88, 0);
    BoardPause(1);
    return result;
}

// The top byte selects the source: 0 or 1 a preset of the head, 2 the user values in the lower
// three bytes. 0x02102030 means user values 16, 32 and 48. Monochrome boards answer -2.
int ApplyColourTemperature(int camera, int32_t value) {
    CameraSlot& slot = Module().Slot(camera);
    if (slot.HardWareType != kColourKind) return -2;
    if (!Running(slot)) return -1;
    LiveInfo& live = slot.live;
    const int32_t index = static_cast<int32_t>(static_cast<uint32_t>(value) >> 24);
    if (index == 0 || index == 1) {
        live.ColorTemp = slot.head.presets[static_cast<size_t>(index)];
    } else if (index == 2) {
        const uint32_t r = (static_cast<uint32_t>(value) >> 16) & 0xFF, g = (static_cast<uint32_t>(value) >> 8) & 0xFF,
                       b = static_cast<uint32_t>(value) & 0xFF;
        // User values go up to 63 each. If one is larger, the whole triple is ignored and the
        // previous user values are applied, still with result 1.
        if (r <= 63 && g <= 63 && b <= 63)
            live.UserColorTemp = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
        live.ColorTemp = live.UserColorTemp;
    } else {
        return -1;
    }
    live.ColorTempreture = index;
    // The balance must be copied before ComputeLut, which builds the tone tables from
    // settings.colourBalance.
    for (size_t c = 0; c < 3; ++c) slot.settings.colourBalance[c] = live.ColorTemp[c];
    ComputeLut(camera);
    return 1;
}

int GetProperty(int camera, int32_t id, int32_t extra) {
    PropertyBusy busy;
    CameraSlot& slot = Module().Slot(camera);
    // While running this is the live record, when stopped the current partition's, so the same
    // property can answer differently after a stop.
    const LiveInfo& r = slot.InUse();
    const CameraSettings& s = slot.settings;
    switch (id) {
    case CP_DEBUG_FLAGS: return static_cast<int32_t>(s.debugFlags & 31);
    case CP_DEVICE_VERSION: return slot.deviceVersion;
    case CP_CAMERA_STATE:
    case CP_CAMERA_MODE: return GetCameraMode(camera);
    // With either of these orientation bits set, callers see width and height exchanged;
    // SetProperty undoes this on the way in. The separate width and height properties are not
    // exchanged.
    case CP_RESOLUTION: return (r.ImageProcessMode & 5) ? Swapped(r.Resolution) : r.Resolution;
    case CP_COLOR_TEMPERATURE:
    {
        if (slot.HardWareType != kColourKind) return -2;
        // The values of the stored index: a head preset or the user values.
        const int32_t index = r.ColorTempreture;
        const auto& v = (index == 0 || index == 1) ? slot.head.presets[static_cast<size_t>(index)] : r.UserColorTemp;
        // Same layout as ApplyColourTemperature takes, so a value read here can be written back.
        return index << 24 | v[0] << 16 | v[1] << 8 | v[2];
    }
    case CP_SHUTTER_SPEED: return r.ShutterSpeed;
    case CP_RECORD_RATE: return r.FrameRate;
    case CP_TRIGGER_MODE: return GetTriggerMode(camera);
    case CP_STATE_FLAGS:
    case CP_EXTERNAL_SYNC_MODE_2: return 0;
    case CP_RESOLUTION_WIDTH: return r.FrameWidth;
    case CP_RESOLUTION_HEIGHT: return r.FrameHeight;
    case CP_MAX_FRAME: return r.MaxFrame;
    case CP_COLOR: return slot.HardWareType == kColourKind ? 1 : 0;
    case CP_DEVICE_TYPE: return slot.HardWareType;
    case CP_EXTERNAL_SYNC_MODE: return ExternalSyncMode(slot);
    case CP_EXTERNAL_OUT_MODE: return ExternalOutMode(slot, extra);
    case CP_DEFECT_CORRECTION: return s.DefectCorrection;
    case CP_CAMERA_ID: return slot.DeviceID;
    case CP_RANDOM_RESET_TRIGGER: return r.ResetTrigger;
    case CP_SENSOR_BITSHIFT: return GetLutProperty(camera, id);
    case CP_PARTITION_BLOCK_INFO: return slot.NumberOfPartition;
    case CP_PARTITION: return slot.CurrentPartition;
    case CP_GEOMETRIC_CONVERT: return r.ImageProcessMode;
    case CP_SHADING_MODE: return (s.debugFlags & debug::kOffset) ? 1 : 0;
    case CP_RANDOM_TRIGGER_NUMBER: return r.RandomFrames;
    case CP_RANDOM_TRIGGER_TIMES: return r.RandCenterManualTimes;
    case CP_EXPOSURE_OPTION: return r.DSShutterSpeed;
    case CP_EXTERNAL_SYNC_OUT_MODE: return slot.ExtOut2Mode;
    case CP_LUT_MODE: return GetLutProperty(camera, id);
    case CP_MAX_RANDOM_TIMES: return kRandomEvents;
    case CP_DEVICE_ID_1:
    case CP_DEVICE_ID_2:
    case CP_DEVICE_ID_3:
    // The extra argument picks the source, head or EEPROM, as in DeviceIdValue.
    case CP_DEVICE_ID_4: return DeviceIdValue(camera, slot, id, extra);
    case CP_PIXEL_GAIN: return s.PixelGain;
    case CP_EDGE_LEVEL: return s.EdgeEnhancement;
    case CP_COLOR_MATRIX_ENABLE: return s.ColorMatrixEnable;
    default: return DP_RESULT_UNSUPPORTED;
    }
}

int SetProperty(int camera, int32_t id, int32_t value, int32_t index) {
    PropertyBusy busy;
    CameraSlot& slot = Module().Slot(camera);
    CameraSettings& s = slot.settings;
    LiveInfo& live = slot.live;
    switch (id) {
    case CP_DEBUG_FLAGS:
        s.debugFlags = static_cast<uint32_t>(value) & 31;
        return 1;
    case CP_CAMERA_STATE:
    case CP_CAMERA_MODE: return SetCameraMode(camera, value);
    case CP_RESOLUTION: {
        const uint32_t res = static_cast<uint32_t>((live.ImageProcessMode & 5) ? Swapped(value) : value);
        // Kept from before the change, to tell afterwards whether the width differs.
        const int32_t oldWidth = live.FrameWidth;
        const int result = SetLiveResolution(camera, res);
        if (result == 1 && Running(slot)) {
            // The register takes the last address of one full block, which moves with the frame
            // size.
            Module().WriteReg(camera, reg::kBlockSpan, CameraGeometry(slot).EndAddress(CameraGeometry(slot).framesPerBlock));
            // Shutter tables go by width, so after a width change the old speed may not be in the
            // new table and the nearest one is used.
            if (live.FrameWidth != oldWidth) SetShutterSpeed(camera, NearestShutter(camera, live.ShutterSpeed));
        }
        return result;
    }
    case CP_COLOR_TEMPERATURE: return ApplyColourTemperature(camera, value);
    case CP_SHUTTER_SPEED: return SetShutterSpeed(camera, value);
    case CP_RECORD_RATE: {
        const int result = SetRecordRate(camera, value);
        if (result != 1) return result;
        // Choosing a rate ends variable window mode, and the first resolution listed for that rate
        // is taken.
        live.VariableMode = 0;
        const auto list = RateResolutions(live.FrameRate);
        if (!list.empty()) SetResolution(camera, static_cast<uint32_t>(list.front()));
        // The shutter defaults to fully open, at the frame rate. Mode 1 looks speeds up in the
        // achieved list, so the nominal value is translated first; mode 2 leaves the shutter
        // alone.
        int32_t shutter = live.FrameRate;
        if (live.ShutterDisplayMode == 1) {
            const ShutterList& sl = ShutterListOf(live.FrameWidth);
            for (size_t k = 0; k < sl.nominal.size(); ++k)
                if (sl.nominal[k] == shutter) shutter = sl.achieved[k];
        }
        if (live.ShutterDisplayMode != 2) SetShutterSpeed(camera, shutter);
        return result;
    }
    case CP_TRIGGER_MODE: return SetTriggerMode(camera, value);
    case CP_EXTERNAL_SYNC_MODE: return SetExternalSync(camera, value);
    case CP_EXTERNAL_OUT_MODE: return SetExternalOut(camera, value, index);
    case CP_DEFECT_CORRECTION:
        s.DefectCorrection = value;
        return 1;
    case CP_RANDOM_RESET_TRIGGER: return SetResetTrigger(camera, value);
    case CP_SENSOR_BITSHIFT:
    case CP_LUT_MODE: return SetLutProperty(camera, id, value);
    case CP_PARTITION: {
        const int result = SelectPartition(camera, value);
        if (result != 1) return result;
        // Live, the live settings go to the board again; stopped, the
        // selected partition's.
        if (Running(slot))
            ApplyLiveWindow(camera);
        else
            ApplyPartitionWindow(camera);
        return result;
    }
    case CP_GEOMETRIC_CONVERT:
        // Needs liveOn and a value of 0-31. The value is kept in both the live record and the
        // settings.
        if (!slot.liveOn || value < 0 || value >= 32) return -1;
        live.ImageProcessMode = value;
        s.OrientationMode = value;
        return 1;
    case CP_SHADING_MODE: return ShadingControl(camera, value);
    case CP_RANDOM_TRIGGER_NUMBER: return SetRandomFrames(camera, value);
    case CP_RANDOM_TRIGGER_TIMES:
        // Out-of-range counts are clamped, not refused.
        live.RandCenterManualTimes = std::clamp(value, 0, kRandomEvents);
        return 1;
    case CP_EXPOSURE_OPTION:
        if (live.ShutterSpeed > kHighSpeed) return -2;
        if (!Running(slot)) return -1;
        live.DSShutterSpeed = value;
        // Rewriting the shutter puts the new option into the second shutter register.
        return SetShutterSpeed(camera, live.ShutterSpeed);
    case CP_EXTERNAL_SYNC_OUT_MODE: return SetExternalOut(camera, value, 1);
    case CP_VARIABLE_CHANNEL: return SelectVariableEntry(camera, value);
    case CP_DELETE_VARIABLE_ENTRY: return ClearVariableEntry(camera, value);
    // This and the next two answer the stored value instead of 1, so storing 0 returns 0.
    case CP_PIXEL_GAIN: return s.PixelGain = value;
    case CP_EDGE_LEVEL: return s.EdgeEnhancement = value;
    case CP_COLOR_MATRIX_ENABLE: return s.ColorMatrixEnable = value;
    default: return DP_RESULT_UNSUPPORTED;
    }
}

}  // namespace qlox_sig
