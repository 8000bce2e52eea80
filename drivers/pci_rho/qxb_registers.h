// The RhoPCI board's registers as its driver and its module use them:
// the bridge window (byte offsets) and the board logic's window.
#pragma once

#include <cstdint>

#include "drivers/plx_bridge_registers.h"

namespace qxb {

// Bridge registers and bits (the bridge's own, and what this board adds).
namespace bridge {
using namespace plx;
constexpr uint32_t kLocalConfiguration = 0x94;
constexpr uint32_t kLocalInterruptEnable = 1u << 11;
constexpr uint32_t kLocalOutputEnable = 1u << 16;

// Control: general-purpose pins (FPGA configuration) and the serial EEPROM lines.
constexpr uint32_t kGeneralOutput = 1u << 16;
constexpr uint32_t kGeneralInput = 1u << 17;
constexpr uint32_t kGeneralSelect = (1u << 18) | (1u << 19);
constexpr uint32_t kEepromClock = 1u << 24;
constexpr uint32_t kEepromSelect = 1u << 25;
constexpr uint32_t kEepromDataIn = 1u << 26;   // to the EEPROM
constexpr uint32_t kEepromDataOut = 1u << 27;  // from the EEPROM
constexpr uint32_t kEepromLines = 0xFu << 24;

// DMA channel 0 command and status.
constexpr uint32_t kDmaEnable = 1u << 0;
constexpr uint32_t kDmaStart = 1u << 1;

constexpr uint32_t kArbitrationSetup = 0x018B04FFu;
constexpr uint32_t kDmaModeSetup = 0xBC3u;
constexpr uint32_t kInterruptSetup = 0x10800u;
}  // namespace bridge

// Board registers (byte offsets) used by the driver.
namespace board {
constexpr uint32_t kRegister0 = 0;
constexpr uint32_t kRegister1 = 4;
// Register 0 while the FPGA is being configured.
constexpr uint32_t kConfigClock = 1u << 0;
constexpr uint32_t kConfigData = 1u << 1;
constexpr uint32_t kConfigEnable = 1u << 2;
}  // namespace board

// Descriptors of a chain.
using plx::kDescriptorBytes;
using plx::kNextDescriptorFlags;
using plx::kLastDescriptorNext;
constexpr uint32_t kEndOfChain = 1u << 1;
constexpr uint32_t kCommonBufferBytes = 0x200000;
constexpr uint32_t kMaxDescriptors = kCommonBufferBytes / kDescriptorBytes;  // 131072

// Board memory: one unit per memory-size step read from register 0.
constexpr uint32_t kMemoryUnitBytes = 0x3FFFFFF;

}  // namespace qxb
