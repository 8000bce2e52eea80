// What a simulated SigPCI board is: the identity bits of its register 0,
// its EEPROM identity words (word 6 names the fitted memory modules) and
// what its camera head reports in its information frame. Read from the
// hardware file's "pci_sig" section, used to plug a board in.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kdx::sim {

struct SigBoardConfig {
    uint32_t deviceId = 0;      // 0-7, bits 8-10 of board register 0
    uint32_t boardKind = 41;    // bits 24-31 of register 0: 42 colour board
    bool slaveCapable = true;   // bit 11 clear
    // The ten identity words at EEPROM byte addresses 160-178; word 6 holds
    // one memory module size code per nibble (0: no module).
    std::array<uint16_t, 10> identity{0x0001, 0x1234, 0x0005, 0, 0, 0, 0x0001, 0, 3, 0};
    // Each live image takes the count of live images read out before it as
    // its pattern seed, so the live picture moves; off, the seed is 0.
    bool movingLive = false;
    // The camera head's information block.
    struct HeadInformation {
        bool colour = false;          // byte 1
        uint8_t maxRateType = 0;      // byte 3
        uint8_t matrixSelector = 0;   // byte 11
        uint16_t modelCode = 0x1234;  // BCD, bytes 12-13
        uint16_t identity1 = 0x0005;  // BCD, bytes 14-15
        uint16_t identity2 = 0x0067;  // BCD, bytes 16-17
        uint16_t headValue = 120;     // bytes 18-19
        std::array<uint8_t, 3> preset0{20, 16, 24};  // R, G, B
        std::array<uint8_t, 3> preset1{14, 16, 30};
        std::array<uint8_t, 22> further{};           // bytes 28-29 and 32-47 (36-39: the levels)
        std::vector<uint32_t> defects;               // x | y << 16
        int32_t reportedDefectCount = -1;            // fault: the count the block claims (-1: the list's)
    } head;
};

}  // namespace kdx::sim
