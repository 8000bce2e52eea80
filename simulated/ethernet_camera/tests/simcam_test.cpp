// kdx-simcam run as a child program: the cameras of its command line and
// of a hardware file are found over loopback and answer commands; the
// README's Ethernet cameras, given as the README gives them, open in the
// QloxEth module with their sizes; --help lists every key a --camera
// takes; SIGTERM ends it, and SIGINT too unless it started with SIGINT
// ignored (a shell's background job).
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "driver_api/driver_proc.h"
#include "modules/ethernet/net/eth_layer.h"
#include "modules/ethernet/net/eth_wire.h"
#include "platform/module_loader.h"
#include "platform/registry.h"
#include "simulated/ethernet_camera/ethernet_hardware.h"
#include "tests/support/child_program.h"
#include "tests/support/temp_folder.h"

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

// The argument of every "kdx-simcam --camera ARGUMENT" the README's recipes
// run, in their order.
std::vector<std::string> ReadmeCameraArguments() {
    std::ifstream in(KDX_README);
    std::vector<std::string> arguments;
    const std::regex camera(R"(kdx-simcam --camera (\S+))");
    std::string line;
    while (std::getline(in, line)) {
        std::smatch match;
        if (std::regex_search(line, match, camera)) arguments.push_back(match[1]);
    }
    return arguments;
}

// The README's Ethernet recipe serves one camera per kdx-simcam, given only
// by address, protocol and kind: each has the full sensor of its kind, so
// the module opens both and reads their sizes. A camera given without a
// size once had 1024 x 1024 whatever its kind; kind 23's 512-pixel sensor
// has no such size, so its size read never answered and camera 2 showed
// "0 x 0".
TEST(SimCam, TheReadmeEthernetCamerasOpenInTheModuleWithTheirSizes) {
    const std::vector<std::string> arguments = ReadmeCameraArguments();
    ASSERT_EQ(arguments.size(), 2u) << "the README's Ethernet recipe serves two cameras";
    std::vector<std::unique_ptr<kdx::test::ChildProgram>> servers;
    for (const std::string& argument : arguments) {
        servers.push_back(std::make_unique<kdx::test::ChildProgram>(
            KDX_SIMCAM_PROGRAM, std::vector<std::string>{"--camera", argument}));
        ASSERT_TRUE(servers.back()->WaitForLine("kdx-simcam: ready")) << servers.back()->Output();
    }

    kdx::test::TempFolder registry("kdx-simcam-readme");
    setenv("KDX_REGISTRY_DIR", registry.Path().c_str(), 1);
    {
        // The cameras' addresses as the recipe's address list gives them.
        kdx::RegKey key = kdx::RegKey::Create(HKEY_CURRENT_USER, "SOFTWARE\\Talvern\\QloxEth");
        ASSERT_TRUE(key);
        key.SetDword("AutoDetectionMode", static_cast<uint32_t>(-1));
        key.SetDword("AutoDetectionTimeOut", 3000);
        key.SetDword("NumberOfIpAddressList", 2);
        std::vector<uint8_t> list;
        for (const uint32_t address : {0x7F000002u, 0x7F000003u})
            for (int k = 0; k < 4; ++k) list.push_back(static_cast<uint8_t>(address >> (8 * k)));
        key.SetBinary("IpAddressList", list);
    }
    HMODULE module = LoadLibraryA("QloxEth.dll");
    ASSERT_NE(module, nullptr) << kdx::ModuleLoadError();
    auto proc = reinterpret_cast<DRIVERPROC>(GetProcAddress(module, kDriverProcName));
    ASSERT_NE(proc, nullptr);
    ASSERT_EQ(proc(DP_GET_DEVICE_COUNT, 0, 0, 0, 0), 2);
    for (int device = 1; device <= 2; ++device) {
        SCOPED_TRACE("camera " + std::to_string(device));
        const int kind = proc(DP_GET_PROPERTY, device, CP_DEVICE_TYPE, 0, 0);
        const int size = proc(DP_GET_PROPERTY, device, CP_RESOLUTION, 0, 0);
        ASSERT_GT(size, 0) << "no size";
        const uint32_t side = kdx::sim::FullSensorSide(static_cast<uint32_t>(kind));
        EXPECT_EQ(static_cast<uint32_t>(size), side << 16 | side) << "the whole sensor of kind " << kind;
        EXPECT_EQ(proc(DP_CLOSE, device, 0, 0, 0), 1);
    }
    EXPECT_EQ(proc(DP_GET_PROPERTY, 2, CP_DEVICE_TYPE, 0, 0), -2) << "closed";
    FreeLibrary(module);
    for (auto& server : servers) EXPECT_EQ(server->Stop(), 0);
}

// --help lists every key a --camera takes, each with its default, and ends
// with exit code 0.
TEST(SimCam, HelpListsEveryCameraKeyWithItsDefault) {
    Child child({"--help"});
    EXPECT_FALSE(child.WaitForLine("no such line")) << "the help ends";
    const std::string help = child.Output();
    ASSERT_NE(help.find("--camera ADDRESS"), std::string::npos) << help;
    for (const kdx::sim::EntryKeyHelp& key : kdx::sim::EthernetEntryKeyHelp()) {
        SCOPED_TRACE(key.name);
        if (key.name == "address") {
            EXPECT_NE(help.find("ADDRESS (first)   " + key.meaning + "\n"), std::string::npos) << help;
            continue;
        }
        ASSERT_FALSE(key.byDefault.empty());
        const std::regex row("\n  " + key.name + " +[^\n]*; default " +
                             std::regex_replace(key.byDefault, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                             "\n");
        EXPECT_TRUE(std::regex_search(help, row)) << help;
    }
    EXPECT_NE(help.find("default the kind's full sensor: 512 for kinds 22, 23"), std::string::npos) << help;
    EXPECT_EQ(child.Stop(), 0);
}

// Ctrl+C in a terminal goes to every program of the terminal's foreground
// process group. A shell without job control (a script, the README's
// recipes) starts its background jobs with SIGINT ignored, so that only the
// program in the foreground takes it: a server started so keeps serving
// until the script's trap sends SIGTERM, after the viewer has closed its
// cameras. Started plainly, SIGINT ends it as SIGTERM does.
TEST(SimCam, SigintEndsItUnlessStartedIgnoringIt) {
    struct Case {
        const char* name;
        bool ignoringSigint;
        std::vector<int> signals;
        const char* stoppedBy;
    } cases[] = {
        {"SIGTERM", false, {SIGTERM}, "SIGTERM"},
        {"SIGINT", false, {SIGINT}, "SIGINT"},
        {"SIGINT to a background job, then the trap's SIGTERM", true, {SIGINT, SIGTERM}, "SIGTERM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct sigaction ignore {}, previous {};
        ignore.sa_handler = c.ignoringSigint ? SIG_IGN : SIG_DFL;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGINT, &ignore, &previous);
        Child child({"--camera", "127.0.0.5,kind=21"});
        ::sigaction(SIGINT, &previous, nullptr);
        ASSERT_TRUE(child.WaitForLine("kdx-simcam: ready")) << child.Output();
        for (const int signal : c.signals) {
            ASSERT_EQ(::kill(child.Pid(), signal), 0);
            if (signal != SIGINT || !c.ignoringSigint) continue;
            // Still serving: the camera answers.
            EthNetLayer layer;
            ASSERT_EQ(InitListMode(layer), 0u);
            const uint8_t address[4] = {127, 0, 0, 5};
            ASSERT_EQ(layer.EthLayerAddCamera(address), 0u);
            EXPECT_EQ(Identity(layer, 0), 21u);
            layer.EthLayerExit();
        }
        EXPECT_TRUE(child.WaitForLine(std::string("kdx-simcam: stopped by ") + c.stoppedBy)) << child.Output();
        EXPECT_EQ(child.Stop(), 0);
    }
}

TEST(SimCam, RefusesAnAddressOffLoopback) {
    Child child({"--camera", "192.168.1.20"});
    EXPECT_FALSE(child.WaitForLine("kdx-simcam: ready"));
    EXPECT_EQ(child.Stop(), 2);
}

}  // namespace
}  // namespace kdx::eth
