// A network layer with short waits and simulated network cameras on
// 127.0.0.N, for tests that run the layer over real loopback sockets.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "modules/ethernet/net/eth_layer.h"
#include "modules/ethernet/net/eth_wire.h"
#include "simulated/ethernet_camera/ethernet_camera.h"

namespace kdx::eth::test {

// True when the process sees no network interface but loopback (a private
// namespace): only then may a test send the broadcast greeting.
bool OnlyLoopbackInterface();

// Waits (in real time, up to `limitMs`) until `condition` holds.
bool WaitFor(const std::function<bool()>& condition, int limitMs = 5000);

// The address bytes of 127.0.0.host in network order.
std::array<uint8_t, 4> LoopbackBytes(uint8_t host);

class EthLayerTest : public ::testing::Test {
protected:
    void TearDown() override;

    // Waits in list mode with short time-outs; each test may change them
    // before InitListMode.
    static EthNetConfig ShortConfig();

    sim::SimEthernetCamera& AddSimCamera(uint8_t host, bool version11 = false, const sim::HeadIdentity& head = {});
    // EthLayerInit without discovery, then EthLayerAddCamera for each host.
    void InitListMode(std::initializer_list<uint8_t> hosts);

    // One camera command exchange: the 9-byte request and a reply of
    // `capacity` bytes (9 for a plain command).
    struct Exchange {
        EthErrorCode result = 0;
        int32_t replyLength = 0;
        std::vector<uint8_t> reply;
    };
    Exchange Command(int index, EthCommandRequest command, uint32_t capacity = 9, uint32_t flags = 0,
                     const std::vector<uint8_t>& payload = {});

    EthNetConfig config_ = ShortConfig();
    EthNetLayer layer_;
    std::vector<std::unique_ptr<sim::SimEthernetCamera>> cameras_;
};

}  // namespace kdx::eth::test
