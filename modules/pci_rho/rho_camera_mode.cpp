// The camera state: live, arm and record through the board's command and
// window registers for every trigger mode, and the state poll that sees a
// recording end and stores where it lies in the partition.
#include <algorithm>

#include "modules/pci_rho/rho_board_control.h"
#include "modules/pci_rho/rho_module.h"

namespace qlox_rho {

namespace {

// Trigger modes (top byte; two-stage modes carry their variant below it).
constexpr uint32_t kStart = 0;
constexpr uint32_t kCentre = 0x1000000u;
constexpr uint32_t kEnd = 0x2000000u;
constexpr uint32_t kRandom = 0x3000000u;
constexpr uint32_t kManual = 0x4000000u;
constexpr uint32_t kRandomCentre = 0x6000000u;
constexpr uint32_t kRandomManual = 0x7000000u;
constexpr uint32_t kTwoStage = 0x8000000u;

// Board registers of the recording.
constexpr uint32_t kSoftwareTrigger = 20;
constexpr uint32_t kTriggerPosition = 36;
constexpr uint32_t kWindowStart = 40;
constexpr uint32_t kWindowEnd = 44;
constexpr uint32_t kRandomWindowEnd = 52;
constexpr uint32_t kTwoStageOff = 60;
constexpr uint32_t kTwoStageDivisor = 64;

// State bits.
constexpr int kArmed = 2, kTriggered = 4, kWaiting = 8;
// Tested in the stored control word RegAccessCamera2. This bit gates the external sync handling in
// Live and Stop, and lets a slave board pass MasterCheck.
constexpr uint32_t kSyncInputBit = 1u << 21;
// Chooses between the two types handed to ResumeExternalSync when going live: 4 when set, 3 when
// clear.
constexpr uint32_t kSecondSyncBit = 1u << 24;
// Flag in bit 31 of the memory address register. When set, the ring has gone past its end and the
// window is full, so the frame count is kept; when clear, the count is worked out from the end
// address. Mask it off before any address arithmetic.
constexpr uint32_t kWrapped = 0x80000000u;

// Keeps the top byte alone, so a two-stage code with a variant, such as 0x8000002, still compares
// equal to kTwoStage.
uint32_t Mode(int32_t trigger) {
    const uint32_t t = static_cast<uint32_t>(trigger);
    return (t & 0xFF000000u) == kTwoStage ? kTwoStage : (t & 0xFF000000u);
}

// Short-lived view of one camera, built afresh for each call. What must last between calls lives
// in the slot and partition it refers to, above all slot.state; S and FS are fixed at construction
// and do not follow later changes to the live size.
struct Recording {
    RhoModule& m;
    int camera;
    CameraSlot& slot;
    PartitionRecord& p;
    int32_t S;   // start address of the current partition
    int32_t FS;  // frame step of the live record

    // CurrentPartition counts from 1 and must be valid here, as it indexes the partition table
    // unchecked. The floor of 1 on FS keeps the later divisions by it from dividing by zero.
    explicit Recording(int cam)
        : m(Module()),
          camera(cam),
          slot(m.Slot(cam)),
          p(slot.settings.partitions[static_cast<size_t>(slot.settings.CurrentPartition - 1)]),
          S(0),
          FS(std::max(slot.live.FrameWidth * slot.live.FrameHeight / 16, 1)) {
        // The partition starts after the blocks of all earlier ones. With block sizes 2 and 3
        // ahead of partition 3 and a MemoryUnit of 1, S is 5 * 4194304 = 20971520. The product of
        // blocks and MemoryUnit must stay below 512 for S to fit in 32 bits.
        int32_t blocks = 0;
        for (int i = 0; i < slot.settings.CurrentPartition - 1; ++i)
            blocks += slot.settings.partitions[static_cast<size_t>(i)].BlockSize;
        S = blocks * slot.MemoryUnit * (1 << 22);
    }

    int32_t Write(uint32_t offset, uint32_t value, bool pause = true) {
        const int32_t result = m.WriteReg(camera, offset, value);
        if (pause) BoardPause(33);
        return result;
    }
    int32_t Command(uint32_t value) { return Write(reg::kCommand, value); }
    int32_t Read(uint32_t offset) { return m.ReadReg(camera, offset); }

    // The partition takes the live record as it was recorded with.
    void Copy() {
        // Replaces the whole of p.live, so callers run this first and adjust MaxFrame, TriggerMode
        // or ManualAfterFrame afterwards; the other order would lose those values.
        p.live = slot.live;
        p.FrameStep = p.live.FrameWidth * p.live.FrameHeight / 16;
    }
    // The end address is inclusive, hence the + 1. With S = 0 and FS = 81920, an end of 409599
    // gives 5 frames.
    int32_t Frames(int32_t end) const { return ((end & 0x7FFFFFFF) - S + 1) / FS; }

    // Decides whether this board may fire the software trigger. A board outside slave mode may; a
    // slave needs the sync input bit and the ID returned by GetMinDeviceId, so the others in the
    // group are refused.
    bool MasterCheck() {
        if (!slot.live.SlaveMode) return true;
        return (slot.settings.RegAccessCamera2 & kSyncInputBit) && slot.DeviceID == GetMinDeviceId();
    }

    void StoreTwoStage(int32_t end) {
        p.MemoryTwoStageOnAddress = Read(reg::kRandomFrames);
        const int32_t off = Read(kTwoStageOff);
        // A register value of -1 is passed through as a marker; another value is held to the end
        // of the recording, with the top three bits of that end, including the wrap flag, masked
        // off.
        p.MemoryTwoStageOffAddress = off == -1 ? -1 : std::min(off, end & 0x1FFFFFFF);
        p.MemoryTwoStageFrameDev = Read(kTwoStageDivisor);
    }

    // Ends a recording that is cut short by going live and fills in the partition record. It
    // relies on slot.state still holding the triggered and waiting bits, so Live calls it before
    // resetting the state.
    void CloseOnLive() {
        const uint32_t mode = Mode(slot.live.TriggerMode);
        if (mode == kRandom) {
            Copy();
            Command(4);
            int32_t end = Read(reg::kMemoryAddress);
            // An end of 0 is taken as a full window. With S = 0, 10 random frames and FS = 81920
            // it becomes 819199, which yields a MaxFrame of 10.
            if (end == 0) end = slot.live.RandomFrames * FS - 1;
            p.MemoryStartAddress = p.MemoryTriggerAddress = S;
            p.live.MaxFrame = ((end & 0x7FFFFFFF) - S + 1) / FS;
        } else if (mode == kStart || mode == kTwoStage) {
            Copy();
            Command(5);
            Command(4);
            const int32_t end = Read(reg::kMemoryAddress);
            p.MemoryStartAddress = p.MemoryTriggerAddress = S;
            p.live.MaxFrame = ((end & 0x7FFFFFFF) - S + 1) / FS;
            if (mode == kTwoStage) StoreTwoStage(end);
        } else if (mode == kCentre || mode == kEnd || mode == kManual) {
            Copy();
            Command(5);
            Command(4);
            const int32_t end = Read(reg::kMemoryAddress);
            const bool wrapped = static_cast<uint32_t>(end) & kWrapped;
            const int32_t endAddress = end & 0x7FFFFFFF;
            // A wrapped ring keeps the MaxFrame that Copy took from the live record.
            if (!wrapped) {
                p.MemoryStartAddress = S;
                p.live.MaxFrame = (endAddress - S) / FS;
            }
            if (mode == kEnd) {
                p.MemoryTriggerAddress = endAddress - FS;
            } else if (slot.state & kTriggered) {
                // The recording is cut off after its trigger, so it is stored as a manual-trigger
                // one with the number of frames that really followed.
                const int32_t trigger = Read(kTriggerPosition);
                p.MemoryTriggerAddress = trigger;
                p.live.TriggerMode = static_cast<int32_t>(kManual);
                // Example with S = 0 and MaxFrame 100: unwrapped, a trigger at frame 40 leaves 60
                // frames after it. Wrapped, with the trigger at frame 80 and the end at frame 20,
                // the 60 frames between end and trigger are the older ones, leaving 40. Wrapped
                // with the end past the trigger, the difference is the answer itself.
                if (!wrapped)
                    p.live.ManualAfterFrame = p.live.MaxFrame - (trigger - S) / FS;
                else if (endAddress < trigger)
                    p.live.ManualAfterFrame = p.live.MaxFrame - ((trigger - endAddress) + S) / FS;
                else
                    p.live.ManualAfterFrame = (endAddress - trigger - S) / FS;
            } else if (slot.state & kWaiting) {
                // Stopped before the trigger: an end-trigger recording.
                p.live.TriggerMode = static_cast<int32_t>(kEnd);
                p.MemoryTriggerAddress = endAddress - FS;
                if (mode == kCentre) p.MemoryEndAddress = endAddress;
            }
        } else if (mode == kRandomCentre || mode == kRandomManual) {
            // Zero means no event has been stored yet, so a one-frame record is set up. After the
            // first event p.live holds the per-event frame counts, and a Copy here would wipe
            // them.
            if (p.live.RandCenterManualTimes == 0) {
                Copy();
                p.live.MaxFrame = 1;
            }
            Command(5);
            Command(4);
            Command(0);
            p.MemoryStartAddress = S;
            if (mode == kRandomCentre) p.live.ManualAfterFrame = slot.live.RandomFrames / 2;
            slot.state = 1;
        }
    }

    int Live() {
        // A running or waiting recording has to be closed and stored first; otherwise the board is
        // just switched to live, after external sync is resumed if it was in use.
        if (slot.state & (kTriggered | kWaiting)) {
            CloseOnLive();
            Command(4);
        } else {
            const uint32_t control = slot.settings.RegAccessCamera2;
            if (control & kSyncInputBit) {
                slot.state = 1;
                ResumeExternalSync(camera, (control & kSecondSyncBit) ? 4 : 3);
                BoardPause(33);
            }
            Command(0);
        }
        slot.state = 1;
        // Stop may have left the board at the partition's rate and resolution, so the live
        // settings are put back here.
        if (slot.live.FrameRate != p.live.FrameRate) SetPciRecordRate(camera, slot.live.FrameRate);
        SetPciResolution(camera, static_cast<uint32_t>(slot.live.Resolution));
        SetPciShutterSpeed(camera, slot.live.ShutterSpeed);
        // One random burst cannot be longer than the whole recording.
        if (slot.live.MaxFrame < slot.live.RandomFrames) slot.live.RandomFrames = slot.live.MaxFrame;
        return 1;
    }

    int Stop() {
        // Command 6 is sent only on leaving another state, so a repeated stop does not send it
        // again.
        if (slot.state != 0) Command(6);
        slot.state = 0;
        // The mask clears bits 21 to 24 and 29 to 31, which takes the sync input bit and the
        // second sync bit out of the control word.
        if (slot.settings.RegAccessCamera2 & kSyncInputBit)
            Write(reg::kControl, slot.settings.RegAccessCamera2 & 0x1E1FFFFFu);
        // The stopped camera takes over the rate and resolution that the current partition was
        // recorded with.
        if (p.live.FrameRate != slot.live.FrameRate) SetPciRecordRate(camera, p.live.FrameRate);
        SetPciResolution(camera, static_cast<uint32_t>(p.live.Resolution));
        return 1;
    }

    // Prepares the board for a series of events, each with its own slot of RandomFrames frames.
    // The window covers just the first slot; RandomEvent moves it on after each event that is not
    // the last.
    void RandomEventWindow(uint32_t triggerPosition) {
        LiveInfo& live = slot.live;
        Write(kTriggerPosition, triggerPosition);
        Write(kWindowStart, static_cast<uint32_t>(S));
        Write(kWindowEnd, static_cast<uint32_t>(live.RandomFrames * FS - 1 + S), false);
        SetPciRandomFrames(camera, live.RandomFrames);
        // Number of events that fit, limited by the number asked for. With MaxFrame 100,
        // RandomFrames 30 and 5 events wanted, n is 3 and the overall end is 90 * FS - 1 + S.
        const int32_t n = std::min(live.MaxFrame / std::max(live.RandomFrames, 1), live.RandCenterManualTimes);
        Write(kRandomWindowEnd, 0x80000000u, false);
        Write(kRandomWindowEnd, static_cast<uint32_t>(live.RandomFrames * n * FS - 1 + S), false);
    }

    int Arm() {
        if (slot.state == 0) return -1;
        LiveInfo& live = slot.live;
        // Command 5 is used when a recording is already triggered or waiting, 1 for a fresh start.
        const uint32_t r = (slot.state & (kTriggered | kWaiting)) ? 5 : 1;
        const uint32_t mode = Mode(live.TriggerMode);
        // These modes only change state here. Their window, trigger position and start command are
        // sent by the first Record call.
        if (r == 1 && (mode == kCentre || mode == kEnd || mode == kManual)) {
            return Report(3, 1);
        }
        // Places the trigger half an event in: 30 frames with FS = 81920 give 15 * 81920 - 1 =
        // 1228799. No start command follows; Record sends it.
        if (r == 1 && mode == kRandomCentre) {
            RandomEventWindow(static_cast<uint32_t>((live.RandomFrames / 2) * FS - 1));
        } else if (r == 1 && mode == kRandomManual) {
            RandomEventWindow(static_cast<uint32_t>(live.ManualAfterFrame * FS - 1));
        } else {
            // The burst is cut to the recording length before the window is written; the register
            // takes the count less one.
            if (mode == kRandom && live.RandomFrames > live.MaxFrame) {
                live.RandomFrames = live.MaxFrame;
                Write(reg::kRandomFrames, static_cast<uint32_t>(live.MaxFrame - 1));
                SetPciRandomFrames(camera, live.RandomFrames);
            }
            Write(kWindowStart, static_cast<uint32_t>(S));
            Write(kWindowEnd, static_cast<uint32_t>(live.MaxFrame * FS - 1 + S));
            Command(r);
        }
        return Report(3, 1);
    }

    // Needs the armed state. Start, random and two-stage modes trigger on one call. The other
    // modes need two: the first starts the ring and leaves the waiting bit set (state 11), the
    // second fires the software trigger.
    int Record() {
        if (!(slot.state & kArmed)) return -1;
        LiveInfo& live = slot.live;
        const uint32_t mode = Mode(live.TriggerMode);
        if (mode == kStart || mode == kRandom || mode == kTwoStage) {
            if (!MasterCheck()) return -1;
            const int32_t result = Write(kSoftwareTrigger, 0);
            return Report(7, result);
        }
        if (mode == kCentre || mode == kEnd || mode == kManual) {
            if (!(slot.state & kWaiting)) {
                if (mode == kCentre) Write(kTriggerPosition, static_cast<uint32_t>((live.MaxFrame / 2) * FS - 1));
                if (mode == kManual) Write(kTriggerPosition, static_cast<uint32_t>(live.ManualAfterFrame * FS - 1));
                Write(kWindowStart, static_cast<uint32_t>(S));
                Write(kWindowEnd, static_cast<uint32_t>(live.MaxFrame * FS - 1 + S));
                const int32_t result = Command(1);
                return Report(11, result);
            }
            if (!MasterCheck()) return -1;
            const int32_t result = Write(kSoftwareTrigger, 0);
            // State 7 drops the waiting bit, which sends Poll down its triggered branch for the
            // centre and manual modes.
            return Report(7, result);
        }
        if (mode == kRandomCentre || mode == kRandomManual) {
            if (!(slot.state & kWaiting)) {
                // RandomEvent uses this count as the index of the next event, so a new series has
                // to begin at 0. The windows were already written by Arm.
                p.live.RandCenterManualTimes = 0;
                const int32_t result = Command(1);
                return Report(11, result);
            }
            // A trigger is still being handled, so a further call succeeds without firing another.
            if (slot.state & kTriggered) return 1;
            const int32_t result = Write(kSoftwareTrigger, 0);
            return Report(15, result);
        }
        return -1;
    }

    // The recording has ended in one of the ring modes.
    void Ended(int32_t end, bool storeTrigger) {
        // The end address is passed in because the callers read it before Command(0) is sent. Copy
        // comes before MaxFrame is set, as it would overwrite it.
        Copy();
        Command(0);
        p.MemoryStartAddress = S;
        if (storeTrigger) p.MemoryTriggerAddress = S;
        p.live.MaxFrame = Frames(end);
    }

    // The new state and the value reported for it.
    int Report(int state, int value) {
        slot.state = state;
        return value;
    }

    int ArmedOrLive(uint32_t status) {
        // Status bit 0 shows the board has begun recording; state 15 then sets the waiting bit,
        // which the ring branches of Poll test first.
        if (slot.state & kArmed) {
            return Report((status & 1u) ? 15 : 3, (status & 1u) ? 8 : 2);
        }
        return Report(1, 1);
    }

    // Stores one finished event and either ends the series or opens the next slot. The count in
    // p.live is the event index k, clamped to stay inside the per-event arrays.
    int RandomEvent() {
        LiveInfo& live = slot.live;
        const int k = std::clamp(p.live.RandCenterManualTimes, 0, kRandomEvents - 1);
        const size_t kk = static_cast<size_t>(k);
        // Copy runs for the first event alone, since a later one would erase the counts gathered
        // so far. MaxFrame restarts at 0 and sums the frames of all events.
        if (k == 0) {
            Copy();
            p.live.MaxFrame = 0;
        }
        const int32_t rf = p.live.RandomFrames;
        // Slots lie back to back. For k = 2, 30 frames, FS = 81920 and S = 0 the slot begins at
        // 4915200.
        p.MemoryRandCenterManualOffsetAddress[kk] = S + k * FS * rf;
        const int32_t end = Read(reg::kMemoryAddress);
        p.MemoryEndAddress = end & 0x1FFFFFFF;
        // In a wrapped slot the oldest frame follows the last address written, and the slot is
        // full. Otherwise the event runs from the slot's start to the address read.
        if (static_cast<uint32_t>(end) & kWrapped) {
            p.MemoryRandCenterManualEndAddress[kk] = (k + 1) * FS * rf + S - 1;
            p.MemoryRandCenterManualStartAddress[kk] = p.MemoryEndAddress + 1;
            p.live.RandCenterFrames[kk] = rf;
        } else {
            p.MemoryRandCenterManualEndAddress[kk] = end & 0x1FFFFFFF;
            p.MemoryRandCenterManualStartAddress[kk] = p.MemoryRandCenterManualOffsetAddress[kk];
            p.live.RandCenterFrames[kk] =
                (p.MemoryRandCenterManualEndAddress[kk] - p.MemoryRandCenterManualStartAddress[kk] + 1) / FS;
        }
        // Frames from the oldest one to the slot's end, before reading must jump back to its
        // start. In a wrapped 30-frame slot at S = 0 whose last address is 12 * FS - 1, this is
        // 18.
        p.live.RandCenterManualStartToMemEndFrames[kk] =
            (p.MemoryRandCenterManualEndAddress[kk] - p.MemoryRandCenterManualStartAddress[kk] + 1) / FS;
        p.MemoryTriggerAddress = Read(kTriggerPosition);
        p.live.MaxFrame += p.live.RandCenterFrames[kk];
        p.live.RandCenterManualTimes = k + 1;
        // The count is limited by memory, by the number requested and by the array size.
        const int32_t events =
            std::min({live.MaxFrame / std::max(live.RandomFrames, 1), live.RandCenterManualTimes, kRandomEvents});
        if (k + 1 >= events) {
            Command(0);
            p.MemoryStartAddress = S;
            if (Mode(live.TriggerMode) == kRandomCentre) p.live.ManualAfterFrame = live.RandomFrames / 2;
            return Report(1, 1);
        }
        // Shifts the window to slot k + 1 before the restart. State 11 has the triggered bit
        // clear, so the next poll waits for a new event.
        Write(kWindowStart, static_cast<uint32_t>(S + FS * rf * (k + 1)));
        Write(kWindowEnd, static_cast<uint32_t>((k + 2) * FS * rf + S - 1));
        Command(0);
        Command(1);
        return Report(11, 8);
    }

    // Advances slot.state from the status register and returns 0 for stopped, 1 live, 2 armed, 4
    // triggered or 8 waiting. It also stores the partition record when it finds a recording
    // finished, so calling it has side effects.
    int Poll() {
        // The first read is discarded; decisions rest on the second.
        Read(reg::kMemoryStatus);
        const uint32_t status = static_cast<uint32_t>(Read(reg::kMemoryStatus));
        if (status & (1u << 6)) {
            return Report(0, 0);
        }
        const uint32_t mode = Mode(slot.live.TriggerMode);
        const bool triggered = slot.state & kTriggered;
        // Random mode shares this branch only until its trigger; after that its bursts are handled
        // separately below.
        if (mode == kStart || mode == kTwoStage || (mode == kRandom && !triggered)) {
            if (!triggered) {
                if (slot.state & kArmed) {
                    return Report((status & 4u) ? 7 : 3, (status & 4u) ? 4 : 2);
                }
                return Report(1, 1);
            }
            // Bit 1 set means recording is still going on. Once it clears, the end address is read
            // and the partition filled in.
            if (status & 2u) {
                return Report(7, 4);
            }
            const int32_t end = Read(reg::kMemoryAddress);
            Ended(end, true);
            if (mode == kTwoStage) StoreTwoStage(end);
            return Report(1, 1);
        }
        if (mode == kRandom) {
            if (status & (1u << 10)) {
                int32_t end = Read(reg::kMemoryAddress);
                if (end == 0) end = slot.live.RandomFrames * FS - 1;
                Ended(end, true);
                return Report(1, 1);
            }
            // Between bursts the state falls back from 7 to 3, so the next poll looks for a
            // trigger again.
            return Report((status & 2u) ? 7 : 3, (status & 2u) ? 4 : 2);
        }
        if (mode == kCentre || mode == kManual) {
            // Bit 2 reports the trigger and bit 1 a ring still running without one. With both
            // clear the recording is over.
            if (slot.state & kWaiting) {
                if (status & 4u) {
                    return Report(7, 4);
                }
                if (status & 2u) {
                    return Report(15, 8);
                }
                // Both addresses are read before Command(0) puts the board back to live.
                const int32_t end = Read(reg::kMemoryAddress);
                const int32_t trigger = Read(kTriggerPosition);
                Copy();
                Command(0);
                p.MemoryTriggerAddress = trigger;
                if (!(static_cast<uint32_t>(end) & kWrapped)) {
                    p.MemoryStartAddress = S;
                    p.live.MaxFrame = Frames(end);
                    // The ring did not fill, so the trigger is not in the middle. With 70 frames
                    // recorded and the trigger at frame 20, the record becomes a manual one with
                    // 50 frames after it.
                    if (mode == kCentre) {
                        p.live.ManualAfterFrame = p.live.MaxFrame - (trigger - S) / FS;
                        p.live.TriggerMode = static_cast<int32_t>(kManual);
                    }
                }
                return Report(1, 1);
            }
            if (triggered) {
                if (status & 2u) {
                    return Report(7, 4);
                }
                const int32_t end = Read(reg::kMemoryAddress);
                const int32_t trigger = Read(kTriggerPosition);
                const bool wrapped = static_cast<uint32_t>(end) & kWrapped;
                Copy();
                Command(0);
                p.MemoryTriggerAddress = trigger;
                p.MemoryStartAddress = S;
                // A full ring has the trigger at its centre, so half of MaxFrame follows it and
                // the mode stays centre.
                if (mode == kCentre && wrapped) {
                    p.live.ManualAfterFrame = p.live.MaxFrame / 2;
                } else if (!wrapped) {
                    p.live.MaxFrame = Frames(end);
                    if (mode == kCentre) {
                        p.live.ManualAfterFrame = p.live.MaxFrame - (trigger - S) / FS;
                        p.live.TriggerMode = static_cast<int32_t>(kManual);
                    }
                }
                return Report(1, 1);
            }
            return ArmedOrLive(status);
        }
        if (mode == kEnd) {
            if (slot.state & kWaiting) {
                // The trigger itself ends this mode, so it goes on waiting only while bit 1 is set
                // and bit 2 clear.
                if ((status & 2u) && !(status & 4u)) {
                    return Report(15, 8);
                }
                const int32_t end = Read(reg::kMemoryAddress);
                Copy();
                Command(0);
                p.MemoryStartAddress = S;
                // Turns the inclusive last address of a frame into its first: 409599 with FS =
                // 81920 gives 327680.
                p.MemoryTriggerAddress = Read(kTriggerPosition) - FS + 1;
                if (!(static_cast<uint32_t>(end) & kWrapped)) p.live.MaxFrame = Frames(end);
                return Report(1, 1);
            }
            return ArmedOrLive(status);
        }
        if (mode == kRandomCentre || mode == kRandomManual) {
            if (!(slot.state & kWaiting)) return ArmedOrLive(status);
            if (!triggered) {  // no event pending
                return Report((status & 4u) ? 15 : 11, (status & 4u) ? 4 : 8);
            }
            // Bit 3 marks the event as complete; until then the triggered state is kept.
            if (status & 8u) return RandomEvent();
            return Report(15, 4);
        }
        return Report(1, 1);
    }
};

}  // namespace

// The range check comes first because building a Recording already looks up the camera's slot.
// Type 3 and other unlisted values are refused with -1.
int SetPciCameraMode(int camera, int type) {
    if (camera < 1 || camera > kMaxBoards) return -1;
    Recording recording(camera);
    switch (type) {
    case 0:
        return recording.Stop();
    case 1:
        return recording.Live();
    case 2:
        return recording.Arm();
    case 4:
        return recording.Record();
    default:
        return -1;
    }
}

// Has to be called repeatedly during a recording: the states move on here, and in the random
// centre and manual modes the next event is started from here.
int GetPciCameraMode(int camera) {
    if (camera < 1 || camera > kMaxBoards) return -1;
    return Recording(camera).Poll();
}

}  // namespace qlox_rho
