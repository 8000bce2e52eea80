/*
 * Keeps the block count of each partition row in a fixed array together with a running sum, so an
 * edited row can be checked against the camera's total without adding up the others. SetBlocks has
 * to succeed first: until then GetBlocks returns 0 and ApplyRowValue refuses every edit.
 */
#include "viewer/camera/partition_block_rows_logic.h"

#include <algorithm>

namespace kdx::viewer {

bool PartitionBlockRowsLogic::SetBlocks(const int* blocks, int count) {
    built_ = false;
    // More partitions than rows would overrun the rows and the block array:
    // refused like an empty division.
    if (count <= 0 || count > kMaxRows || !blocks) {
        count_ = 0;
        return false;
    }
    count_ = count;
    sum_ = 0;
    for (int i = 0; i < count; ++i) {
        blocks_[i] = blocks[i];
        sum_ += blocks[i];
    }
    built_ = true;
    return true;
}

int PartitionBlockRowsLogic::GetBlocks(int* out) const {
    if (!built_ || count_ <= 0) return 0;
    if (out) std::copy(blocks_.begin(), blocks_.begin() + count_, out);
    return count_;
}

int PartitionBlockRowsLogic::CheckedRow() const {
    // With 3 rows, a selected partition of 5 gives row 2.
    const int selected = std::min(selectedPartition, count_);
    return selected < 1 ? 0 : selected - 1;
}

bool PartitionBlockRowsLogic::ApplyRowValue(int row, int typed) {
    if (!built_ || row < 0 || row >= count_) return false;
    const int current = blocks_[row];
    long long b = typed;
    if (b == current) return false;
    // With 100 blocks in all and rows of 40, 30 and 20, typing 60 into the first leaves others at
    // 50; 110 is too many, so the row gets 50.
    const long long others = sum_ - current;
    if (others + b > totalBlocks)
        b = totalBlocks - others;  // the most that still fits
    else if (b <= 0)
        b = 1;
    sum_ = others + b;
    blocks_[row] = static_cast<int>(b);
    return true;
}

int PartitionBlockRowsLogic::BarFill(int row, int width) const {
    if (totalBlocks <= 0 || row < 0 || row >= count_) return 0;
    const long long fill = static_cast<long long>(width) * blocks_[row] / totalBlocks;
    return static_cast<int>(std::clamp<long long>(fill, 0, width));
}

}  // namespace kdx::viewer
