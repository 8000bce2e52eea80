#include "simulated/optical_board/plugged_board.h"

#include <atomic>

namespace kdx::sim {

std::string PluggedOpticalBoard::DevicePath() const {
    auto paths = node_->InterfacePaths();
    return paths.empty() ? std::string() : paths.front();
}

void PluggedOpticalBoard::SurpriseRemove() {
    board_->Pull();
    node_->SurpriseRemove();
}

std::shared_ptr<PluggedOpticalBoard> PlugOpticalBoard(const OpticalBoardConfig& config, std::string& error) {
    auto board = std::make_shared<OpticalBoard>();
    for (const auto& camera : config.cameras)
        board->AttachCamera(camera.linkId, std::make_shared<CameraHead>(camera.head));

    auto& bus = kernel::HardwareBus::Instance();
    // The bridge's registers are the first memory resource, the FPGA's the second.
    const kernel::PHYSICAL_ADDRESS bridge = bus.PlaceWindow(board->BridgeWindow(), optical_layout::kBridgeWindowLength);
    const kernel::PHYSICAL_ADDRESS fpga = bus.PlaceWindow(board->FpgaWindow(), optical_layout::kFpgaWindowLength);
    kernel::CmResourceList resources;
    kernel::CmResource r;
    r.type = kernel::CmResourceType::Memory;
    r.start = bridge;
    r.length = optical_layout::kBridgeWindowLength;
    resources.push_back(r);
    r.start = fpga;
    r.length = optical_layout::kFpgaWindowLength;
    resources.push_back(r);
    kernel::CmResource irq;
    irq.type = kernel::CmResourceType::Interrupt;
    irq.vector = board->Line()->Vector();
    irq.level = irq.vector;
    irq.affinity = 1;
    resources.push_back(irq);

    static std::atomic<uint32_t> next{0};
    const std::string instance = "ven_10b5&dev_9054&subsys_0001#optical_link_" + std::to_string(next++);
    auto node = kernel::PnpManager::Instance().AddBoard(kOpticalDriverModule, instance, std::move(resources), error);
    if (!node) {
        bus.RemoveWindow(bridge);
        bus.RemoveWindow(fpga);
        return nullptr;
    }
    return std::make_shared<PluggedOpticalBoard>(std::move(board), std::move(node),
                                                 std::vector<kernel::PHYSICAL_ADDRESS>{bridge, fpga});
}

}  // namespace kdx::sim
