// The optical-link board's registers as qoptdrv uses them.
#pragma once

#include <cstdint>

#include "drivers/plx_bridge_registers.h"

namespace qopt {

// FPGA words.
namespace fpga {
constexpr uint32_t kControl = 0;
constexpr uint32_t kStatus = 1;
constexpr uint32_t kLength = 2;
constexpr uint32_t kTimeout = 3;
constexpr uint32_t kCommand = 4;
constexpr uint32_t kParameter1 = 5;
constexpr uint32_t kParameter2 = 6;
constexpr uint32_t kTxData = 8;
constexpr uint32_t kTxIndex = 9;
constexpr uint32_t kRxData = 10;
constexpr uint32_t kRxStatus = 11;
constexpr uint32_t kReply = 12;
constexpr uint32_t kReplyParameter1 = 13;
constexpr uint32_t kReplyParameter2 = 14;
constexpr uint32_t kTxStrobe = 16;

constexpr uint32_t kStart = 0x81000001u;  // control: start, with the interrupt bits
constexpr uint32_t kReplyReady = 1u << 0;  // status
constexpr uint32_t kTaken = 1u << 1;
constexpr uint32_t kReplyTimeout = 1u << 7;
constexpr uint32_t kRxEmpty = 1u << 0;  // receive FIFO status

constexpr uint32_t kShortTimeoutTicks = 625000;       // codes below 112
constexpr uint32_t kLongTimeoutTicks = 125000000;     // codes 112 and above
constexpr uint32_t kTicksPerUs = 125;
}  // namespace fpga

// Bridge registers (byte offsets) and bits.
namespace bridge {
using namespace plx;
constexpr uint32_t kReloadConfigurationBit = 29;
constexpr uint32_t kSoftwareResetBit = 30;

constexpr uint32_t kDmaEnableStart = 0x3;
constexpr uint32_t kDmaAbort = 0x4;

constexpr uint32_t kDmaModeNormal = 0x30FC3u;
constexpr uint32_t kDmaModeAbort = 0xB03u;
constexpr uint32_t kDmaModeAfterAbort = 0x20FC3u;
}  // namespace bridge

// The receive FIFO's data word, the DMA's constant local address.
constexpr uint32_t kFifoLocalAddress = 0x28;
// Descriptors: plx.
using plx::kDescriptorBytes;
using plx::kNextDescriptorFlags;
using plx::kLastDescriptorNext;
constexpr uint32_t kCommonBufferBytes = 0x8000;
constexpr uint32_t kMaxDescriptors = kCommonBufferBytes / kDescriptorBytes;  // 2048

// Kinds of the deferred call.
constexpr uintptr_t kDpcCommand = 0;
constexpr uintptr_t kDpcDma = 1;

}  // namespace qopt
