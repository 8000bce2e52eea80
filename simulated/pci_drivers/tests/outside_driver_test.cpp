// The stand-ins for the SigPCI, TauPCI and second-revision boards' drivers:
// each registers its boards under its own interface class only, serves the
// register requests on a board plugged under it, and starts the board
// without the RhoPCI board's FPGA image.
#include <string>

#include <gtest/gtest.h>

#include "drivers/pci_rho/board_interfaces.h"
#include "modules/pci_rho/access/pci_board_access.h"
#include "platform/clock.h"
#include "platform/device_io.h"
#include "simulated/board_bus/bridge_board.h"
#include "simulated/pci/rho_board.h"

namespace {

using namespace qlox_pci;

struct OutsideDriver {
    const char* module;
    BoardInterface board;
};

class OutsideDriverTest : public ::testing::TestWithParam<OutsideDriver> {
protected:
    void SetUp() override {
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
    }
    void TearDown() override {
        if (node_) node_->SurpriseRemove();
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(false);
    }
    std::shared_ptr<kdx::kernel::DeviceNode> node_;
};

TEST_P(OutsideDriverTest, RegistersUnderItsOwnClassAndServesRegisterRequests) {
    const OutsideDriver& d = GetParam();
    kdx::sim::RhoBoardConfig config;
    config.head.width = 64;
    config.head.height = 16;
    auto board = std::make_shared<kdx::sim::RhoBoard>(config);
    std::string error;
    auto plugged = kdx::sim::PlugBridgeBoard(d.module, std::string("outside_driver_test#") + d.module,
                                             board->BridgeWindow(), kdx::sim::rho_layout::kBridgeWindowLength,
                                             board->BoardWindow(), kdx::sim::rho_layout::kBoardWindowLength,
                                             board->Line()->Vector(), error);
    ASSERT_TRUE(plugged.node) << error;
    node_ = plugged.node;
    // The start leaves the board's FPGA alone: the image the driver code
    // carries is the RhoPCI board's.
    EXPECT_EQ(board->ConfigurationLoads(), 0u);

    std::string path;
    ASSERT_EQ(GetBoardDevicePath(d.board, path, 0), 1);
    EXPECT_EQ(path.substr(path.size() - std::string(d.board.deviceName).size() - 1),
              std::string("\\") + d.board.deviceName);
    EXPECT_EQ(GetBoardDevicePath(d.board, path, 1), 0);
    // No other generation's module sees the board.
    for (const BoardInterface* other :
         {&kRhoBoardInterface, &kSigBoardInterface, &kTauBoardInterface, &kPci2BoardInterface}) {
        if (other->deviceName == d.board.deviceName) continue;
        std::string none;
        EXPECT_EQ(GetBoardDevicePath(*other, none, 0), 0) << other->deviceName;
    }

    ASSERT_EQ(GetBoardDevicePath(d.board, path, 0), 1);
    kdx::DeviceHandle handle(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(handle);
    BoardTable table;
    table.SetHandle(1, std::move(handle));
    EXPECT_EQ(static_cast<uint32_t>(table.ReadControlReg(1, 0)), board->StatusWord());
    table.CloseAll();
}

INSTANTIATE_TEST_SUITE_P(Generations, OutsideDriverTest,
                         ::testing::Values(OutsideDriver{"QXCDRV", kSigBoardInterface},
                                           OutsideDriver{"PCID2K", kTauBoardInterface},
                                           OutsideDriver{"QPCI2DRV", kPci2BoardInterface}),
                         [](const auto& info) { return std::string(info.param.module); });

}  // namespace
