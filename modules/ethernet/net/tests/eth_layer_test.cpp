// The network layer over real loopback sockets against simulated network
// cameras: discovery, connection set-up, command exchanges and their
// failures, idle checks and the refusal after the last command.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "eth_layer_fixture.h"
#include "platform/debug_output.h"
#include "simulated/camera_head/frame_memory.h"

namespace kdx::eth::test {
namespace {

using Clock = std::chrono::steady_clock;

// A failed call is recorded as a test failure, but the test goes on with the info as it then
// stands.
EthCameraInfo Info(EthNetLayer& layer, int index) {
    EthCameraInfo info;
    EXPECT_EQ(layer.EthLayerCameraInfo(index, sizeof info, &info), 0u);
    return info;
}

// Two cameras are there to answer, but a limit of one must end discovery at the first. The window
// is 10 s and init has to return within 8 s, so waiting the window out fails the test.
TEST_F(EthLayerTest, BroadcastDiscoveryWithModeOneStopsAtTheFirstHello) {
    if (!OnlyLoopbackInterface()) GTEST_SKIP() << "the broadcast greeting is only sent in a private namespace";
    AddSimCamera(2);
    AddSimCamera(3);
    config_.MaxCameras = 1;
    config_.DetectionTimeoutMs = 10000;
    const auto start = Clock::now();
    ASSERT_EQ(layer_.EthLayerInit(sizeof config_, &config_), 0u);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(8000)) << "the window was not waited out";
    EXPECT_EQ(config_.CamerasFound, 1u);
    EXPECT_EQ(layer_.CameraCount(), 1u);
}

TEST_F(EthLayerTest, BroadcastFindsEveryCameraWithItsVersionAndSizeFortyKeepsTheLastFields) {
    if (!OnlyLoopbackInterface()) GTEST_SKIP() << "the broadcast greeting is only sent in a private namespace";
    sim::HeadIdentity head;
    // The two cameras get different kinds, 21 and 22, so that a reply shows which of them sent it.
    head.rawKind = 21;
    auto& v1 = AddSimCamera(2, false, head);
    head.rawKind = 22;
    auto& v11 = AddSimCamera(3, true, head);
    config_.MaxCameras = 2;
    config_.DetectionTimeoutMs = 10000;
    // Size 40: the start flag and the start wait are not taken; the layer
    // keeps its own (start the command threads) and gives back 40 bytes.
    config_.StartThreads = 0;
    // A fill value that is looked at again after init: with size 40 the layer must not write this
    // field.
    config_.ThreadStartWaitMs = 0xA5A5A5A5;
    ASSERT_EQ(layer_.EthLayerInit(40, &config_), 0u);
    ASSERT_EQ(config_.CamerasFound, 2u);
    ASSERT_EQ(layer_.CameraCount(), 2u);
    EXPECT_EQ(config_.StartThreads, 0u);
    EXPECT_EQ(config_.ThreadStartWaitMs, 0xA5A5A5A5u);

    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Info(layer_, i).State, uint32_t(kEthStateReady)) << "started at init";
        const auto camera = layer_.Camera(i);
        // The order in which the cameras are found is not fixed, so the address tells which one
        // index i stands for.
        const bool isV11 = camera->Address() == v11.Address();
        EXPECT_EQ(camera->IsVersion11(), isV11);
        // A version-1.1 camera sends no reply header: the exchange works
        // only when the host reads none.
        auto x = Command(i, {16, 0, 0});
        EXPECT_EQ(x.result, 0u);
        // The kind comes back in the first parameter. Were a reply header wrongly expected or left
        // unread, the bytes would not decode to 21 or 22.
        EXPECT_EQ(DecodeEthCommand(x.reply.data()).Param1, isV11 ? 22u : 21u);
    }
    EXPECT_EQ(v1.SettingBufferSize(), 0x280000u);
    EXPECT_GE(v1.Greetings(), 1);
}

TEST_F(EthLayerTest, InitRefusesAnOddSize) {
    EXPECT_EQ(layer_.EthLayerInit(37, &config_), 0x51000322u);
    EXPECT_EQ(layer_.EthLayerInit(52, &config_), 0x51000322u);
    // Size 36 is taken on the same layer that has just refused 37 and 52, so a refused init does
    // not keep a later one from working.
    EXPECT_EQ(layer_.EthLayerInit(36, &config_), 0u);
}

TEST_F(EthLayerTest, AListedAddressIsRecordedWithTheVersionOfItsHello) {
    // Both cameras are of version 1.1, but the second never says so. The layer then has no hello
    // to go by and must record version 1, and InitListMode still expects 0 from adding it.
    AddSimCamera(2, true);
    auto& silent = AddSimCamera(3, true);
    silent.SilentHello(true);
    const auto start = Clock::now();
    InitListMode({2, 3});
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(8000)) << "a silent hello does not hold discovery";
    EXPECT_TRUE(layer_.Camera(0)->IsVersion11());
    EXPECT_FALSE(layer_.Camera(1)->IsVersion11()) << "no hello: version 1";
    EXPECT_EQ(Info(layer_, 0).State, uint32_t(kEthStateReady));

    // Adding a known address only restarts it, and a ready camera is left
    // running.
    const auto address = LoopbackBytes(2);
    // The result is not 0 although nothing broke: the count stays at 2 and the command below still
    // succeeds. Running the ready camera directly gives the same code.
    EXPECT_EQ(layer_.EthLayerAddCamera(address.data()), 0x21000324u);
    EXPECT_EQ(layer_.EthLayerRunCamera(0), 0x21000324u);
    EXPECT_EQ(layer_.CameraCount(), 2u);
    EXPECT_EQ(Command(0, {16, 0, 0}).result, 0u);
}

TEST_F(EthLayerTest, ARefusingCameraEndsClosed) {
    auto& camera = AddSimCamera(2);
    camera.RefuseGreet(true);
    // InitListMode can't be used here, since it expects every add to return 0.
    ASSERT_EQ(layer_.EthLayerInit(sizeof config_, &config_), 0u);
    const auto address = LoopbackBytes(2);
    EXPECT_EQ(layer_.EthLayerAddCamera(address.data()), 0x44000837u);
    // The refused camera was recorded all the same, so it has index 0 and can be asked about and
    // run again. Until then a request to it fails at once with a code of its own.
    EXPECT_EQ(Info(layer_, 0).State, uint32_t(kEthStateClosed));
    EXPECT_EQ(Command(0, {16, 0, 0}).result, 0x31000724u);

    // Once the camera accepts, the camera can be run again.
    camera.RefuseGreet(false);
    EXPECT_EQ(layer_.EthLayerRunCamera(0), 0u);
    EXPECT_EQ(Command(0, {16, 0, 0}).result, 0u);
}

TEST_F(EthLayerTest, AnAddressWithoutACameraIsRecordedButDoesNotStart) {
    config_.ThreadStartWaitMs = 300;
    ASSERT_EQ(layer_.EthLayerInit(sizeof config_, &config_), 0u);
    const auto address = LoopbackBytes(9);
    EXPECT_EQ(layer_.EthLayerAddCamera(address.data()), 0x32000431u);
    // Starts at -1, so that the 0 below can only come from the search.
    int index = -1;
    EXPECT_EQ(layer_.EthLayerFindCamera(address.data(), &index), 0u);
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(layer_.Camera(0)->IsVersion11());
}

TEST_F(EthLayerTest, IndexAndSizeChecks) {
    AddSimCamera(2);
    InitListMode({2});
    EthCameraInfo info;
    // With one camera only index 0 is valid; -1 and 1 are its neighbours on either side. The last
    // call of the three has a good index and fails for its size alone, 12 where 8 is accepted.
    EXPECT_EQ(layer_.EthLayerCameraInfo(-1, 8, &info), 0x55000321u);
    EXPECT_EQ(layer_.EthLayerCameraInfo(1, 8, &info), 0x55000321u);
    EXPECT_EQ(layer_.EthLayerCameraInfo(0, 12, &info), 0x35000322u);
    ASSERT_EQ(layer_.EthLayerCameraInfo(0, 8, &info), 0u);
    const uint8_t expected[4] = {127, 0, 0, 2};
    EXPECT_EQ(std::memcmp(info.Address, expected, 4), 0);
    EXPECT_EQ(Command(1, {16, 0, 0}).result, 0x21000321u);
    EXPECT_EQ(Command(-1, {16, 0, 0}).result, 0x21000321u);
    // Starts at 5, a value the search can't give here, to show that a failed search sets it to -1.
    int index = 5;
    const auto unknown = LoopbackBytes(7);
    EXPECT_EQ(layer_.EthLayerFindCamera(unknown.data(), &index), 0x36000323u);
    EXPECT_EQ(index, -1);
}

TEST_F(EthLayerTest, CommandExchangesCarryParametersAndDataBlocks) {
    sim::HeadIdentity head;
    head.rawKind = 20;
    head.firmware = 217;
    auto& camera = AddSimCamera(2, false, head);
    InitListMode({2});
    auto x = Command(0, {17, 0, 0});
    ASSERT_EQ(x.result, 0u);
    EXPECT_EQ(x.replyLength, 9);
    auto reply = DecodeEthCommand(x.reply.data());
    // A reply's code is the command's plus 48, here 65, and the firmware number set above comes
    // back in the second parameter.
    EXPECT_EQ(reply.Code, 17 + 48);
    EXPECT_EQ(reply.Param2, 217u);

    // Channel gains as a 512-byte block, announced as block + 9.
    camera.Head().SetChannelGain(3, 800);
    x = Command(0, {49, 1, 0}, 512 + 9);
    ASSERT_EQ(x.result, 0u);
    EXPECT_EQ(x.replyLength, 512 + 9);
    // Channel 3's gain is the big-endian word at byte 16 of the block, the fifth word.
    EXPECT_EQ(ReadBe32(x.reply.data() + 16), 800u);

    // The frame-data record in the 80-byte network form, after the frame
    // was chosen with 178 and bit 17.
    ASSERT_EQ(Command(0, {178, 5, 0x20000}).result, 0u);
    // The capacity is 105 bytes, but only as many as the expected record has are compared, from
    // the front of the reply.
    x = Command(0, {184, 1, 0}, 96 + 9);
    ASSERT_EQ(x.result, 0u);
    const auto record = sim::NetworkFrameRecord(sim::RecordedFrameSeed(5, 0x20000));
    EXPECT_TRUE(std::equal(record.begin(), record.end(), x.reply.begin()));

    // The look-up-table upload carries its payload to the camera.
    std::vector<uint8_t> lut(3072);
    // Neighbouring bytes differ and the values wrap at 256 (byte 37 is 259 - 256 = 3), so a
    // payload moved by one byte would not compare equal.
    for (size_t i = 0; i < lut.size(); ++i) lut[i] = static_cast<uint8_t>(i * 7);
    // The payload follows the 9 command bytes in one request, 3081 bytes in all.
    x = Command(0, {187, 0, 0}, 9, 0, lut);
    ASSERT_EQ(x.result, 0u);
    ASSERT_EQ(camera.LutPayloads().size(), 1u);
    EXPECT_EQ(camera.LutPayloads()[0], lut);
}

// Follows the error codes through CheckReplyHeader. Codes 1 to 4 each have a kind, and 7 stands
// for those that have none. The expected results differ only in the lowest byte, because operation
// and component are the same for all five.
TEST_F(EthLayerTest, AFailedCommandGivesItsErrorAndAnEmptyReply) {
    auto& camera = AddSimCamera(2);
    InitListMode({2});
    struct Case {
        uint32_t error;
        EthErrorCode result;
    } cases[] = {{1, 0x43000835}, {2, 0x43000836}, {3, 0x43000831}, {4, 0x43000807}, {7, 0x43000800}};
    for (const auto& c : cases) {
        // Set anew for each case; after the last one the next command succeeds without a reset.
        camera.FailReplies(c.error);
        auto x = Command(0, {16, 0, 0});
        EXPECT_EQ(x.result, c.result) << "error " << c.error;
        EXPECT_EQ(x.replyLength, 0);
    }
    EXPECT_EQ(Command(0, {16, 0, 0}).result, 0u) << "the connection goes on";
}

TEST_F(EthLayerTest, AWrongMagicIsRefused) {
    auto& camera = AddSimCamera(2);
    InitListMode({2});
    // The magic is tested before the length and the body, so nothing of this message is used as a
    // reply.
    camera.SendWrongMagic();
    EXPECT_EQ(Command(0, {16, 0, 0}).result, 0x12000623u);
}

// The three faults are caught at different points: the length word while the message is being
// read, the reply length once its header is checked against the capacity of 9, and the close while
// waiting for an answer. The camera must be connected again after each.
TEST_F(EthLayerTest, OverlongMessagesAndRepliesAreRefusedAndTheCameraIsReconnected) {
    struct Case {
        const char* what;
        std::function<void(sim::SimEthernetCamera&)> fault;
        EthErrorCode result;
    } cases[] = {
        {"length word over 40", [](sim::SimEthernetCamera& c) { c.SendOverlongLength(); }, 0x12000622},
        {"reply beyond the capacity", [](sim::SimEthernetCamera& c) { c.OverlongReplies(); }, 0x43000622},
        {"the peer closes", [](sim::SimEthernetCamera& c) { c.CloseOnNextCommand(); }, 0x1200020D},
    };
    for (const auto& c : cases) {
        // Each case has its own layer, and the fixture's layer_ is never initialised here.
        // TearDown still calls EthLayerExit on it, so that call has to cope with an unused layer.
        EthNetLayer layer;
        // The case's position in the array gives the host number, 2, 3 or 4, so no case meets the
        // camera of an earlier one.
        auto& camera = AddSimCamera(static_cast<uint8_t>(2 + (&c - cases)));
        EthNetConfig config = ShortConfig();
        ASSERT_EQ(layer.EthLayerInit(sizeof config, &config), 0u);
        const auto address = LoopbackBytes(static_cast<uint8_t>(2 + (&c - cases)));
        ASSERT_EQ(layer.EthLayerAddCamera(address.data()), 0u);
        c.fault(camera);
        std::vector<uint8_t> reply(9, 0x33);
        int32_t length = 9;
        const auto request = EncodeEthCommand({16, 0, 0});
        EXPECT_EQ(layer.EthLayerRequest(0, 9, request.data(), &length, reply.data(), 0), c.result) << c.what;
        EXPECT_EQ(std::count(reply.begin(), reply.end(), 0x33), 9) << c.what << ": the buffer is untouched";
        // The connection was made anew, but the camera stays connected and
        // not ready until the layer is run again.
        EXPECT_TRUE(WaitFor([&] { return layer.Camera(0)->State() == kEthStateConnected; })) << c.what;
        EXPECT_EQ(layer.EthLayerRequest(0, 9, request.data(), &length, reply.data(), 0), 0x31000724u) << c.what;
        EXPECT_EQ(layer.EthLayerRunCamera(0), 0x21000324u) << c.what;
        // Ends this layer before the next case starts another, as the host's ports are fixed.
        layer.EthLayerExit();
    }
}

TEST_F(EthLayerTest, ASecondConnectionFromNoCameraIsClosed) {
    AddSimCamera(2);
    InitListMode({2});
    EthKind failed;
    EthSocket stranger = OpenBoundSocket(SOCK_STREAM, LoopbackAddress(9), 0, -1, failed);
    ASSERT_TRUE(stranger.Valid());
    const sockaddr_in to = MakeSocketAddress(LoopbackAddress(1), kEndPort);
    ASSERT_EQ(::connect(stranger.Fd(), reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
    uint8_t byte;
    // Being closed by the layer gives kClosed; a connection that was merely left alone would give
    // kTimeout after 5 s.
    EXPECT_EQ(RecvExact(stranger.Fd(), &byte, 1, SteadyNowMs() + 5000), IoStatus::kClosed);
    EXPECT_EQ(Command(0, {16, 0, 0}).result, 0u);
}

TEST_F(EthLayerTest, AnIdleConnectionIsChecked) {
    auto& camera = AddSimCamera(2);
    config_.IdleCheckMs = 40;
    InitListMode({2});
    // Two checks, not one, show that checking goes on after a good answer.
    EXPECT_TRUE(WaitFor([&] { return camera.Checks() >= 2; }));
    EXPECT_EQ(Command(0, {16, 0, 0}).result, 0u);
}

TEST_F(EthLayerTest, AfterAFailedCheckRequestsTimeOut) {
    auto& camera = AddSimCamera(2);
    std::vector<std::string> lines;
    std::mutex linesMutex;
    // Set before the layer starts, so the awaited line can't be missed. The lock is needed because
    // lines is filled while this thread searches it.
    SetDebugOutputSink([&](const std::string& line) {
        std::lock_guard<std::mutex> lock(linesMutex);
        lines.push_back(line);
    });
    camera.AnswerChecksWrongly(true);
    config_.IdleCheckMs = 40;
    config_.CommandTimeoutMs = 300;
    InitListMode({2});
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(linesMutex);
        // This line is the test's only sign that the check has failed, as the camera's state does
        // not change. It must match to the letter, with the newline.
        return std::find(lines.begin(), lines.end(), "SendCommandThread SocketSendCheck-camera->m_result\n") !=
               lines.end();
    }));
    // The sink refers to the local lines and mutex and must not outlive them.
    SetDebugOutputSink(nullptr);
    // The command thread has ended; the camera still looks ready.
    EXPECT_EQ(Info(layer_, 0).State, uint32_t(kEthStateReady));
    // Nobody takes the request up any more, so it ends when the 300 ms command time-out has
    // passed.
    EXPECT_EQ(Command(0, {16, 0, 0}).result, 0x31000431u);
    // With an idle time of 40 ms more checks would have come by now if the first had not ended
    // them.
    EXPECT_EQ(camera.Checks(), 1);
}

TEST_F(EthLayerTest, AfterTheLastCommandNoCameraIsSentAnother) {
    auto& first = AddSimCamera(2);
    auto& second = AddSimCamera(3);
    InitListMode({2, 3});
    EXPECT_EQ(Command(0, {0x93, 0, 0}).result, 0u) << "the command itself still goes out";
    // Counted after the last command, so that command is included and any later one would raise
    // the number.
    const size_t seenFirst = first.Commands().size();
    const size_t seenSecond = second.Commands().size();
    EXPECT_EQ(Command(0, {16, 0, 0}).result, 0x43000209u);
    // The last command went to camera 0 only, yet camera 1 is refused too: the rule holds for the
    // whole layer.
    EXPECT_EQ(Command(1, {16, 0, 0}).result, 0x43000209u);
    EXPECT_EQ(first.Commands().size(), seenFirst) << "nothing reached the network";
    EXPECT_EQ(second.Commands().size(), seenSecond);
}

TEST_F(EthLayerTest, ARequestThatTimesOutLeavesTheCallersBufferAlone) {
    auto& camera = AddSimCamera(2);
    config_.CommandTimeoutMs = 200;
    InitListMode({2});
    camera.DelayReplies(600);  // the reply comes after the requester gave up
    std::vector<uint8_t> reply(9, 0x33);
    int32_t length = 9;
    const auto request = EncodeEthCommand({16, 0, 0});
    EXPECT_EQ(layer_.EthLayerRequest(0, 9, request.data(), &length, reply.data(), 0), 0x31000431u);
    // A time-out leaves the length alone as well, unlike a failed command, which sets it to 0.
    EXPECT_EQ(length, 9);
    // The request gave up after about 200 ms, so this ends some 1100 ms after it was sent, well
    // past the reply at 600 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    EXPECT_EQ(std::count(reply.begin(), reply.end(), 0x33), 9) << "nothing wrote the buffer after the return";
}

}  // namespace
}  // namespace kdx::eth::test
