// The module's capture buffer: what a reader sees while a frame is held
// (its values inside the frame, 0 everywhere else, also where the frame
// claims more pixels than the buffer holds), and the pixel-gain computation
// holding the caller's frame exactly while it runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "head_transport.h"
#include "modules/camera_logic/camera_lifecycle.h"
#include "modules/camera_logic/captured_frame.h"
#include "modules/camera_logic/frame_transfer.h"
#include "modules/camera_logic/pixel_gain.h"
#include "platform/clock.h"

namespace shared_module_test {
namespace {

std::vector<uint16_t> Numbered(size_t n) {
    std::vector<uint16_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint16_t>(1 + i % 60000);
    return v;
}

TEST(CapturedFrame, ReadsOnlyInsideTheHeldFrameOfItsCamera) {
    CapturedFrame buffer;
    EXPECT_EQ(buffer.Pixel(1, 0, 0), 0) << "nothing held";
    {
        const CapturedFrameHold hold(buffer, 3, 100, 40, Numbered(100 * 40));
        EXPECT_EQ(hold.data()[0], 1);
        struct Case {
            int camera, x, y, value;
        };
        const Case cases[] = {
            {3, 0, 0, 1},          {3, 99, 0, 100},        {3, 0, 1, 101},         {3, 99, 39, 4000},
            {3, 100, 0, 0},        {3, 0, 40, 0},          {3, -1, 0, 0},          {3, 0, -1, 0},
            {3, INT_MIN, INT_MIN, 0}, {3, INT_MAX, 0, 0},  {3, 0, INT_MAX, 0},     {1, 5, 5, 0},
            {0, 5, 5, 0},          {-3, 5, 5, 0},          {65, 5, 5, 0},
        };
        for (const Case& c : cases) EXPECT_EQ(buffer.Pixel(c.camera, c.x, c.y), c.value) << c.x << " " << c.y;
    }
    EXPECT_EQ(buffer.Pixel(3, 0, 0), 0) << "freed with the hold";

    // A frame size larger than the buffer: rows past its end read 0.
    const CapturedFrameHold hold(buffer, 1, 2048, 2048, Numbered(1024 * 1024));
    EXPECT_EQ(buffer.Pixel(1, 2047, 511), static_cast<uint16_t>(1 + (511 * 2048 + 2047) % 60000));
    EXPECT_EQ(buffer.Pixel(1, 0, 512), 0);
    EXPECT_EQ(buffer.Pixel(1, 2047, 2047), 0);
}

// A module whose slot look-ups call back into the test, so the test can
// look at the capture buffer from inside a handler's run.
struct WatchedModule : HeadModule {
    using HeadModule::HeadModule;
    CameraSlotCommon& Slot(int slot) override {
        if (onSlot) onSlot();
        return HeadModule::Slot(slot);
    }
    std::function<void()> onSlot;
};

class CapturedFrameRun : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kdx_captured_frame_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        setenv("KDX_REGISTRY_DIR", dir_.c_str(), 1);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);  // the pixel-gain file's folder
        kdx::Clock::Instance().UseVirtualTime(true);
        kdx::Clock::Instance().SetAutoAdvance(true);
    }
    void TearDown() override {
        kdx::Clock::Instance().UseVirtualTime(false);
        std::filesystem::current_path(previous_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path dir_, previous_;
};

TEST_F(CapturedFrameRun, GainComputationHoldsTheCallersFrameWhileItRuns) {
    kdx::sim::HeadIdentity id;
    id.rawKind = 27;  // kind 21
    id.colorSensor = false;
    id.width = 160;
    id.height = 80;
    CameraHead head(id);
    HeadTransport transport;
    transport.heads[1] = &head;
    WatchedModule m(OtherModule(), transport);
    transport.receiveBuffer = &m.receiveBuffer;
    InitModuleGlobals(m);
    m.enumerated = true;
    m.cameraCount = 1;
    ASSERT_EQ(OpenCamera(m, 1), 1);
    std::vector<uint16_t> frame(kPixelGainWords, 0);
    ASSERT_EQ(HandleTransferFrame(m, 1, 0, 1, frame.data(), 16), 1);  // the module learns the window
    frame = Numbered(kPixelGainWords);

    std::vector<int> seen;
    m.onSlot = [&] { seen.push_back(m.capturedFrame.Pixel(1, 7, 3)); };
    std::vector<uint16_t> buffer = frame;
    ASSERT_EQ(HandleCreatePixelGain(m, 1, buffer.data()), 1);
    m.onSlot = nullptr;

    const int expected = frame[3 * 160 + 7];
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 0) << "nothing held before the copy";
    EXPECT_NE(std::find(seen.begin(), seen.end(), expected), seen.end()) << "the frame, row stride 160";
    for (int v : seen) EXPECT_TRUE(v == 0 || v == expected) << v;
    EXPECT_EQ(m.capturedFrame.Pixel(1, 7, 3), 0) << "freed after the run";
    FreeModuleGlobals(m, CloseCamera);
}

}  // namespace
}  // namespace shared_module_test
