// What the simulated PCI boards with a bus-master bridge share: a register
// window that reaches the board's own handlers while the board exists, and
// the plugging of such a board into the machine (bridge window first, the
// board's local window second, then its interrupt line) with its driver
// loaded and started by the PnP manager.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/hardware_bus.h"
#include "platform/kernel/pnp_manager.h"

namespace kdx::sim {

template <class Board>
class BoardWindowSpace : public kernel::RegisterSpace {
public:
    using Read = uint32_t (Board::*)(uint32_t);
    using Write = void (Board::*)(uint32_t, uint32_t);
    BoardWindowSpace(Read read, Write write) : read_(read), write_(write) {}
    std::weak_ptr<Board> board;
    uint32_t Read32(uint32_t offset) override {
        auto b = board.lock();
        return b ? ((*b).*read_)(offset) : 0xFFFFFFFFu;
    }
    void Write32(uint32_t offset, uint32_t value) override {
        if (auto b = board.lock()) ((*b).*write_)(offset, value);
    }

private:
    Read read_;
    Write write_;
};

struct BridgeBoardNode {
    std::shared_ptr<kernel::DeviceNode> node;  // null when the driver refused the board
    std::vector<kernel::PHYSICAL_ADDRESS> windows;
};

inline BridgeBoardNode PlugBridgeBoard(const std::string& driverModule, const std::string& instance,
                                       std::shared_ptr<kernel::RegisterSpace> bridge, uint32_t bridgeLength,
                                       std::shared_ptr<kernel::RegisterSpace> local, uint32_t localLength,
                                       uint32_t vector, std::string& error) {
    auto& bus = kernel::HardwareBus::Instance();
    const kernel::PHYSICAL_ADDRESS bridgeAt = bus.PlaceWindow(std::move(bridge), bridgeLength);
    const kernel::PHYSICAL_ADDRESS localAt = bus.PlaceWindow(std::move(local), localLength);
    kernel::CmResourceList resources;
    kernel::CmResource r;
    r.type = kernel::CmResourceType::Memory;
    r.start = bridgeAt;
    r.length = bridgeLength;
    resources.push_back(r);
    r.start = localAt;
    r.length = localLength;
    resources.push_back(r);
    kernel::CmResource irq;
    irq.type = kernel::CmResourceType::Interrupt;
    irq.vector = vector;
    irq.level = vector;
    irq.affinity = 1;
    resources.push_back(irq);
    BridgeBoardNode plugged;
    plugged.node = kernel::PnpManager::Instance().AddBoard(driverModule, instance, std::move(resources), error);
    if (!plugged.node) {
        bus.RemoveWindow(bridgeAt);
        bus.RemoveWindow(localAt);
        return plugged;
    }
    plugged.windows = {bridgeAt, localAt};
    return plugged;
}

}  // namespace kdx::sim
