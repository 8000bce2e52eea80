// A frame travels from a simulated IEEE 1394 camera of a hardware file over
// the isochronous channel, through Qlox1394's unpacking and conversion and
// ZvcLib's CCameraControl, into the caller's buffer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "camera_control/camera/camera_control.h"
#include "simulated/camera_head/frame_memory.h"
#include "simulated/ieee1394/ieee1394_camera.h"
#include "simulated_camera_fixture.h"

namespace {

constexpr uint32_t kWidth = 128;
constexpr uint32_t kHeight = 64;

class FrameEndToEnd : public e2e_test::SimulatedCameraTest {
protected:
    void SetUp() override {
        // The camera's channel gains are set to 1.0 before the module reads
        // them.
        ASSERT_NO_FATAL_FAILURE(Bring(R"({ "name": "monochrome camera", "identity": "0x5036",
            "kind": 21, "firmware": 215, "width": 128, "height": 64, "color": false,
            "memory_frames": 100 })"));
        for (uint32_t ch = 1; ch <= 64; ++ch) camera_->Head().SetChannelGain(ch, 512);
    }
};

TEST_F(FrameEndToEnd, LiveFrameReachesTheCallerAt8And16Bits) {
    std::vector<uint8_t> frame8(kWidth * kHeight, 0xEE);
    std::vector<uint16_t> frame16(kWidth * kHeight, 0xEEEE);
    {
        // Bound to Qlox1394 by interface type; the module opened the camera
        // when it was loaded, and Init reads its settings and lists.
        CCameraControl control(1);
        int type = 0;
        ASSERT_EQ(control.GetInterfaceType(type), 1);
        ASSERT_EQ(type, 1);
        ASSERT_EQ(control.Init(1), 1);
        ASSERT_EQ(control.TransferFrame(-1, frame8.data()), 1);
        ASSERT_EQ(control.Transfer16BitFrame(-1, frame16.data()), 1);
        FRAME_PARAMS frames{};
        control.GetFrameParams(frames);
        EXPECT_EQ(frames.Current, -1);
    }
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            const uint16_t pattern = kdx::sim::FramePatternPixel(x, y, 0);
            ASSERT_EQ(frame8[y * kWidth + x], pattern >> 2) << x << "," << y;
            ASSERT_EQ(frame16[y * kWidth + x], pattern << 6) << x << "," << y;
        }
    EXPECT_GE(camera_->FramesSent(), 2u);
}

}  // namespace
