// First PCI boards named by the hardware file: the device layer plugs them
// in and loads QXVD over them, and QloxPci finds them. A program of its own,
// as the boards stay for the life of the process.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "modules/pci_early/tests/early_fixture.h"
#include "platform/device_registry.h"
#include <nlohmann/json.hpp>

namespace early_test {
namespace {

using HardwareFile = EarlyBoards;

TEST_F(HardwareFile, TheBoardsOfTheFileAreFoundThroughTheDeviceLayer) {
    setenv("KDX_HARDWARE", (std::filesystem::path(KDX_HARDWARE_EXAMPLES) / "pci_first.json").c_str(), 1);
    ASSERT_TRUE(kdx::DeviceRegistry::Instance().LoadHardwareOnce());
    LoadModule();
    EXPECT_EQ(Dp(DP_GET_DEVICE_COUNT, 0), 2);
    Dp(DP_OPEN, 1);
    Dp(DP_OPEN, 2);
    char name[64] = {};
    Dp(DP_GET_DEVICE_NAME, 1, reinterpret_cast<intptr_t>(name));
    EXPECT_STREQ(name, "QUILLOX-PCI 1KC");
    Dp(DP_GET_DEVICE_NAME, 2, reinterpret_cast<intptr_t>(name));
    EXPECT_STREQ(name, "QUILLOX-PCI 10K");
    EXPECT_EQ(Get(CP_EXTERNAL_SYNC_MODE, 2), DP_RESULT_UNSUPPORTED);  // not sync capable
    std::vector<uint8_t> frame(512 * 480);
    EXPECT_EQ(Dp(DP_TRANSFER_FRAME, 2, 0, 0, reinterpret_cast<intptr_t>(frame.data())), 1);
    EXPECT_EQ(frame[5], kdx::sim::FirstPciCamera::Sample(-1, 5, 0));
    // Both heads show a moving live picture: no two live frames alike.
    for (int device : {1, 2}) {
        std::vector<uint8_t> first(512 * 480 * 3), second(first.size());
        EXPECT_EQ(Dp(DP_TRANSFER_FRAME, device, 0, 0, reinterpret_cast<intptr_t>(first.data())), 1);
        EXPECT_EQ(Dp(DP_TRANSFER_FRAME, device, 0, 0, reinterpret_cast<intptr_t>(second.data())), 1);
        EXPECT_NE(first, second) << "device " << device;
    }
    unsetenv("KDX_HARDWARE");
}

TEST(FirstPciSection, BadEntriesAreRefusedWithTheirPlace) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {R"({"pci_first": {}})", "not a list"},
        {R"({"pci_first": [{}, {}, {}, {}, {}]})", "more than 4"},
        {R"({"pci_first": [{"rate_class": "x"}]})", "pci_first[0]: bad rate_class"},
        {R"({"pci_first": [{}, {"sync_capable": 1}]})", "pci_first[1]: bad sync_capable"},
        {R"({"pci_first": [{"boards": 1}]})", "pci_first[0]"},
    };
    for (const auto& c : cases) {
        std::vector<kdx::sim::FirstCameraIdentity> boards;
        std::string error;
        EXPECT_FALSE(kdx::sim::ParseFirstPciSection(nlohmann::json::parse(c.text), boards, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace early_test
