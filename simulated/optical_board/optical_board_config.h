// What an optical-link board carries: its camera heads and their link ids.
// Read from the hardware file's "optical" section, used to plug a board in.
#pragma once

#include <cstdint>
#include <vector>

#include "simulated/camera_head/camera_head.h"

namespace kdx::sim {

struct OpticalCameraConfig {
    uint32_t linkId = 1;  // 1-127
    HeadIdentity head;
};

struct OpticalBoardConfig {
    std::vector<OpticalCameraConfig> cameras;
};

}  // namespace kdx::sim
