// A camera recording over the real Qlox1394 plug-in and a simulated
// image-intensifier camera, live on its live thread: every live tick reads
// the intensifier's power state back from the camera, which rewrites the
// camera object's cached record, while the window thread reads and switches
// the camera's TRVA and IRIG recording and changes the frame size. Both
// sides take the recording's camera record lock (and the image lock for the
// picture's geometry): the thread checker's build reports any copy made
// without it, and in every build the answers stay the camera's.
#include <gtest/gtest.h>

#include <vector>

#include "recording_container/tests/support/owner_window.h"
#include "recording_container/zvc_data_from_camera.h"
#include "live_frames.h"
#include "simulated_camera_fixture.h"

namespace {

using e2e_test::LiveFrames;
using e2e_test::RunUntil;

constexpr int kRounds = 40;
constexpr uintptr_t kIntensifierOn = 2;  // extended command 68: anything but 1

class CameraRecordLock : public e2e_test::SimulatedCameraTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Bring(R"({ "name": "intensifier camera", "identity": "0x5036",
            "kind": 31, "firmware": 215, "width": 128, "height": 64, "color": false,
            "memory_frames": 100 })"));
        recording_ = std::make_unique<CZvcDataFromCamera>(IT_IEEE1394);
        ASSERT_EQ(recording_->Init(owner_.Hwnd(), 0), 1);
        ASSERT_EQ(recording_->InitCamera(1), 1);
    }
    void TearDown() override {
        if (recording_) {
            recording_->Exit();
            recording_.reset();
        }
        e2e_test::SimulatedCameraTest::TearDown();
    }

    // The intensifier switched on and TRVA recording with it, as the
    // camera page does, then the live thread started.
    void GoLiveWithIntensifier() {
        CZvcDataFromCamera& r = *recording_;
        ASSERT_EQ(r.ExtraCommand(68, kIntensifierOn), 1);
        ASSERT_EQ(r.GetCameraParamsEx().IIPowerOn, 1);
        ASSERT_EQ(r.SetEnableTRVA(1), 1);
        ASSERT_EQ(r.OnLiveThread(1, 0), 1);
        ASSERT_TRUE(RunUntil(owner_, 1));
    }

    zvctest::OwnerWindow owner_;
    std::unique_ptr<CZvcDataFromCamera> recording_;
};

TEST_F(CameraRecordLock, TrvaStateIsReadAndSwitchedBesideTheLiveIntensifierRefresh) {
    CZvcDataFromCamera& r = *recording_;
    ASSERT_EQ(r.GetCameraParamsEx().HaveII, 1);
    ASSERT_NO_FATAL_FAILURE(GoLiveWithIntensifier());
    for (int round = 0; round < kRounds; ++round) {
        const size_t before = LiveFrames(owner_);
        // The next live tick is due; the window thread reads meanwhile.
        kdx::Clock::Instance().AdvanceMs(12);
        const int on = round % 2;
        ASSERT_EQ(r.SetEnableTRVA(on), 1) << round;
        EXPECT_EQ(r.GetEnableTRVA(), on) << round;
        EXPECT_EQ(r.GetCameraInfoHeader().trvaMode, on ? CIH_TRVA_FILE : CIH_TRVA_NONE) << round;
        EXPECT_EQ(r.HaveTRVA(), 1) << round;
        const CAMERA_PARAMS_EX x = r.GetCameraParamsEx();
        EXPECT_EQ(x.EnableTRVA, on) << round;
        EXPECT_EQ(x.IIPowerOn, 1) << round;
        ASSERT_TRUE(RunUntil(owner_, before + 1)) << round;
    }
    ASSERT_EQ(r.OnLiveThread(0, 0), 1);
    // The live thread kept the intensifier state the camera answers.
    EXPECT_EQ(r.GetCameraParamsEx().IIPowerOn, 1);
    EXPECT_EQ(r.IsLiveThread(), 0);
}

TEST_F(CameraRecordLock, FrameSizeChangesBesideTheLiveThread) {
    CZvcDataFromCamera& r = *recording_;
    std::vector<uint32_t> list(64, 0);
    ASSERT_EQ(r.GetResolutionList(list.data(), static_cast<int>(list.size())), 1);
    std::vector<uint32_t> sizes;
    for (uint32_t size : list)
        if (size != 0 && sizes.size() < 2 && (sizes.empty() || sizes[0] != size)) sizes.push_back(size);
    ASSERT_EQ(sizes.size(), 2u) << "the camera offers two frame sizes";
    ASSERT_NO_FATAL_FAILURE(GoLiveWithIntensifier());
    for (int round = 0; round < kRounds; ++round) {
        const size_t before = LiveFrames(owner_);
        kdx::Clock::Instance().AdvanceMs(12);
        const uint32_t size = sizes[static_cast<size_t>(round % 2)];
        ASSERT_EQ(r.SetResolution(size), 1) << round;
        EXPECT_EQ(r.GetResolution(), size) << round;
        int width = 0, height = 0;
        r.GetImageSize(width, height);
        EXPECT_EQ(width, static_cast<int>(size >> 16)) << round;
        EXPECT_EQ(height, static_cast<int>(size & 0xFFFF)) << round;
        ASSERT_TRUE(RunUntil(owner_, before + 1)) << round;
    }
    ASSERT_EQ(r.OnLiveThread(0, 0), 1);
}

}  // namespace
