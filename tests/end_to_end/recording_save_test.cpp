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
#include "centre_recording_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class RecordingSaveEndToEnd : public e2e_test::CentreRecordingTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Record({})); }

    // Mean distance between an 8-bit top-down picture and frame f.
    static double Distance(const BYTE* rows, size_t stride, int f) {
        double sum = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) sum += std::abs(rows[y * stride + x] - (Pattern(f, x, y) >> 2));
        return sum / (kWidth * kHeight);
    }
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
