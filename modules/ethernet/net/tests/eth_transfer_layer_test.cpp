// Data replies as UDP datagrams through the layer's data thread: gaps,
// resends, strays, the end announced on the second connection, and a
// camera that vanishes in the middle of a transfer.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "eth_layer_fixture.h"
#include "simulated/camera_head/camera_output.h"
#include "simulated/camera_head/frame_memory.h"

namespace kdx::eth::test {
namespace {

// A live frame of 160 x 160 pixels: 32,000 bytes, four datagrams with the
// 9-byte reply behind it.
constexpr uint32_t kSide = 160;
// Ten bits a pixel: 25,600 pixels x 10 / 8 gives whole bytes, so no padding enters the comparison
// with the expected frame.
constexpr uint32_t kBlock = kSide * kSide * 10 / 8;
constexpr uint32_t kCapacity = kBlock + 9;
// The tests below drop, delay or repeat datagrams by index out of four, so a piece size that
// changes the count has to stop the build.
static_assert((kCapacity + kEthPieceMaxBytes - 1) / kEthPieceMaxBytes == 4);

// Built with the simulator's own pattern and packer, so a mismatch points at the transfer and not
// at the pixel format.
std::vector<uint8_t> ExpectedLiveFrame() {
    return sim::PackPixels10(sim::FramePixels(kSide, kSide, 0, 1));
}

// Cameras are added by the host part of a loopback address but addressed by their position in the
// InitListMode list: host 2 is index 0, host 3 in {2, 3} is index 1.
class EthTransferTest : public EthLayerTest {
protected:
    sim::SimEthernetCamera& AddFrameCamera(uint8_t host) {
        auto& camera = AddSimCamera(host);
        // Both sides share one word, 0x00A000A0 for 160 x 160.
        camera.Head().SetValue(19, kSide << 16 | kSide, 0);
        return camera;
    }
    Exchange LiveFrame(int index, uint32_t flags = kEthFlagUdpData) {
        return Command(index, {183, 0, 0x10000}, kCapacity, flags);
    }
    // The size is tested first because std::equal would otherwise read past the end of a short
    // reply. The 9 bytes behind the frame are not compared.
    static bool IsLiveFrame(const Exchange& x) {
        const auto frame = ExpectedLiveFrame();
        return x.reply.size() >= frame.size() && std::equal(frame.begin(), frame.end(), x.reply.begin());
    }
    // The camera's log keeps growing through a test, so callers that want the sends of one request
    // take the difference of two counts.
    static size_t TimesSent(const sim::SimEthernetCamera& camera, uint8_t code) {
        size_t n = 0;
        for (const auto& c : camera.Commands()) n += c.command.Code == code;
        return n;
    }
};

TEST_F(EthTransferTest, AFrameArrivesAsDatagramsAndOverTheConnectionAlike) {
    AddFrameCamera(2);
    InitListMode({2});
    auto udp = LiveFrame(0);
    ASSERT_EQ(udp.result, 0u);
    EXPECT_EQ(udp.replyLength, int32_t(kCapacity));
    EXPECT_TRUE(IsLiveFrame(udp));
    auto tcp = LiveFrame(0, 0);
    ASSERT_EQ(tcp.result, 0u);
    // Compares the whole replies, so the 9 bytes that IsLiveFrame skips have to match here too.
    EXPECT_EQ(tcp.reply, udp.reply);
}

TEST_F(EthTransferTest, AMissingOrLateDatagramMakesTheCommandGoAgain) {
    struct Case {
        const char* what;
        std::function<void(sim::SimEthernetCamera&)> fault;
    } cases[] = {
        {"packets 0, 1, 3 of 4", [](sim::SimEthernetCamera& c) { c.DropDatagram(2); }},
        {"packets 0, 1, 3, 2", [](sim::SimEthernetCamera& c) { c.ReorderDatagrams(2); }},
    };
    auto& camera = AddFrameCamera(2);
    InitListMode({2});
    for (const auto& c : cases) {
        const size_t before = TimesSent(camera, 183);
        c.fault(camera);
        auto x = LiveFrame(0);
        EXPECT_EQ(x.result, 0u) << c.what;
        EXPECT_TRUE(IsLiveFrame(x)) << c.what;
        // A late datagram of one attempt can land in the next and cost one
        // more; the command is sent again until a transfer is whole.
        EXPECT_GE(TimesSent(camera, 183) - before, 2u) << c.what << ": sent again after the gap";
    }
}

TEST_F(EthTransferTest, ACameraThatAlwaysDropsAPacketEndsInAMiss) {
    auto& camera = AddFrameCamera(2);
    config_.CommandTimeoutMs = 1500;  // resends stop half-way through it
    InitListMode({2});
    // With -1 the fault holds for each attempt, so sending again cannot mend it; the 0 further
    // down takes it off.
    camera.DropDatagram(1, -1);
    auto x = LiveFrame(0);
    EXPECT_EQ(x.result, 0x45000616u);
    // Packet 2 after packet 0 records just 1. The list has a single entry although the command
    // went out at least twice, so it describes one attempt and does not add up.
    EXPECT_EQ(layer_.Camera(0)->LastMissing(), std::vector<uint32_t>{1});
    EXPECT_GE(TimesSent(camera, 183), 2u);
    camera.DropDatagram(1, 0);
    EXPECT_EQ(LiveFrame(0).result, 0u) << "the camera is still usable";
}

// A transfer can end with no packet number missing and still have unwritten bytes, so the layer
// cannot judge it by the gap list alone.
TEST_F(EthTransferTest, AnEarlyLastDatagramIsAMissNotAFrame) {
    auto& camera = AddFrameCamera(2);
    config_.CommandTimeoutMs = 1500;  // resends stop half-way through it
    InitListMode({2});
    // Once: the rest of the reply never comes, so the command goes again.
    camera.ClaimLastEarly();
    const size_t before = TimesSent(camera, 183);
    auto x = LiveFrame(0);
    EXPECT_EQ(x.result, 0u);
    EXPECT_TRUE(IsLiveFrame(x));
    EXPECT_GE(TimesSent(camera, 183) - before, 2u);
    // Always: the request fails rather than report the unwritten bytes.
    camera.ClaimLastEarly(-1);
    EXPECT_EQ(LiveFrame(0).result, 0x45000616u);
}

TEST_F(EthTransferTest, StrayAndDuplicateDatagramsAreDropped) {
    auto& camera = AddFrameCamera(2);
    AddSimCamera(3);  // a known camera without a pending transfer
    InitListMode({2, 3});
    // Host 9 was never added as a camera, so this datagram has no camera to belong to.
    camera.SendStrayDatagram(LoopbackAddress(9));
    auto x = LiveFrame(0);
    EXPECT_EQ(x.result, 0u);
    EXPECT_TRUE(IsLiveFrame(x)) << "the stray piece was not taken";

    // This sender is in the list, so its address alone does not rule the piece out; what counts is
    // that it has no transfer pending.
    camera.SendStrayDatagram(LoopbackAddress(3));
    x = LiveFrame(0);
    EXPECT_EQ(x.result, 0u);
    EXPECT_TRUE(IsLiveFrame(x));
    EXPECT_EQ(Command(1, {16, 0, 0}).result, 0u) << "the other camera's next exchange is not ended early";

    // If the copy follows at once, the order is 0, 1, 1, 2, 3: after the second 1 the expected
    // number is 2 again, so no false gap appears.
    camera.DuplicateDatagram(1);
    x = LiveFrame(0);
    EXPECT_EQ(x.result, 0u);
    EXPECT_TRUE(IsLiveFrame(x));
}

TEST_F(EthTransferTest, TheEndCanBeAnnouncedOnTheSecondConnection) {
    AddFrameCamera(2);
    InitListMode({2});
    // Repeated on one layer, because an end notice left unread on the second connection would
    // disturb the next round.
    for (int i = 0; i < 3; ++i) {
        auto x = LiveFrame(0, kEthFlagUdpData | kEthFlagEndOnSecond);
        EXPECT_EQ(x.result, 0u) << i;
        EXPECT_TRUE(IsLiveFrame(x)) << i;
    }
}

TEST_F(EthTransferTest, ACameraVanishingMidTransferFailsItsRequestOnly) {
    struct Case {
        const char* what;
        uint32_t flags;
    } cases[] = {{"datagrams", kEthFlagUdpData}, {"connection", 0}};
    for (const auto& c : cases) {
        EthNetLayer layer;
        // Hosts 2 and 3 serve the first case, 4 and 5 the second, so no case reuses the address of
        // a camera that vanished.
        const uint8_t host = (c.flags ? 2 : 4);
        auto& vanishing = AddFrameCamera(host);
        auto& other = AddFrameCamera(static_cast<uint8_t>(host + 1));
        EthNetConfig config = ShortConfig();
        config.UdpTimeoutMs = 800;
        ASSERT_EQ(layer.EthLayerInit(sizeof config, &config), 0u);
        for (uint8_t h : {host, static_cast<uint8_t>(host + 1)}) {
            const auto address = LoopbackBytes(h);
            ASSERT_EQ(layer.EthLayerAddCamera(address.data()), 0u);
        }
        // Armed after the cameras are added, so the connection is made normally and the request is
        // what breaks.
        vanishing.VanishMidTransfer();
        std::vector<uint8_t> reply(kCapacity, 0x33);
        int32_t length = kCapacity;
        const auto request = EncodeEthCommand({183, 0, 0x10000});
        // Accepts any error, since the two paths need not fail with the same code.
        EXPECT_NE(layer.EthLayerRequest(0, 9, request.data(), &length, reply.data(), c.flags), 0u) << c.what;
        EXPECT_TRUE(vanishing.Vanished());
        // A copy is compared rather than the 0x33 fill, because pieces that came before the camera
        // vanished may rightly be in the buffer.
        const std::vector<uint8_t> after = reply;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(reply, after) << c.what << ": nothing writes the buffer after the return";

        std::vector<uint8_t> otherReply(kCapacity);
        // The length goes in by pointer and the failed request may have changed it, so the
        // capacity is set again.
        length = kCapacity;
        EXPECT_EQ(layer.EthLayerRequest(1, 9, request.data(), &length, otherReply.data(), c.flags), 0u) << c.what;
        const auto frame = ExpectedLiveFrame();
        EXPECT_TRUE(std::equal(frame.begin(), frame.end(), otherReply.begin())) << c.what;
        layer.EthLayerExit();
        other.Stop();
    }
}

}  // namespace
}  // namespace kdx::eth::test
