/*
 * Builds a board model, puts its two register windows and interrupt vector on the simulated bus
 * through PlugBridgeBoard, and returns a holder that keeps the board and its device node together.
 */
#include "simulated/pci_tau/plugged_tau_board.h"

#include <atomic>

namespace kdx::sim {

std::string PluggedTauBoard::DevicePath() const {
    auto paths = node_->InterfacePaths();
    return paths.empty() ? std::string() : paths.front();
}

void PluggedTauBoard::SurpriseRemove() {
    // The board goes dead first, so register reads during the removal already give all ones.
    board_->Pull();
    node_->SurpriseRemove();
}

std::shared_ptr<PluggedTauBoard> PlugTauBoard(const TauBoardConfig& config, std::string& error) {
    auto board = std::make_shared<TauBoard>(config);
    static std::atomic<uint32_t> next{0};
    const std::string instance = "ven_10b5&dev_9080&subsys_0d2a#tau_pci_" + std::to_string(next++);
    auto plugged = PlugBridgeBoard(kTauDriverModule, instance, board->BridgeWindow(), tau_layout::kBridgeWindowLength,
                                   board->BoardWindow(), tau_layout::kBoardWindowLength, board->Line()->Vector(),
                                   error);
    if (!plugged.node) return nullptr;
    return std::make_shared<PluggedTauBoard>(std::move(board), std::move(plugged.node), std::move(plugged.windows));
}

}  // namespace kdx::sim
