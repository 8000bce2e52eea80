// Trigger modes and the camera state machine: live, record ready,
// recording, waiting for a trigger, and back to live with the recorded
// partition's bookkeeping. It runs only when a caller sets or reads the
// camera mode.
#include <algorithm>

#include "modules/pci_sig/sig_module.h"

namespace qlox_sig {

namespace {

// The enumerators' order carries no meaning: KindOf maps the top byte of a trigger code to them,
// and the low 24 bits can carry a frame count.
enum class Trigger { Start, Centre, End, Random, Manual, RandomCentre, RandomManual, TwoStage };

// These bits combine into the states used below: 1 live, 3 ready, 7 recording, 11 waiting for a
// trigger, and 15 with all four set. State 0 is the camera switched off from live. Callers get 0,
// 1, 2, 4 or 8 instead, so state 11 is reported as 8.
constexpr int kLive = 1, kArmed = 2, kRecording = 4, kTriggerPhase = 8;

Trigger KindOf(int32_t code) {
    // The unsigned cast keeps the sign bit out of the shifted value. Code 0x4000010 gives 4, a
    // manual trigger; 0, 5 and unlisted values count as Start.
    switch (static_cast<uint32_t>(code) >> 24) {
    case 1: return Trigger::Centre;
    case 2: return Trigger::End;
    case 3: return Trigger::Random;
    case 4: return Trigger::Manual;
    case 6: return Trigger::RandomCentre;
    case 7: return Trigger::RandomManual;
    case 8: return Trigger::TwoStage;
    default: return Trigger::Start;
    }
}

bool RandomEventMode(Trigger t) { return t == Trigger::RandomCentre || t == Trigger::RandomManual; }

// Bundles what the register sequences need. The geometry and base frame are computed once in
// MakeContext, so a context made before a partition or window change must be replaced by a new
// one.
struct Context {
    SigModule& m;
    CameraSlot& slot;
    int camera;
    MemoryGeometry g;
    int32_t base;
    int32_t Write(uint32_t offset, uint32_t value) const { return m.WriteReg(camera, offset, value); }
    uint32_t Read(uint32_t offset) const { return static_cast<uint32_t>(m.ReadReg(camera, offset)); }
    uint32_t Start() const { return g.FrameAddress(base); }
    // At least one frame, so a count of 0 cannot give a window that ends where it starts.
    uint32_t EndOf(int n) const { return g.EndAddress(base + std::max(n, 1)); }
    uint32_t BlockSpan() const { return g.EndAddress(g.framesPerBlock); }
    // Bit 31 of an address register value is the wrap flag, so it is masked off the end before the
    // address is converted to a frame count.
    int32_t Between(uint32_t start, uint32_t end) const {
        return g.FrameCountAt(end & 0x7FFFFFFFu) - g.FrameCountAt(start);
    }
};

Context MakeContext(int camera) {
    SigModule& m = Module();
    CameraSlot& slot = m.Slot(camera);
    return Context{m, slot, camera, CameraGeometry(slot), PartitionBase(slot, slot.CurrentPartition)};
}

// A recording has ended: its settings and addresses go to the current
// partition's record.
void Book(const Context& c, Trigger t) {
    PartitionRecord& p = c.slot.Current();
    // Must come before the MaxFrame correction below, which replaces the configured frame count in
    // this copy with the recorded one.
    p.live = c.slot.live;
    // The recording command is cleared before the address is read back.
    c.Write(reg::kCommand, 0);
    const uint32_t end = c.Read(reg::kAddress);
    // An end value of 0x80001000 means the recording wrapped and stopped at 0x1000. A wrapped
    // recording keeps the configured MaxFrame; otherwise MaxFrame becomes the frames between start
    // and end, at least 1.
    p.bLoop = (end >> 31) ? 1 : 0;
    p.MemoryEndAddress = static_cast<int32_t>(end & 0x7FFFFFFFu);
    p.MemoryStartAddress = static_cast<int32_t>(c.Start());
    p.MemoryTriggerAddress = static_cast<int32_t>(c.Read(reg::kPostTrigger));
    if (static_cast<uint32_t>(p.MemoryStartAddress) < static_cast<uint32_t>(p.MemoryEndAddress) && !p.bLoop)
        p.live.MaxFrame = std::max(c.Between(c.Start(), end), 1);
    if (t == Trigger::TwoStage) {
        p.MemoryTwoStageOnAddress = static_cast<int32_t>(c.Read(reg::kRandomSpan));
        const int32_t off = static_cast<int32_t>(c.Read(reg::kFrameSize));
        // The second address is capped at the end of the recording, so it cannot point past the
        // recorded data.
        p.MemoryTwoStageOffAddress = std::min(off, static_cast<int32_t>(end & 0x7FFFFFFFu));
        p.MemoryTwoStageFrameDev = static_cast<int32_t>(c.Read(reg::kWindowOffset));
    }
}

// A centre recording that did not wrap becomes a manual one.
void CentreToManual(const Context& c, Trigger t) {
    // Relies on Book having filled bLoop, MaxFrame and the trigger address. With 300 recorded
    // frames and the trigger at frame 200, the record becomes manual with 100 frames after the
    // trigger. A wrapped recording stays centred and takes half of MaxFrame.
    PartitionRecord& p = c.slot.Current();
    if (t == Trigger::Centre && !p.bLoop) {
        const int32_t toTrigger = c.Between(c.Start(), static_cast<uint32_t>(p.MemoryTriggerAddress));
        p.live.TriggerMode = 0x4000000;
        p.live.ManualAfterFrame = p.live.MaxFrame - toTrigger;
    } else if (t == Trigger::Centre) {
        p.live.ManualAfterFrame = p.live.MaxFrame / 2;
    }
}

// One random event has ended: book it, arm the next or end the recording.
int RandomEventEnded(const Context& c, Trigger t) {
    CameraSlot& slot = c.slot;
    PartitionRecord& p = slot.Current();
    c.Write(reg::kCommand, 0);
    // The count of finished events is the index of this one, held within the record's arrays.
    const size_t e = static_cast<size_t>(std::clamp(p.RandCenterManualTimes, 0, kRandomEvents - 1));
    // The first event copies the live settings and clears MaxFrame, because MaxFrame then
    // accumulates the frames of all events.
    if (p.RandCenterManualTimes == 0) {
        p.live = slot.live;
        p.live.MaxFrame = 0;
    }
    const uint32_t end = c.Read(reg::kAddress);
    // Events lie one behind the other: an event starts where the previous one ended, the first at
    // the partition's start.
    const uint32_t start = e == 0 ? c.Start() : static_cast<uint32_t>(p.MemoryRandCenterManualEndAddress[e - 1]);
    const int32_t frames = std::min(slot.live.RandomFrames, slot.live.MaxFrame);
    p.MemoryRandCenterManualOffsetAddress[e] = static_cast<int32_t>(c.Read(reg::kPostTrigger));
    p.MemoryRandCenterManualStartAddress[e] = static_cast<int32_t>(start);
    p.RandCenterFrames[e] = frames;
    p.RandCenterManualStartToMemEndFrames[e] = c.Between(start, end);
    p.MemoryTriggerAddress = p.MemoryRandCenterManualOffsetAddress[e];
    p.live.MaxFrame += frames;
    p.bLoop = (end >> 31) ? 1 : 0;
    p.MemoryRandCenterManualEndAddress[e] = static_cast<int32_t>(end & 0x7FFFFFFFu);
    p.MemoryEndAddress = p.MemoryRandCenterManualEndAddress[e];
    ++p.RandCenterManualTimes;
    // Events are limited by memory, by the requested number and by the arrays. With 1000 frames of
    // memory and 300 per event, 3 fit, so a request for 5 ends after the third. Zero frames give
    // no further event.
    const int32_t possible = frames > 0 ? slot.live.BlockFileNum / frames : 0;
    const int32_t wanted = std::min(possible, std::min(slot.live.RandCenterManualTimes, kRandomEvents));
    if (p.RandCenterManualTimes < wanted) {
        // MaxFrame now counts the frames used so far, so the next window follows directly: after
        // one event of 300 it covers frames 300 to 600 from the base. The window is written before
        // command 1 arms it.
        const int32_t next = p.live.MaxFrame;
        c.Write(reg::kPartitionStart, c.g.FrameAddress(c.base + next));
        c.Write(reg::kPartitionEnd, c.g.EndAddress(c.base + next + frames));
        c.Write(reg::kBlockSpan, c.BlockSpan());
        c.Write(reg::kCommand, 1);
        slot.state = 11;
        return 8;
    }
    p.MemoryStartAddress = static_cast<int32_t>(c.Start());
    if (t == Trigger::RandomCentre) p.live.ManualAfterFrame = frames / 2;
    slot.state = 1;
    return 1;
}

}  // namespace

// Unknown codes return -1 before anything is written. The low four bits of the control word select
// the trigger; the other bits are kept from RegAccessCamera2.
int SetTriggerMode(int camera, int32_t code) {
    SigModule& m = Module();
    CameraSlot& slot = m.Slot(camera);
    if (slot.state == 0) return -1;
    const uint32_t top = static_cast<uint32_t>(code) & 0xFF000000u;
    uint32_t triggerCode;
    if (code == 0) {
        triggerCode = 0;
    } else if (top == 0x4000000u || top == 0x7000000u) {
        triggerCode = 1;
    } else if (code == 0x1000000 || code == 0x2000000 || code == 0x6000000) {
        triggerCode = 1;
    } else if (code == 0x3000000) {
        triggerCode = 3;
    } else if (code >= 0x8000001 && code <= 0x8000003) {
        // Codes 0x8000001 to 0x8000003 map to 5, 6 and 7.
        triggerCode = static_cast<uint32_t>(code - 0x8000001 + 5);
    } else {
        return -1;
    }
    const uint32_t word = (slot.RegAccessCamera2 & ~0xFu) | triggerCode;
    const int32_t result = m.WriteReg(camera, reg::kControl, word);
    if (result == -1) return -1;
    // The stored word changes after a successful write only, so a failure leaves it and the live
    // settings as they were.
    slot.RegAccessCamera2 = word;
    LiveInfo& live = slot.live;
    if (top == 0x4000000u || top == 0x7000000u) {
        live.TriggerMode = static_cast<int32_t>(top);
        // The count is kept apart from the mode and limited to 1 through MaxFrame - 1. With
        // MaxFrame 500, code 0x4000300 asks for 768 and gets 499. GetTriggerMode puts the two
        // parts together again.
        const int32_t after = std::max(code & 0xFFFFFF, 1);
        live.ManualAfterFrame = std::min(after, live.MaxFrame - 1);
    } else {
        live.TriggerMode = code;
    }
    return result;
}

int32_t GetTriggerMode(int camera) {
    CameraSlot& slot = Module().Slot(camera);
    const LiveInfo& r = slot.InUse();
    const uint32_t top = static_cast<uint32_t>(r.TriggerMode) & 0xFF000000u;
    // The frame count of the random mode comes from SetRandomFrames, not from the code given to
    // SetTriggerMode.
    if (top == 0x3000000u) return static_cast<int32_t>(top | (static_cast<uint32_t>(r.RandomFrames) & 0xFFFFFF));
    if (top == 0x4000000u || top == 0x7000000u)
        return static_cast<int32_t>(top | (static_cast<uint32_t>(r.ManualAfterFrame) & 0xFFFFFF));
    return r.TriggerMode;
}

int SetRandomFrames(int camera, int32_t frames) {
    SigModule& m = Module();
    CameraSlot& slot = m.Slot(camera);
    if (slot.state == 0) return -1;
    // The inner max keeps the upper limit from falling below 1, which std::clamp does not allow.
    const int32_t n = std::clamp(frames, 1, std::max(slot.live.MaxFrame, 1));
    slot.live.RandomFrames = n;
    const MemoryGeometry g = CameraGeometry(slot);
    // The register takes the end address of n frames, not the count itself.
    const int32_t result = m.WriteReg(camera, reg::kRandomSpan, g.EndAddress(n));
    BoardPause(33);
    return result;
}

// Applies a requested mode: 0 off, 1 live, 2 ready, 4 record or trigger. State changes that come
// from the hardware are picked up by GetCameraMode.
int SetCameraMode(int camera, int32_t mode) {
    Context c = MakeContext(camera);
    CameraSlot& slot = c.slot;
    LiveInfo& live = slot.live;
    const Trigger t = KindOf(live.TriggerMode);
    switch (mode) {
    case 0: {
        if (slot.state == 0) return 1;
        c.Write(reg::kHeadMode, 0);
        c.Write(reg::kCommand, 6);
        slot.state = 0;
        slot.liveOn = false;
        // Only the register loses the other bits; RegAccessCamera2 keeps the full word.
        if (slot.RegAccessCamera2 & ctl::kExternalClock) c.Write(reg::kControl, slot.RegAccessCamera2 & ctl::kSyncMask);
        ApplyPartitionWindow(camera);
        // The first context was computed before the state became 0 and the partition window was
        // applied, so the geometry is taken afresh.
        const Context shown = MakeContext(camera);
        c.Write(reg::kBlockSpan, shown.BlockSpan());
        return 1;
    }
    case 1: {
        uint32_t command = 0;
        // Leaving a running or waiting recording stops it with commands 5 and 4, then books what
        // was recorded. From other states there is nothing to book.
        if (slot.state & (kRecording | kTriggerPhase)) {
            c.Write(reg::kCommand, 5);
            BoardPause(33);
            c.Write(reg::kCommand, 4);
            BoardPause(33);
            // No random event has finished, so the record gets the live settings with a single
            // frame instead of an event.
            if (RandomEventMode(t) && slot.Current().RandCenterManualTimes == 0) {
                slot.Current().live = live;
                slot.Current().live.MaxFrame = 1;
                c.Write(reg::kCommand, 0);
            } else if (RandomEventMode(t)) {
                // The result is ignored: even if this arms another event, the writes below return
                // the camera to live.
                RandomEventEnded(c, t);
            } else {
                Book(c, t);
                CentreToManual(c, t);
            }
            command = 4;
        }
        c.Write(reg::kHeadMode, 16);
        c.Write(reg::kCommand, command);
        slot.state = kLive;
        slot.liveOn = true;
        ApplyLiveWindow(camera);
        SetShutterSpeed(camera, live.ShutterSpeed);
        live.RandomFrames = std::min(live.RandomFrames, live.MaxFrame);
        return 1;
    }
    case 2: {
        if (slot.state == 0) return -1;
        const uint32_t run = (slot.state & (kRecording | kTriggerPhase)) ? 5u : 1u;
        const bool centred = t == Trigger::Centre || t == Trigger::End || t == Trigger::Manual;
        // Applies when nothing is running; mode 4 writes the whole setup for centre, end and
        // manual triggers.
        if (centred && run == 1) {
            // Nothing to write: the recording is set up when it starts.
        } else if (RandomEventMode(t) && run == 1) {
            // Half the event follows a centred trigger: 9 frames give 4, and 1 frame stays 1. The
            // manual variant uses the set count. No command is written here; mode 4 starts the
            // wait.
            const int32_t span = t == Trigger::RandomCentre ? (live.RandomFrames == 1 ? 1 : live.RandomFrames / 2)
                                                            : live.ManualAfterFrame;
            c.Write(reg::kPostTrigger, c.g.EndAddress(std::max(span, 1)));
            c.Write(reg::kPartitionStart, c.Start());
            c.Write(reg::kPartitionEnd, c.EndOf(live.RandomFrames));
            c.Write(reg::kBlockSpan, c.BlockSpan());
            if (t == Trigger::RandomCentre) {
                slot.Current().live.MaxFrame = 0;
                slot.Current().RandCenterManualTimes = 0;
            }
        } else {
            if (t == Trigger::Random) SetRandomFrames(camera, live.RandomFrames);
            c.Write(reg::kPartitionStart, c.Start());
            c.Write(reg::kPartitionEnd, c.EndOf(live.MaxFrame));
            c.Write(reg::kBlockSpan, c.BlockSpan());
            c.Write(reg::kCommand, run);
        }
        slot.state = 3;
        return 1;
    }
    case 4: {
        // Recording needs the armed bit, so mode 2 must come first.
        if (!(slot.state & kArmed)) return -1;
        const bool centred = t == Trigger::Centre || t == Trigger::End || t == Trigger::Manual;
        // The first mode 4 call for these triggers starts the wait and gives state 11. A second
        // call finds the trigger bit set, passes this block and writes the start register, which
        // gives state 7.
        if (centred && !(slot.state & kTriggerPhase)) {
            c.Write(reg::kPartitionStart, c.Start());
            const uint32_t span = t == Trigger::Centre   ? c.g.EndAddress(std::max(live.MaxFrame / 2, 1))
                                  : t == Trigger::Manual ? c.g.EndAddress(std::max(live.ManualAfterFrame, 1))
                                                         : 2u;
            c.Write(reg::kPostTrigger, span);
            c.Write(reg::kPartitionEnd, c.EndOf(live.MaxFrame));
            c.Write(reg::kBlockSpan, c.BlockSpan());
            BoardPause(33);
            c.Write(reg::kCommand, 1);
            slot.state = 11;
            return 1;
        }
        if (RandomEventMode(t) && (slot.state & kTriggerPhase)) {
            // An event is already running, so a repeated trigger is accepted without a write.
            if (slot.state & kRecording) return 1;
            c.Write(reg::kStart, 0);
            slot.state = 15;
            return 1;
        }
        if (RandomEventMode(t)) {
            slot.Current().RandCenterManualTimes = 0;
            c.Write(reg::kCommand, 1);
            slot.state = 11;
            return 1;
        }
        // In slave mode a start is accepted only with the external clock bit set and on the camera
        // with the lowest device ID; others get -1.
        if (live.SlaveMode && (!(slot.RegAccessCamera2 & ctl::kExternalClock) || slot.DeviceID != MinDeviceId()))
            return -1;
        const int32_t result = c.Write(reg::kStart, 0);
        slot.state = 7;
        return result;
    }
    default:
        return -1;
    }
}

// Advances the state machine from the status register, so a finished recording is booked when the
// mode is polled. Booking moves the state on, which keeps the next poll from booking it again.
int GetCameraMode(int camera) {
    Context c = MakeContext(camera);
    CameraSlot& slot = c.slot;
    // This first value is discarded; the decisions below use the second read.
    c.Read(reg::kStatus);
    const uint32_t s = c.Read(reg::kStatus);
    if (s & (1u << 6)) {
        slot.state = 0;
        return 0;
    }
    const Trigger t = KindOf(slot.live.TriggerMode);
    const bool recording = slot.state & kRecording, armed = slot.state & kArmed, phase = slot.state & kTriggerPhase;
    auto set = [&slot](int state, int answer) {
        slot.state = state;
        return answer;
    };
    switch (t) {
    case Trigger::Start:
    case Trigger::TwoStage:
        // State 7 also contains the armed bit, so recording must be tested before armed here.
        if (recording && (s & 2)) return set(7, 4);
        if (recording) {
            Book(c, t);
            return set(1, 1);
        }
        if (armed) return (s & 4) ? set(7, 4) : set(3, 2);
        break;
    case Trigger::Centre:
    case Trigger::Manual:
        // State 15 also contains the recording bit, so the trigger phase is tested first. Status
        // bit 2 ends the phase and gives state 7; with neither bit 2 nor bit 1 set, the recording
        // is over and is booked.
        if (phase && (s & 4)) return set(7, 4);
        if (phase) {
            if (s & 2) return set(15, 8);
            Book(c, t);
            CentreToManual(c, t);
            return set(1, 1);
        }
        if (recording) {
            if (s & 2) return set(7, 4);
            Book(c, t);
            CentreToManual(c, t);
            return set(1, 1);
        }
        if (armed) return (s & 1) ? set(15, 8) : set(3, 2);
        break;
    case Trigger::End:
        if (phase || recording) {
            if ((s & 2) && !(s & 4)) return set(15, 8);
            // With bit 1 alone handled above, this is reached when bit 2 is set. With both bits
            // clear the recording has ended.
            if (s & 6) return set(7, 4);
            Book(c, t);
            PartitionRecord& p = slot.Current();
            if (!p.bLoop) {
                // Puts the trigger one frame before the end: an end at frame 500 gives the end
                // address of frame 499, with 1 as the lowest count.
                p.MemoryTriggerAddress =
                    static_cast<int32_t>(c.g.EndAddress(std::max(c.g.FrameCountAt(static_cast<uint32_t>(p.MemoryEndAddress)) - 1, 1)));
                p.MemoryStartAddress = static_cast<int32_t>(c.Start());
            }
            return set(1, 1);
        }
        if (armed) return (s & 1) ? set(15, 8) : set(3, 2);
        break;
    case Trigger::Random:
        if (recording && (s & (1u << 10))) {
            Book(c, t);
            slot.Current().MemoryTriggerAddress = static_cast<int32_t>(c.Start());
            return set(1, 1);
        }
        // Between triggers the camera falls back to ready without booking; status bit 10 is what
        // ends the whole recording.
        if (recording) return (s & 2) ? set(7, 4) : set(3, 2);
        if (armed) return (s & 4) ? set(7, 4) : set(3, 2);
        break;
    case Trigger::RandomCentre:
    case Trigger::RandomManual:
        if (phase && !recording) return (s & 4) ? set(15, 8) : set(11, 8);
        // Status bit 3 marks the end of an event. RandomEventEnded then answers 8 if it armed
        // another, or 1 when the series is complete.
        if (recording && !(s & 8)) return set(15, 8);
        if (recording) return RandomEventEnded(c, t);
        if (armed) return set(3, 2);
        break;
    }
    // Reached when none of the three bits is set, including state 0 once status bit 6 is clear, so
    // the camera counts as live again.
    return set(1, 1);
}

}  // namespace qlox_sig
