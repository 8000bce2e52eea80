// How many partitions a camera's memory is divided into.
#pragma once

#include <algorithm>

#include "camera_control/camera/camera_params.h"

namespace kdx::viewer {

// The partition count is the length of the partition block list the camera
// last reported (one entry per partition), not the first value of the
// partition information, which is the most partitions the camera can hold.
// A memory that reports no division is one partition.
inline int PartitionCountOf(const CAMERA_PARAMS_EX& ex) { return std::max(ex.PartitionBlockCount, 1); }

}  // namespace kdx::viewer
