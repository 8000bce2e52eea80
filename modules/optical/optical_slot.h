// One camera of the optical-link module: the slot record the camera logic
// shares with the other camera modules (its device path is the path of the
// board that carries the camera, shared by every camera of that board), the
// camera's id on the board's link, and the neighbour masks of its defect
// list.
#pragma once

#include <cstdint>

#include "modules/camera_logic/camera_slot_common.h"
#include "modules/camera_logic/defect_neighbours.h"

constexpr uint32_t kFirstLinkId = 1;
constexpr uint32_t kLastLinkId = 127;

struct CameraSlot : CameraSlotCommon {
    uint32_t linkId = 0;  // 1-127
    NeighbourMasks neighbourMasks = AllNeighbours();

    static NeighbourMasks AllNeighbours() {
        NeighbourMasks masks;
        masks.fill(0xFFFFFFFFu);
        return masks;
    }
};
