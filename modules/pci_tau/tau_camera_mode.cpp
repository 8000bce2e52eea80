// Recording memory, partitions and the camera mode: the board's memory is
// split into up to eight partitions of whole blocks; a recording is armed,
// started, triggered and ended through the command and status registers
// in each trigger mode, and where it ended and where the trigger fell are
// kept in the current partition's record for playback.
#include <algorithm>

#include "modules/pci_tau/tau_module.h"

namespace qlox_tau {

namespace {

// The address register carries this flag above the address. When it is set, the recording has gone
// round its window, so the end address no longer tells how many frames were stored and MaxFrame
// keeps the full count copied from the live block.
constexpr uint32_t kWrap = 0x80000000u;

bool Has(uint32_t status, int bit) { return (status >> bit) & 1u; }

// Copies the live block into the current partition and sets its stride.
void CopyLive(CameraSlot& slot) {
    // Current() follows CurrentPartition, so the copy replaces the record of whichever partition
    // is selected now. The end routines call this first and then overwrite the fields that the
    // finished recording decides.
    PartitionRecord& p = slot.Current();
    p.info = slot.live;
    // Addresses count units of ten pixels, so a 1280 x 1024 frame has a stride of 131072.
    p.FrameStride = static_cast<uint32_t>(p.info.FrameWidth * p.info.FrameHeight / 10);
}

// A record whose FrameStride is 0 would divide by zero in the frame counts, so the stride used
// there is at least 1.
uint32_t Stride(const PartitionRecord& p) { return std::max<uint32_t>(p.FrameStride, 1); }

// The subtraction is unsigned and the division drops a partial frame, so last must not lie below
// first.
int32_t FramesBetween(uint32_t last, uint32_t first, uint32_t stride) {
    return static_cast<int32_t>((last - first) / stride);
}

// Returns the raw register value. The wrap flag is still in it, and callers must test or mask it
// before using the address.
uint32_t ReadEnd(int camera) {
    const uint32_t e = static_cast<uint32_t>(Module().ReadReg(camera, reg::kAddress));
    BoardPause(33);
    return e;
}

void Command(int camera, uint32_t value) {
    Module().WriteReg(camera, reg::kCommand, value);
    BoardPause(33);
}

// The end of a recording seen by the status poll.
void EndStart(int camera, CameraSlot& slot, uint32_t F) {
    // The copy has to come before Stride(p) is used, because the stride belongs to the frame size
    // that was just recorded.
    CopyLive(slot);
    PartitionRecord& p = slot.Current();
    Command(camera, 0);
    const uint32_t e = ReadEnd(camera) & ~kWrap;
    p.MemoryStartAddress = p.MemoryTriggerAddress = F;
    // The end address is the last unit written, hence the + 1. With F = 0, a stride of 131072 and
    // e = 1310719, the result is 10 frames.
    p.info.MaxFrame = static_cast<int32_t>((e - F + 1) / Stride(p));
}

// The status poll passes stop command 0 and the switch back to live passes 4; the rest of the
// bookkeeping is the same. A random recording has its trigger frame at the partition's start.
void EndRandom(int camera, CameraSlot& slot, uint32_t F, uint32_t stopCommand) {
    CopyLive(slot);
    PartitionRecord& p = slot.Current();
    Command(camera, stopCommand);
    uint32_t e = ReadEnd(camera);
    // An end address of 0 is replaced by the end of one burst. With F = 0, 8 random frames and a
    // stride of 131072 this gives 1048575, which the division below turns back into 8 frames.
    if (e == 0) e = static_cast<uint32_t>(p.info.RandomFrames) * Stride(p) - 1;
    e &= ~kWrap;
    p.MemoryStartAddress = p.MemoryTriggerAddress = F;
    p.info.MaxFrame = static_cast<int32_t>((e - F + 1) / Stride(p));
}

void EndEnd(int camera, CameraSlot& slot, uint32_t F) {
    CopyLive(slot);
    PartitionRecord& p = slot.Current();
    Command(camera, 0);
    const uint32_t E = ReadEnd(camera);
    const uint32_t x = static_cast<uint32_t>(Module().ReadReg(camera, reg::kTrigger));
    // The trigger register holds the last unit of the trigger frame, while the record wants its
    // first. With x = 262143 and a stride of 131072 the trigger frame starts at 131072.
    p.MemoryTriggerAddress = x + 1 - Stride(p);
    // After a wrap the whole window is filled, so the MaxFrame copied from the live block stays.
    if (!(E & kWrap)) p.info.MaxFrame = static_cast<int32_t>(((E & ~kWrap) - F + 1) / Stride(p));
    p.MemoryStartAddress = F;
}

void EndCentreManual(int camera, CameraSlot& slot, uint32_t F) {
    const bool centre = slot.live.TriggerMode == kTriggerCentre;
    CopyLive(slot);
    PartitionRecord& p = slot.Current();
    Command(camera, 0);
    const uint32_t E = ReadEnd(camera);
    const uint32_t x = static_cast<uint32_t>(Module().ReadReg(camera, reg::kTrigger));
    p.MemoryTriggerAddress = x;
    p.MemoryStartAddress = F;
    // Only a recording that ended before its window was filled needs a new frame count; a wrapped
    // one keeps the copied count and trigger mode.
    if (!(E & kWrap)) {
        p.info.MaxFrame = static_cast<int32_t>(((E & ~kWrap) - F + 1) / Stride(p));
        if (centre) {
            // A short recording no longer has its trigger in the middle, so the record, but not
            // the live block, becomes a manual one with the true number of frames from the trigger
            // on. With 10 frames stored and x four strides above F, ManualAfterFrame becomes 6.
            p.info.TriggerMode = kTriggerManual;
            p.info.ManualAfterFrame = p.info.MaxFrame - FramesBetween(x, F, Stride(p));
        }
    }
}

// Register 44: the last unit of the live window of MaxFrame frames.
uint32_t WindowEnd(const LiveInfo& l, uint32_t F) {
    // Width times frames is divided by ten before the height is multiplied in, which keeps the
    // intermediate values smaller. For 64 frames of 1280 x 1024 at F = 0 this is 8192 * 1024 - 1 =
    // 8388607.
    return static_cast<uint32_t>(l.FrameWidth * l.MaxFrame / 10) * static_cast<uint32_t>(l.FrameHeight) + F - 1;
}

}  // namespace

// One block holds 0x50000000 / 16 pixels. Dividing step by step avoids forming the product of the
// sizes; 1280 x 1024 gives 1048576, then 1024, then 64 frames. A size that is not positive gives
// 0.
uint32_t FramesPerBlock(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    return ((0x50000000u / static_cast<uint32_t>(width)) / static_cast<uint32_t>(height)) / 16;
}

// Partitions are numbered from 1 and lie one after another, so the start is the sum of the block
// sizes before it. A block is 8388608 units of ten pixels: partition 1 starts at 0, and partition
// 2 behind a first one of two blocks starts at 16777216.
uint32_t PartitionStart(const CameraSlot& slot, int partition) {
    uint32_t sum = 0;
    for (int k = 1; k < partition && k <= kMaxPartitions; ++k)
        sum += static_cast<uint32_t>(slot.partitions[static_cast<size_t>(k - 1)].BlockSize);
    return (sum * 5u << 24) / 10u;
}

// Polls the board and moves slot.state along, so it is more than a query: the poll that sees a
// recording end also stops the board and fills in the partition's record. The state is a set of
// bits: 1 is live, 2 armed, 4 recording and 8 recording while waiting for the trigger. The answer
// is the highest stage reached, 0, 1, 2, 4 or 8.
int GetPciCameraMode(int camera) {
    TauModule& m = Module();
    CameraSlot& slot = m.Slot(camera);
    m.ReadReg(camera, reg::kStatus);
    const uint32_t status = static_cast<uint32_t>(m.ReadReg(camera, reg::kStatus));
    if (Has(status, 6)) {
        slot.state = 0;
        return 0;
    }
    const uint32_t F = PartitionStart(slot, slot.CurrentPartition);
    const int32_t s = slot.state;
    auto live = [&] {
        slot.state = 1;
        return 1;
    };
    auto set = [&](int32_t state, int answer) {
        slot.state = state;
        return answer;
    };
    switch (slot.live.TriggerMode) {
    case kTriggerStart:
    case kTriggerRandom:
        // State bit 4 means an earlier poll or a software trigger saw the recording begin, so a
        // cleared status now means that it has ended.
        if (s & 4) {
            if (slot.live.TriggerMode == kTriggerRandom) {
                // A random recording goes on over several bursts. While status bit 10 is set, a
                // pause between bursts falls back to armed (3), and the recording is closed only
                // once that bit clears.
                if (Has(status, 10)) return Has(status, 1) ? set(7, 4) : set(3, 2);
                EndRandom(camera, slot, F, 0);
                return live();
            }
            if (Has(status, 1)) return set(7, 4);
            EndStart(camera, slot, F);
            return live();
        }
        if (s & 2) return Has(status, 2) ? set(7, 4) : set(3, 2);
        return live();
    case kTriggerEnd:
        if (s & 8) {
            if (Has(status, 1) && !Has(status, 2)) return set(15, 8);
            EndEnd(camera, slot, F);
            return live();
        }
        if (s & 2) return Has(status, 0) ? set(15, 8) : set(3, 2);
        return live();
    case kTriggerCentre:
    case kTriggerManual:
        // Bit 8 must be tested before bit 4, because the waiting state 15 contains both.
        if (s & 8) {
            // Status bit 2 is looked at before bit 1: with both set the trigger has come and the
            // state drops from 15 to 7, while bit 1 alone means still waiting.
            if (Has(status, 2)) return set(7, 4);
            if (Has(status, 1)) return set(15, 8);
            EndCentreManual(camera, slot, F);
            return live();
        }
        if (s & 4) {
            if (Has(status, 1)) return set(7, 4);
            EndCentreManual(camera, slot, F);
            return live();
        }
        if (s & 2) return Has(status, 0) ? set(15, 8) : set(3, 2);
        return live();
    default:
        return live();
    }
}

// Mode 0 is playback, 1 live, 2 armed, and 4 starts or triggers a recording. Modes 2 and 4 return
// -1 when the current state does not allow them. Mode 4 needs an earlier mode 2.
int SetPciCameraMode(int camera, int mode) {
    TauModule& m = Module();
    CameraSlot& slot = m.Slot(camera);
    const uint32_t F = PartitionStart(slot, slot.CurrentPartition);
    LiveInfo& l = slot.live;
    switch (mode) {
    case 0:
        if (slot.state != 0) {
            Command(camera, 6);
            // The state changes before the tables are computed, since ComputeChannelLuts picks the
            // record of the current partition only when the state is 0.
            slot.state = 0;
            SetPciFrameRate(camera, 500);
            SetPciResolution(camera, slot.Current().info.Resolution);
        }
        ComputeChannelLuts(slot);
        return 1;
    case 1: {
        // State 7, 11 or 15 means a recording is running, and its end has to be stored in the
        // record before live viewing goes on.
        if (slot.state & 12) {
            if (l.TriggerMode == kTriggerRandom) {
                EndRandom(camera, slot, F, 4);
            } else if (l.TriggerMode == kTriggerStart) {
                CopyLive(slot);
                PartitionRecord& p = slot.Current();
                Command(camera, 5);
                Command(camera, 4);
                const uint32_t e = ReadEnd(camera) & ~kWrap;
                p.MemoryStartAddress = p.MemoryTriggerAddress = F;
                p.info.MaxFrame = static_cast<int32_t>((e - F + 1) / Stride(p));
            } else {
                CopyLive(slot);
                PartitionRecord& p = slot.Current();
                const uint32_t stride = Stride(p);
                Command(camera, 5);
                Command(camera, 4);
                const uint32_t E = ReadEnd(camera);
                const uint32_t e = E & ~kWrap;
                const bool wrapped = E & kWrap;
                if (p.info.TriggerMode == kTriggerEnd) {
                    p.MemoryTriggerAddress = e - stride;
                    if (!wrapped) p.info.MaxFrame = FramesBetween(e, F, stride);
                    p.MemoryStartAddress = F;
                } else {
                    if (!wrapped) p.info.MaxFrame = FramesBetween(e, F, stride);
                    p.MemoryStartAddress = F;
                    // Bit 8 still set means no poll or software trigger has moved the state on to
                    // 7.
                    if (slot.state & 8) {
                        // The trigger never came: kept as an end-trigger recording.
                        p.MemoryTriggerAddress = e - stride;
                        p.info.TriggerMode = kTriggerEnd;
                    } else {
                        const uint32_t x = static_cast<uint32_t>(m.ReadReg(camera, reg::kTrigger));
                        BoardPause(33);
                        p.MemoryTriggerAddress = x;
                        if (p.info.TriggerMode == kTriggerCentre) p.info.TriggerMode = kTriggerManual;
                        if (!wrapped)
                            p.info.ManualAfterFrame = p.info.MaxFrame - FramesBetween(x, F, stride);
                        else if (x <= e)
                            p.info.ManualAfterFrame = static_cast<int32_t>((e - x - F) / stride);
                        else
                            p.info.ManualAfterFrame = p.info.MaxFrame - static_cast<int32_t>((x - e + F) / stride);
                    }
                }
            }
            Command(camera, 4);
        } else {
            Command(camera, 0);
        }
        // The live settings are sent again because playback had set the rate and resolution of the
        // recording. The state must be 1 by the time the tables are computed, so that they go into
        // the live block.
        slot.state = 1;
        SetPciFrameRate(camera, l.FrameRate);
        SetPciResolution(camera, l.Resolution);
        BoardPause(33);
        SetPciShutterSpeed(camera, l.ShutterSpeed);
        if (l.RandomFrames > l.MaxFrame) FitTriggerMode(camera);
        ComputeChannelLuts(slot);
        return 1;
    }
    case 2: {
        if (slot.state == 0) return -1;
        // Command 5 goes out when a recording is running, and 1 when the camera is only live or
        // armed.
        const uint32_t d = (slot.state & 12) ? 5 : 1;
        const bool waitsForTrigger =
            l.TriggerMode == kTriggerCentre || l.TriggerMode == kTriggerEnd || l.TriggerMode == kTriggerManual;
        // In the centre, end and manual modes, arming from live touches no register. The window is
        // written and the recording started by the first mode 4 call instead.
        if (!(waitsForTrigger && d == 1)) {
            m.WriteReg(camera, reg::kWindowStart, F);
            BoardPause(33);
            m.WriteReg(camera, reg::kWindowEnd, WindowEnd(l, F));
            BoardPause(33);
            Command(camera, d);
        }
        slot.state = 3;
        return 1;
    }
    case 4: {
        if (!(slot.state & 2)) return -1;
        const int32_t t = l.TriggerMode;
        const bool waitsForTrigger = t == kTriggerCentre || t == kTriggerEnd || t == kTriggerManual;
        // Start and random modes are already running on the board once armed, so the call is the
        // trigger itself. The other modes take two calls: the first starts the recording and sets
        // bit 8, the second arrives here and fires the trigger.
        if (t == kTriggerStart || t == kTriggerRandom || (waitsForTrigger && (slot.state & 8))) {
            const int32_t result = m.WriteReg(camera, reg::kSoftwareTrigger, 0);
            BoardPause(33);
            slot.state = 7;
            return result;
        }
        if (!waitsForTrigger) return -1;
        m.WriteReg(camera, reg::kWindowStart, F);
        BoardPause(33);
        m.WriteReg(camera, reg::kWindowEnd, WindowEnd(l, F));
        BoardPause(33);
        const uint32_t w = static_cast<uint32_t>(l.FrameWidth), h = static_cast<uint32_t>(l.FrameHeight);
        if (t == kTriggerCentre) {
            // This value is a length without F, the frames to record after the trigger. With 64
            // frames of 1280 x 1024, half is 32, giving 4096 * 1024 - 1 = 4194303. End mode writes
            // no such length.
            m.WriteReg(camera, reg::kTrigger, (static_cast<uint32_t>(l.MaxFrame / 2) * w / 10) * h - 1);
            BoardPause(33);
        } else if (t == kTriggerManual) {
            m.WriteReg(camera, reg::kTrigger, (static_cast<uint32_t>(l.ManualAfterFrame) * w / 10) * h - 1);
            BoardPause(33);
        }
        const int32_t result = m.WriteReg(camera, reg::kCommand, 1);
        BoardPause(33);
        // State 11 has bit 8 but not bit 4; the next status poll turns it into 15 or 7, or closes
        // the recording.
        slot.state = 11;
        return result;
    }
    default:
        return -1;
    }
}

int SetPciPartition(int camera, int partition) {
    CameraSlot& slot = Module().Slot(camera);
    if (partition > slot.NumberOfPartition || partition < 1) return -1;
    slot.CurrentPartition = partition;
    LiveInfo& l = slot.live;
    // The live frame count always follows the partition and the frame size: 4 blocks at 64 frames
    // each give 256.
    l.MaxFrame = slot.Current().BlockSize * static_cast<int32_t>(FramesPerBlock(l.FrameWidth, l.FrameHeight));
    // At least one frame is left ahead of the manual trigger, so a partition of 64 frames allows
    // 63 at most.
    if (l.TriggerMode == kTriggerManual) l.ManualAfterFrame = std::min(l.ManualAfterFrame, l.MaxFrame - 1);
    if (l.RandomFrames > l.MaxFrame) FitTriggerMode(camera);
    ComputeChannelLuts(slot);
    return 1;
}

// Searches the mode list from its end for a code whose low 24 bits, the frame count, fit the
// partition. The first entry is used when none fits or when the match is at index 8.
void FitTriggerMode(int camera) {
    CameraSlot& slot = Module().Slot(camera);
    // GetTriggerModeList gets no length, so this array must be at least as long as the full mode
    // list.
    int32_t list[12] = {};
    const int count = GetTriggerModeList(camera, list);
    int32_t chosen = list[0];
    for (int i = count - 1; i >= 0; --i) {
        if ((list[i] & 0xFFFFFF) <= slot.live.MaxFrame) {
            chosen = i == 8 ? list[0] : list[i];
            break;
        }
    }
    SetPciTriggerMode(camera, chosen);
}

// The caller's array needs room for NumberOfPartition entries, up to eight.
int GetPciPartitionBlockList(int camera, int32_t* out) {
    CameraSlot& slot = Module().Slot(camera);
    if (!out) return -1;
    for (int i = 0; i < slot.NumberOfPartition; ++i) out[i] = slot.partitions[static_cast<size_t>(i)].BlockSize;
    return slot.NumberOfPartition;
}

int SetPciPartitionBlockList(int camera, int count, const int32_t* blocks) {
    CameraSlot& slot = Module().Slot(camera);
    // The module holds eight partition records; a longer list (or none)
    // is refused, as is a list without its entries.
    if (count < 1 || count > kMaxPartitions || !blocks) return -1;
    // The whole list is checked before any record changes, so a refused list leaves the partitions
    // as they were. The sum is 64 bits wide so that large entries cannot overflow it.
    int64_t sum = 0;
    for (int j = 0; j < count; ++j) {
        if (blocks[j] <= 0) return -1;
        sum += blocks[j];
        if (sum > slot.MemoryUnit * 16) return -1;
    }
    const LiveInfo& l = slot.live;
    const int32_t perBlock = static_cast<int32_t>(FramesPerBlock(l.FrameWidth, l.FrameHeight));
    for (int j = 0; j < count; ++j) {
        PartitionRecord& p = slot.partitions[static_cast<size_t>(j)];
        // A size of 0 marks an unused record, which takes its settings and stride from the first
        // partition.
        if (p.BlockSize == 0) {
            p.info = slot.partitions[0].info;
            p.FrameStride = slot.partitions[0].FrameStride;
        }
        // With the same count and size, a partition keeps the MaxFrame of its recording; otherwise
        // it is reset to the full capacity.
        const bool changed = p.BlockSize != blocks[j] || count != slot.NumberOfPartition;
        p.BlockSize = blocks[j];
        if (changed) p.info.MaxFrame = blocks[j] * perBlock;
    }
    // Clearing the unused sizes lets a later, longer list recognise these records as new.
    for (int j = count; j < kMaxPartitions; ++j) slot.partitions[static_cast<size_t>(j)].BlockSize = 0;
    slot.NumberOfPartition = count;
    if (slot.CurrentPartition > count) slot.CurrentPartition = count;
    SetPciPartition(camera, slot.CurrentPartition);
    return 1;
}

int GetPciPartitionInfo(int camera, int32_t* a, int32_t* b, int32_t* c) {
    const CameraSlot& slot = Module().Slot(camera);
    if (a) *a = slot.maxPartitions;
    if (b) *b = slot.MemoryUnit * 16;
    if (c) *c = static_cast<int32_t>(FramesPerBlock(slot.live.FrameWidth, slot.live.FrameHeight));
    return 1;
}

}  // namespace qlox_tau
