#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/device_io.h"
#include "simulated/hardware/hardware_file.h"
#include "simulated/ieee1394/ieee1394_camera.h"
#include "tests/support/temp_folder.h"

namespace kdx::sim {
namespace {

// The checked-in example: two cameras on the 1394 bus.
const std::string kExampleFile = (std::filesystem::path(KDX_HARDWARE_EXAMPLES) / "ieee1394.json").string();

TEST(HardwareFile, ExampleFileDescribesTwoCameras) {
    std::string error;
    auto hw = LoadHardwareFile(kExampleFile, error);
    ASSERT_TRUE(hw) << error;
    ASSERT_EQ(hw->ieee1394.size(), 2u);
    EXPECT_EQ(hw->ieee1394[0].identity, 0x5036u);
    EXPECT_EQ(hw->ieee1394[0].head.rawKind, 20u);
    EXPECT_TRUE(hw->ieee1394[0].head.colorSensor);
    EXPECT_EQ(hw->ieee1394[1].identity, 0x1005036u);
    EXPECT_EQ(hw->ieee1394[1].head.firmware, 112u);
    EXPECT_EQ(hw->ieee1394[1].head.width, 512u);
    EXPECT_FALSE(hw->ieee1394[1].head.colorSensor);
}

TEST(HardwareFile, BadFilesAreRefusedWithTheirPlace) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"{ \"ieee1394\": [ {\"kind\": 20 ", "not a JSON"},
        {"[1, 2]", "object"},
        {"{\"ieee1394\": {\"kind\": 20}}", "list"},
        {"{\"ieee1394\": [{\"kind\": 20}, {\"knid\": 21}]}", "ieee1394[1]: unknown key \"knid\""},
        {"{\"ieee1394\": [{\"width\": 2048}]}", "\"width\""},
        {"{\"ieee1394\": [{\"firmware\": -1}]}", "\"firmware\""},
        {"{\"ieee1394\": [{\"identity\": \"0x5036z\"}]}", "\"identity\""},
        {"{\"ieee1394\": [{\"color\": 1}]}", "\"color\""},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseHardwareText(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
    }
    std::string error;
    auto hw = ParseHardwareText("{\"optical\": [1, 2, 3]}", error);
    ASSERT_TRUE(hw) << "sections of other interfaces are left to their simulators";
    EXPECT_TRUE(hw->ieee1394.empty());
}

class HardwareHost : public ::testing::Test {
protected:
    void TearDown() override {
        unsetenv("KDX_HARDWARE");
        DeviceRegistry::Instance().Clear();
    }
    void Use(const std::string& file) {
        setenv("KDX_HARDWARE", file.c_str(), 1);
        DeviceRegistry::Instance().Clear();
    }
};

TEST_F(HardwareHost, FirstEnumerationBringsUpTheCamerasOfTheFile) {
    Use(kExampleFile);
    DeviceInterfaceList list(kIeee1394CameraClass);
    ASSERT_EQ(list.Count(), 2u);
    std::string path;
    ASSERT_TRUE(list.Path(1, path));
    auto camera = std::dynamic_pointer_cast<Ieee1394Camera>(DeviceRegistry::Instance().Find(path));
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->Config().identity, 0x1005036u);
    EXPECT_EQ(camera->Head().Identity().rawKind, 23u);
    EXPECT_EQ(DeviceInterfaceList(kIeee1394CameraClass).Count(), 2u) << "the file is read once";
}

TEST_F(HardwareHost, BadFileGivesNoDevices) {
    kdx::test::TempFolder dir("hardware");
    const auto file = dir / "bad_hw.json";
    std::ofstream(file) << "{\"ieee1394\": [{\"kind\": 20}, {\"width\": 0}]}";
    Use(file.string());
    EXPECT_EQ(DeviceInterfaceList(kIeee1394CameraClass).Count(), 0u);
}

}  // namespace
}  // namespace kdx::sim
