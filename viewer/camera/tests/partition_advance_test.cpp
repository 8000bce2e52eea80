/*
 * Checks the rule that picks the next memory partition when the viewer leaves camera memory, and
 * the helper that finds the smallest partition count among several cameras. Both are plain
 * functions, so each case is just inputs and an expected result.
 */
#include <gtest/gtest.h>

#include "viewer/camera/partition_advance.h"

namespace {

using kdx::viewer::NextPartitionOnLeavingMemory;
using kdx::viewer::PartitionAdvanceInput;

// The inputs are positional, so their order must match PartitionAdvanceInput. A result of 0 means
// the partition stays as it is. The step flag is decided separately: it is cleared even when there
// is nothing to advance to. A nonzero last input replaces the camera's own count as the limit, so
// partition 2 of 4 wraps to 1 when that limit is 2.
TEST(PartitionAdvance, Cases) {
    struct {
        const char* what;
        PartitionAdvanceInput in;
        int partition;
        bool clearStep;
    } cases[] = {
        {"4 partitions, in 4: back to 1", {2, true, true, true, 4, 4, 0}, 1, true},
        {"4 partitions, in 2: on to 3", {2, true, true, true, 4, 2, 0}, 3, true},
        {"not coming from camera memory", {1, true, true, true, 4, 2, 0}, 0, false},
        {"auto increment off", {2, false, true, true, 4, 2, 0}, 0, false},
        {"no recording in a partition", {2, true, false, true, 4, 2, 0}, 0, false},
        {"no partitions: step flag still cleared", {2, true, true, false, 4, 2, 0}, 0, true},
        {"one partition: step flag still cleared", {2, true, true, true, 1, 1, 0}, 0, true},
        {"multi: counts 4 and 2, in 2: back to 1", {2, true, true, true, 4, 2, 2}, 1, true},
        {"multi: counts 4 and 3, in 2: on to 3", {2, true, true, true, 4, 2, 3}, 3, true},
    };
    for (const auto& c : cases) {
        auto result = NextPartitionOnLeavingMemory(c.in);
        EXPECT_EQ(result.partition, c.partition) << c.what;
        EXPECT_EQ(result.clearStepFlag, c.clearStep) << c.what;
    }
}

// The search starts at 128, so that is the answer for an empty list, and a larger count such as
// 200 cannot raise it.
TEST(PartitionAdvance, SmallestCountStartsFrom128) {
    const int counts[] = {4, 2, 8};
    EXPECT_EQ(kdx::viewer::SmallestPartitionCount(counts, 3), 2);
    EXPECT_EQ(kdx::viewer::SmallestPartitionCount(counts, 0), 128);
    const int many[] = {200};
    EXPECT_EQ(kdx::viewer::SmallestPartitionCount(many, 1), 128);
}

}  // namespace
