// A camera-bound recording over the real Qlox1394 plug-in and one simulated
// 128 x 64 IEEE 1394 camera of 100 frames, recorded in centre trigger mode
// (trigger at inner frame 50) with channel gains 1.0, so an 8-bit pixel is
// the camera's 10-bit pattern value / 4.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "recording_container/tests/support/owner_window.h"
#include "recording_container/zvc_data_from_camera.h"
#include "simulated/camera_head/frame_memory.h"
#include "simulated_camera_fixture.h"

namespace e2e_test {

class CentreRecordingTest : public SimulatedCameraTest {
protected:
    static constexpr int kWidth = 128;
    static constexpr int kHeight = 64;
    static constexpr int kFrames = 100;
    static constexpr int kTrigger = 50;

    struct Options {
        int kind = 21;
        bool colour = false;
        bool trvaIrig = false;  // TRVA and IRIG recording on
        bool bayerSave = false;
    };

    void Record(const Options& o) {
        ASSERT_NO_FATAL_FAILURE(Bring(std::string(R"({ "name": "recording camera", "identity": "0x5036", "kind": )") +
                                      std::to_string(o.kind) +
                                      R"(, "firmware": 215, "width": 128, "height": 64, "color": )" +
                                      (o.colour ? "true" : "false") + R"(, "memory_frames": 100 })"));
        for (uint32_t ch = 1; ch <= 64; ++ch) camera_->Head().SetChannelGain(ch, 512);
        if (o.trvaIrig) camera_->Head().SetValue(42, 3, 0);  // TRVA (bit 1) and IRIG (bit 0)
        recording_ = std::make_unique<CZvcDataFromCamera>(IT_IEEE1394);
        ASSERT_EQ(recording_->Init(owner_.Hwnd(), 0), 1);
        ASSERT_EQ(recording_->InitCamera(1), 1);
        if (o.bayerSave) recording_->SetBayerSave(1);
        ASSERT_EQ(recording_->SetTriggerMode(TRIGGER_CENTER), 1);
        ASSERT_EQ(recording_->OnLive(1), 1);
        ASSERT_EQ(recording_->OnRecordReady(1), 1);
        ASSERT_EQ(recording_->OnRecord(1), 1);
        ASSERT_EQ(recording_->AfterRecord(), 1);
        ASSERT_EQ(recording_->GetInnerTriggerFrame(), kTrigger);
    }
    void TearDown() override {
        if (recording_) recording_->Exit();
        recording_.reset();
        SimulatedCameraTest::TearDown();
    }

    // The camera's 10-bit pattern value of a pixel of inner frame f.
    static int Pattern(int f, int x, int y) {
        int device = f - kTrigger + 1;
        if (device < 1) device += kFrames;
        return kdx::sim::FramePatternPixel(x, y, kdx::sim::RecordedFrameSeed(device, 1u << 24));
    }

    zvctest::OwnerWindow owner_;
    std::unique_ptr<CZvcDataFromCamera> recording_;
};

}  // namespace e2e_test
