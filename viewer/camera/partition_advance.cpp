/*
 * Decides which partition follows when camera memory view is left, using only its inputs.
 */
#include "viewer/camera/partition_advance.h"

#include <algorithm>

namespace kdx::viewer {

PartitionAdvance NextPartitionOnLeavingMemory(const PartitionAdvanceInput& in) {
    PartitionAdvance result;
    if (in.previousViewMode != 2 || !in.autoIncrement || !in.stepFlag) return result;
    // The flag is used up even when there is no partition to move to.
    result.clearStepFlag = true;
    if (!in.hasPartitions || in.partitionCount <= 1) return result;
    int next = in.currentPartition + 1;
    // With a smallest count of 4, a camera at partition 4 of 8 goes back to 1.
    bool pastSmallest = in.smallestPartitionCount > 0 && in.currentPartition >= in.smallestPartitionCount;
    result.partition = next > in.partitionCount || pastSmallest ? 1 : next;
    return result;
}

int SmallestPartitionCount(const int* counts, int cameras) {
    int smallest = 128;
    for (int i = 0; counts && i < cameras; ++i) smallest = std::min(smallest, counts[i]);
    return smallest;
}

}  // namespace kdx::viewer
