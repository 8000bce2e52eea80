/*
 * Creates a simulated RhoPCI board, hands its two register windows and interrupt vector to
 * PlugBridgeBoard, and keeps board and node together for a later removal.
 */
#include "simulated/pci/plugged_rho_board.h"

#include <atomic>

namespace kdx::sim {

std::string PluggedRhoBoard::DevicePath() const {
    auto paths = node_->InterfacePaths();
    return paths.empty() ? std::string() : paths.front();
}

void PluggedRhoBoard::SurpriseRemove() {
    // The board goes silent before the driver is told.
    board_->Pull();
    node_->SurpriseRemove();
}

std::shared_ptr<PluggedRhoBoard> PlugRhoBoard(const RhoBoardConfig& config, std::string& error) {
    auto board = std::make_shared<RhoBoard>(config);
    // Atomic and never reset, so boards plugged in parallel or in turn get different instance
    // names.
    static std::atomic<uint32_t> next{0};
    const std::string instance = "ven_10b5&dev_9080&subsys_0016#rho_pci_" + std::to_string(next++);
    auto plugged = PlugBridgeBoard(kRhoDriverModule, instance, board->BridgeWindow(), rho_layout::kBridgeWindowLength,
                                   board->BoardWindow(), rho_layout::kBoardWindowLength, board->Line()->Vector(),
                                   error);
    if (!plugged.node) return nullptr;
    return std::make_shared<PluggedRhoBoard>(std::move(board), std::move(plugged.node), std::move(plugged.windows));
}

}  // namespace kdx::sim
