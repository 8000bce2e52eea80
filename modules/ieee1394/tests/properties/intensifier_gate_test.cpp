// Gate width of the image-intensifier heads: the head's own minimum from
// firmware 208 on, a fixed minimum of 20 ns for what the module sends.
#include "plugin_fixture.h"

namespace qlox_test {
namespace {

using IntensifierGateTest = PluginTest;

// Firmware from 208 reports its minimum with the width and never reports
// less than it; older firmware reports the width as it stands, and its
// minimum (for the writes) is 20 ns.
TEST_F(IntensifierGateTest, GateWidthReadAndMinimumByFirmware) {
    struct Case {
        uint32_t firmware;
        uint32_t width, minimumWord;
        int reported, minimum;
    } cases[] = {
        {207, 10, 30, 10, 20},  // below 20, reported as the head gives it
        {207, 50, 30, 50, 20},
        {208, 10, 30, 30, 30},  // raised to the head's minimum
        {208, 50, 30, 50, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "firmware " << c.firmware << " width " << c.width);
        PluginTest::TearDown();
        PluginTest::SetUp();
        auto camera = Open(Camera(30, c.firmware, false));
        auto& head = camera->Head();
        head.SetValue(63, c.width, c.minimumWord);
        EXPECT_EQ(Get(CP_II_GATE_WIDTH), c.reported);
        EXPECT_EQ(Get(CP_II_GATE_WIDTH_MIN), c.minimum);
        // A width below the minimum is sent as the minimum.
        head.ClearLog();
        Set(CP_II_GATE_WIDTH, 5);
        ASSERT_FALSE(head.Log().empty());
        EXPECT_EQ(head.Log().back(), (HeadCommand{154, static_cast<uint32_t>(c.minimum), 0}));
    }
}

}  // namespace
}  // namespace qlox_test
