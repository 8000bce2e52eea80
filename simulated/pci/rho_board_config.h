// What a simulated RhoPCI board is: the identity bits of its status
// register, its EEPROM identity words and the camera head on it. Read from
// the hardware file's "pci_rho" section, used to plug a board in.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "simulated/camera_head/camera_head.h"

namespace kdx::sim {

struct RhoBoardConfig {
    uint32_t deviceId = 0;      // 0-7, bits 8-10 of board register 0
    uint32_t maxRateType = 0;   // 0-15, bits 12-15
    uint32_t memoryBits = 0;    // 0-15, bits 4-7 (the memory size is 15 - this, in units)
    bool externalSync = true;   // bit 11 clear
    // The ten identity words at EEPROM word addresses 80-89.
    std::array<uint16_t, 10> identity{0x0001, 0x1412, 0x0001, 0, 0, 0, 0, 0, 1, 0};
    HeadIdentity head;          // colour sensor: kind 18, else 19
    // What the head's information frame tells about it.
    struct HeadInformation {
        uint16_t modelCode = 0x1412;  // BCD
        uint16_t identity1 = 0x0001;  // BCD
        uint16_t identity2 = 0x0002;  // BCD
        uint16_t value4 = 0;
        std::array<uint8_t, 3> preset0{20, 16, 24};  // R, G, B
        std::array<uint8_t, 3> preset1{14, 16, 30};
        std::vector<uint32_t> defects;                // row << 16 | column, 14-bit each
        int32_t reportedDefectCount = -1;             // fault: the count the frame claims (-1: the list's)
    } headInformation;
};

}  // namespace kdx::sim
