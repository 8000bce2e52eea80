// Gain-level writes of the legacy kinds: which cameras refuse level 0 at
// the slow record rates.
#include "legacy_fixture.h"

namespace legacy_test {
namespace {

// Only kinds 11/267 (from firmware 115) and the colour kind-11 cameras
// refuse level 0 while recording at 125 frames/s or slower; a kind-10
// camera takes it whatever its firmware.
TEST_F(LegacyTest, GainLevelZeroAtSlowRatesByKind) {
    struct Case {
        uint32_t kind, firmware;
        int result;
    } cases[] = {{10, 100, 1}, {10, 115, 1}, {10, 300, 1}, {11, 114, 1},
                 {11, 115, -1}, {267, 200, -1}, {0x100000B, 116, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " firmware " << c.firmware);
        auto config = Legacy(c.kind, c.firmware);
        config.recordRate = 125;
        auto camera = LoadWith(config);
        camera->SetByte(0xF0F00824, 3);
        EXPECT_EQ(Set(CP_GAIN_LEVEL, 0), c.result);
        EXPECT_EQ(camera->Byte(0xF0F00824), c.result == 1 ? 0 : 3) << "a refused level leaves the register";
        Unload();
        kdx::DeviceRegistry::Instance().Clear();
    }
}

}  // namespace
}  // namespace legacy_test
