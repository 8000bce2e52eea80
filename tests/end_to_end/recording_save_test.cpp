// A recording made on a simulated IEEE 1394 camera through the real
// Qlox1394 plug-in, saved in every sequence format: file n of a save from
// inner frame s with step k holds the camera's frame of inner frame
// s + (n - 1) x k, read back with the library's own loaders, and the
// header says what was saved.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "camera_control/image/image_data.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/zvc_data_from_camera.h"
#include "simulated/camera_head/frame_memory.h"
#include "simulated_camera_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 128;
constexpr int kHeight = 64;
constexpr int kFrames = 100;
constexpr int kTrigger = 50;  // centre trigger

class RecordingSaveEndToEnd : public e2e_test::SimulatedCameraTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Bring(R"({ "name": "monochrome camera", "identity": "0x5036",
            "kind": 21, "firmware": 215, "width": 128, "height": 64, "color": false,
            "memory_frames": 100 })"));
        for (uint32_t ch = 1; ch <= 64; ++ch) camera_->Head().SetChannelGain(ch, 512);
        recording_ = std::make_unique<CZvcDataFromCamera>(IT_IEEE1394);
        ASSERT_EQ(recording_->Init(owner_.Hwnd(), 0), 1);
        ASSERT_EQ(recording_->InitCamera(1), 1);
        ASSERT_EQ(recording_->SetTriggerMode(TRIGGER_CENTER), 1);
        ASSERT_EQ(recording_->OnLive(1), 1);
        ASSERT_EQ(recording_->OnRecordReady(1), 1);
        ASSERT_EQ(recording_->OnRecord(1), 1);
        ASSERT_EQ(recording_->AfterRecord(), 1);
        ASSERT_EQ(recording_->GetInnerTriggerFrame(), kTrigger);
    }
    void TearDown() override {
        recording_->Exit();
        recording_.reset();
        e2e_test::SimulatedCameraTest::TearDown();
    }

    // The camera's 10-bit pattern value of a pixel of inner frame f.
    static int Pattern(int f, int x, int y) {
        int device = f - kTrigger + 1;
        if (device < 1) device += kFrames;
        return kdx::sim::FramePatternPixel(x, y, kdx::sim::RecordedFrameSeed(device, 1u << 24));
    }
    // Mean distance between an 8-bit top-down picture and frame f.
    static double Distance(const BYTE* rows, size_t stride, int f) {
        double sum = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) sum += std::abs(rows[y * stride + x] - (Pattern(f, x, y) >> 2));
        return sum / (kWidth * kHeight);
    }

    zvctest::OwnerWindow owner_;
    std::unique_ptr<CZvcDataFromCamera> recording_;
};

TEST_F(RecordingSaveEndToEnd, EachFileHoldsItsFrameInEveryFormat) {
    const struct {
        int format;
        const char* extension;
    } formats[] = {{1, ".bmp"}, {2, ".tif"}, {3, ".jpg"}, {4, ".raw"}, {5, ".pgm"},
                   {11, ".raww"}, {12, ".png"}, {13, ".qtif"}};
    const int start = 40, step = 5, end = 60;
    for (const auto& fmt : formats) {
        SCOPED_TRACE(fmt.extension);
        kdx::test::TempFolder dir("e2e-save");
        ASSERT_EQ(recording_->Save(dir.Path().c_str(), "rec", start, end, step, fmt.format, 0, nullptr, 1, 1, 0), 1);
        CAMERAINFOHEADER h;
        ASSERT_EQ(CihFileLoad((dir / "rec.cih").c_str(), &h), 1);
        EXPECT_EQ(h.totalFrame, 5);
        EXPECT_EQ(h.saveStep, step);
        EXPECT_EQ(h.fileFormat, fmt.format);
        EXPECT_EQ(h.startFrame, start - kTrigger);
        EXPECT_EQ(h.imageWidth, kWidth);
        for (int n = 1; n <= 5; ++n) {
            const int f = start + (n - 1) * step;
            const fs::path path = dir / ("rec00000" + std::to_string(n) + fmt.extension);
            ASSERT_TRUE(fs::exists(path)) << path;
            std::ifstream in(path, std::ios::binary);
            const std::vector<BYTE> bytes{std::istreambuf_iterator<char>(in), {}};
            if (fmt.format == 4) {
                ASSERT_EQ(bytes.size(), size_t{kWidth} * kHeight);
                EXPECT_EQ(Distance(bytes.data(), kWidth, f), 0.0) << n;
                continue;
            }
            if (fmt.format == 11) {
                // Words of the 10-bit samples, top row first.
                ASSERT_EQ(bytes.size(), size_t{kWidth} * kHeight * 2);
                int wrong = 0;
                for (int y = 0; y < kHeight; ++y)
                    for (int x = 0; x < kWidth; ++x) {
                        const int word = bytes[2 * (y * kWidth + x)] | bytes[2 * (y * kWidth + x) + 1] << 8;
                        const int p = Pattern(f, x, y);
                        wrong += word != p && word != (p << 6);
                    }
                EXPECT_EQ(wrong, 0) << n;
                continue;
            }
            CImageData image;
            ASSERT_EQ(image.Init(1 << 16), 1);
            ASSERT_EQ(image.LoadFile(path.c_str()), fmt.format);
            int w = 0, hgt = 0;
            image.GetImageSize(w, hgt);
            ASSERT_EQ(w, kWidth);
            ASSERT_EQ(hgt, kHeight);
            if (fmt.format == 13) continue;  // the colour map of the raw data decides the values
            const size_t stride = static_cast<size_t>(CImageData::RowBytes(kWidth, 8));
            const double own = Distance(image.GetImageBuff(), stride, f);
            if (fmt.format == 3) {
                // JPEG: close to its own frame, nearer to it than to
                // frames some steps away.
                EXPECT_LT(own, 1.0) << n;
                EXPECT_LT(own, Distance(image.GetImageBuff(), stride, f + 20)) << n;
                EXPECT_LT(own, Distance(image.GetImageBuff(), stride, f - 20)) << n;
            } else {
                EXPECT_EQ(own, 0.0) << n;
            }
        }
    }
}

}  // namespace
