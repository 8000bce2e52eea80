// The recording memory: where frames lie in the memory modules, the
// partitions of the memory and their block lists, and the turning of a
// recorded frame number into a memory address.
#include <algorithm>
#include <cmath>

#include "modules/pci_sig/sig_module.h"

namespace qlox_sig {

namespace {

// Converts between frame numbers and board memory addresses, and manages how the recording memory
// is divided into partitions. An address holds the block in bits 26-30, the row in bits 12-25 and
// the column in bits 0-11. GeometryOf works out how many frames of a given size fit a block, and
// the address conversions and partition limits build on that figure. Partitions are numbered from
// 1 and lie one after another, so a frame's place is its partition's base plus its number within
// it. Changing the block list ends in SelectPartition, which brings the live frame limits into
// line.
constexpr uint32_t kBlockShift = 26;
constexpr uint32_t kRowShift = 12;

// For these trigger codes RecordedFrameAddress treats the partition as a ring whose oldest frame
// lies at the trigger address.
bool Centred(int32_t code) {
    const uint32_t top = static_cast<uint32_t>(code) & 0xFF000000u;
    return top == 0x1000000u || top == 0x2000000u || top == 0x4000000u;
}
bool RandomEvents(int32_t code) {
    const uint32_t top = static_cast<uint32_t>(code) & 0xFF000000u;
    return top == 0x6000000u || top == 0x7000000u;
}

}  // namespace

// For 1024 x 1024 on a module type other than 3 or 4: p is 32, q is 512, a is 2048 / 160 = 12, and
// a block holds 8192 / (512 / 12) = 192 frames. The lower bounds of 1 keep the later divisions
// away from zero.
MemoryGeometry GeometryOf(int dimm, int width, int height) {
    MemoryGeometry g;
    g.p = std::max(width / 32, 1);
    g.q = std::max(height / 2, 1);
    g.rows = dimm == 4 ? 16384 : 8192;
    g.columns = (dimm == 3 || dimm == 4) ? 4096 : 2048;
    g.a = std::max(g.columns / (5 * g.p), 1);
    g.framesPerBlock = std::max(static_cast<int>(g.rows / (static_cast<double>(g.q) / g.a)), 1);
    return g;
}

MemoryGeometry CameraGeometry(CameraSlot& slot) {
    const LiveInfo& r = slot.InUse();
    return GeometryOf(slot.DDRDimm, r.FrameWidth, r.FrameHeight);
}

// Takes a zero-based frame number; negative ones count as 0. With the 192-frame geometry, frame 1
// starts at row 512 / 12 = 42 and column 160 * (512 - 504) = 1280, which is address 0x2A500.
uint32_t MemoryGeometry::FrameAddress(int64_t frame) const {
    if (frame < 0) frame = 0;
    const int64_t block = frame / framesPerBlock;
    const int64_t g = frame % framesPerBlock;
    const int64_t row = g * q / a;
    const int64_t column = 5 * p * (g * q - a * row);
    return static_cast<uint32_t>((block & 31) << kBlockShift | (row & 0x3FFF) << kRowShift | (column & 0xFFF));
}

// The inverse of FrameAddress: 0x2A500 gives (32 * 42 * 12 + 256) / 16384 = 1. Because of the + 1
// on the column, an address made by EndAddress gives the number of frames up to and including it.
int32_t MemoryGeometry::FrameCountAt(uint32_t address) const {
    const int64_t block = (address >> kBlockShift) & 31;
    const int64_t row = (address >> kRowShift) & 0x3FFF;
    const int64_t column = address & 0xFFF;
    return static_cast<int32_t>((p * row * a + (column + 1) / 5) / (int64_t{p} * q) + block * framesPerBlock);
}

uint32_t MemoryGeometry::EndAddress(int n) const {
    if (n < 1) n = 1;
    const int64_t block = (n - 1) / framesPerBlock;
    const int64_t d = (n - 1) % framesPerBlock + 1;
    // The 0.001 keeps a span that exactly fills its rows on the last used row. Three frames of 512
    // over 12 make 128 rows, so the row is 127 and the column 1919; without it the result would be
    // row 128 and column -1.
    const int64_t row = static_cast<int64_t>(std::floor(static_cast<double>(d) * q / a - 0.001));
    const int64_t column = 5 * p * (d * q - row * a) - 1;
    return static_cast<uint32_t>((block & 31) << kBlockShift | (row & 0x3FFF) << kRowShift | (column & 0xFFF));
}

// Zero-based number of the partition's first frame. With 192 frames per block and partitions of 2
// and 3 blocks in front, partition 3 starts at 960.
int32_t PartitionBase(CameraSlot& slot, int partition) {
    const MemoryGeometry g = CameraGeometry(slot);
    int32_t base = 0;
    for (int k = 1; k < partition && k <= kMaxPartitions; ++k) base += slot.Partition(k).BlockSize * g.framesPerBlock;
    return base;
}

uint32_t RecordedFrameAddress(CameraSlot& slot, int frame) {
    PartitionRecord& p = slot.Current();
    const MemoryGeometry g = CameraGeometry(slot);
    const int32_t base = PartitionBase(slot, slot.CurrentPartition);
    int64_t a = frame;
    const int32_t code = p.live.TriggerMode;
    if (Centred(code)) {
        const int64_t t = g.FrameCountAt(static_cast<uint32_t>(p.MemoryTriggerAddress) & 0x7FFFFFFFu);
        // c is the number of frames from the trigger address to the partition's end; playback
        // reads those first, then wraps to the start. With base 0, MaxFrame 1000 and t 700, c is
        // 300: frame 1 maps to 701, frame 300 to 1000 and frame 301 to 1.
        const int64_t c = p.live.MaxFrame + base - t;
        a = c >= a ? a + t - base : a - c;
    } else if (RandomEvents(code)) {
        int64_t sum = 0;
        for (int d = 0; d < std::min(p.RandCenterManualTimes, kRandomEvents); ++d) {
            const int64_t n = p.RandCenterFrames[static_cast<size_t>(d)];
            sum += n;
            // The running sum finds the event that holds the wanted frame; earlier events are
            // skipped.
            if (sum < a) continue;
            if (p.MemoryRandCenterManualOffsetAddress[static_cast<size_t>(d)] !=
                p.MemoryRandCenterManualStartAddress[static_cast<size_t>(d)]) {
                // Differing addresses mean the event wrapped inside its own area, and its first f
                // frames lie at that area's end. For an event covering 101-200 with f 30, frame
                // 101 maps to 171 and frame 131 to 101.
                const int64_t f = p.RandCenterManualStartToMemEndFrames[static_cast<size_t>(d)];
                a = f + sum - n < a ? a - f : n + a - f;
            }
            break;
        }
    }
    // Frame 1 is the partition's first frame.
    return g.FrameAddress(base + std::max<int64_t>(a, 1) - 1);
}

int SelectPartition(int camera, int partition) {
    CameraSlot& slot = Module().Slot(camera);
    if (partition < 1 || partition > slot.NumberOfPartition) return -1;
    slot.CurrentPartition = partition;
    LiveInfo& live = slot.live;
    // The geometry comes from the live window even when the camera is stopped, since it is the
    // live limits that are rewritten here.
    const MemoryGeometry g = GeometryOf(slot.DDRDimm, live.FrameWidth, live.FrameHeight);
    live.BlockFileNumBank = g.framesPerBlock;
    live.BlockFileNum = slot.Current().BlockSize * g.framesPerBlock;
    live.MaxFrame = live.BlockFileNum;
    if ((static_cast<uint32_t>(live.TriggerMode) & 0xFF000000u) == 0x4000000u)
        live.ManualAfterFrame = std::min(live.ManualAfterFrame, live.MaxFrame - 1);
    live.RandomFrames = std::min(live.RandomFrames, live.MaxFrame);
    return 1;
}

int GetPartitionBlockList(int camera, int32_t* out) {
    CameraSlot& slot = Module().Slot(camera);
    if (!out) return -1;
    for (int k = 1; k <= slot.NumberOfPartition; ++k) out[k - 1] = slot.Partition(k).BlockSize;
    return slot.NumberOfPartition;
}

int SetPartitionBlockList(int camera, int count, const int32_t* values) {
    CameraSlot& slot = Module().Slot(camera);
    // The records hold 24 partitions: a longer list is refused.
    if (!values || count < 1 || count > kMaxPartitions) return -1;
    // The whole list is checked before a record is touched, so a refused list leaves the
    // partitions as they were.
    int32_t sum = 0;
    for (int i = 0; i < count; ++i) {
        if (values[i] <= 0) return -1;
        sum += values[i];
        if (sum > slot.MemoryUnit * 8) return -1;
    }
    const MemoryGeometry g = GeometryOf(slot.DDRDimm, slot.live.FrameWidth, slot.live.FrameHeight);
    const bool countChanged = count != slot.NumberOfPartition;
    for (int i = 1; i <= count; ++i) {
        PartitionRecord& p = slot.Partition(i);
        const bool changed = countChanged || p.BlockSize != values[i - 1];
        p.live = slot.live;
        p.BlockSize = values[i - 1];
        p.live.BlockFileNum = p.BlockSize * g.framesPerBlock;
        p.live.BlockFileNumBank = g.framesPerBlock;
        // A new size or a new partition count makes the old limit and two-stage marks meaningless;
        // -1 is the "no address" value GetTwoStageTriggerInfo tests for.
        if (changed) {
            p.live.MaxFrame = p.live.BlockFileNum;
            p.MemoryTwoStageOnAddress = p.MemoryTwoStageOffAddress = -1;
            p.MemoryTwoStageFrameDev = 0;
        }
    }
    for (int i = count + 1; i <= kMaxPartitions; ++i) slot.Partition(i).BlockSize = 0;
    slot.NumberOfPartition = count;
    slot.CurrentPartition = std::min(slot.CurrentPartition, count);
    return SelectPartition(camera, slot.CurrentPartition);
}

int GetPartitionInfo(int camera, int32_t* a, int32_t* b, int32_t* c) {
    CameraSlot& slot = Module().Slot(camera);
    if (a) *a = slot.MemoryUnit * 8;
    if (b) *b = slot.MemoryUnit * 8;
    const PartitionRecord& p = slot.Current();
    if (c) *c = p.BlockSize != 0 ? p.live.BlockFileNum / p.BlockSize : 0;
    return 1;
}

// Answers frame numbers counted from 1 within the current partition, -1 for a mark that is not
// set, and returns 0 when neither is.
int GetTwoStageTriggerInfo(int camera, int32_t* a, int32_t* b, int32_t* c) {
    CameraSlot& slot = Module().Slot(camera);
    PartitionRecord& p = slot.Current();
    const MemoryGeometry g = CameraGeometry(slot);
    const int32_t base = PartitionBase(slot, slot.CurrentPartition);
    const bool on = p.MemoryTwoStageOnAddress != -1, off = p.MemoryTwoStageOffAddress != -1;
    if (a) *a = on ? g.FrameCountAt(static_cast<uint32_t>(p.MemoryTwoStageOnAddress)) - base + 1 : -1;
    if (b) *b = off ? std::min(g.FrameCountAt(static_cast<uint32_t>(p.MemoryTwoStageOffAddress) & 0x7FFFFFFFu) - base + 1,
                                p.live.MaxFrame)
                    : -1;
    if (c) *c = on || off ? p.MemoryTwoStageFrameDev : -1;
    return on || off ? 1 : 0;
}

int GetRandCenterManualFrames(int camera, const int32_t* event, int32_t* out) {
    CameraSlot& slot = Module().Slot(camera);
    if (!event || !out) return -1;
    const PartitionRecord& p = slot.Current();
    const int32_t i = *event;
    // Events are numbered from 1 and must lie within both the fixed array and the number of events
    // recorded.
    if (i < 1 || i > kRandomEvents || i > p.RandCenterManualTimes) return -1;
    *out = p.RandCenterFrames[static_cast<size_t>(i - 1)];
    return 1;
}

}  // namespace qlox_sig
