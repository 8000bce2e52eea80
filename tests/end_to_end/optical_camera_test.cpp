// ZvcLib over the real QloxOpt plug-in, qoptdrv and a simulated optical-link
// board with two cameras: both open, frames travel from each camera through
// the board's FIFO and DMA into the caller's buffer, and the settings are
// stored under the module's key when the cameras are closed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "camera_control/camera/camera_control.h"
#include "platform/clock.h"
#include "platform/device_registry.h"
#include "platform/registry.h"
#include "simulated/camera_head/frame_memory.h"
#include "simulated/optical_board/plugged_board.h"
#include "tests/end_to_end/recording_road.h"

namespace {

constexpr uint32_t kOpticalWidth = 128;
constexpr uint32_t kOpticalHeight = 64;

class OpticalEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kdx_e2e_opt_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        setenv("KDX_REGISTRY_DIR", (dir_ / "registry").c_str(), 1);
        unsetenv("KDX_HARDWARE");
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
    }
    void TearDown() override {
        if (board_) board_->SurpriseRemove();
        board_.reset();
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(false);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Monochrome cameras at link ids 3 and 9, channel gains 1.0.
    void PlugTwoCameras() {
        kdx::sim::OpticalBoardConfig config;
        for (uint32_t link : {3u, 9u}) {
            kdx::sim::OpticalCameraConfig camera;
            camera.linkId = link;
            camera.head.rawKind = 21;
            camera.head.colorSensor = false;
            camera.head.width = kOpticalWidth;
            camera.head.height = kOpticalHeight;
            camera.head.memoryFrames = 100;
            config.cameras.push_back(camera);
        }
        std::string error;
        board_ = kdx::sim::PlugOpticalBoard(config, error);
        ASSERT_TRUE(board_) << error;
        for (uint32_t link : {3u, 9u})
            for (uint32_t ch = 1; ch <= 64; ++ch) board_->Board().Camera(link)->SetChannelGain(ch, 512);
    }

    std::filesystem::path dir_;
    std::shared_ptr<kdx::sim::PluggedOpticalBoard> board_;
};

long FirstMismatch(const std::vector<uint16_t>& frame, uint32_t seed) {
    for (uint32_t y = 0; y < kOpticalHeight; ++y)
        for (uint32_t x = 0; x < kOpticalWidth; ++x)
            if (frame[y * kOpticalWidth + x] != static_cast<uint16_t>(kdx::sim::FramePatternPixel(x, y, seed) << 6))
                return static_cast<long>(y * kOpticalWidth + x);
    return -1;
}

TEST_F(OpticalEndToEnd, TwoCamerasOnOneBoardOpenAndDeliverTheirFrames) {
    ASSERT_NO_FATAL_FAILURE(PlugTwoCameras());
    {
        CCameraControl first(32), second(32);
        int type = 0;
        ASSERT_EQ(first.GetInterfaceType(type), 1);
        EXPECT_EQ(type, 32);
        ASSERT_EQ(first.Init(1), 1);
        ASSERT_EQ(second.Init(2), 1);
        std::vector<uint16_t> frame(kOpticalWidth * kOpticalHeight, 0xEEEE);
        for (CCameraControl* control : {&first, &second}) {
            ASSERT_EQ(control->Transfer16BitFrame(-1, frame.data()), 1);
            EXPECT_EQ(FirstMismatch(frame, 0), -1) << "the live image";
        }
        // A recorded frame: the one the camera was asked for arrives.
        const size_t mark = board_->Board().Commands().size();
        ASSERT_EQ(second.Transfer16BitFrame(4, frame.data()), 1);
        const auto sent = board_->Board().Commands();
        ASSERT_GT(sent.size(), mark);
        const auto& asked = sent.back();
        EXPECT_EQ(asked.linkId, 9u);
        ASSERT_EQ(asked.command.code, 178);
        EXPECT_EQ(FirstMismatch(frame, kdx::sim::RecordedFrameSeed(asked.command.a, asked.command.b)), -1);
        first.Exit();
        second.Exit();
    }
    // The module is gone with its last user; it stored both cameras.
    for (int slot : {1, 2}) {
        auto key = kdx::RegKey::Open(HKEY_CURRENT_USER, "SOFTWARE\\Talvern\\QloxOpt\\cam" + std::to_string(slot),
                                     KEY_READ);
        ASSERT_TRUE(key) << slot;
        EXPECT_EQ(key.GetDword("DllRevision").value_or(0), 1911u);
    }
}

// A camera on the link records as the Camera page drives it: in each
// trigger-mode group the recording ends by itself, and the trigger frame
// the library then reads is the camera's first frame from the trigger.
TEST_F(OpticalEndToEnd, RecordingEndsByItselfInEachTriggerModeGroup) {
    ASSERT_NO_FATAL_FAILURE(PlugTwoCameras());
    CCameraControl camera(32);
    ASSERT_EQ(camera.Init(2), 1);
    std::vector<uint16_t> frame(kWidth * kHeight, 0xEEEE);
    for (const auto& [mode, trigger] : {std::pair{0, 0}, std::pair{0x1000000, 50}, std::pair{0x3000000, 0}}) {
        SCOPED_TRACE(mode);
        ASSERT_NO_FATAL_FAILURE(e2e_test::RecordToTheEnd(camera, mode));
        CAMERA_PARAMS p{};
        ASSERT_EQ(camera.GetCameraParams(p), 1);
        EXPECT_EQ(p.TriggerFrame, trigger);
        const size_t mark = board_->Board().Commands().size();
        ASSERT_EQ(camera.Transfer16BitFrame(trigger, frame.data()), 1);
        const auto sent = board_->Board().Commands();
        ASSERT_GT(sent.size(), mark);
        EXPECT_EQ(sent.back().command.code, 178);
        EXPECT_EQ(sent.back().command.a, 1u) << "the trigger frame is the camera's first";
        EXPECT_EQ(FirstMismatch(frame, kdx::sim::RecordedFrameSeed(1, sent.back().command.b)), -1);
    }
    camera.Exit();
}

TEST_F(OpticalEndToEnd, WithoutABoardTheModuleLoadsAndCountsNoCamera) {
    // The module loads and answers the probe with a count of 0, so the
    // object stays unbound and cannot open a camera.
    CCameraControl control(32);
    int type = 0;
    EXPECT_NE(control.GetInterfaceType(type), 1);
    EXPECT_NE(control.Init(1), 1);
    // Auto-detection probes the module, finds no camera and goes on to the
    // next interface instead of binding it.
    CCameraControl detected;
    int detectedType = 0;
    detected.GetInterfaceType(detectedType);
    EXPECT_NE(detectedType, 32);
}

}  // namespace
