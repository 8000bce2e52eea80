// An optical-link board plugged into the simulated machine: its register
// windows and interrupt line placed on the bus, its camera heads on the
// link, and its driver (qoptdrv) loaded, added and started on it by the
// PnP manager. The device layer does this for each board of the hardware
// file; tests do it directly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/pnp_manager.h"
#include "simulated/optical_board/optical_board.h"
#include "simulated/optical_board/optical_board_config.h"

namespace kdx::sim {

// The driver module of the board and the device interface it registers.
constexpr const char* kOpticalDriverModule = "qoptdrv";

class PluggedOpticalBoard {
public:
    PluggedOpticalBoard(std::shared_ptr<OpticalBoard> board, std::shared_ptr<kernel::DeviceNode> node,
                        std::vector<kernel::PHYSICAL_ADDRESS> windows)
        : board_(std::move(board)), node_(std::move(node)), windows_(std::move(windows)) {}

    OpticalBoard& Board() { return *board_; }
    std::shared_ptr<OpticalBoard> SharedBoard() { return board_; }
    kernel::DeviceNode& Node() { return *node_; }
    // The device path of the driver's interface ("" when it registered none).
    std::string DevicePath() const;

    // The board is pulled out while running: it stops answering on the bus
    // and the PnP manager sends the surprise removal (and the remove once
    // the last handle is closed).
    void SurpriseRemove();

private:
    std::shared_ptr<OpticalBoard> board_;
    std::shared_ptr<kernel::DeviceNode> node_;
    std::vector<kernel::PHYSICAL_ADDRESS> windows_;
};

// Plugs a board with its cameras in; null (with the reason) when the
// driver cannot be loaded or refuses the board. A board whose start failed
// is still plugged (Node().StartStatus() tells).
std::shared_ptr<PluggedOpticalBoard> PlugOpticalBoard(const OpticalBoardConfig& config, std::string& error);

}  // namespace kdx::sim
