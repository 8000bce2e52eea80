// A TauPCI board plugged into the simulated machine: its bridge and board
// windows and interrupt line placed on the bus, and the board's driver
// (PCID2K) loaded, added and started on it by the PnP manager.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/pnp_manager.h"
#include "simulated/pci_tau/tau_board.h"

namespace kdx::sim {

constexpr const char* kTauDriverModule = "PCID2K";

class PluggedTauBoard {
public:
    PluggedTauBoard(std::shared_ptr<TauBoard> board, std::shared_ptr<kernel::DeviceNode> node,
                    std::vector<kernel::PHYSICAL_ADDRESS> windows)
        : board_(std::move(board)), node_(std::move(node)), windows_(std::move(windows)) {}

    TauBoard& Board() { return *board_; }
    kernel::DeviceNode& Node() { return *node_; }
    // The device path of the driver's interface ("" when it registered none).
    std::string DevicePath() const;
    // The board is pulled out while running.
    void SurpriseRemove();

private:
    std::shared_ptr<TauBoard> board_;
    std::shared_ptr<kernel::DeviceNode> node_;
    std::vector<kernel::PHYSICAL_ADDRESS> windows_;
};

// Plugs a board in; null (with the reason) when the driver cannot be loaded
// or refuses the board.
std::shared_ptr<PluggedTauBoard> PlugTauBoard(const TauBoardConfig& config, std::string& error);

}  // namespace kdx::sim
