// The image-intensifier safety check inside the frame read of Qlox1394:
// parameters set through DriverProc, frames read from a simulated
// image-intensifier head on the IEEE 1394 bus.
#include "frame_fixture.h"

namespace qlox_test {
namespace {

constexpr uint16_t kSwitchIntensifier = 148;

class IntensifierFrameTest : public FramePluginTest {
protected:
    // An image-intensifier head (raw kind 31) of 64 x 32 pixels whose
    // intensifier is on (state 2).
    std::shared_ptr<Ieee1394Camera> OpenIntensifierHead() {
        auto camera = AddCamera(31, 64, 32);
        camera->Head().SetValue(59, 2, 0);
        Load();
        EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_II_POWER), 2);
        return camera;
    }
    // Base level -128 with the fixed level: threshold 0, so every pixel is
    // bright; area rate 0 % trips on the first.
    int SetSafety(bool safetyOn) {
        int32_t values[10] = {20, 30, 40, 46, 0, 0, 0, 0, 0, 0};
        const uint32_t switches = (safetyOn ? 1u << 16 : 0u) | 1u;
        return Call(DP_SET_II_POWER_SAFETY, 1, -128, reinterpret_cast<intptr_t>(values), switches);
    }
    int Read8() {
        frame8_.assign(64 * 32, 0);
        return Call(DP_TRANSFER_FRAME, 1, 0, 0, reinterpret_cast<intptr_t>(frame8_.data()));
    }
    int Read16() {
        frame16_.assign(64 * 32, 0);
        return Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 0, reinterpret_cast<intptr_t>(frame16_.data()));
    }
    std::vector<uint8_t> frame8_;
    std::vector<uint16_t> frame16_;
};

TEST_F(IntensifierFrameTest, BrightFrameSwitchesTheIntensifierOffOnlyWithSafetyOn) {
    auto camera = OpenIntensifierHead();
    ASSERT_EQ(SetSafety(false), 1);
    camera->Head().ClearLog();
    ASSERT_EQ(Read8(), 1);
    EXPECT_TRUE(CommandsOf(*camera, kSwitchIntensifier).empty()) << "safety switch off";

    ASSERT_EQ(SetSafety(true), 1);
    ASSERT_EQ(Read16(), 1);
    EXPECT_TRUE(CommandsOf(*camera, kSwitchIntensifier).empty()) << "16-bit frames are not checked";

    ASSERT_EQ(Read8(), 1);
    EXPECT_EQ(CommandsOf(*camera, kSwitchIntensifier), (std::vector<HeadCommand>{{148, 1, 0}}));
    EXPECT_EQ(FirstMismatch(frame8_, 64, 32, 0, Shift8), -1) << "the check never changes the image";

    // Switched off, the head is no longer checked.
    camera->Head().ClearLog();
    ASSERT_EQ(Read8(), 1);
    EXPECT_TRUE(CommandsOf(*camera, kSwitchIntensifier).empty());
}

TEST_F(IntensifierFrameTest, HeadsWithoutIntensifierAreNeverChecked) {
    auto camera = AddCamera(21, 64, 32);
    Load();
    ASSERT_EQ(SetSafety(true), 1);
    ASSERT_EQ(Read8(), 1);
    EXPECT_TRUE(CommandsOf(*camera, kSwitchIntensifier).empty());
}

TEST_F(IntensifierFrameTest, SafetyWithoutValuesIsRefused) {
    OpenIntensifierHead();
    EXPECT_EQ(Call(DP_SET_II_POWER_SAFETY, 1, 0, 0, 1u << 16), -1);
}

}  // namespace
}  // namespace qlox_test
