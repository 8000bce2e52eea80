// The partition layout of a camera's recording memory as the Partition page
// edits it: how many partitions, the memory blocks of each and the current
// one, with the two ways of dividing the memory. No widgets.
#pragma once

#include <array>
#include <string>

#include "camera_control/camera/camera_params.h"

namespace kdx::viewer {

struct PartitionLayout {
    static constexpr int kMaxPartitions = 128;

    int noBlocks = 0;        // the camera reports no frames-per-block figure
    int framesPerBlock = 0;  // 1 in no-blocks mode
    int maxPartitions = 1;
    int totalBlocks = 0;
    int usedBlocks = 0;
    int count = 0;
    int current = 1;
    std::array<int, kMaxPartitions> blocks{};

    // Takes the camera's partition figures. The maximum and the list's
    // count are kept within the 128 partitions the layout holds.
    void Load(const CAMERA_PARAMS_EX& ex);
    // A partition count typed or stepped: limited to 1..maximum, the memory
    // spread evenly with the remainder over the first partitions (none in
    // no-blocks mode), the current partition kept within the count. False
    // when the count is the present one (nothing changes).
    bool ChangeCount(int typed);
    // Every partition the same number of blocks, the remainder to none.
    // False without partitions.
    bool Equalize();
    // The block view's list after the user edited it.
    void TakeBlocks(const int* list, int n, int currentPartition);

    std::string UsedText() const;    // "Used blocks : %d/%d"
    std::string FramesText() const;  // "( %d frame/block )"

private:
    void Sum();
};

}  // namespace kdx::viewer
