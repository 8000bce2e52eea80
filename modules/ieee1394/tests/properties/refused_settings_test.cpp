// Settings that Qlox1394 must refuse rather than store: orientation codes
// outside the table and frame sizes the frame path cannot read or the
// camera does not take. Driven through DriverProc over a simulated camera.
#include <algorithm>
#include <vector>

#include "frame_fixture.h"

namespace qlox_test {
namespace {

using RefusedSettingTest = FramePluginTest;

TEST_F(RefusedSettingTest, OrientationCodesOutsideTheTableAreRefusedAndTheOldCodeStays) {
    AddCamera(21, 128, 64);
    Load();
    for (int32_t code : {0, 1, 2, 4, 8, 9, 10, 12, 16, 17, 18, 20, 24, 25, 26, 28}) {
        EXPECT_EQ(Set(CP_GEOMETRIC_CONVERT, code), 1) << code;
        EXPECT_EQ(Get(CP_GEOMETRIC_CONVERT), code);
    }
    ASSERT_EQ(Set(CP_GEOMETRIC_CONVERT, 2), 1);
    for (int32_t code : {3, 5, 6, 7, 11, 27, 29, 32, -1, 0x10000}) {
        EXPECT_EQ(Set(CP_GEOMETRIC_CONVERT, code), -2) << code;
        EXPECT_EQ(Get(CP_GEOMETRIC_CONVERT), 2) << code;
        // Nothing turned, nothing swapped.
        EXPECT_EQ(Get(CP_RESOLUTION), 128 << 16 | 64) << code;
    }
    // Frames still come turned by the old code (rotate 180).
    std::vector<uint8_t> frame(128 * 64, 0xAB);
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(frame.data())), 1);
    std::reverse(frame.begin(), frame.end());
    EXPECT_EQ(FirstMismatch(frame, 128, 64, 0, Shift8), -1);
}

TEST_F(RefusedSettingTest, ARefusedSizeChangeKeepsTheFramesOfThePreviousSize) {
    auto camera = AddCamera(21, 128, 64);
    Load();
    auto& head = camera->Head();
    head.RejectCode(115, 2);
    EXPECT_EQ(Set(CP_RESOLUTION, 64 << 16 | 32), -1);
    EXPECT_EQ(Set(CP_RESOLUTION_WIDTH, 64), -1);
    EXPECT_EQ(Get(CP_RESOLUTION), 128 << 16 | 64);
    std::vector<uint8_t> frame(128 * 64, 0xEE);
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(frame.data())), 1);
    EXPECT_EQ(FirstMismatch(frame, 128, 64, 0, Shift8), -1) << "a whole frame of the size the camera kept";
}

TEST_F(RefusedSettingTest, SizesTheFramePathCannotReadAreRefusedBeforeTheCameraSeesThem) {
    struct Case {
        uint32_t rawKind;
        int32_t size;
    };
    for (const Case& c : {Case{21, 100 << 16 | 64}, Case{21, 8 << 16 | 64}, Case{21, 128 << 16 | 0},
                          Case{21, 2048 << 16 | 64}, Case{21, 1040 << 16 | 16}, Case{23, 1024 << 16 | 64},
                          Case{21, -1}}) {
        SCOPED_TRACE(c.size);
        PluginTest::TearDown();
        PluginTest::SetUp();
        auto camera = AddCamera(c.rawKind, 128, 64);
        Load();
        camera->Head().ClearLog();
        EXPECT_EQ(Set(CP_RESOLUTION, c.size), -1);
        EXPECT_TRUE(CommandsOf(*camera, 115).empty());
        EXPECT_EQ(Get(CP_RESOLUTION), 128 << 16 | 64);
    }
    // The half-size form checks the size it would make.
    EXPECT_EQ(Set(CP_RESOLUTION_WIDTH, 72), -1);
    EXPECT_EQ(Set(CP_RESOLUTION_HEIGHT, 0), -1);
    EXPECT_EQ(Set(CP_RESOLUTION_HEIGHT, 32), 0);
    EXPECT_EQ(Get(CP_RESOLUTION), 128 << 16 | 32);
}

}  // namespace
}  // namespace qlox_test
