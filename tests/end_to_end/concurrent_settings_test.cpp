// A frame-transfer thread and a settings thread share one CCameraControl
// over the real Qlox1394 plug-in, as the recording container's live thread
// and the user-interface thread do: frame reads go on while the frame size
// changes, and each frame the transfer thread gets is a whole frame of one
// of the two sizes. Run in a thread-sanitizer build this also shows that
// the frame numbering fields the two threads share are accessed safely.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "camera_control/camera/camera_control.h"
#include "simulated/camera_head/frame_memory.h"
#include "simulated/ieee1394/ieee1394_camera.h"
#include "simulated_camera_fixture.h"

namespace {

constexpr int kRounds = 10;

// True when the 8-bit frame is the live pattern at width x height.
bool IsLiveFrame(const std::vector<uint8_t>& frame, uint32_t width, uint32_t height) {
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            if (frame[size_t{y} * width + x] != kdx::sim::FramePatternPixel(x, y, 0) >> 2) return false;
    return true;
}

class ConcurrentSettings : public e2e_test::SimulatedCameraTest {};

TEST_F(ConcurrentSettings, FrameReadsGoOnWhileAnotherThreadChangesTheFrameSize) {
    ASSERT_NO_FATAL_FAILURE(Bring(R"({ "name": "monochrome camera", "identity": "0x5036",
        "kind": 21, "firmware": 215, "width": 128, "height": 64, "color": false,
        "memory_frames": 100 })"));
    for (uint32_t ch = 1; ch <= 64; ++ch) camera_->Head().SetChannelGain(ch, 512);
    CCameraControl control(1);
    ASSERT_EQ(control.Init(1), 1);

    std::atomic<int> wholeFrames{0};
    std::thread transfer([&] {
        std::vector<uint8_t> frame(128 * 64);
        for (int i = 0; i < kRounds; ++i) {
            std::fill(frame.begin(), frame.end(), 0xEE);
            ASSERT_EQ(control.TransferFrame(-1, frame.data()), 1);
            if (IsLiveFrame(frame, 128, 64) || IsLiveFrame(frame, 64, 32)) ++wholeFrames;
        }
    });
    std::thread settings([&] {
        for (int i = 0; i < kRounds; ++i) {
            EXPECT_EQ(control.SetResolution(i % 2 == 0 ? e2e_test::Size(64, 32) : e2e_test::Size(128, 64)), 1);
        }
    });
    transfer.join();
    settings.join();
    EXPECT_EQ(wholeFrames.load(), kRounds);
}

}  // namespace
