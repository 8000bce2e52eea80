// Saved frames read by an independent decoder: Qt's image reader reads
// the PNG (8 and 16 bits) and JPEG files of a recording's save with the
// picture's pixels, with and without a burnt-in caption.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstdlib>
#include <memory>
#include <string>

#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/save_test_recording.h"
#include "tests/support/temp_folder.h"

namespace {

using zvctest::FixedGlyphs;
using zvctest::OwnerWindow;
using zvctest::SaveRecording;

QImage Load(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    QImage image = reader.read();
    EXPECT_FALSE(image.isNull()) << path << ": " << reader.errorString().toStdString();
    return image;
}

class SavePeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(r_.Init(owner_.Hwnd()), 1);
        ASSERT_TRUE(r_.SetFrames(10, 40, 20, 24, 0));
    }
    void TearDown() override { r_.Exit(); }
    // Pixel (x, y) of frame f as the recording holds it (blue, green, red
    // from the row's bytes; the row starts with the frame number).
    static int Byte(int f, int x, int y, int c) {
        const int at = 3 * x + c;
        if (at < 4) return (f >> (8 * at)) & 0xFF;
        return (f + y) & 0xFF;
    }

    kdx::test::TempFolder dir_{"save-peer"};
    OwnerWindow owner_;
    SaveRecording r_;
};

TEST_F(SavePeerTest, QtReadsOurPngAndJpegSequences) {
    for (const int format : {12, 3}) {
        ASSERT_EQ(r_.Save(dir_.Path().c_str(), "p", 2, 4, 2, format, 0, nullptr, 1, 0, 0), 1);
        const char* ext = format == 12 ? ".png" : ".jpg";
        for (int n = 1; n <= 2; ++n) {
            const int f = 2 + (n - 1) * 2;
            const QImage q = Load((dir_ / ("p00000" + std::to_string(n) + ext)).string());
            ASSERT_EQ(q.width(), 40);
            ASSERT_EQ(q.height(), 20);
            const int tolerance = format == 12 ? 0 : 12;
            for (int y = 0; y < 20; y += 3)
                for (int x = 4; x < 40; x += 5) {
                    const QRgb p = q.pixel(x, y);
                    EXPECT_NEAR(qBlue(p), Byte(f, x, y, 0), tolerance) << n << " " << x << "," << y;
                    EXPECT_NEAR(qRed(p), Byte(f, x, y, 2), tolerance) << n << " " << x << "," << y;
                }
        }
    }
}

TEST_F(SavePeerTest, QtReadsSixteenBitPngWithTheCaptionBeside) {
    r_.UseGlyphs(std::make_shared<FixedGlyphs>());
    r_.SetTextEmbeddingParams(2, 0, 0, 0x10);
    r_.SetTextEmbedding(1);
    r_.SetSavePngDepth(16);
    ASSERT_EQ(r_.Save(dir_.Path().c_str(), "c", 3, 3, 1, 12, 0, nullptr, 1, 0, 0), 1);
    const QImage q = Load((dir_ / "c000001.png").string());
    ASSERT_EQ(q.width(), 136 + 40);
    ASSERT_EQ(q.height(), 20);
    EXPECT_EQ(q.depth(), 64);  // 16 bits a channel
    // The caption at the left: white text; the picture at the right.
    EXPECT_EQ(q.pixelColor(1 + 3, 1 + 5).red(), 255);
    EXPECT_EQ(q.pixelColor(136 + 10, 7).red(), Byte(3, 10, 7, 2));
}

}  // namespace
