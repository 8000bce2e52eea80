// A setting that changes the frame size drops the frame the module read
// ahead: the next recorded frame is asked of the camera again.
#include "frame_fixture.h"

namespace qlox_test {
namespace {

TEST_F(FramePluginTest, FrameSizeSettingsDropTheFrameReadAhead) {
    for (int id : {CP_RESOLUTION, CP_RECORD_RATE}) {
        PluginTest::TearDown();
        PluginTest::SetUp();
        auto camera = AddCamera(21, 64, 32);
        Load();
        ASSERT_EQ(Call(DP_SET_PROPERTY, 1, CP_READ_AHEAD, 1), -2);
        camera->Head().ClearLog();
        std::vector<uint16_t> frame(64 * 32);
        auto read = [&](int f) {
            return Call(DP_TRANSFER_16BIT_FRAME, 1, f, 0, reinterpret_cast<intptr_t>(frame.data()));
        };
        ASSERT_EQ(read(5), 1) << id;
        const int32_t value = id == CP_RESOLUTION ? (64 << 16 | 32) : 1000;
        ASSERT_EQ(Call(DP_SET_PROPERTY, 1, id, value), 0) << id;
        ASSERT_EQ(read(6), 1) << id;
        EXPECT_EQ(FirstMismatch(frame, 64, 32, RecordedSeed(6), Shift16), -1) << id;
        std::vector<uint32_t> asked;
        for (const auto& c : FrameCommands(*camera)) asked.push_back(c.a);
        EXPECT_EQ(asked, (std::vector<uint32_t>{5, 6, 6, 7})) << "frame 6 read again after " << id;
    }
}

}  // namespace
}  // namespace qlox_test
