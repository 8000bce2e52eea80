// A RhoPCI board plugged into the simulated machine: its bridge and board
// windows and interrupt line placed on the bus, and its driver (QXBDRV)
// loaded, added and started on it by the PnP manager. The device layer
// does this for each board of the hardware file; tests do it directly.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/pnp_manager.h"
#include "simulated/pci/rho_board.h"

namespace kdx::sim {

constexpr const char* kRhoDriverModule = "QXBDRV";

class PluggedRhoBoard {
public:
    PluggedRhoBoard(std::shared_ptr<RhoBoard> board, std::shared_ptr<kernel::DeviceNode> node,
                    std::vector<kernel::PHYSICAL_ADDRESS> windows)
        : board_(std::move(board)), node_(std::move(node)), windows_(std::move(windows)) {}

    RhoBoard& Board() { return *board_; }
    kernel::DeviceNode& Node() { return *node_; }
    // The device path of the driver's interface ("" when it registered none).
    std::string DevicePath() const;
    // The board is pulled out while running: it stops answering on the bus
    // and the PnP manager sends the surprise removal (and the remove once
    // the last handle is closed).
    void SurpriseRemove();

private:
    std::shared_ptr<RhoBoard> board_;
    std::shared_ptr<kernel::DeviceNode> node_;
    std::vector<kernel::PHYSICAL_ADDRESS> windows_;
};

// Plugs a board in; null (with the reason) when the driver cannot be loaded
// or refuses the board. A board whose start failed is still plugged
// (Node().StartStatus() tells).
std::shared_ptr<PluggedRhoBoard> PlugRhoBoard(const RhoBoardConfig& config, std::string& error);

}  // namespace kdx::sim
