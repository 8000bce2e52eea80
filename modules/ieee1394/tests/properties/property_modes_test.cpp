// Shading, LUT and exposure-option properties: the camera commands each
// value sends, what the reads map back, and the kind and firmware gates.
#include "plugin_fixture.h"

namespace qlox_test {
namespace {

class PropertyModesTest : public PluginTest {
protected:
    void Reopen() {
        PluginTest::TearDown();
        PluginTest::SetUp();
    }
    bool BlackLevelOn() { return (Get(CP_DEBUG_FLAGS) & 2) != 0; }
};

// Each shading value starts its own correction run (command 145) and reads
// the new calibration map (command 185) where the camera made one; kinds
// 22/23 then refresh their channel gain (command 49).
TEST_F(PropertyModesTest, ShadingModeRunsTheCamerasCorrection) {
    struct Case {
        int value;
        int result;
        std::vector<uint16_t> codes;
        bool blackLevel;
    } cases[] = {
        {0, 0, {145, 49}, false},       {1, 0, {145, 185, 49}, true}, {3, 0, {145, 185, 49}, true},
        {4, 0, {145, 49}, false},       {5, 0, {145, 185, 49}, true}, {6, 1, {185, 49}, false},
        {7, -2, {}, false},
    };
    auto camera = Open(Camera(22, 200));
    auto& head = camera->Head();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shading " << c.value);
        Set(CP_DEBUG_FLAGS, 0);
        head.ClearLog();
        EXPECT_EQ(Set(CP_SHADING_MODE, c.value), c.result);
        EXPECT_EQ(Codes(head.Log()), c.codes);
        if (!c.codes.empty() && c.codes[0] == 145) {
            static constexpr uint32_t kCameraState[] = {0, 1, 1, 1, 2, 3};
            EXPECT_EQ(head.Log()[0].a, kCameraState[c.value]);
        }
        EXPECT_EQ(BlackLevelOn(), c.blackLevel);
    }
    // A refused correction run reads no map and leaves the switch.
    head.RejectCode(145, 1);
    head.ClearLog();
    EXPECT_EQ(Set(CP_SHADING_MODE, 1), -1);
    EXPECT_EQ(Codes(head.Log()), (std::vector<uint16_t>{145, 49}));
    EXPECT_FALSE(BlackLevelOn());
}

TEST_F(PropertyModesTest, ShadingModeOfEarlyKind20Firmware) {
    auto camera = Open(Camera(20, 101));
    auto& head = camera->Head();
    EXPECT_EQ(Get(CP_SHADING_MODE), -2);
    EXPECT_EQ(Set(CP_SHADING_MODE, 0), -2);
    EXPECT_TRUE(head.Log().empty()) << "no correction run on this firmware";
    // The map is still read and the switch turned on, yet -2 is reported.
    EXPECT_EQ(Set(CP_SHADING_MODE, 2), -2);
    EXPECT_EQ(Codes(head.Log()), (std::vector<uint16_t>{185}));
    EXPECT_TRUE(BlackLevelOn());
}

TEST_F(PropertyModesTest, ShadingModeReadMapsTheCameraState) {
    auto camera = Open(Camera(21, 215, false));
    auto& head = camera->Head();
    struct Case {
        uint32_t state;
        int result;
        bool blackLevel;
    } cases[] = {{0, 0, false}, {1, 1, true}, {2, 4, true}, {3, 5, true}, {9, 1, true}};
    // 2 and 9 leave the switch as the row before set it.
    for (const Case& c : cases) {
        head.SetValue(55, c.state, 0);
        EXPECT_EQ(Get(CP_SHADING_MODE), c.result) << c.state;
        EXPECT_EQ(BlackLevelOn(), c.blackLevel) << c.state;
    }
    head.RejectCode(55, 1);
    EXPECT_EQ(Get(CP_SHADING_MODE), -1);
}

TEST_F(PropertyModesTest, LutModeNinePassesAsCameraModeFive) {
    auto camera = Open(Camera(33, 120));
    auto& head = camera->Head();
    EXPECT_EQ(Set(CP_LUT_MODE, 9), 0) << "the camera's reply word";
    EXPECT_EQ(head.Log().back(), (HeadCommand{129, 5, 0}));
    struct Case {
        uint32_t reply;
        int result;
    } cases[] = {{0, 0}, {3, 3}, {5, 9}, {6, 0}};
    for (const Case& c : cases) {
        head.SetValue(33, c.reply, 0);
        EXPECT_EQ(Get(CP_LUT_MODE), c.result) << c.reply;
    }
    EXPECT_EQ(Set(CP_LUT_MODE, 5), -1);
    EXPECT_EQ(Set(CP_LUT_MODE, -1), -1);

    // Early kinds 20/21 keep the mode in the module only.
    Reopen();
    auto early = Open(Camera(20, 100));
    EXPECT_EQ(Set(CP_LUT_MODE, 3), -2);
    EXPECT_EQ(Get(CP_LUT_MODE), 3);
    EXPECT_TRUE(early->Head().Log().empty());
}

TEST_F(PropertyModesTest, ExposureOptionGates) {
    struct Case {
        uint32_t raw, firmware;
        bool colour;
        int result;
    } cases[] = {{22, 300, true, -2}, {34, 115, true, -2}, {34, 116, true, 0}, {33, 100, false, 0}, {20, 100, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "raw kind " << c.raw << " firmware " << c.firmware);
        Reopen();
        Open(Camera(c.raw, c.firmware, c.colour));
        EXPECT_EQ(Set(CP_EXPOSURE_OPTION, 2), c.result) << "the camera's reply word";
        EXPECT_EQ(Set(CP_EXPOSURE_OPTION, 4), c.result == -2 ? -2 : -1);
    }
    // Kinds 33/34 refuse it beyond a shutter of 99999 and in the RandomR trigger.
    Reopen();
    Open(Camera(33, 120, false));
    ASSERT_EQ(Set(CP_SHUTTER_SPEED, 100000), 0);
    EXPECT_EQ(Set(CP_EXPOSURE_OPTION, 1), -1);
    ASSERT_EQ(Set(CP_SHUTTER_SPEED, 99999), 0);
    EXPECT_EQ(Set(CP_EXPOSURE_OPTION, 1), 0);
    ASSERT_EQ(Set(CP_TRIGGER_MODE, 0x5000000), 0);
    EXPECT_EQ(Set(CP_EXPOSURE_OPTION, 1), -1);
}

}  // namespace
}  // namespace qlox_test
