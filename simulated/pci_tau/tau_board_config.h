// What a simulated TauPCI board is: the identity fields of its board
// register 0, its EEPROM identity words and the kind of its camera head.
#pragma once

#include <array>
#include <cstdint>

namespace kdx::sim {

struct TauBoardConfig {
    uint32_t kind = 12;           // bits 24-31 of register 0: 12 colour head, 13 monochrome
    uint32_t deviceVersion = 0x10;  // bits 16-23
    uint32_t maxRateType = 0;     // bits 13-14: 16000, 4000, 1000 or 500 frames/s
    bool slaveCapable = true;     // bit 10 clear
    uint32_t deviceId = 0;        // bits 8-9, the board's ID switch
    uint32_t memoryCode = 6;      // bits 4-7: 6, 10, 14 give 3, 2, 1 memory units
    // The six identity words at EEPROM byte addresses 160-170; words 4 and
    // the low byte of 5 carry the serial number.
    std::array<uint16_t, 6> identity{0x0001, 0x0D2A, 0x0001, 0, 0x1234, 0x0056};
    // Each live frame takes the count of live frames read out before it as
    // its sequence number, so the live picture moves; off, it is always 0.
    bool movingLive = false;

    bool Colour() const { return kind == 12; }
    uint32_t RegisterZero() const {
        return (kind & 0xFF) << 24 | (deviceVersion & 0xFF) << 16 | (maxRateType & 3) << 13 |
               (slaveCapable ? 0u : 1u << 10) | (deviceId & 3) << 8 | (memoryCode & 0xF) << 4;
    }
};

}  // namespace kdx::sim
