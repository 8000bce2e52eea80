// Our image files read by Qt's image reader, and Qt's read by ours.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstring>

#include "camera_control/files/bmp_file.h"
#include "camera_control/files/pnm_file.h"
#include "imagefiles_test_support.h"

namespace {

// A failed read is reported here without stopping the test, as an ASSERT cannot be used in a
// function that returns a value. The null image has width 0, so the size check in ExpectSame then
// ends the comparison.
QImage Load(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    // Pixels are wanted as stored, without any rotation or mirroring that the file's metadata may
    // ask for.
    reader.setAutoTransform(false);
    QImage image = reader.read();
    EXPECT_FALSE(image.isNull()) << path << ": " << reader.errorString().toStdString();
    return image;
}

// Compares Qt's picture with `px` (our channels: blue 0, green 1, red 2;
// grey pictures use channel 0).
void ExpectSame(const QImage& q, int width, int height, bool colour, const PixelFn& px, int tolerance = 0) {
    // These return from ExpectSame on a wrong size, which keeps the loop below from asking Qt for
    // pixels outside its picture.
    ASSERT_EQ(q.width(), width);
    ASSERT_EQ(q.height(), height);
    int mismatches = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // QImage::pixel answers in 8-bit red, green and blue whatever the image's format, so
            // 1-bit, grey and colour pictures share this loop.
            const QRgb p = q.pixel(x, y);
            const int got[3] = {qBlue(p), qGreen(p), qRed(p)};
            // For a grey picture all three of Qt's channels must equal channel 0, so a tint counts
            // as a mismatch.
            for (int c = 0; c < 3; ++c) {
                const int want = px(x, y, colour ? c : 0);
                // The count goes up only when the tolerance is exceeded, and only the first four
                // mismatches are printed. The total is checked after the loops, so later ones
                // still fail the test.
                if (std::abs(got[c] - want) > tolerance && ++mismatches < 5)
                    ADD_FAILURE() << "(" << x << "," << y << ") channel " << c << ": " << got[c] << " != " << want;
            }
        }
    EXPECT_EQ(mismatches, 0);
}

// A gentle gradient (no wrap-around), which JPEG keeps well.
uint8_t Smooth(int x, int y, int c) { return static_cast<uint8_t>(40 + 4 * x + 5 * y + 30 * c); }

TEST(QtPeer, EightBitFilesWeWriteReadTheSameInQt) {
    ScratchFolder dir;
    struct Case {
        const char* name;
        int bitCount;
        std::function<int(FileTestImage&, const std::string&)> save;
    } cases[] = {
        {"g.bmp", 8, [](auto& i, auto& p) { return i.SaveBmpFile(p.c_str()); }},
        {"c.bmp", 24, [](auto& i, auto& p) { return i.SaveBmpFile(p.c_str()); }},
        {"g.png", 8, [](auto& i, auto& p) { return i.SavePngFile(p.c_str(), 0, 8); }},
        {"c1.png", 24, [](auto& i, auto& p) { return i.SavePngFile(p.c_str(), 1, 8); }},
        {"c2.png", 24, [](auto& i, auto& p) { return i.SavePngFile(p.c_str(), 2, 8); }},
        {"t.pgm", 8, [](auto& i, auto& p) { return i.SavePnmFile(p.c_str(), 1); }},
        {"b.pgm", 8, [](auto& i, auto& p) { return i.SavePnmFile(p.c_str(), 0); }},
        {"t.ppm", 24, [](auto& i, auto& p) { return i.SavePnmFile(p.c_str(), 1); }},
        {"b.ppm", 24, [](auto& i, auto& p) { return i.SavePnmFile(p.c_str(), 0); }},
    };
    // Each entry carries its own save call, so the same picture passes through every format and
    // variant and must come back without tolerance. At 7 pixels wide a colour row is 21 bytes
    // padded to 24.
    for (const auto& c : cases) {
        FileTestImage image;
        SetPicture(image, 7, 5, c.bitCount, Pattern);  // odd width: padded rows
        const std::string path = dir / c.name;
        ASSERT_EQ(c.save(image, path), 1) << c.name;
        SCOPED_TRACE(c.name);
        ExpectSame(Load(path), 7, 5, c.bitCount == 24, Pattern);
    }
}

TEST(QtPeer, JpegFilesWeWriteReadCloseInQt) {
    ScratchFolder dir;
    for (int bitCount : {8, 24}) {
        FileTestImage image;
        // At this size the largest value of Smooth is 40 + 60 + 75 + 60 = 235, so nothing wraps. A
        // larger picture could pass 255 and create hard edges that JPEG blurs beyond the
        // tolerance.
        SetPicture(image, 16, 16, bitCount, Smooth);
        const std::string path = dir / (bitCount == 8 ? "g.jpg" : "c.jpg");
        ASSERT_EQ(image.SaveJpegFile(path.c_str(), 95), 1);
        SCOPED_TRACE(path);
        const QImage q = Load(path);
        // The channels of Smooth lie 30 apart, so a colour picture cannot be taken for grey.
        EXPECT_EQ(q.isGrayscale(), bitCount == 8);
        ExpectSame(q, 16, 16, bitCount == 24, Smooth, 8);
    }
}

TEST(QtPeer, SixteenBitPngReadsTheSameSamplesInQt) {
    ScratchFolder dir;
    for (int bitCount : {8, 24}) {
        FileTestImage image;
        SetPicture(image, 5, 3, bitCount, Pattern);
        image.Set16BitFlag(1);
        const int channels = bitCount / 8;
        // The step counts 16-bit samples, not bytes, so it can index the buffer directly.
        const uint64_t step = CImageData::RowSamples16(5, bitCount);
        uint16_t* deep = image.Get16BitImageBuff();
        // The largest sample is 4 * 4099 + 2 * 301 + 2 * 17 + 1 = 17033, which fits. Both bytes
        // matter: sample 1 at the origin would read as 256 with its bytes swapped, and values such
        // as 4100 would not survive a cut to 8 bits.
        auto sample = [](int x, int y, int c) { return static_cast<uint16_t>(x * 4099 + y * 301 + c * 17 + 1); };
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                for (int c = 0; c < channels; ++c) deep[y * step + x * channels + c] = sample(x, y, c);
        const std::string path = dir / "d.png";
        ASSERT_EQ(image.SavePngFile(path.c_str(), 0, 16), 1);
        const QImage q = Load(path);
        ASSERT_EQ(q.width(), 5);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                if (bitCount == 8) {
                    // The raw read below is valid only for two bytes per pixel, so the format is
                    // checked first. This also shows that Qt kept the full depth.
                    ASSERT_EQ(q.format(), QImage::Format_Grayscale16);
                    uint16_t v;
                    // Copying the bytes avoids reading the row through a pointer of another type.
                    std::memcpy(&v, q.constScanLine(y) + 2 * x, 2);
                    EXPECT_EQ(v, sample(x, y, 0)) << x << "," << y;
                } else {
                    // The 64-bit colour keeps 16 bits per channel, where QImage::pixel, used by
                    // ExpectSame, would reduce them to 8.
                    const QRgba64 p = q.pixelColor(x, y).rgba64();
                    EXPECT_EQ(p.blue(), sample(x, y, 0)) << x << "," << y;
                    EXPECT_EQ(p.green(), sample(x, y, 1)) << x << "," << y;
                    EXPECT_EQ(p.red(), sample(x, y, 2)) << x << "," << y;
                }
            }
    }
}

TEST(QtPeer, BitmapsWeWriteReadTheSameInQt) {
    ScratchFolder dir;
    // A 1-bit bitmap file from 24-bit rows, and PBM files from a 1-bit DIB.
    const int w = 10, h = 3;
    // Ten pixels take 30 bytes, padded to 32 per row.
    std::vector<uint8_t> dib24(32 * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x + y) % 3 == 0) std::memset(&dib24[32 * y + 3 * x], 250, 3);
    BitmapInfo256 info{};
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    // The header asks for a 1-bit file although the rows handed to WriteDibToBmp are 24-bit. The
    // same header later describes real 1-bit rows for WriteDibToPnm.
    info.bmiHeader.biBitCount = 1;
    ASSERT_EQ(WriteDibToBmp((dir / "m.bmp").c_str(), dib24.data(), reinterpret_cast<BITMAPINFO*>(&info)), 1);
    // DIB rows are bottom-up: picture row y is DIB row h - 1 - y.
    auto bright = [&](int x, int y) { return (x + (h - 1 - y)) % 3 == 0; };
    // Pixels stored as 250 must come back as 255, since one bit leaves only black and white.
    // Picture row 0 is DIB row 2, so its bright pixels are x = 1, 4 and 7.
    ExpectSame(Load(dir / "m.bmp"), w, h, false, [&](int x, int y, int) { return bright(x, y) ? 255 : 0; });

    // Ten bits fit in two bytes, and padding makes each row 4.
    std::vector<uint8_t> dib1(4 * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x + y) % 3 == 0) dib1[4 * y + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    // The bits follow the same pattern as the 24-bit rows, but the expected values are the reverse
    // of the BMP's.
    for (int text : {1, 0}) {
        const std::string path = dir / (text ? "t.pbm" : "b.pbm");
        ASSERT_EQ(WriteDibToPnm(path.c_str(), dib1.data(), reinterpret_cast<BITMAPINFO*>(&info), text), 1);
        SCOPED_TRACE(path);
        // A set bit is a black pixel.
        ExpectSame(Load(path), w, h, false, [&](int x, int y, int) { return bright(x, y) ? 0 : 255; });
    }
}

TEST(QtPeer, FilesQtWritesReadTheSameInOurs) {
    ScratchFolder dir;
    QImage colour(9, 4, QImage::Format_RGB888);
    QImage grey(9, 4, QImage::Format_Grayscale8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x) {
            // qRgb takes red first, while Pattern counts channels from blue.
            colour.setPixel(x, y, qRgb(Pattern(x, y, 2), Pattern(x, y, 1), Pattern(x, y, 0)));
            grey.scanLine(y)[x] = Pattern(x, y, 0);
        }
    struct Case {
        const char* name;
        const char* format;
        bool colour;
        int tolerance;
    } cases[] = {
        {"c.bmp", "BMP", true, 0},  {"c.png", "PNG", true, 0},  {"g.png", "PNG", false, 0},
        {"c.ppm", "PPM", true, 0},  {"g.pgm", "PGM", false, 0}, {"g.bmp", "BMP", false, 0},
    };
    for (const auto& c : cases) {
        const std::string path = dir / c.name;
        // The format is named outright, so it does not depend on how Qt reads the file's suffix.
        ASSERT_TRUE((c.colour ? colour : grey).save(QString::fromStdString(path), c.format)) << c.name;
        FileTestImage image;
        ASSERT_EQ(image.Init(16), 1);
        ASSERT_GT(image.LoadFile(path.c_str()), 0) << c.name;
        SCOPED_TRACE(c.name);
        // The depth is taken from the loaded header, because the file and not the test decides it.
        const int bitCount = image.GetBmpInfo()->bmiHeader.biBitCount;
        if (!c.colour && bitCount == 8) {
            ExpectPicture(image, 9, 4, 8, Pattern, c.tolerance);
        } else {
            // Qt may store grey as colour; then all three channels are grey.
            ExpectPicture(image, 9, 4, 24,
                          [&](int x, int y, int ch) { return Pattern(x, y, c.colour ? ch : 0); },
                          c.tolerance);
        }
    }
    // JPEG, colour and grey, within a tolerance.
    QImage smooth(16, 16, QImage::Format_RGB888);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) smooth.setPixel(x, y, qRgb(Smooth(x, y, 2), Smooth(x, y, 1), Smooth(x, y, 0)));
    ASSERT_TRUE(smooth.save(QString::fromStdString(dir / "q.jpg"), "JPG", 95));
    FileTestImage image;
    ASSERT_EQ(image.Init(16), 1);
    ASSERT_EQ(image.LoadFile((dir / "q.jpg").c_str()), 3);
    // Lossy coding needs a tolerance here. It is well below the 30 between channels, so swapped
    // red and blue would still fail.
    ExpectPicture(image, 16, 16, 24, Smooth, 10);
}

}  // namespace
