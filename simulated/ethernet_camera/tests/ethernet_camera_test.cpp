// The simulated network camera's request parser and the hardware file's
// "ethernet" section.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "simulated/ethernet_camera/camera_request.h"
#include "simulated/ethernet_camera/ethernet_hardware.h"

namespace kdx::sim {
namespace {

using namespace kdx::eth;

// The length the header announces is given apart from the bytes that follow it, so a test can make
// the two disagree. The 105 is what the parser hands back in header.Value.
std::vector<uint8_t> CommandBytes(uint32_t requestLength, const std::vector<uint8_t>& request) {
    auto bytes = EncodeEthMessage(EthCommandHeader(requestLength, 105, 1));
    bytes.insert(bytes.end(), request.begin(), request.end());
    return bytes;
}

// A control message and a command lie back to back in one buffer, as they can arrive from a stream
// socket. The parser must take exactly one and report its size, so that the caller knows where the
// next begins.
TEST(CameraRequest, TakesControlMessagesAndCommandsWhole) {
    auto stream = EncodeEthMessage(EthControlMessage(kEthSetting, 0x280000));
    const auto command = EncodeEthCommand({187, 1, 2});
    std::vector<uint8_t> request(command.begin(), command.end());
    request.push_back(0x44);
    // Ten bytes are announced: the nine of the encoded command and one byte of payload, 0x44.
    const auto second = CommandBytes(10, request);
    stream.insert(stream.end(), second.begin(), second.end());

    size_t used = 0;
    auto first = ParseCameraRequest(stream, used);
    ASSERT_EQ(first.kind, CameraRequest::Kind::kControl);
    EXPECT_EQ(first.header.Value, 0x280000u);
    EXPECT_EQ(used, 20u);
    std::span<const uint8_t> rest(stream.data() + used, stream.size() - used);
    // Every cut, from nothing at all to one byte short, must ask for more, whether it falls in the
    // header, the command or the payload.
    for (size_t cut = 0; cut < rest.size(); ++cut) {
        EXPECT_EQ(ParseCameraRequest(rest.first(cut), used).kind, CameraRequest::Kind::kNeedMore) << cut;
        // The count was 20 after the control message, so the parser has to write 0 itself; an
        // incomplete request consumes nothing.
        EXPECT_EQ(used, 0u);
    }
    auto cmd = ParseCameraRequest(rest, used);
    ASSERT_EQ(cmd.kind, CameraRequest::Kind::kCommand);
    EXPECT_EQ(used, rest.size());
    EXPECT_EQ(cmd.command.Code, 187);
    EXPECT_EQ(cmd.command.Param2, 2u);
    EXPECT_EQ(cmd.header.Value, 105u);
    EXPECT_EQ(cmd.payload, std::vector<uint8_t>{0x44});
}

TEST(CameraRequest, RefusesWhatCannotBeARequest) {
    // Nine bytes are a whole command, so the two cases with a wrong announced length are refused
    // for that length and not for missing bytes.
    const std::vector<uint8_t> nine(9, 0);
    EthMessage shortHeader = EthCommandHeader(9, 9, 0);
    // This header and the next start out well formed and have one field changed, which leaves a
    // single reason to refuse each.
    shortHeader.Length = 8;
    EthMessage badKind = EthControlMessage(kEthCheck);
    badKind.Kind = 3;
    const std::vector<std::vector<uint8_t>> bad = {
        {0xCE, 0xAB, 0, 0},                                         // wrong magic
        EncodeEthMessage(EthMessage{kEthMagic, 41, 0, 0, 0, 0}),  // length word over 40
        CommandBytes(8, nine),                                      // shorter than a command
        CommandBytes(kMaxCameraRequestBytes + 1, nine),             // longer than the camera takes
        EncodeEthMessage(shortHeader),
        EncodeEthMessage(badKind),
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        size_t used = 0;
        EXPECT_EQ(ParseCameraRequest(bad[i], used).kind, CameraRequest::Kind::kBad) << i;
    }
}

// The section beside "ethernet" must be passed over, and the version is given in three ways: left
// out, as a string and as a number.
TEST(EthernetHardware, ReadsTheSectionAndRefusesBadEntries) {
    auto doc = nlohmann::json::parse(R"({
        "ieee1394": [ { "kind": 20 } ],
        "ethernet": [
            { "address": "127.0.0.2", "kind": 21, "width": 512, "height": 256, "color": false },
            { "address": "127.0.0.3", "version": "1.1" },
            { "address": "127.0.0.4", "version": 1 } ] })");
    std::vector<SimEthernetCameraConfig> cameras;
    std::string error;
    ASSERT_TRUE(ParseEthernetSection(doc, cameras, error)) << error;
    // Asserted, not expected, because the lines below index the list.
    ASSERT_EQ(cameras.size(), 3u);
    // The configuration keeps the address in network byte order.
    EXPECT_EQ(cameras[0].address, htonl(0x7F000002));
    EXPECT_FALSE(cameras[0].version11);
    EXPECT_EQ(cameras[0].head.rawKind, 21u);
    EXPECT_EQ(cameras[0].head.height, 256u);
    EXPECT_FALSE(cameras[0].head.colorSensor);
    EXPECT_TRUE(cameras[1].version11);
    EXPECT_FALSE(cameras[2].version11);

    // The message is the start of the expected text, so a case can stop before the wording that
    // does not matter to it.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {R"({"ethernet": {}})", "\"ethernet\" must be a list of cameras"},
        {R"({"ethernet": [ {"kind": 20} ]})", "ethernet[0]: \"address\" must be a loopback address"},
        {R"({"ethernet": [ {"address": "10.0.0.2"} ]})", "ethernet[0]: \"address\" must be a loopback address"},
        {R"({"ethernet": [ {"address": "127.0.0.2", "version": "2"} ]})", "ethernet[0]: \"version\" must be"},
        {R"({"ethernet": [ {"address": "127.0.0.2", "speed": 1} ]})", "ethernet[0]: unknown key \"speed\""},
        {R"({"ethernet": [ {"address": "127.0.0.2"}, {"address": "127.0.0.2"} ]})",
         "ethernet[1]: address 127.0.0.2 is listed twice"},
    };
    for (const auto& c : cases) {
        std::vector<SimEthernetCameraConfig> none;
        std::string why;
        EXPECT_FALSE(ParseEthernetSection(nlohmann::json::parse(c.text), none, why)) << c.text;
        // rfind with position 0 matches only at the front, which makes this a "starts with" test.
        EXPECT_EQ(why.rfind(c.message, 0), 0u) << why;
    }
    std::vector<SimEthernetCameraConfig> empty;
    // A document without the section is no error and gives no cameras.
    EXPECT_TRUE(ParseEthernetSection(nlohmann::json::parse(R"({"ieee1394": []})"), empty, error));
    EXPECT_TRUE(empty.empty());
}

TEST(EthernetCamera, StartsOnlyOnALoopbackAddress) {
    SimEthernetCameraConfig config;
    config.address = htonl(0x0A000002);
    SimEthernetCamera camera(config);
    std::string error;
    EXPECT_FALSE(camera.Start(error));
    EXPECT_NE(error.find("loopback"), std::string::npos);
}

}  // namespace
}  // namespace kdx::sim
