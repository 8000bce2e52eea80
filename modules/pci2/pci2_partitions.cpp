// The division of the recording memory into up to eight partitions: the
// partition in use, the block list, and the frames a block holds.
#include <algorithm>

#include "modules/pci2/pci2_module.h"

namespace qlox_pci2 {

namespace {

// FramesABlock divides this by the frame size. It equals 16 * 8160 * 1024 = 133693440.
constexpr uint32_t kPartitionCapacity = 0x7F80000;  // pixels of a memory unit's 16 blocks, 8160 a block

// Whole frames one block holds at the live frame size, or 0 while no size is set. Each division
// truncates: 512x480 gives 133693440 / 512 / 480 = 544 frames a unit, so 34 a block at 16 blocks a
// unit. MemoryUnit must not be 0, which MemoryUnitOf ensures.
int FramesABlock(const CameraSlot& slot) {
    const int w = slot.live.FrameWidth, h = slot.live.FrameHeight;
    if (w <= 0 || h <= 0) return 0;
    return slot.MemoryUnit * static_cast<int>(kPartitionCapacity / static_cast<uint32_t>(w) / static_cast<uint32_t>(h)) /
           (slot.MemoryUnit * kBlocksPerUnit);
}

}  // namespace

// Here a block's capacity depends on the height: 512x480 gives 8160 * 1024 / 245760 = 34 frames,
// 128x32 gives 8192 * 1024 / 4096 = 2048.
uint32_t FramesPerBlock(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    uint32_t capacity = 8160;
    if (height == 120 || height == 80) capacity = 8190;
    else if (height == 32) capacity = 8192;
    return capacity * 1024 / (static_cast<uint32_t>(width) * static_cast<uint32_t>(height));
}

int SetPci2Partition(int camera, int partition) {
    CameraSlot& slot = Module().Slot(camera);
    if (partition < 1 || partition > slot.NumberOfPartition) return -1;
    slot.CurrentPartition = partition;
    LiveInfo& live = slot.live;
    // MaxFrame has to be renewed first, because the manual and random trigger counts below are cut
    // to it.
    live.MaxFrame = slot.Current().BlockSize * FramesABlock(slot);
    if ((live.TriggerMode & 0xFF000000) == 0x4000000)
        live.ManualAfterFrame = std::min(live.MaxFrame - 1, live.ManualAfterFrame);
    live.RandomFrames = std::min(live.RandomFrames, live.MaxFrame);
    ComputeChannelLuts(camera);
    return 1;
}

int GetPartitionBlockList(int camera, int32_t* sizes) {
    const CameraSlot& slot = Module().Slot(camera);
    if (!sizes) return -1;
    for (int i = 0; i < slot.NumberOfPartition; ++i) sizes[i] = slot.partitions[static_cast<size_t>(i)].BlockSize;
    return slot.NumberOfPartition;
}

int SetPci2PartitionBlockList(int camera, int count, const int32_t* sizes) {
    CameraSlot& slot = Module().Slot(camera);
    // The count indexes the partition table, and the sizes must fit the board.
    if (count < 1 || count > kMaxPartitions || !sizes) return -1;
    // The whole list is checked before the table is touched, so a refused list leaves the old
    // layout in force. The sizes may add up to less than the board's blocks.
    int64_t sum = 0;
    for (int i = 0; i < count; ++i) {
        if (sizes[i] <= 0) return -1;
        sum += sizes[i];
        if (sum > slot.TotalBlocks()) return -1;
    }
    const int perBlock = FramesABlock(slot);
    for (int i = 0; i < count; ++i) {
        PartitionRecord& p = slot.partitions[static_cast<size_t>(i)];
        // BlockSize 0 marks a record that was not in use; it starts from the first partition's
        // settings.
        if (p.BlockSize == 0) p.live = slot.partitions[0].live;
        const bool changed = p.BlockSize != sizes[i] || count != slot.NumberOfPartition;
        p.BlockSize = sizes[i];
        if (changed) p.live.MaxFrame = perBlock * sizes[i];
    }
    for (int i = count; i < kMaxPartitions; ++i) slot.partitions[static_cast<size_t>(i)].BlockSize = 0;
    slot.NumberOfPartition = count;
    // A shorter list can leave the current number past its end: partition 5 becomes 3 when three
    // remain. Selecting it again renews the live frame limits.
    slot.CurrentPartition = std::min(slot.CurrentPartition, count);
    SetPci2Partition(camera, slot.CurrentPartition);
    return 1;
}

int GetPartitionInfo(int camera, int32_t* partitions, int32_t* blocks, int32_t* framesPerBlock) {
    const CameraSlot& slot = Module().Slot(camera);
    if (!partitions || !blocks || !framesPerBlock) return -1;
    *partitions = kMaxPartitions;
    *blocks = slot.TotalBlocks();
    *framesPerBlock = FramesABlock(slot);
    return 1;
}

}  // namespace qlox_pci2
