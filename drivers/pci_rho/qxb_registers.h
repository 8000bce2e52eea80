// The RhoPCI board's registers as its driver and its module use them:
// the bridge window (byte offsets) and the board logic's window.
#pragma once

#include <cstdint>

namespace qxb {

// Bridge registers and bits.
namespace bridge {
constexpr uint32_t kArbitration = 0x08;
constexpr uint32_t kInterruptControl = 0x68;
constexpr uint32_t kControl = 0x6C;
constexpr uint32_t kDmaMode = 0x80;
constexpr uint32_t kDmaPciAddress = 0x84;
constexpr uint32_t kDmaLocalAddress = 0x88;
constexpr uint32_t kDmaCount = 0x8C;
constexpr uint32_t kDmaDescriptor = 0x90;
constexpr uint32_t kLocalConfiguration = 0x94;
constexpr uint32_t kDmaCommand = 0xA8;
constexpr uint32_t kDmaThreshold = 0xB0;

// Interrupt control and status.
constexpr uint32_t kPciInterruptEnable = 1u << 8;
constexpr uint32_t kLocalInterruptEnable = 1u << 11;
constexpr uint32_t kLocalInterruptActive = 1u << 15;
constexpr uint32_t kLocalOutputEnable = 1u << 16;
constexpr uint32_t kDmaInterruptActive = 1u << 21;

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
constexpr uint32_t kDmaClearInterrupt = 1u << 3;
constexpr uint32_t kDmaDone = 1u << 4;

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

// Descriptors of a chain: {PCI address, local address, byte count, next | flags}.
constexpr uint32_t kDescriptorBytes = 16;
constexpr uint32_t kNextDescriptorFlags = 9;  // in PCI memory, board to PCI
constexpr uint32_t kLastDescriptorNext = 11;  // the same, end of chain
constexpr uint32_t kEndOfChain = 1u << 1;
constexpr uint32_t kCommonBufferBytes = 0x200000;
constexpr uint32_t kMaxDescriptors = kCommonBufferBytes / kDescriptorBytes;  // 131072

// Board memory: one unit per memory-size step read from register 0.
constexpr uint32_t kMemoryUnitBytes = 0x3FFFFFF;

}  // namespace qxb
