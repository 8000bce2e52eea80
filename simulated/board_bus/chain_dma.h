// The descriptor-chain DMA of a bus-master bridge's channel 0: the chain is
// read from bus memory (per descriptor {PCI address, local address, count,
// next | flags}, the end-of-chain flag in `next`), and each descriptor moves
// `count` bytes of the board's prepared read-out, from its local address
// on, to its PCI address.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/kernel/hardware_bus.h"

namespace kdx::sim {

struct ChainDmaResult {
    bool completed = false;  // the chain's last descriptor was reached
    bool busError = false;   // a descriptor or a target could not be reached
};

inline ChainDmaResult RunChainDma(uint64_t descriptor, const std::vector<uint8_t>& readOut, uint32_t maxDescriptors,
                                  uint32_t endOfChain) {
    auto& bus = kernel::HardwareBus::Instance();
    ChainDmaResult result;
    for (uint32_t n = 0; n <= maxDescriptors; ++n) {
        uint32_t words[4];
        if (!bus.ReadMemory(descriptor, reinterpret_cast<uint8_t*>(words), sizeof words)) {
            result.busError = true;
            return result;
        }
        const uint32_t pci = words[0], local = words[1], count = words[2], next = words[3];
        std::vector<uint8_t> data(count, 0);
        if (local < readOut.size())
            std::memcpy(data.data(), readOut.data() + local, std::min<size_t>(count, readOut.size() - local));
        if (!bus.WriteMemory(pci, data.data(), data.size())) {
            result.busError = true;
            return result;
        }
        if (next & endOfChain) {
            result.completed = true;
            return result;
        }
        descriptor = next & ~0xFu;
    }
    return result;
}

}  // namespace kdx::sim
