// A camera recording's live thread over the real Qlox1394 plug-in and a
// simulated IEEE 1394 camera: the thread fetches the camera's live picture
// every live period and tells the recording's owner window, also after
// another recording's Exit has renumbered the recordings.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "recording_container/tests/support/owner_window.h"
#include "recording_container/zvc_data_from_camera.h"
#include "recording_container/zvc_messages.h"
#include "simulated/camera_head/frame_memory.h"
#include "simulated_camera_fixture.h"

namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 64;

// The live-frame notifications a window has received.
size_t LiveFrames(const zvctest::OwnerWindow& w) {
    size_t count = 0;
    for (const MSG& m : w.Posted()) {
        if (m.message != WM_ZVC_NEWFRAME) continue;
        EXPECT_EQ(static_cast<intptr_t>(m.wParam), -1);
        EXPECT_EQ(static_cast<intptr_t>(m.lParam), -1);
        ++count;
    }
    return count;
}

class CameraLiveThreadEndToEnd : public e2e_test::SimulatedCameraTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Bring(R"({ "name": "monochrome camera", "identity": "0x5036",
            "kind": 21, "firmware": 215, "width": 128, "height": 64, "color": false,
            "memory_frames": 100 })"));
        for (uint32_t ch = 1; ch <= 64; ++ch) camera_->Head().SetChannelGain(ch, 512);
    }

    // Moves virtual time on one live period at a time until the window has
    // `count` live frames (bounded in real time).
    bool RunUntil(const zvctest::OwnerWindow& w, size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (LiveFrames(w) < count) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            kdx::Clock::Instance().AdvanceMs(12);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Whether the window's display copy (bottom-up) is the camera's live
    // pattern at 8 bits.
    static ::testing::AssertionResult ShowsLivePattern(CZvcDataFromCamera& r) {
        const BYTE* copy = r.GetWindowsImage(nullptr, nullptr);
        if (!copy) return ::testing::AssertionFailure() << "no display copy";
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const int expected = kdx::sim::FramePatternPixel(x, y, 0) >> 2;
                const int shown = copy[(kHeight - 1 - y) * kWidth + x];
                if (shown != expected)
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << shown;
            }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(CameraLiveThreadEndToEnd, LiveFramesReachTheOwnerAcrossRenumbering) {
    // Window numbers: an unbound recording 0, the camera recording 1.
    zvctest::OwnerWindow firstWindow, cameraWindow;
    CZvcDataFromCamera first(IT_IEEE1394);
    ASSERT_EQ(first.Init(firstWindow.Hwnd(), 0), 1);
    CZvcDataFromCamera camera(IT_IEEE1394);
    ASSERT_EQ(camera.Init(cameraWindow.Hwnd(), 0), 1);
    ASSERT_EQ(camera.InitCamera(1), 1);
    EXPECT_EQ(camera.GetWindowNumber(), 1);

    ASSERT_EQ(camera.OnLiveThread(1, 0), 1);
    EXPECT_EQ(camera.IsLiveThread(), 1);
    EXPECT_EQ(camera.IsLive(), 1);
    ASSERT_TRUE(RunUntil(cameraWindow, 2));
    EXPECT_TRUE(ShowsLivePattern(camera));
    // Moving the notifications elsewhere is refused while the thread runs.
    EXPECT_EQ(camera.SetOwnerHwnd(firstWindow.Hwnd(), 0), 0);

    // The first recording goes: the camera recording becomes number 0, and
    // its live frames still reach its own window.
    ASSERT_EQ(first.Exit(), 1);
    EXPECT_EQ(camera.GetWindowNumber(), 0);
    const size_t before = LiveFrames(cameraWindow);
    ASSERT_TRUE(RunUntil(cameraWindow, before + 2));
    EXPECT_EQ(LiveFrames(firstWindow), 0u);
    EXPECT_TRUE(ShowsLivePattern(camera));

    ASSERT_EQ(camera.OnLiveThread(0, 0), 1);
    EXPECT_EQ(camera.IsLiveThread(), 0);
    camera.Exit();
}

}  // namespace
