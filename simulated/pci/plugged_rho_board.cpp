#include "simulated/pci/plugged_rho_board.h"

#include <atomic>

namespace kdx::sim {

std::string PluggedRhoBoard::DevicePath() const {
    auto paths = node_->InterfacePaths();
    return paths.empty() ? std::string() : paths.front();
}

void PluggedRhoBoard::SurpriseRemove() {
    board_->Pull();
    node_->SurpriseRemove();
}

std::shared_ptr<PluggedRhoBoard> PlugRhoBoard(const RhoBoardConfig& config, std::string& error) {
    auto board = std::make_shared<RhoBoard>(config);
    auto& bus = kernel::HardwareBus::Instance();
    // The bridge's registers are the first memory resource, the board's the second.
    const kernel::PHYSICAL_ADDRESS bridge = bus.PlaceWindow(board->BridgeWindow(), rho_layout::kBridgeWindowLength);
    const kernel::PHYSICAL_ADDRESS logic = bus.PlaceWindow(board->BoardWindow(), rho_layout::kBoardWindowLength);
    kernel::CmResourceList resources;
    kernel::CmResource r;
    r.type = kernel::CmResourceType::Memory;
    r.start = bridge;
    r.length = rho_layout::kBridgeWindowLength;
    resources.push_back(r);
    r.start = logic;
    r.length = rho_layout::kBoardWindowLength;
    resources.push_back(r);
    kernel::CmResource irq;
    irq.type = kernel::CmResourceType::Interrupt;
    irq.vector = board->Line()->Vector();
    irq.level = irq.vector;
    irq.affinity = 1;
    resources.push_back(irq);

    static std::atomic<uint32_t> next{0};
    const std::string instance = "ven_10b5&dev_9080&subsys_0016#rho_pci_" + std::to_string(next++);
    auto node = kernel::PnpManager::Instance().AddBoard(kRhoDriverModule, instance, std::move(resources), error);
    if (!node) {
        bus.RemoveWindow(bridge);
        bus.RemoveWindow(logic);
        return nullptr;
    }
    return std::make_shared<PluggedRhoBoard>(std::move(board), std::move(node),
                                             std::vector<kernel::PHYSICAL_ADDRESS>{bridge, logic});
}

}  // namespace kdx::sim
