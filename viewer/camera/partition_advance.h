// Moving a camera to its next memory partition when the camera window
// leaves camera-memory view for live or snapshot view after a recording in a
// partition.
#pragma once

namespace kdx::viewer {

struct PartitionAdvanceInput {
    int previousViewMode = 0;     // the view mode being left (2: camera memory)
    bool autoIncrement = false;   // PartitionAutoIncrement of the settings
    bool stepFlag = false;        // the frame's partition-step flag
    bool hasPartitions = false;   // the camera's partition capability
    int partitionCount = 0;
    int currentPartition = 0;
    // In multi display, the smallest partition count of all cameras (a
    // camera at or past it goes back to partition 1); 0 in single display.
    int smallestPartitionCount = 0;
};

struct PartitionAdvance {
    int partition = 0;            // the partition to select; 0: stay
    bool clearStepFlag = false;   // the step flag has done its work
};

PartitionAdvance NextPartitionOnLeavingMemory(const PartitionAdvanceInput& in);

// The smallest of the cameras' partition counts, starting from 128.
int SmallestPartitionCount(const int* counts, int cameras);

}  // namespace kdx::viewer
