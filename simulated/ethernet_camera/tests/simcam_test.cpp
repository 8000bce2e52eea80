// kdx-simcam run as a child program: the cameras of its command line and
// of a hardware file are found over loopback and answer commands.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "modules/ethernet/net/eth_layer.h"
#include "modules/ethernet/net/eth_wire.h"
#include "tests/support/child_program.h"

namespace kdx::eth {
namespace {

// The program as a child with its standard output on a pipe.
class Child : public kdx::test::ChildProgram {
public:
    explicit Child(std::vector<std::string> args) : ChildProgram(KDX_SIMCAM_PROGRAM, std::move(args)) {}
};

// The layer without discovery: cameras are added by address.
EthErrorCode InitListMode(EthNetLayer& layer) {
    EthNetConfig config;
    config.MaxCameras = 0;
    config.DetectionTimeoutMs = 0;
    config.StartThreads = 0;
    return layer.EthLayerInit(sizeof config, &config);
}

uint32_t Identity(EthNetLayer& layer, int index) {
    const auto request = EncodeEthCommand({16, 0, 0});
    uint8_t reply[9] = {};
    int32_t length = 9;
    EXPECT_EQ(layer.EthLayerRequest(index, 9, request.data(), &length, reply, 0), 0u);
    return DecodeEthCommand(reply).Param1;
}

TEST(SimCam, ServesTheCamerasOfItsCommandLineAndOfAHardwareFile) {
    const auto file = std::filesystem::temp_directory_path() / ("kdx-simcam-test-" + std::to_string(getpid()) + ".json");
    {
        std::ofstream out(file);
        out << R"({ "ethernet": [ { "address": "127.0.0.6", "version": "1.1", "kind": 22 } ] })";
    }
    Child child({"--camera", "127.0.0.5,kind=23,width=512,height=512", "--hardware", file.string()});
    ASSERT_TRUE(child.WaitForLine("kdx-simcam: ready")) << child.Output();

    EthNetLayer layer;
    ASSERT_EQ(InitListMode(layer), 0u);
    const uint8_t first[4] = {127, 0, 0, 5};
    const uint8_t second[4] = {127, 0, 0, 6};
    ASSERT_EQ(layer.EthLayerAddCamera(first), 0u);
    ASSERT_EQ(layer.EthLayerAddCamera(second), 0u);
    EXPECT_FALSE(layer.Camera(0)->IsVersion11());
    EXPECT_TRUE(layer.Camera(1)->IsVersion11());
    EXPECT_EQ(Identity(layer, 0), 23u);
    EXPECT_EQ(Identity(layer, 1), 22u);
    layer.EthLayerExit();

    EXPECT_EQ(child.Stop(), 0);
    std::filesystem::remove(file);
}

TEST(SimCam, ServesTheExampleHardwareFileNamedByTheEnvironment) {
    setenv("KDX_HARDWARE", KDX_HARDWARE_EXAMPLES "/ethernet.json", 1);
    Child child({});
    unsetenv("KDX_HARDWARE");
    ASSERT_TRUE(child.WaitForLine("kdx-simcam: ready")) << child.Output();
    EthNetLayer layer;
    ASSERT_EQ(InitListMode(layer), 0u);
    const uint8_t address[4] = {127, 0, 0, 3};
    ASSERT_EQ(layer.EthLayerAddCamera(address), 0u);
    EXPECT_TRUE(layer.Camera(0)->IsVersion11());
    EXPECT_EQ(Identity(layer, 0), 23u);
    layer.EthLayerExit();
    EXPECT_EQ(child.Stop(), 0);
}

TEST(SimCam, RefusesAnAddressOffLoopback) {
    Child child({"--camera", "192.168.1.20"});
    EXPECT_FALSE(child.WaitForLine("kdx-simcam: ready"));
    EXPECT_EQ(child.Stop(), 2);
}

}  // namespace
}  // namespace kdx::eth
