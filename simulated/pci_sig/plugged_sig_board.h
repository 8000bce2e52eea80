// A SigPCI board plugged into the simulated machine: its bridge and board
// windows and interrupt line placed on the bus, and its driver (QXCDRV)
// loaded, added and started on it by the PnP manager.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/pnp_manager.h"
#include "simulated/pci_sig/sig_board.h"

namespace kdx::sim {

constexpr const char* kSigDriverModule = "QXCDRV";

class PluggedSigBoard {
public:
    PluggedSigBoard(std::shared_ptr<SigBoard> board, std::shared_ptr<kernel::DeviceNode> node)
        : board_(std::move(board)), node_(std::move(node)) {}

    SigBoard& Board() { return *board_; }
    kernel::DeviceNode& Node() { return *node_; }
    // The board is pulled out: it stops answering and the PnP manager
    // sends the surprise removal.
    void SurpriseRemove();

private:
    std::shared_ptr<SigBoard> board_;
    std::shared_ptr<kernel::DeviceNode> node_;
};

// Plugs a board in; null (with the reason) when the driver cannot be loaded
// or refuses the board.
std::shared_ptr<PluggedSigBoard> PlugSigBoard(const SigBoardConfig& config, std::string& error);

}  // namespace kdx::sim
