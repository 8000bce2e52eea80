// How a camera's recording memory is divided into partitions, as memory
// blocks per partition: the rows' values, the rule that keeps their sum
// within the camera's blocks, and the bar and scroll arithmetic. No widgets.
#pragma once

#include <array>

namespace kdx::viewer {

class PartitionBlockRowsLogic {
public:
    static constexpr int kMaxRows = 128;
    static constexpr int kRowTop = 8;
    static constexpr int kRowPitch = 23;

    // Set by the hosting page before SetBlocks.
    int readOnly = 0;
    int framesPerBlock = 0;
    int totalBlocks = 0;
    int selectedPartition = 0;  // 1-based

    // Clears the built state; a count of 0 or less, or above the 128 rows
    // there are, builds nothing (and is kept as 0 rows). True when rows are
    // to be built.
    bool SetBlocks(const int* blocks, int count);
    // Copies the rows' blocks out; the row count (0 when none were built).
    int GetBlocks(int* out) const;

    int Count() const { return built_ ? count_ : 0; }
    bool Built() const { return built_; }
    int Blocks(int row) const { return blocks_.at(row); }
    int Sum() const { return sum_; }
    // The row whose radio button starts checked (0-based).
    int CheckedRow() const;

    // A value typed or stepped into a row: kept within 1 and what still
    // fits the total. False when the row's value stays as it was (nothing
    // to tell the parent).
    bool ApplyRowValue(int row, int typed);

    // The filled part of a bar `width` pixels wide (0 when there are no
    // blocks in all).
    int BarFill(int row, int width) const;
    // The bar's text: frames of the row.
    int RowFrames(int row) const { return framesPerBlock * blocks_.at(row); }

    // Vertical scroll range over a client area `clientHeight` high; negative
    // when the rows fit (no scroll bar).
    int ScrollOverflow(int clientHeight) const { return Count() * kRowPitch + 10 - clientHeight; }

private:
    int count_ = 0;
    std::array<int, kMaxRows> blocks_{};
    long long sum_ = 0;
    bool built_ = false;
};

}  // namespace kdx::viewer
