// A frame travels from a simulated IEEE 1394 camera of a hardware file over
// the isochronous channel, through Qlox1394's unpacking and conversion and
// ZvcLib's CCameraControl, into the caller's buffer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "camera_control/camera_control.h"
#include "platform/clock.h"
#include "platform/device_io.h"
#include "platform/device_registry.h"
#include "simulated/camera_head/frame_memory.h"
#include "simulated/ieee1394/ieee1394_camera.h"

namespace {

constexpr uint32_t kWidth = 128;
constexpr uint32_t kHeight = 64;

class FrameEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kdx_e2e_frames_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        setenv("KDX_REGISTRY_DIR", (dir_ / "registry").c_str(), 1);
        const auto hardware = dir_ / "hardware.json";
        std::ofstream(hardware) << R"({ "ieee1394": [ { "name": "monochrome camera", "identity": "0x5036",
            "kind": 21, "firmware": 215, "width": 128, "height": 64, "color": false,
            "memory_frames": 100 } ] })";
        setenv("KDX_HARDWARE", hardware.c_str(), 1);
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(true, 1000);

        // The cameras of the file come up with the first enumeration; the
        // camera's channel gains are set to 1.0 before the module reads them.
        kdx::DeviceInterfaceList list(kdx::sim::kIeee1394CameraClass);
        std::string path;
        ASSERT_TRUE(list.Path(0, path));
        camera_ = std::dynamic_pointer_cast<kdx::sim::Ieee1394Camera>(kdx::DeviceRegistry::Instance().Find(path));
        ASSERT_TRUE(camera_);
        for (uint32_t ch = 1; ch <= 64; ++ch) camera_->Head().SetChannelGain(ch, 512);
    }
    void TearDown() override {
        camera_.reset();
        kdx::Clock::Instance().UseVirtualTime(false);
        unsetenv("KDX_HARDWARE");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::filesystem::path dir_;
    std::shared_ptr<kdx::sim::Ieee1394Camera> camera_;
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
