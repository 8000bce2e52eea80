// The recording states: live, record ready, recording and stopped with the
// recording memory readable, the board commands and memory window of each
// step, and the bookkeeping that turns the board's end and trigger
// addresses into the current partition's frame count, start address and
// trigger position.
#include <algorithm>

#include "driver_api/driver_proc.h"
#include "modules/pci2/pci2_module.h"

namespace qlox_pci2 {

namespace {

// Mode requests write board commands and record the step in slot.state, whose bits build up: 1
// live, 3 ready, 7 recording, 11 or 15 endless recording before the trigger, 0 stopped. Ready is
// refused while stopped, and recording is refused before ready. Polling reads the status register,
// moves the state on, and collects the result when the board has finished; switching to live
// during a recording collects it instead. Either way the current partition receives a copy of the
// live settings, which is then corrected from the board's addresses. Stopping returns the board to
// the rate and resolution of that partition.
constexpr uint32_t kWrappedBit = 0x80000000u;
constexpr uint32_t kAddressMask = 0x7FFFFFFF;
constexpr uint32_t kTriggerAddressMask = 0x0FFFFFFF;

// Frame positions in the current partition for the frame size in use.
// Indices derived from addresses the board reports are kept inside the
// partition: a stray address never yields a frame outside it.
struct Layout {
    // An address holds a block number above kBlockShift and an offset within the block below it.
    // Frames are numbered block by block, perBlock to each. A 512 x 480 frame has a unit of
    // 122880.
    uint32_t base = 0;
    uint32_t unit = 1;
    uint32_t perBlock = 1;
    uint32_t capacity = 0;  // frames the partition holds

    Layout(const CameraSlot& slot, const LiveInfo& frame) {
        int blocksBefore = 0;
        for (int p = 1; p < slot.CurrentPartition; ++p) blocksBefore += slot.partitions[static_cast<size_t>(p - 1)].BlockSize;
        base = static_cast<uint32_t>(blocksBefore) << kBlockShift;
        // The lower limits of 1 here and on perBlock keep the divisions below from dividing by
        // zero when a frame size is zero or too large for a block.
        unit = std::max<uint32_t>(static_cast<uint32_t>(frame.FrameWidth * frame.FrameHeight / 2), 1);
        perBlock = std::max<uint32_t>(FramesPerBlock(frame.FrameWidth, frame.FrameHeight), 1);
        capacity = static_cast<uint32_t>(slot.partitions[static_cast<size_t>(slot.CurrentPartition - 1)].BlockSize) *
                   perBlock;
    }
    // Whole blocks count perBlock frames each, and the rest is divided by the unit: with 4 frames
    // per block, an offset of two blocks and one unit gives 2 * 4 + 1 = 9. The sum is 64 bits wide
    // so that a stray offset cannot overflow before it is limited to capacity.
    int Count(uint32_t offset) const {
        const uint64_t frames = uint64_t{offset >> kBlockShift} * perBlock + (offset & kOffsetMask) / unit;
        return static_cast<int>(std::min<uint64_t>(frames, capacity));
    }
    // Frame index of an address, and of the address one past it.
    int Index(uint32_t address) const { return address < base ? 0 : Count(address - base); }
    // For an address that names the last unit of a frame, the added one completes that frame: base
    // + unit - 1 gives 1 here but 0 from Index.
    int Index1(uint32_t address) const { return address + 1 < base ? 0 : Count(address - base + 1); }
    // The inverse of Count for whole frames: with 4 per block, frame 9 lies one unit into the
    // third block. Negative indices become frame 0.
    uint32_t Address(int index) const {
        const auto i = static_cast<uint32_t>(std::max(index, 0));
        return base + ((i / perBlock) << kBlockShift) + (i % perBlock) * unit;
    }
    // The last memory unit of a window of `frames` frames.
    uint32_t WindowEnd(int frames) const { return Address(frames - 1) + unit - 1; }
};

// The trigger kind is in the top byte; the low 24 bits are dropped before any comparison.
int Code(int triggerMode) { return triggerMode & static_cast<int>(0xFF000000u); }
bool StartOrRandom(int code) { return code == TRIGGER_START || code == TRIGGER_RANDOM; }
bool CenterOrManual(int code) { return code == TRIGGER_CENTER || code == TRIGGER_MANUAL; }
bool Armed(int code) { return CenterOrManual(code) || code == TRIGGER_END; }

// The pause after each write separates it from the next board access; the write's own result is
// what the caller gets.
int32_t Write(int camera, uint32_t offset, uint32_t value) {
    const int32_t result = Module().WriteReg(camera, offset, value);
    BoardPause(33);
    return result;
}

uint32_t Read(int camera, uint32_t offset) { return static_cast<uint32_t>(Module().ReadReg(camera, offset)); }

// The partition takes the live settings as they were recorded.
PartitionRecord& CopyLive(CameraSlot& slot, const Layout& layout) {
    PartitionRecord& p = slot.Current();
    p.live = slot.live;
    p.frameUnits = layout.unit;
    return p;
}

// The oldest frame follows frame `last`; the partition's first frame when
// `last` is the partition's last.
void StartAfter(PartitionRecord& p, const Layout& layout, int last) {
    const bool first = last == p.live.MaxFrame || static_cast<uint32_t>(last) + 1 >= layout.capacity;
    p.MemoryStartAddress = first ? layout.base : layout.Address(last + 1);
}

// Ends a running recording from the host side and must run while slot.state still holds the
// recording bits. If the wrapped bit is set for an end, centre or manual trigger, the memory is
// full, so MaxFrame keeps the value copied from the live settings and only the start moves.
void EndRecordingFromBoard(int camera, CameraSlot& slot, const Layout& layout) {
    const int code = Code(slot.live.TriggerMode);
    PartitionRecord& p = CopyLive(slot, layout);
    if (code == TRIGGER_RANDOM) {
        Write(camera, reg::kCommand, 4);
        const uint32_t e = Read(camera, reg::kEndAddress);
        p.MemoryStartAddress = p.MemoryTriggerAddress = layout.base;
        p.live.MaxFrame = layout.Index(e & kAddressMask);
        return;
    }
    Write(camera, reg::kCommand, 5);
    Write(camera, reg::kCommand, 4);
    const uint32_t e = Read(camera, reg::kEndAddress);
    if (code == TRIGGER_START) {
        p.MemoryStartAddress = p.MemoryTriggerAddress = layout.base;
        p.live.MaxFrame = layout.Index1(e & kAddressMask);
    } else if (code == TRIGGER_END) {
        if (!(e & kWrappedBit)) {
            p.wrapped = 0;
            p.MemoryStartAddress = layout.base;
            p.MemoryTriggerAddress = e - layout.unit;
            // An end address on the last unit of the tenth frame gives Index1 10 and so MaxFrame
            // 9; an empty recording stays at 0.
            p.live.MaxFrame = std::max(layout.Index1(e) - 1, 0);
        } else {
            p.wrapped = 1;
            p.MemoryTriggerAddress = e & kAddressMask;
            StartAfter(p, layout, layout.Index1(e & kAddressMask));
        }
    } else if (CenterOrManual(code)) {
        const uint32_t t = Read(camera, reg::kTriggerAddress) & kTriggerAddressMask;
        const uint32_t end = e & kTriggerAddressMask;
        p.MemoryEndAddress = end;
        if (!(e & kWrappedBit)) {
            p.wrapped = 0;
            p.MemoryStartAddress = layout.base;
            p.live.MaxFrame = std::max(layout.Index(end) - 1, 0);
            // With MaxFrame 49 and the trigger in frame 30, the frames from the trigger on are 49
            // - 30 + 1 = 20.
            p.live.ManualAfterFrame = p.live.MaxFrame - layout.Index(t) + 1;
        } else {
            p.wrapped = 1;
            StartAfter(p, layout, layout.Index1(end));
            // A trigger above the end means the ring turned over after it. With MaxFrame 100, end
            // count 10 and trigger count 80 the result is 30. Testing t <= end first also keeps
            // the unsigned difference from wrapping.
            p.live.ManualAfterFrame = t <= end ? layout.Count(end - t + 1)
                                               : p.live.MaxFrame + layout.Index1(end) - layout.Index1(t);
        }
        // The inner max keeps the upper limit from falling below the lower one, which std::clamp
        // requires.
        p.live.ManualAfterFrame = std::clamp(p.live.ManualAfterFrame, 0, std::max(p.live.MaxFrame, 0));
        p.live.TriggerMode = TRIGGER_MANUAL;
        // Bit 8 still set means no trigger has been registered in the state, so the recording is
        // kept as an end trigger placed one frame before the end address.
        if (slot.state & 8) {
            p.live.TriggerMode = TRIGGER_END;
            p.MemoryEndAddress = e & kAddressMask;
            p.MemoryTriggerAddress = p.MemoryEndAddress - layout.unit;
        }
    }
}

int Stop(int camera, CameraSlot& slot) {
    if (slot.state != 0) {
        Write(camera, reg::kCommand, 6);
        // The state must be 0 before the calls below: SetPci2RecordRate then writes the board
        // without changing the live rate, and ComputeChannelLuts works on the partition's settings
        // instead of the live ones.
        slot.state = 0;
        // Only the register loses the other mode bits. The mirror keeps its synchronisation bit,
        // from which Live enters synchronisation again.
        if (slot.RegAccessCamera2 & kSlaveSyncBit) Write(camera, reg::kMode, slot.RegAccessCamera2 & kModeWordKeepMask);
        const LiveInfo& recorded = slot.Current().live;
        if (recorded.FrameRate != slot.live.FrameRate) SetPci2RecordRate(camera, recorded.FrameRate);
        SetPci2Resolution(camera, static_cast<uint32_t>(recorded.Resolution));
    }
    ComputeChannelLuts(camera);
    return 1;
}

int Live(int camera, CameraSlot& slot) {
    const Layout layout(slot, slot.live);
    uint32_t command = 0;
    if (slot.state & 0xC) {
        // The recording is collected before the state becomes 1, since the collection looks at bit
        // 8.
        EndRecordingFromBoard(camera, slot, layout);
        command = 4;
    } else if (slot.RegAccessCamera2 & kSlaveSyncBit) {
        EnterPci2ExternalSync(camera, (slot.RegAccessCamera2 & kSlaveSyncMode4Bit) ? 4 : 3);
    }
    Write(camera, reg::kCommand, command);
    // The shutter call below refuses to work in state 0, so the state is set first.
    slot.state = 1;
    if (slot.live.FrameRate != slot.Current().live.FrameRate) SetPci2RecordRate(camera, slot.live.FrameRate);
    SetPci2Resolution(camera, static_cast<uint32_t>(slot.live.Resolution));
    // This rewrites the control word from the mirror, which the rate change in Stop left alone, so
    // the live rate's code returns to the board together with the exposure.
    SetPci2ShutterSpeed(camera, slot.live.ShutterSpeed);
    slot.live.RandomFrames = std::min(slot.live.RandomFrames, slot.live.MaxFrame);
    ComputeChannelLuts(camera);
    // Gain 1 in the settings is passed on as level 0.
    SetPci2GainLevel(camera, slot.live.Gain - 1);
    return 1;
}

// Registers 40 and 44 take the partition's window.
int32_t SetWindow(int camera, CameraSlot& slot, const Layout& layout) {
    Write(camera, reg::kWindowStart, layout.base);
    CopyLive(slot, layout);
    return Write(camera, reg::kWindowEnd, layout.WindowEnd(slot.live.MaxFrame));
}

int RecordReady(int camera, CameraSlot& slot) {
    if (slot.state == 0) return -1;
    const uint32_t command = (slot.state & 0xC) ? 5 : 1;
    const int code = Code(slot.live.TriggerMode);
    // From live, these triggers need no board access yet: Record sets the window and starts the
    // endless recording.
    if (Armed(code) && command == 1) {
        slot.state = 3;
        return 1;
    }
    LiveInfo& live = slot.live;
    if (code == TRIGGER_RANDOM && live.RandomFrames > live.MaxFrame) {
        live.RandomFrames = live.MaxFrame;
        // The register takes the count less one.
        Module().WriteReg(camera, reg::kRandomFrames, static_cast<uint32_t>(live.MaxFrame - 1));
    }
    SetWindow(camera, slot, Layout(slot, live));
    Write(camera, reg::kCommand, command);
    slot.state = 3;
    return 1;
}

// For centre, manual and end triggers the first request starts endless recording (state 11) and
// the next one triggers it (state 7). Start and random triggers fire at once.
int Record(int camera, CameraSlot& slot) {
    if (!(slot.state & 2)) return -1;
    const int code = Code(slot.live.TriggerMode);
    if (StartOrRandom(code) || (Armed(code) && (slot.state & 8))) {
        // In a slave set-up just the camera with the smallest device id may trigger, and only with
        // synchronisation on.
        if (slot.live.SlaveMode != 0 &&
            !((slot.RegAccessCamera2 & kSlaveSyncBit) && slot.DeviceID == SmallestDeviceId()))
            return -1;
        const int32_t result = Write(camera, reg::kTrigger, 0);
        slot.state = 7;
        return result;
    }
    if (!Armed(code)) return -1;
    const Layout layout(slot, slot.live);
    CopyLive(slot, layout);
    if (CenterOrManual(code)) {
        const int after = code == TRIGGER_CENTER ? slot.live.MaxFrame / 2 : slot.live.ManualAfterFrame;
        const auto n = static_cast<uint32_t>(std::max(after - 1, 0));
        const uint32_t w = static_cast<uint32_t>(slot.live.FrameWidth), h = static_cast<uint32_t>(slot.live.FrameHeight);
        // The value is the last unit of the frames wanted after the trigger, relative to zero.
        // With 4 frames per block and 10 frames, n is 9: block 2, offset 2 * unit - 1.
        Write(camera, reg::kTriggerAddress, (((n % layout.perBlock) + 1) * (w / 2) * h - 1) | ((n / layout.perBlock) << kBlockShift));
    }
    SetWindow(camera, slot, layout);
    const int32_t result = Write(camera, reg::kCommand, 1);
    slot.state = 11;
    return result;
}

// The recording ended on the board: the partition takes what it holds.
int Ended(int camera, CameraSlot& slot, int code) {
    const Layout layout(slot, slot.live);
    PartitionRecord& p = CopyLive(slot, layout);
    if (code != TRIGGER_START && code != TRIGGER_RANDOM) BoardPause(66);
    Write(camera, reg::kCommand, 0);
    uint32_t e = Read(camera, reg::kEndAddress);
    if (code == TRIGGER_START || code == TRIGGER_RANDOM) {
        // A zero end address is replaced by the last unit of the requested frames: 5 frames give 5
        // * unit - 1.
        if (code == TRIGGER_RANDOM && e == 0) e = static_cast<uint32_t>(p.live.RandomFrames) * layout.unit - 1;
        p.MemoryStartAddress = p.MemoryTriggerAddress = layout.base;
        p.live.MaxFrame = layout.Index1(e & kAddressMask);
    } else if (code == TRIGGER_END) {
        p.MemoryTriggerAddress = Read(camera, reg::kTriggerAddress) + layout.unit;
        const uint32_t end = (e & kAddressMask) + layout.unit;
        p.MemoryEndAddress = end;
        if (!(e & kWrappedBit)) {
            p.MemoryStartAddress = layout.base;
            p.wrapped = 0;
            p.live.MaxFrame = layout.Index(end);
        } else {
            p.wrapped = 1;
            StartAfter(p, layout, layout.Index(end));
        }
    } else {
        const uint32_t t = Read(camera, reg::kTriggerAddress);
        p.MemoryTriggerAddress = t;
        const uint32_t end = e & kTriggerAddressMask;
        p.MemoryEndAddress = end;
        if (!(e & kWrappedBit)) {
            p.MemoryStartAddress = layout.base;
            p.live.MaxFrame = layout.Index(end);
            p.wrapped = 0;
            if (code == TRIGGER_CENTER) {
                // The half-and-half split no longer holds for a recording that ended before
                // filling the memory, so the real count is stored and the mode becomes manual.
                // MaxFrame 40 with the trigger in frame 30 gives 11.
                p.live.ManualAfterFrame = std::clamp(p.live.MaxFrame - layout.Index(t) + 1, 0, p.live.MaxFrame);
                p.live.TriggerMode = TRIGGER_MANUAL;
            }
        } else {
            p.wrapped = 1;
            StartAfter(p, layout, layout.Index(end));
            if (code == TRIGGER_CENTER) p.live.ManualAfterFrame = p.live.MaxFrame / 2;
        }
    }
    slot.state = 1;
    return CM_LIVE;
}

// Storing the state and returning the answer together keeps the two in step on each path of the
// poll.
int Settle(CameraSlot& slot, int state, int answer) {
    slot.state = state;
    return answer;
}

}  // namespace

int SetPci2CameraMode(int camera, int mode) {
    CameraSlot& slot = Module().Slot(camera);
    switch (mode) {
    case CM_SET_LIVE_OFF:
        return Stop(camera, slot);
    case CM_SET_LIVE_ON:
        return Live(camera, slot);
    case CM_SET_RECORD_READY:
        return RecordReady(camera, slot);
    case CM_SET_RECORD:
        return Record(camera, slot);
    default:
        return -1;
    }
}

// The stored state decides which status bits matter, so the same status can give different
// answers. This call also changes the state and may collect a finished recording.
int GetPci2CameraMode(int camera) {
    CameraSlot& slot = Module().Slot(camera);
    Read(camera, reg::kStatus);
    // The first read's value is discarded; decisions rest on the second.
    const uint32_t s = Read(camera, reg::kStatus);
    if (s & 0x40) return Settle(slot, 0, CM_NOT_LIVE);
    const int code = Code(slot.live.TriggerMode);
    const int state = slot.state;
    if (StartOrRandom(code)) {
        if (!(state & 4)) {
            if (!(state & 2)) return Settle(slot, 1, CM_LIVE);
            return (s & 4) ? Settle(slot, 7, CM_RECORDING) : Settle(slot, 3, CM_RECORD_READY);
        }
        // A random trigger falls back to ready between bursts and ends only when status bit 0x400
        // appears.
        if (code == TRIGGER_RANDOM && !(s & 0x400))
            return (s & 2) ? Settle(slot, 7, CM_RECORDING) : Settle(slot, 3, CM_RECORD_READY);
        if (code == TRIGGER_START && (s & 2)) return Settle(slot, 7, CM_RECORDING);
        return Ended(camera, slot, code);
    }
    if (code == TRIGGER_END) {
        if (state & 8) {
            if ((s & 2) && !(s & 4)) return Settle(slot, 15, CM_ENDLESS_RECORDING);
            return Ended(camera, slot, code);
        }
        if (!(state & 2)) return Settle(slot, 1, CM_LIVE);
        if (!(s & 1)) return Settle(slot, 3, CM_RECORD_READY);
        // After a trigger from Record the state is 7. Once status bit 2 clears while bit 1 is set,
        // this poll moves to 15, and the following one reaches Ended.
        return (s & 2) ? Settle(slot, 7, CM_RECORDING) : Settle(slot, 15, CM_ENDLESS_RECORDING);
    }
    if (CenterOrManual(code)) {
        // The poll that sees the trigger only moves to state 7; a later poll, finding bit 2 clear,
        // collects the recording.
        if (state & 8) return (s & 4) ? Settle(slot, 7, CM_RECORDING) : Settle(slot, 15, CM_ENDLESS_RECORDING);
        if (state & 4) return (s & 2) ? Settle(slot, 7, CM_RECORDING) : Ended(camera, slot, code);
        if (!(state & 2)) return Settle(slot, 1, CM_LIVE);
        return (s & 1) ? Settle(slot, 15, CM_ENDLESS_RECORDING) : Settle(slot, 3, CM_RECORD_READY);
    }
    return Settle(slot, 1, CM_LIVE);
}

}  // namespace qlox_pci2
