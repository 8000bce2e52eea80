/*
 * Creates a board, passes its two windows and interrupt vector on to be plugged in with the
 * driver, and keeps board and device node together for a later surprise removal.
 */
#include "simulated/pci_sig/plugged_sig_board.h"

#include <atomic>

namespace kdx::sim {

void PluggedSigBoard::SurpriseRemove() {
    // The board falls silent first, so accesses during the removal already find it gone.
    board_->Pull();
    node_->SurpriseRemove();
}

std::shared_ptr<PluggedSigBoard> PlugSigBoard(const SigBoardConfig& config, std::string& error) {
    auto board = std::make_shared<SigBoard>(config);
    static std::atomic<uint32_t> next{0};
    const std::string instance = "ven_10b5&dev_9656&subsys_0024#sig_pci_" + std::to_string(next++);
    auto plugged = PlugBridgeBoard(kSigDriverModule, instance, board->BridgeWindow(), sig_layout::kBridgeWindowLength,
                                   board->BoardWindow(), sig_layout::kBoardWindowLength, board->Line()->Vector(),
                                   error);
    if (!plugged.node) return nullptr;
    return std::make_shared<PluggedSigBoard>(std::move(board), std::move(plugged.node));
}

}  // namespace kdx::sim
