// A camera-bound recording over the real Qlox1394 plug-in and a simulated
// IEEE 1394 camera: live picture, the live thread, a recording in start, centre and end
// mode, frames from camera memory, a partition switch, event markers and
// the TRVA and IRIG download. Recorded frames carry their camera frame
// number (and partition), so each test sees which frame arrived.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "recording_container/tests/support/owner_window.h"
#include "recording_container/zvc_data_from_camera.h"
#include "recording_container/zvc_messages.h"
#include "simulated/camera_head/frame_memory.h"
#include "live_frames.h"
#include "simulated_camera_fixture.h"

namespace {

using e2e_test::LiveFrames;
using e2e_test::RunUntil;

constexpr int kWidth = 128;
constexpr int kHeight = 64;
constexpr int kFrames = 100;

class CameraContainerEndToEnd : public e2e_test::SimulatedCameraTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Bring(R"({ "name": "monochrome camera", "identity": "0x5036",
            "kind": 21, "firmware": 215, "width": 128, "height": 64, "color": false,
            "memory_frames": 100 })"));
        // Channel gains 1.0, so an 8-bit pixel is the 10-bit pattern / 4.
        for (uint32_t ch = 1; ch <= 64; ++ch) camera_->Head().SetChannelGain(ch, 512);
        // TRVA (bit 1) and IRIG (bit 0) recording on; four partitions.
        camera_->Head().SetValue(42, 3, 0);
        camera_->Head().SetValue(30, 0, 4);
        camera_->Head().SetValue(29, 0, 1u << 24);
    }
    void TearDown() override {
        if (recording_) {
            recording_->Exit();
            recording_.reset();
        }
        e2e_test::SimulatedCameraTest::TearDown();
    }

    CZvcDataFromCamera& Open() {
        recording_ = std::make_unique<CZvcDataFromCamera>(IT_IEEE1394);
        EXPECT_EQ(recording_->Init(owner_.Hwnd(), 0), 1);
        EXPECT_EQ(recording_->InitCamera(1), 1);
        return *recording_;
    }

    // Whether the image buffer holds the frame the camera sends for `seed`.
    ::testing::AssertionResult ShowsSeed(CZvcDataFromCamera& r, uint32_t seed) {
        const BYTE* bits = r.GetImageBuff();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const int expected = kdx::sim::FramePatternPixel(x, y, seed) >> 2;
                if (bits[y * kWidth + x] != expected)
                    return ::testing::AssertionFailure()
                           << "pixel " << x << "," << y << " is " << int(bits[y * kWidth + x])
                           << ", frame " << seed << " has " << expected;
            }
        return ::testing::AssertionSuccess();
    }

    // Records in a trigger mode and takes the recording into camera memory.
    void Record(CZvcDataFromCamera& r, int mode) {
        ASSERT_EQ(r.SetTriggerMode(mode), 1);
        ASSERT_EQ(r.OnLive(1), 1);
        ASSERT_EQ(r.OnRecordReady(1), 1);
        ASSERT_EQ(r.OnRecord(1), 1);
        ASSERT_EQ(r.AfterRecord(), 1);
    }

    zvctest::OwnerWindow owner_;
    std::unique_ptr<CZvcDataFromCamera> recording_;
};

TEST_F(CameraContainerEndToEnd, LivePictureIsTheCamerasLivePattern) {
    CZvcDataFromCamera& r = Open();
    int w = 0, h = 0;
    r.GetImageSize(w, h);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    ASSERT_EQ(r.OnLive(1), 1);
    ASSERT_EQ(r.UpdateLiveImage(), 1);
    EXPECT_TRUE(ShowsSeed(r, 0));
    // Memory frames are refused while live.
    EXPECT_EQ(r.SetDisplayImageData(3), 0);
    EXPECT_EQ(r.GetErrorCode(), -8);
}

TEST_F(CameraContainerEndToEnd, InnerFramesShowTheirCameraFramesInEveryTriggerMode) {
    CZvcDataFromCamera& r = Open();
    const int partition = 1;
    for (const auto& [mode, trigger] : {std::pair{TRIGGER_START, 0}, std::pair{TRIGGER_CENTER, 50},
                                       std::pair{TRIGGER_END, 99}}) {
        SCOPED_TRACE(mode);
        ASSERT_NO_FATAL_FAILURE(Record(r, mode));
        EXPECT_EQ(r.GetInnerTriggerFrame(), trigger);
        EXPECT_EQ(r.GetInnerTotalFrame(), kFrames);
        for (const int f : {0, 1, 49, 50, 51, 98, 99}) {
            SCOPED_TRACE(f);
            // The camera numbers frames 1 .. N from the trigger frame.
            int device = f - trigger + 1;
            if (device < 1) device += kFrames;
            EXPECT_EQ(r.InnerToDeviceFrame(f), device);
            ASSERT_EQ(r.SetDisplayImageData(f), 1);
            EXPECT_EQ(r.GetInnerCurrentFrame(), f);
            EXPECT_TRUE(ShowsSeed(r, kdx::sim::RecordedFrameSeed(device, partition << 24)));
        }
    }
}

TEST_F(CameraContainerEndToEnd, PartitionSwitchShowsThatPartitionsFrames) {
    CZvcDataFromCamera& r = Open();
    ASSERT_NO_FATAL_FAILURE(Record(r, TRIGGER_START));
    ASSERT_EQ(r.SetDisplayImageData(5), 1);
    EXPECT_TRUE(ShowsSeed(r, kdx::sim::RecordedFrameSeed(6, 1u << 24)));
    ASSERT_EQ(r.SetPartition(3), 1);
    EXPECT_EQ(r.GetPartition(), 3);
    ASSERT_EQ(r.SetDisplayImageData(5), 1);
    EXPECT_TRUE(ShowsSeed(r, kdx::sim::RecordedFrameSeed(6, 3u << 24)));
    EXPECT_EQ(r.GetInnerTotalFrame(), kFrames);
}

TEST_F(CameraContainerEndToEnd, EventMarkersReachTheHeader) {
    camera_->Head().SetEventMarker(2, 6, 3u << 20);
    CZvcDataFromCamera& r = Open();
    ASSERT_NO_FATAL_FAILURE(Record(r, TRIGGER_START));
    const CAMERAINFOHEADER h = r.GetCameraInfoHeader();
    EXPECT_EQ(h.eventFrames[1], 6);
    EXPECT_EQ(h.eventFrames[0], 0);
    EXPECT_EQ(h.eventMarkerCount, 2);
}

TEST_F(CameraContainerEndToEnd, DownloadedTrvaAndIrigDataAreTheCamerasRecords) {
    CZvcDataFromCamera& r = Open();
    ASSERT_NO_FATAL_FAILURE(Record(r, TRIGGER_START));
    ASSERT_EQ(r.DownloadTrvaIrigData(10, 29), 1);
    const TRVA_PARAMS* trva = r.GetTrvaBuffer();
    const IRIGLIB_TIMECODE* irig = r.GetIrigBuffer();
    ASSERT_TRUE(trva && irig);
    for (int f = 10; f <= 29; ++f) {
        SCOPED_TRACE(f);
        const uint32_t seed = kdx::sim::RecordedFrameSeed(r.InnerToDeviceFrame(f), 1u << 24);
        for (int k = 0; k < 10; ++k) {
            EXPECT_EQ(trva[f].digital[k], (seed + k) & 0x3F);
            EXPECT_FLOAT_EQ(trva[f].analogC[k], static_cast<float>(seed & 0x3FF) * 0.1f);
            EXPECT_FLOAT_EQ(trva[f].analogA[k], 0.0f);
        }
        const kdx::sim::IrigTime t = kdx::sim::FrameIrigTime(seed);
        EXPECT_EQ(irig[f].dayOfYear, static_cast<int32_t>(t.dayOfYear));
        EXPECT_EQ(irig[f].hour, t.hour);
        EXPECT_EQ(irig[f].minute, t.minute);
        EXPECT_EQ(irig[f].second, t.second);
        EXPECT_EQ(irig[f].microseconds, static_cast<int32_t>(t.microseconds));
    }
    EXPECT_EQ(r.GetTrvaLoadedFlags()[9], 0);
    EXPECT_EQ(r.GetTrvaIrigDownloadedFrame().Start, 10);
    EXPECT_EQ(r.GetTrvaIrigDownloadedFrame().End, 29);

    // A frame's time code, single-frame, agrees with the download.
    TRVA_PARAMS single{};
    ASSERT_EQ(r.TransferTRVA(40, single), 1);
    EXPECT_EQ(single.digital[0], kdx::sim::RecordedFrameSeed(41, 1u << 24) & 0x3F);
    const IRIGLIB_TIMECODE tc = r.GetTimeCodeFromFrame(40);
    EXPECT_EQ(tc.microseconds,
              static_cast<int32_t>(kdx::sim::FrameIrigTime(kdx::sim::RecordedFrameSeed(41, 1u << 24)).microseconds));
}

TEST_F(CameraContainerEndToEnd, TrvaSwitchDecidesTheSideFileAndTheDownload) {
    // Both recordings off in the camera when the recording is opened.
    camera_->Head().SetValue(42, 0, 0);
    CZvcDataFromCamera& r = Open();
    ASSERT_NO_FATAL_FAILURE(Record(r, TRIGGER_START));
    EXPECT_EQ(r.GetCameraInfoHeader().trvaMode, CIH_TRVA_NONE);

    // On: the camera records TRVA, the save asks for the side file, and the
    // download brings the camera's records.
    ASSERT_EQ(r.SetEnableTRVA(1), 1);
    EXPECT_EQ(camera_->Head().Value(42).first, 2u);
    EXPECT_EQ(r.GetCameraInfoHeader().trvaMode, CIH_TRVA_FILE);
    ASSERT_EQ(r.DownloadTrvaIrigData(10, 19), 1);
    const TRVA_PARAMS* trva = r.GetTrvaBuffer();
    ASSERT_TRUE(trva);
    for (int f = 10; f <= 19; ++f) {
        const uint32_t seed = kdx::sim::RecordedFrameSeed(r.InnerToDeviceFrame(f), 1u << 24);
        EXPECT_EQ(trva[f].digital[0], seed & 0x3F) << f;
        EXPECT_FLOAT_EQ(trva[f].analogC[0], static_cast<float>(seed & 0x3FF) * 0.1f) << f;
    }
    EXPECT_EQ(r.GetTrvaIrigDownloadedFrame().End, 19);

    // Off: no side file, and a download of frames not yet held is refused
    // with nothing recorded as downloaded.
    ASSERT_EQ(r.SetEnableTRVA(0), 1);
    EXPECT_EQ(camera_->Head().Value(42).first, 0u);
    EXPECT_EQ(r.GetCameraInfoHeader().trvaMode, CIH_TRVA_NONE);
    EXPECT_EQ(r.DownloadTrvaIrigData(40, 49), 0);
    EXPECT_EQ(r.GetErrorCode(), ZVC_NO_RECORDING_ENABLED);
    EXPECT_EQ(r.GetTrvaLoadedFlags()[40], 0);
    EXPECT_EQ(r.GetTrvaIrigDownloadedFrame().End, -1);

    // Reading the switch back agrees with the camera after it was switched
    // there.
    camera_->Head().SetValue(42, 2, 0);
    EXPECT_EQ(r.GetEnableTRVA(), 1);
    EXPECT_EQ(r.GetCameraInfoHeader().trvaMode, CIH_TRVA_FILE);
    ASSERT_EQ(r.DownloadTrvaIrigData(40, 49), 1);
    EXPECT_EQ(r.GetTrvaLoadedFlags()[40], 1);
}

// Whether the display copy (bottom-up, taken under the image lock while the
// live thread runs) is the camera's live pattern at 8 bits.
::testing::AssertionResult ShowsLivePattern(CZvcDataFromCamera& r) {
    const BYTE* copy = r.GetWindowsImage(nullptr, nullptr);
    if (!copy) return ::testing::AssertionFailure() << "no display copy";
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int expected = kdx::sim::FramePatternPixel(x, y, 0) >> 2;
            const int shown = copy[(kHeight - 1 - y) * kWidth + x];
            if (shown != expected) return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << shown;
        }
    return ::testing::AssertionSuccess();
}

TEST_F(CameraContainerEndToEnd, LiveThreadFramesReachTheOwnerAcrossRenumbering) {
    // Window numbers: an unbound recording 0, the camera recording 1.
    zvctest::OwnerWindow firstWindow;
    CZvcDataFromCamera first(IT_IEEE1394);
    ASSERT_EQ(first.Init(firstWindow.Hwnd(), 0), 1);
    CZvcDataFromCamera& camera = Open();
    EXPECT_EQ(camera.GetWindowNumber(), 1);

    ASSERT_EQ(camera.OnLiveThread(1, 0), 1);
    EXPECT_EQ(camera.IsLiveThread(), 1);
    EXPECT_EQ(camera.IsLive(), 1);
    ASSERT_TRUE(RunUntil(owner_, 2));
    // The live picture went through the live double buffer whole.
    EXPECT_TRUE(ShowsLivePattern(camera));
    // Moving the notifications elsewhere is refused while the thread runs.
    EXPECT_EQ(camera.SetOwnerHwnd(firstWindow.Hwnd(), 0), 0);

    // The first recording goes: the camera recording becomes number 0, and
    // its live frames still reach its own window.
    ASSERT_EQ(first.Exit(), 1);
    EXPECT_EQ(camera.GetWindowNumber(), 0);
    const size_t before = LiveFrames(owner_);
    ASSERT_TRUE(RunUntil(owner_, before + 2));
    EXPECT_EQ(LiveFrames(firstWindow), 0u);
    EXPECT_TRUE(ShowsLivePattern(camera));

    ASSERT_EQ(camera.OnLiveThread(0, 0), 1);
    EXPECT_EQ(camera.IsLiveThread(), 0);
}

}  // namespace
