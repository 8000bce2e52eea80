/*
 * Splits a camera's recording memory into partitions and keeps the used-block total in step with
 * the list. Load takes the camera's figures first, since the dividing methods rely on its maximum
 * and total. Each method here that changes the list ends in Sum, whose result UsedText reports.
 */
#include "viewer/setup/partition_layout.h"

#include <algorithm>
#include <cstdio>

namespace kdx::viewer {

void PartitionLayout::Load(const CAMERA_PARAMS_EX& ex) {
    // Only the low 16 bits carry the maximum; the floor of 1 keeps ChangeCount from dividing by
    // zero.
    maxPartitions = std::clamp(ex.PartitionInfo[0] & 0xFFFF, 1, kMaxPartitions);
    totalBlocks = ex.PartitionInfo[1];
    framesPerBlock = ex.PartitionInfo[2];
    noBlocks = framesPerBlock == -1 ? 1 : 0;
    if (noBlocks) framesPerBlock = 1;
    current = ex.Partition;
    count = std::clamp(ex.PartitionBlockCount, 0, kMaxPartitions);
    blocks.fill(0);
    std::copy_n(ex.PartitionBlockList, count, blocks.begin());
    Sum();
}

bool PartitionLayout::ChangeCount(int typed) {
    if (typed == count) return false;
    const int n = std::clamp(typed, 1, maxPartitions);
    count = n;
    const int q = totalBlocks / n;
    const int r = totalBlocks % n;
    blocks.fill(0);
    // Ten blocks over three partitions become 4, 3, 3, or 3, 3, 3 in no-blocks mode.
    for (int i = 0; i < n; ++i) blocks[static_cast<size_t>(i)] = q + (!noBlocks && i < r ? 1 : 0);
    if (current > n) current = n;
    Sum();
    return true;
}

bool PartitionLayout::Equalize() {
    // A camera that reported no partitions has nothing to divide into.
    if (count <= 0) return false;
    const int q = totalBlocks / count;
    std::fill_n(blocks.begin(), count, q);
    Sum();
    return true;
}

void PartitionLayout::TakeBlocks(const int* list, int n, int currentPartition) {
    count = std::clamp(n, 0, kMaxPartitions);
    blocks.fill(0);
    std::copy_n(list, count, blocks.begin());
    current = currentPartition;
    Sum();
}

std::string PartitionLayout::UsedText() const {
    char text[64];
    std::snprintf(text, sizeof(text), "Used blocks : %d/%d", usedBlocks, totalBlocks);
    return text;
}

std::string PartitionLayout::FramesText() const {
    char text[48];
    std::snprintf(text, sizeof(text), "( %d frame/block )", framesPerBlock);
    return text;
}

void PartitionLayout::Sum() {
    // Added up in 64 bits, so that large entries cannot overflow before the clamp to int.
    long long sum = 0;
    for (int i = 0; i < count; ++i) sum += blocks[static_cast<size_t>(i)];
    usedBlocks = static_cast<int>(std::clamp<long long>(sum, INT32_MIN, INT32_MAX));
}

}  // namespace kdx::viewer
