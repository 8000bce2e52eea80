/*
 * Checks loading and saving of files without any header of their own, for which the caller states
 * the offset, size and layout. The 8-bit loaders fill the ordinary buffer and the 16-bit ones the
 * deep buffer, both with padded rows in blue, green, red order, while saved files are packed and
 * red first. The mosaic tests build a small sensor picture, turn it with OrientImage, write it out
 * and compare the loaded image with the demosaiced original turned the same way. Sizes that do not
 * fit the file are expected to be refused.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "imagefiles_test_support.h"
#include "image_core/orientation.h"

namespace {

// Writes each sample low byte first and keeps just its low 16 bits, so the expected bytes do not
// depend on the machine.
std::vector<uint8_t> LE16(const std::vector<int>& samples) {
    std::vector<uint8_t> out;
    for (int s : samples) {
        out.push_back(static_cast<uint8_t>(s));
        out.push_back(static_cast<uint8_t>(s >> 8));
    }
    return out;
}

TEST(RawFile, InterleavedColourPlacesRedGreenBlueAsBlueGreenRedInPaddedRows) {
    ScratchFolder dir;
    // A 4-byte header, then 3 x 2 pixels of 3 bytes: red, green, blue.
    std::vector<uint8_t> file = {9, 9, 9, 9};
    for (int p = 0; p < 6; ++p)
        for (int c = 0; c < 3; ++c) file.push_back(static_cast<uint8_t>(10 * (c + 1) + p));
    WriteBytes(dir / "c.raw", file);
    FileTestImage image;
    ASSERT_EQ(image.Init(4), 1);
    // Sets a mode that the load has to put back to 0, as checked at the end.
    image.GeometricConvertion(2);
    // The offset of 4 skips the four 9s; were it ignored, a 9 would turn up among the first
    // pixels.
    ASSERT_EQ(image.LoadRawFile((dir / "c.raw").c_str(), 4, 3, 2, 3, 1), 1);
    const BYTE* buf = image.GetImageBuff();
    EXPECT_EQ(buf[0], 30);  // blue = third byte
    EXPECT_EQ(buf[1], 20);
    EXPECT_EQ(buf[2], 10);
    EXPECT_EQ(buf[9], 0);  // row of 9 bytes padded to 12
    // Row 1 starts at byte 12 with pixel 3, whose bytes are 13, 23 and 33, so blue is 33 and red
    // 13.
    EXPECT_EQ(buf[12], 33);
    EXPECT_EQ(buf[14], 13);
    const BITMAPINFOHEADER& h = image.GetBmpInfo()->bmiHeader;
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biSizeImage, 24u);
    EXPECT_EQ(h.biXPelsPerMeter, 2048);
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_EQ(image.GetCurrentGeometricMode(), 0);
}

TEST(RawFile, LayoutsOfOneTwoAndThreeBytesAPixel) {
    ScratchFolder dir;
    struct Case {
        const char* what;
        // When interleaved is 0, the file holds one complete plane after another instead of whole
        // pixels.
        int bytesPerPixel, interleaved;
        std::vector<uint8_t> file;       // 2 x 1 pixels
        int bitCount;
        std::vector<uint8_t> expected;   // first row of the buffer
    } cases[] = {
        {"grey", 1, 1, {5, 6}, 8, {5, 6}},
        {"two bytes: red, green", 2, 1, {1, 2, 3, 4}, 24, {0, 2, 1, 0, 4, 3}},
        {"four bytes, the fourth ignored", 4, 1, {1, 2, 3, 99, 4, 5, 6, 99}, 24, {3, 2, 1, 6, 5, 4}},
        {"planar: blue, green, red planes", 3, 0, {1, 2, 3, 4, 5, 6}, 24, {1, 3, 5, 2, 4, 6}},
    };
    for (const auto& c : cases) {
        WriteBytes(dir / "l.raw", c.file);
        FileTestImage image;
        ASSERT_EQ(image.Init(64), 1);
        // With the buffer full of 0xEE, the zero blue of the two-byte layout passes only if the
        // loader really writes it.
        std::memset(image.GetImageBuff(), 0xEE, 64);
        ASSERT_EQ(image.LoadRawFile((dir / "l.raw").c_str(), 0, 2, 1, c.bytesPerPixel, c.interleaved), 1)
            << c.what;
        EXPECT_EQ(image.GetBmpInfo()->bmiHeader.biBitCount, c.bitCount) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(image.GetImageBuff(), image.GetImageBuff() + c.expected.size()),
                  c.expected)
            << c.what;
        // Grey pictures need a palette to be displayed, and the loader has to supply one in which
        // entry i is the grey i.
        if (c.bitCount == 8) {
            EXPECT_EQ(image.GetBmpInfo()->bmiColors[9].rgbRed, 9);
        }
    }
}

TEST(RawFile, SizesAndLayoutsThatDoNotFitAreRefused) {
    ScratchFolder dir;
    WriteBytes(dir / "s.raw", std::vector<uint8_t>(24, 1));  // 4 x 3 pixels of 2 bytes
    // The file holds exactly 4 x 3 x 2 = 24 bytes. A width of 5 needs 30, and an offset of 1 needs
    // 25, a single byte too many. 100000 x 100000 exceeds 32 bits, so a size computed in that
    // width would come out far too small.
    struct Case {
        const char* what;
        int header, width, height, perPixel, interleaved;
    } cases[] = {
        {"planar with two bytes a pixel", 0, 4, 3, 2, 0},
        {"longer than the file", 0, 5, 3, 2, 1},
        {"header pushes the data past the end", 1, 4, 3, 2, 1},
        {"negative header", -1, 4, 3, 2, 1},
        {"width 0", 0, 0, 3, 2, 1},
        {"height 0", 0, 4, 0, 2, 1},
        {"no bytes a pixel", 0, 4, 3, 0, 1},
        {"more than the buffers take", 0, 100000, 100000, 1, 1},
    };
    for (const auto& c : cases) {
        FileTestImage image;
        ASSERT_EQ(image.Init(64), 1);
        EXPECT_EQ(image.LoadRawFile((dir / "s.raw").c_str(), c.header, c.width, c.height, c.perPixel,
                                    c.interleaved),
                  0)
            << c.what;
        EXPECT_EQ(image.LoadRawwFile((dir / "s.raw").c_str(), c.header, c.width, c.height,
                                     c.perPixel, c.interleaved),
                  0)
            << c.what;
    }
    FileTestImage image;
    ASSERT_EQ(image.Init(64), 1);
    // The same file is accepted once the numbers fit: 24 bytes are 12 pixels of two bytes, or 12
    // samples of 16 bits for the call after it.
    EXPECT_EQ(image.LoadRawFile((dir / "s.raw").c_str(), 0, 4, 3, 2, 1), 1);
    EXPECT_EQ(image.LoadRawwFile((dir / "s.raw").c_str(), 0, 4, 3, 1, 1), 1);
    EXPECT_EQ(image.LoadRawFile((dir / "missing.raw").c_str(), 0, 1, 1, 1, 1), 0);
    // Without Init there is no buffer to fill, so arguments that worked above are refused.
    CImageData idle;
    EXPECT_EQ(idle.LoadRawFile((dir / "s.raw").c_str(), 0, 4, 3, 2, 1), 0);
}

TEST(RawFile, SixteenBitFilesFillTheDeepBuffer) {
    ScratchFolder dir;
    // 2 x 2 pixels of three samples, red first; then the same as planes.
    WriteBytes(dir / "i.raww", LE16({1, 2, 3, 4, 5, 6, 7, 8, 9, 1000, 2000, 65535}));
    WriteBytes(dir / "p.raww", LE16({1, 2, 3, 4, 5, 6, 7, 8, 9, 1000, 2000, 65535}));
    FileTestImage image;
    ASSERT_EQ(image.Init(4), 1);
    ASSERT_EQ(image.LoadRawwFile((dir / "i.raww").c_str(), 0, 2, 2, 3, 1), 1);
    EXPECT_EQ(image.Is16BitImage(), 1);
    // Channel 0 is blue, the third sample of the pixel in a file that is red first.
    EXPECT_EQ(Sample16At(image, 0, 0, 0), 3);
    EXPECT_EQ(Sample16At(image, 0, 0, 2), 1);
    EXPECT_EQ(Sample16At(image, 1, 1, 0), 65535);
    EXPECT_EQ(Sample16At(image, 1, 1, 2), 1000);
    // The header goes on describing three channels of 8 bits; only the flag tells that the samples
    // are deep.
    EXPECT_EQ(image.GetBmpInfo()->bmiHeader.biBitCount, 24);

    ASSERT_EQ(image.LoadRawwFile((dir / "p.raww").c_str(), 0, 2, 2, 3, 0), 1);
    // Read as planes, the samples 1 to 4 are blue, 5 to 8 green and the last four red, so the same
    // bytes give another picture.
    EXPECT_EQ(Sample16At(image, 0, 0, 0), 1);     // blue plane first
    EXPECT_EQ(Sample16At(image, 0, 0, 1), 5);
    EXPECT_EQ(Sample16At(image, 1, 1, 2), 65535);

    // The 8-bit loader leaves the 16-bit flag as it is.
    WriteBytes(dir / "g.raw", {1, 2, 3, 4});
    ASSERT_EQ(image.LoadRawFile((dir / "g.raw").c_str(), 0, 2, 2, 1, 1), 1);
    EXPECT_EQ(image.Is16BitImage(), 1);
}

TEST(RawFile, SavedFilesAreTopDownRedFirstAndReadBack) {
    ScratchFolder dir;
    FileTestImage image;
    SetPicture(image, 5, 3, 24, Pattern);
    ASSERT_EQ(image.SaveRawFile((dir / "o").c_str()), 1);
    const std::vector<uint8_t> bytes = ReadBytes(dir / "o.raw");
    // 5 x 3 x 3 = 45 bytes: the row padding of the buffer is not written.
    ASSERT_EQ(bytes.size(), 45u);
    EXPECT_EQ(bytes[0], Pattern(0, 0, 2));
    EXPECT_EQ(bytes[2], Pattern(0, 0, 0));
    // The last byte is the blue of the bottom right pixel, which settles both the row order and
    // the colour order.
    EXPECT_EQ(bytes[44], Pattern(4, 2, 0));

    FileTestImage back;
    ASSERT_EQ(back.Init(4), 1);
    ASSERT_EQ(back.LoadRawFile((dir / "o.raw").c_str(), 0, 5, 3, 3, 1), 1);
    ExpectPicture(back, 5, 3, 24, Pattern);

    // The display tables apply when the LUT is in use.
    int table[256];
    // An inverting table makes it plain whether the saved bytes went through it.
    for (int i = 0; i < 256; ++i) table[i] = 255 - i;
    ASSERT_EQ(image.SetLut(table, 0), 1);
    image.SetUseLut(1);
    ASSERT_EQ(image.SaveRawFile((dir / "l.raw").c_str()), 1);
    EXPECT_EQ(ReadBytes(dir / "l.raw")[0], 255 - Pattern(0, 0, 2));
}

TEST(RawFile, SixteenBitSaveShiftsDownAndReversesColour) {
    ScratchFolder dir;
    WriteBytes(dir / "in.raww", LE16({64, 128, 192, 640, 1280, 1920, 6400, 12800, 19200}));  // 3 x 1
    FileTestImage image;
    ASSERT_EQ(image.Init(4), 1);
    ASSERT_EQ(image.LoadRawwFile((dir / "in.raww").c_str(), 0, 3, 1, 3, 1), 1);
    // With the third argument 0 the samples are written as they are. Colour is reversed once on
    // loading and once on saving, so the file equals its source.
    ASSERT_EQ(image.SaveRawwFile((dir / "plain").c_str(), 10, 0, nullptr), 1);
    EXPECT_EQ(ReadBytes(dir / "plain.raww"), ReadBytes(dir / "in.raww"));
    // With 10 valid bits the samples sit at the top of 16, so the shift is 16 - 10 = 6: 64 becomes
    // 1 and 19200 becomes 300.
    ASSERT_EQ(image.SaveRawwFile((dir / "down.raww").c_str(), 10, 1, nullptr), 1);
    EXPECT_EQ(ReadBytes(dir / "down.raww"), LE16({1, 2, 3, 10, 20, 30, 100, 200, 300}));
    EXPECT_EQ(image.SaveRawwFile((dir / "bad.raww").c_str(), 17, 1, nullptr), 0);

    // An 8-bit picture has no 16-bit samples to write.
    FileTestImage flat;
    SetPicture(flat, 2, 2, 8, Pattern);
    EXPECT_EQ(flat.SaveRawwFile((dir / "flat.raww").c_str(), 16, 0, nullptr), 0);
    // A caller's bottom-up source in the 16-bit row layout (4 samples a row).
    const uint16_t source[8] = {1, 2, 0, 0, 3, 4, 0, 0};
    // A source handed in by the caller replaces the missing deep buffer. Its second row is the top
    // one, so 3, 4 come out first, and the two filler samples of each row are dropped.
    ASSERT_EQ(flat.SaveRawwFile((dir / "src.raww").c_str(), 16, 0, source), 1);
    EXPECT_EQ(ReadBytes(dir / "src.raww"), LE16({3, 4, 1, 2}));
}

// A mosaic that is not symmetric in any direction.
std::vector<uint8_t> Mosaic(uint32_t w, uint32_t h) {
    std::vector<uint8_t> m(w * h);
    // The remainder stays below 251 and fits a byte. The extra 11 for each row keeps rows from
    // being plain continuations of one another: with 8 columns, row 1 starts at 307 % 251 = 56.
    for (uint32_t i = 0; i < m.size(); ++i) m[i] = static_cast<uint8_t>((i * 37 + (i / w) * 11) % 251);
    return m;
}

TEST(RawBayerFile, TurnedMosaicGivesTheTurnedPictureOfTheFilesSize) {
    ScratchFolder dir;
    const uint32_t sw = 8, sh = 4;  // the sensor's orientation
    const std::vector<uint8_t> sensor = Mosaic(sw, sh);
    // The picture of the sensor's mosaic, packed blue, green, red.
    FileTestImage reference;
    ASSERT_EQ(reference.Init(16), 1);
    std::vector<uint8_t> picture(3 * sw * sh);
    // The demosaic runs on the mosaic as the sensor delivered it. This result, turned afterwards,
    // is the yardstick for the loader, which starts from a mosaic already turned.
    reference.BayerToRGB8to24bit(20, 0, 0, sw, sh, sensor.data(), picture.data(), nullptr, nullptr, nullptr);

    for (int code : {0, 1, 2, 4, 8, 9, 10, 12, 28, 17}) {
        // Codes that exchange rows and columns turn the 8 x 4 sensor into a file of 4 x 8, and the
        // loader is given the size of the file.
        const bool turns = OrientationTransposes(code);
        const uint32_t w = turns ? sh : sw, h = turns ? sw : sh;
        std::vector<uint8_t> file(sensor), expected(picture);
        // For code 0 the plain copies made above are already the right file and the right picture.
        if (code != 0) {
            // The last argument is the size of a pixel in bits, so the mosaic moves single bytes
            // and the picture moves whole groups of three.
            OrientImage(code, sw, sh, sensor.data(), file.data(), 8);
            OrientImage(code, sw, sh, picture.data(), expected.data(), 24);
        }
        // Inserted only after the turning, because OrientImage expects the pixels at the start;
        // the loader is told to skip 2 bytes.
        file.insert(file.begin(), {7, 7});  // a header of two bytes
        WriteBytes(dir / "m.raw", file);
        FileTestImage image;
        ASSERT_EQ(image.Init(16), 1);
        ASSERT_EQ(image.LoadRawBayerFile((dir / "m.raw").c_str(), 2, w, h, 20, 0, 0, code, nullptr,
                                         nullptr, nullptr, 1),
                  1)
            << code;
        // The expected picture is packed without padding, so pixel (x, y) starts at 3 x (y x w +
        // x).
        ExpectPicture(image, w, h, 24, [&](int x, int y, int c) { return expected[3 * (y * w + x) + c]; });
    }
}

TEST(RawBayerFile, BadArgumentsAreRefused) {
    ScratchFolder dir;
    WriteBytes(dir / "m.raw", Mosaic(8, 4));
    struct Case {
        const char* what;
        // The bit depth matters to the 16-bit loader alone; the 8-bit call below does not take it.
        int header, width, height, cameraType, orientation, bits;
    } cases[] = {
        {"camera type 0", 0, 8, 4, 0, 0, 10},      {"width 0", 0, 0, 4, 20, 0, 10},
        {"longer than the file", 0, 8, 6, 20, 0, 10}, {"negative header", -4, 8, 4, 20, 0, 10},
        {"orientation outside the table", 0, 8, 4, 20, 3, 10},
        {"more than the buffers take", 0, 60000, 60000, 20, 0, 10},
    };
    // Apart from the fault named in it, a case uses arguments that fit the 32 bytes of the file.
    for (const auto& c : cases) {
        FileTestImage image;
        ASSERT_EQ(image.Init(16), 1);
        EXPECT_EQ(image.LoadRawBayerFile((dir / "m.raw").c_str(), c.header, c.width, c.height,
                                         c.cameraType, 0, 0, c.orientation, nullptr, nullptr, nullptr, 1),
                  0)
            << c.what;
        // Read as 16-bit samples, the 32 bytes hold 8 x 2 of them.
        EXPECT_EQ(image.LoadRawwBayerFile((dir / "m.raw").c_str(), c.header, c.width, c.height / 2,
                                          c.cameraType, 0, 0, c.orientation, c.bits, 0, nullptr,
                                          nullptr, nullptr, 1),
                  0)
            << c.what;
    }
    FileTestImage image;
    ASSERT_EQ(image.Init(16), 1);
    // 8 x 2 samples fill the file exactly, so the depth alone is the reason for refusal; at least
    // 1 and at most 16 bits make sense for a 16-bit sample.
    for (int bits : {0, 17})
        EXPECT_EQ(image.LoadRawwBayerFile((dir / "m.raw").c_str(), 0, 8, 2, 20, 0, 0, 0, bits, 0,
                                          nullptr, nullptr, nullptr, 1),
                  0)
            << bits;
    EXPECT_EQ(image.LoadRawwBayerFile((dir / "m.raw").c_str(), 0, 8, 4, 20, 0, 0, 0, 10, 0,
                                      nullptr, nullptr, nullptr, 1),
              0);  // 8 x 4 samples need 64 bytes
}

TEST(RawBayerFile, SixteenBitMosaicFillsTheDeepBufferTurned) {
    ScratchFolder dir;
    const uint32_t sw = 8, sh = 4;
    std::vector<uint16_t> sensor(sw * sh);
    // Values of 10 bits are moved to the top of the sample, the largest possible being 1023 x 64 =
    // 65472. The depth of 10 passed to the demosaic and the loader matches this.
    for (uint32_t i = 0; i < sensor.size(); ++i) sensor[i] = static_cast<uint16_t>(((i * 37) % 1024) << 6);
    FileTestImage reference;
    ASSERT_EQ(reference.Init(16), 1);
    std::vector<uint16_t> picture(3 * sw * sh), expected(3 * sw * sh), file(sensor.size());
    reference.BayerToRGB16to48bit(20, 0, 0, sw, sh, sensor.data(), picture.data(), 10, 0, nullptr,
                                  nullptr, nullptr);
    // Code 1 exchanges rows and columns, so the load below passes sh as width and sw as height.
    OrientImage(1, sw, sh, sensor.data(), file.data(), 16);
    // 48 bits keep the three 16-bit samples of a pixel together while it moves.
    OrientImage(1, sw, sh, picture.data(), expected.data(), 48);
    WriteBytes(dir / "m.raww", LE16(std::vector<int>(file.begin(), file.end())));

    FileTestImage image;
    ASSERT_EQ(image.Init(16), 1);
    ASSERT_EQ(image.LoadRawwBayerFile((dir / "m.raww").c_str(), 0, sh, sw, 20, 0, 0, 1, 10, 0,
                                      nullptr, nullptr, nullptr, 1),
              1);
    EXPECT_EQ(image.Is16BitImage(), 1);
    int w = 0, h = 0;
    // The size reported is that of the turned file, 4 x 8, not that of the sensor.
    image.GetImageSize(w, h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(Sample16At(image, x, y, c), expected[3 * (y * w + x) + c]) << x << "," << y;
}

}  // namespace
