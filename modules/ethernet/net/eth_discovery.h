// Finding cameras: the UDP greeting and the cameras' TCP hellos, either
// broadcast to every camera or sent to one listed address. The host's
// hello listeners are open before the greeting goes out, so a camera that
// answers at once is not refused.
#pragma once

#include <cstdint>
#include <functional>

#include "modules/ethernet/net/eth_config.h"
#include "modules/ethernet/net/eth_error.h"

namespace kdx::eth {

struct EthHello {
    uint32_t Address = 0;  // the camera's IPv4 address, network order
    bool Version11 = false;  // the hello came on the version-1.1 port
};

// Broadcast greeting, then hellos until the detection time-out has passed
// or `record` (called for each hello; it returns how many cameras are now
// known) reaches the configured maximum. Each hello is echoed back.
EthErrorCode EthBroadcastDiscovery(const EthNetConfig& config, const std::function<uint32_t(const EthHello&)>& record);

// Greeting to one address, then hellos for kEthListedHelloWindowMs; the last
// hello sets the version. `heard` tells whether any came.
constexpr uint32_t kEthListedHelloWindowMs = 1000;
EthErrorCode EthListedDiscovery(uint32_t addressNetworkOrder, bool& heard, bool& version11);

}  // namespace kdx::eth
