/*
 * Runs a network layer against simulated cameras for the tests. A test changes config_ if it needs
 * to, starts its cameras with AddSimCamera, then lets InitListMode connect the layer to them, and
 * exchanges commands through Command. The layer and the cameras live in the fixture, and TearDown
 * ends the layer first, while the cameras still run.
 */
#include "eth_layer_fixture.h"

#include <arpa/inet.h>
#include <net/if.h>

#include <string>
#include <thread>

namespace kdx::eth::test {

bool OnlyLoopbackInterface() {
    struct if_nameindex* list = if_nameindex();
    // A failed listing counts as other interfaces being there, so the broadcast tests are skipped
    // rather than run.
    if (!list) return false;
    bool onlyLo = true;
    for (struct if_nameindex* i = list; i->if_index != 0; ++i)
        if (std::string(i->if_name) != "lo") onlyLo = false;
    if_freenameindex(list);
    return onlyLo;
}

bool WaitFor(const std::function<bool()>& condition, int limitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!condition()) {
        // Asks once more at the limit, so a condition met during the last sleep still counts.
        if (std::chrono::steady_clock::now() > end) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::array<uint8_t, 4> LoopbackBytes(uint8_t host) { return {127, 0, 0, host}; }

EthNetConfig EthLayerTest::ShortConfig() {
    EthNetConfig c;
    c.BufferSize = 0x280000;
    c.IdleCheckMs = 20000;
    c.CommandTimeoutMs = 2000;
    c.DetectionTimeoutMs = 0;
    c.MaxCameras = 0;
    c.UdpTimeoutMs = 1000;
    c.StartThreads = 0;
    c.ThreadStartWaitMs = 2000;
    return c;
}

void EthLayerTest::TearDown() {
    layer_.EthLayerExit();
    for (auto& c : cameras_) c->Stop();
}

sim::SimEthernetCamera& EthLayerTest::AddSimCamera(uint8_t host, bool version11, const sim::HeadIdentity& head) {
    sim::SimEthernetCameraConfig config;
    config.address = LoopbackAddress(host);
    config.version11 = version11;
    config.head = head;
    // Held by pointer, so the reference returned here stays valid when later cameras make the
    // vector grow.
    cameras_.push_back(std::make_unique<sim::SimEthernetCamera>(config));
    std::string error;
    EXPECT_TRUE(cameras_.back()->Start(error)) << error;
    return *cameras_.back();
}

void EthLayerTest::InitListMode(std::initializer_list<uint8_t> hosts) {
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(layer_.EthLayerInit(sizeof config_, &config_), 0u);
    for (uint8_t host : hosts) {
        const auto address = LoopbackBytes(host);
        ASSERT_EQ(layer_.EthLayerAddCamera(address.data()), 0u) << "127.0.0." << int(host);
    }
}

EthLayerTest::Exchange EthLayerTest::Command(int index, EthCommandRequest command, uint32_t capacity, uint32_t flags,
                                             const std::vector<uint8_t>& payload) {
    auto bytes = EncodeEthCommand(command);
    std::vector<uint8_t> request(bytes.begin(), bytes.end());
    request.insert(request.end(), payload.begin(), payload.end());
    Exchange x;
    x.reply.assign(capacity, 0);
    // Goes in as the buffer's capacity and comes back as the reply's length, 0 after a failed
    // command.
    x.replyLength = static_cast<int32_t>(capacity);
    x.result = layer_.EthLayerRequest(index, static_cast<uint32_t>(request.size()), request.data(), &x.replyLength,
                                      x.reply.data(), flags);
    return x;
}

}  // namespace kdx::eth::test
