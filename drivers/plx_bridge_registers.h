// The PCI bus-master bridge that the optical-link and RhoPCI boards carry
// in front of their board logic: its registers (byte offsets in the bridge
// window), the bits both drivers use, and the layout of its DMA
// descriptors.
#pragma once

#include <cstdint>

namespace plx {

constexpr uint32_t kArbitration = 0x08;
constexpr uint32_t kInterruptControl = 0x68;
constexpr uint32_t kControl = 0x6C;
constexpr uint32_t kDmaMode = 0x80;
constexpr uint32_t kDmaPciAddress = 0x84;
constexpr uint32_t kDmaLocalAddress = 0x88;
constexpr uint32_t kDmaCount = 0x8C;
constexpr uint32_t kDmaDescriptor = 0x90;
constexpr uint32_t kDmaCommand = 0xA8;
constexpr uint32_t kDmaThreshold = 0xB0;

// Interrupt control and status.
constexpr uint32_t kPciInterruptEnable = 1u << 8;
constexpr uint32_t kLocalInterruptActive = 1u << 15;
constexpr uint32_t kDmaInterruptActive = 1u << 21;

// DMA channel 0 command and status.
constexpr uint32_t kDmaClearInterrupt = 1u << 3;
constexpr uint32_t kDmaDone = 1u << 4;

// Descriptors: {PCI address, local address, byte count, next | flags}.
constexpr uint32_t kDescriptorBytes = 16;
constexpr uint32_t kNextDescriptorFlags = 9;  // in PCI memory, local to PCI
constexpr uint32_t kLastDescriptorNext = 11;  // the same, end of chain

}  // namespace plx
