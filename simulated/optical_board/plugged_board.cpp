/*
 * Builds a simulated optical-link board from its configuration, has PlugBridgeBoard put it on the
 * bus with its driver, and wraps board and node for a later removal.
 */
#include "simulated/optical_board/plugged_board.h"

#include <atomic>

namespace kdx::sim {

std::string PluggedOpticalBoard::DevicePath() const {
    auto paths = node_->InterfacePaths();
    return paths.empty() ? std::string() : paths.front();
}

void PluggedOpticalBoard::SurpriseRemove() {
    // Pulled first, so the driver already reads all ones while it handles the removal.
    board_->Pull();
    node_->SurpriseRemove();
}

std::shared_ptr<PluggedOpticalBoard> PlugOpticalBoard(const OpticalBoardConfig& config, std::string& error) {
    auto board = std::make_shared<OpticalBoard>();
    // The heads go on the link before the driver is started; of two with the same link id, the
    // later one stays.
    for (const auto& camera : config.cameras)
        board->AttachCamera(camera.linkId, std::make_shared<CameraHead>(camera.head));

    static std::atomic<uint32_t> next{0};
    const std::string instance = "ven_10b5&dev_9054&subsys_0001#optical_link_" + std::to_string(next++);
    auto plugged = PlugBridgeBoard(kOpticalDriverModule, instance, board->BridgeWindow(),
                                   optical_layout::kBridgeWindowLength, board->FpgaWindow(),
                                   optical_layout::kFpgaWindowLength, board->Line()->Vector(), error);
    if (!plugged.node) return nullptr;
    return std::make_shared<PluggedOpticalBoard>(std::move(board), std::move(plugged.node),
                                                 std::move(plugged.windows));
}

}  // namespace kdx::sim
