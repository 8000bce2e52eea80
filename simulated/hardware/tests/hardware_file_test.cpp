/*
 * Checks the hardware file at two levels. The HardwareFile tests parse text or example files and
 * look at the resulting description or error message. The HardwareHost tests point KDX_HARDWARE at
 * a file and check which devices appear in the registry, as a program would find them. That
 * variable and the registry are process-wide, so the fixture resets both after each of its tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/device_io.h"
#include "simulated/hardware/hardware_file.h"
#include "drivers/optical/qoptdrv_requests.h"
#include "platform/clock.h"
#include "simulated/ieee1394/ieee1394_camera.h"
#include "tests/support/temp_folder.h"

namespace kdx::sim {
namespace {

// The checked-in example: two cameras on the 1394 bus.
const std::string kExampleFile = (std::filesystem::path(KDX_HARDWARE_EXAMPLES) / "ieee1394.json").string();

// The two entries differ in identity, size and colour, so a parser that mixed up entries or kept
// values from the previous one would show here.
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

// Every camera head of the examples shows a moving live picture.
TEST(HardwareFile, ExampleCameraHeadsShowMovingLivePictures) {
    for (const char* name : {"ieee1394.json", "optical.json", "gige.json"}) {
        SCOPED_TRACE(name);
        std::string error;
        auto hw = LoadHardwareFile((std::filesystem::path(KDX_HARDWARE_EXAMPLES) / name).string(), error);
        ASSERT_TRUE(hw) << error;
        // Heads from the three sections are gathered in one list, so the same check serves every
        // file whichever section it uses. The check that the list is not empty keeps a file
        // without cameras from passing unnoticed.
        std::vector<HeadIdentity> heads;
        for (const auto& e : hw->ieee1394) heads.push_back(e.head);
        for (const auto& e : hw->gige) heads.push_back(e.head);
        for (const auto& board : hw->optical)
            for (const auto& camera : board.cameras) heads.push_back(camera.head);
        ASSERT_FALSE(heads.empty());
        for (const HeadIdentity& head : heads) EXPECT_TRUE(head.movingLive);
    }
}

// Each message is matched as a part of the error, so a case pins only what matters: the place, the
// key or the kind of mistake. The duplicate link id sits on the second board after an empty first
// one, which also shows that boards without cameras are accepted and that both indexes count from
// 0.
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
        {"{\"ieee1394\": [{\"moving_live\": 1}]}", "\"moving_live\""},
        {"{\"optical\": {}}", "\"optical\" must be a list"},
        {"{\"optical\": [{\"cameras\": [{\"kind\": 20}]}]}", "optical[0].cameras[0]: \"link_id\" is missing"},
        {"{\"optical\": [{\"cameras\": [{\"link_id\": 128}]}]}", "\"link_id\" must be a number from 1 to 127"},
        {"{\"optical\": [{\"cameras\": [{\"link_id\": 0}]}]}", "\"link_id\""},
        {"{\"optical\": [{}, {\"cameras\": [{\"link_id\": 4}, {\"link_id\": 4}]}]}",
         "optical[1].cameras[1]: \"link_id\" 4 is taken"},
        {"{\"optical\": [{\"boards\": 1}]}", "optical[0]: unknown key \"boards\""},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseHardwareText(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
    }
    std::string error;
    // The list under "pci" would be a bad camera list, yet it passes because this parser does not
    // look into sections it does not read itself.
    auto hw = ParseHardwareText("{\"pci\": [1, 2, 3]}", error);
    ASSERT_TRUE(hw) << "sections of other interfaces are left to their simulators";
    EXPECT_TRUE(hw->ieee1394.empty());
}

TEST(HardwareFile, GigeSectionListsLoopbackPeers) {
    std::string error;
    auto hw = ParseHardwareText(
        "{\"gige\": [{\"address\": \"127.0.0.2\"}, {\"address\": \"127.0.0.9\", \"answer\": 34, "
        "\"max_frame\": 5000, \"kind\": 20}]}",
        error);
    ASSERT_TRUE(hw) << error;
    ASSERT_EQ(hw->gige.size(), 2u);
    EXPECT_EQ(hw->gige[0].address, "127.0.0.2");
    EXPECT_EQ(hw->gige[0].answer, 33u);
    EXPECT_EQ(hw->gige[0].largestFrame, 9000u);
    EXPECT_EQ(hw->gige[1].answer, 34u);
    EXPECT_EQ(hw->gige[1].largestFrame, 5000u);
    EXPECT_EQ(hw->gige[1].head.rawKind, 20u);
    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"{\"gige\": [{}]}", "gige[0]: \"address\""},
        {"{\"gige\": [{\"address\": \"192.168.0.2\"}]}", "loopback"},
        {"{\"gige\": [{\"address\": \"127.0.0.2\", \"max_frame\": 70000}]}", "\"max_frame\""},
        {"{\"gige\": {\"address\": \"127.0.0.2\"}}", "list"},
    };
    for (const auto& c : bad) {
        EXPECT_FALSE(ParseHardwareText(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
    }
}

class HardwareHost : public ::testing::Test {
protected:
    // The variable is removed before the registry is cleared, so a later enumeration in this
    // process does not find the file of this test.
    void TearDown() override {
        unsetenv("KDX_HARDWARE");
        DeviceRegistry::Instance().Clear();
    }
    // Clearing after the variable is set drops the devices of an earlier file, so that the next
    // enumeration starts from the new one.
    void Use(const std::string& file) {
        setenv("KDX_HARDWARE", file.c_str(), 1);
        DeviceRegistry::Instance().Clear();
    }
};

// Nothing is brought up by hand: listing the interface class is what loads the file. The second
// camera is then followed from its path to the object behind it, to show that the identity and
// kind from the file reached the device.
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
    // A second listing must still give 2; loading the file again would register its cameras twice
    // and give 4.
    EXPECT_EQ(DeviceInterfaceList(kIeee1394CameraClass).Count(), 2u) << "the file is read once";
}

// Ids 3 and 9 are neither adjacent nor equal to the list positions, so a mix-up of index and link
// id would fail.
TEST(HardwareFile, ExampleOpticalFileDescribesABoardWithTwoCameras) {
    std::string error;
    auto hw = LoadHardwareFile(std::string(KDX_HARDWARE_EXAMPLES "/optical.json"), error);
    ASSERT_TRUE(hw) << error;
    ASSERT_EQ(hw->optical.size(), 1u);
    ASSERT_EQ(hw->optical[0].cameras.size(), 2u);
    EXPECT_EQ(hw->optical[0].cameras[0].linkId, 3u);
    EXPECT_EQ(hw->optical[0].cameras[1].linkId, 9u);
    EXPECT_EQ(hw->optical[0].cameras[1].head.width, 512u);
}

// Goes through the driver's own requests rather than the simulator's objects, so it covers the
// file, the board, its driver and the camera head together. Virtual time is switched on before the
// board comes up and off again at the end, because the clock is shared by the whole process.
TEST_F(HardwareHost, OpticalBoardsComeUpWithTheirDriverAndAnswerOnTheirLink) {
    kdx::Clock::Instance().UseVirtualTime(true, 1000);
    Use(std::string(KDX_HARDWARE_EXAMPLES "/optical.json"));
    DeviceInterfaceList list(kQoptInterfaceClass);
    ASSERT_EQ(list.Count(), 1u);
    std::string path;
    ASSERT_TRUE(list.Path(0, path));
    auto device = DeviceHandle::Open(path);
    ASSERT_TRUE(device);
    DWORD bytes = 0;
    // Sends command 16, which asks for the raw kind, to link 9. The reply must carry the same link
    // id, code 64 and kind 23, which tells this camera from the other one on the board.
    QoptCommandRequest request{9, 16, 0, 0};
    ASSERT_TRUE(DeviceIoControl(device.Get(), QOPT_IOCTL_SEND_COMMAND, &request, sizeof request, nullptr, 0, &bytes,
                                nullptr));
    QoptCommandRequest reply{};
    ASSERT_TRUE(DeviceIoControl(device.Get(), QOPT_IOCTL_READ_REPLY, nullptr, 0, &reply, sizeof reply, &bytes,
                                nullptr));
    EXPECT_EQ(reply.linkId, 9u);
    EXPECT_EQ(reply.code, 64u);
    EXPECT_EQ(reply.a, 23u) << "the kind of the camera at link 9";
    kdx::Clock::Instance().UseVirtualTime(false);
}

// The first entry is valid and the second has a width below the minimum of 1. The count must be 0
// and not 1, since one bad entry refuses the whole file.
TEST_F(HardwareHost, BadFileGivesNoDevices) {
    kdx::test::TempFolder dir("hardware");
    const auto file = dir / "bad_hw.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the registry reads it.
    std::ofstream(file) << "{\"ieee1394\": [{\"kind\": 20}, {\"width\": 0}]}";
    Use(file.string());
    EXPECT_EQ(DeviceInterfaceList(kIeee1394CameraClass).Count(), 0u);
}

}  // namespace
}  // namespace kdx::sim
