// The TIFF bitmap layer against files libtiff writes and reads.
#include <gtest/gtest.h>

#include <cstring>

#include "camera_control/files/camera_tiff_header.h"
#include "camera_control/files/tiff_bitmap.h"
#include "tiff_test_support.h"

namespace {

using tifftest::Pattern;

// Supplies the scratch folder. Loading is tested on files written straight through libtiff and
// saving is checked by reading with libtiff, so an error shared by our own reader and writer
// cannot cancel out.
class TiffBitmap : public tifftest::ScratchDir {};

TEST_F(TiffBitmap, SixteenBitGreyFile) {
    const uint32_t w = 1024, h = 1024;
    std::vector<std::vector<uint8_t>> rows(h, std::vector<uint8_t>(w * 2));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // One column adds 64 and one row adds 1, so a sample tells where it came from. Sums
            // above 65535 wrap, but the two samples checked below stay under that.
            const uint16_t v = static_cast<uint16_t>(x * 64 + y);
            std::memcpy(&rows[y][2 * x], &v, 2);
        }
    const std::string path = Path("grey16.tif");
    ASSERT_TRUE(tifftest::WriteRawTiff(path, {w, h, 16, 1, PHOTOMETRIC_MINISBLACK}, rows));

    int depth = 0;
    std::optional<DibBlock> dib = LoadTiffDib(path.c_str(), &depth);
    ASSERT_TRUE(dib);
    EXPECT_EQ(16, depth);
    // A 16-bit picture keeps an 8-bit header. The real depth is returned separately, the pixels
    // take two bytes each, and biSizeImage counts the 8-bit layout, half of the pixel bytes.
    EXPECT_EQ(8, dib->header.biBitCount);
    EXPECT_EQ(2u * 1024 * 1024, dib->pixels.size());
    EXPECT_EQ(1024u * 1024, dib->header.biSizeImage);
    EXPECT_EQ(256u * 4, DibPaletteSize(*dib));
    EXPECT_EQ(200, dib->palette[200].rgbGreen);
    // Bottom row first: the DIB's first row is the file's last.
    uint16_t v;
    // Column 5 of the DIB's first row is file row 1023: 320 + 1023 = 1343.
    std::memcpy(&v, dib->pixels.data() + 2 * 5, 2);
    EXPECT_EQ(5 * 64 + 1023, v);
    // A row is 1024 samples or 2048 bytes, so this is column 7 of the last DIB row, which is file
    // row 0 and holds 448.
    std::memcpy(&v, dib->pixels.data() + (1023 * 2048) + 2 * 7, 2);
    EXPECT_EQ(7 * 64, v);
}

TEST_F(TiffBitmap, PaletteMapsOfBothDepths) {
    std::vector<std::vector<uint8_t>> rows(2, std::vector<uint8_t>{0, 1, 2, 3});
    tifftest::RawTiffLayout layout{4, 2, 8, 1, PHOTOMETRIC_PALETTE};
    layout.mapR.assign(256, 0);
    layout.mapG.assign(256, 0);
    layout.mapB.assign(256, 0);
    layout.mapR[0] = 65535;
    layout.mapG[0] = 32768;
    layout.mapB[1] = 257;
    ASSERT_TRUE(tifftest::WriteRawTiff(Path("deep.tif"), layout, rows));
    std::optional<DibBlock> dib = LoadTiffDib(Path("deep.tif").c_str(), nullptr);
    ASSERT_TRUE(dib);
    EXPECT_EQ(255, dib->palette[0].rgbRed);
    // 16-bit entries are scaled by 257 and rounded down: 32768 / 257 is 127.5, giving 127. Taking
    // the high byte would give 128.
    EXPECT_EQ(127, dib->palette[0].rgbGreen);
    EXPECT_EQ(1, dib->palette[1].rgbBlue);

    // A map whose entries all fit a byte is taken as 8-bit values.
    layout.mapR.assign(256, 0);
    layout.mapG.assign(256, 0);
    layout.mapB.assign(256, 0);
    // The maps were cleared first because one large entry left over would make the whole map count
    // as 16-bit. Scaled that way, 200 would become 0.
    layout.mapR[3] = 200;
    ASSERT_TRUE(tifftest::WriteRawTiff(Path("flat.tif"), layout, rows));
    dib = LoadTiffDib(Path("flat.tif").c_str(), nullptr);
    ASSERT_TRUE(dib);
    EXPECT_EQ(200, dib->palette[3].rgbRed);
}

// White-is-zero grey: value 0 is white and 255 black, as other readers
// show it; the picture's values stay as stored.
TEST_F(TiffBitmap, EightBitWhiteIsZeroIsTheInvertedGreyRamp) {
    std::vector<std::vector<uint8_t>> rows(2, std::vector<uint8_t>{0, 100, 255, 7});
    ASSERT_TRUE(tifftest::WriteRawTiff(Path("w8.tif"), {4, 2, 8, 1, PHOTOMETRIC_MINISWHITE}, rows));
    int depth = 0;
    std::optional<DibBlock> dib = LoadTiffDib(Path("w8.tif").c_str(), &depth);
    ASSERT_TRUE(dib);
    EXPECT_EQ(8, depth);
    ASSERT_EQ(256u, dib->palette.size());
    // Both ends and their neighbours are checked, so a ramp that is off by one fails as well as
    // one that is not inverted.
    for (const int v : {0, 1, 100, 254, 255}) {
        EXPECT_EQ(255 - v, dib->palette[static_cast<size_t>(v)].rgbRed) << v;
        EXPECT_EQ(255 - v, dib->palette[static_cast<size_t>(v)].rgbBlue) << v;
    }
    EXPECT_EQ(100, dib->pixels[1]);
}

TEST_F(TiffBitmap, BilevelPalettes) {
    // Nine pixels take two bytes a row: 0xA5 holds the first eight and the top bit of 0x80 the
    // ninth.
    std::vector<std::vector<uint8_t>> rows(3, std::vector<uint8_t>{0xA5, 0x80});
    ASSERT_TRUE(tifftest::WriteRawTiff(Path("w.tif"), {9, 3, 1, 1, PHOTOMETRIC_MINISWHITE}, rows));
    int depth = 0;
    std::optional<DibBlock> dib = LoadTiffDib(Path("w.tif").c_str(), &depth);
    ASSERT_TRUE(dib);
    EXPECT_EQ(1, depth);
    EXPECT_EQ(1, dib->header.biBitCount);
    ASSERT_EQ(2u, dib->palette.size());
    EXPECT_EQ(255, dib->palette[0].rgbRed);
    EXPECT_EQ(0, dib->palette[1].rgbRed);
    // The bits are kept as stored; white-is-zero is expressed by the palette order alone. The
    // second file has the same bits and the opposite palette.
    EXPECT_EQ(0xA5, dib->pixels[0]);
    EXPECT_EQ(0x80, dib->pixels[1]);

    ASSERT_TRUE(tifftest::WriteRawTiff(Path("b.tif"), {9, 3, 1, 1, PHOTOMETRIC_MINISBLACK}, rows));
    dib = LoadTiffDib(Path("b.tif").c_str(), nullptr);
    ASSERT_TRUE(dib);
    EXPECT_EQ(0, dib->palette[0].rgbRed);
    EXPECT_EQ(255, dib->palette[1].rgbRed);
}

TEST_F(TiffBitmap, LayoutsTheBitmapCannotHoldAreRefused) {
    struct Case {
        const char* name;
        tifftest::RawTiffLayout layout;
    } cases[] = {
        {"rgba", {4, 2, 8, 4, PHOTOMETRIC_RGB}},
        {"planes", {4, 2, 8, 3, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE}},
        {"two-bit", {4, 2, 2, 1, PHOTOMETRIC_MINISBLACK}},
        {"twelve-bit", {4, 2, 12, 1, PHOTOMETRIC_MINISBLACK}},
        {"cmyk", {4, 2, 8, 4, PHOTOMETRIC_SEPARATED}},
    };
    for (const Case& c : cases) {
        // 64 bytes are more than the longest row here needs, which is 16 bytes for four samples of
        // four pixels, so one buffer size serves each layout.
        const std::vector<std::vector<uint8_t>> rows(2, std::vector<uint8_t>(64, 9));
        const std::string path = Path(std::string(c.name) + ".tif");
        // Writing must succeed first; otherwise the refusal below could simply come from a file
        // that was not created.
        ASSERT_TRUE(tifftest::WriteRawTiff(path, c.layout, rows)) << c.name;
        EXPECT_FALSE(LoadTiffDib(path.c_str(), nullptr)) << c.name;
    }
    EXPECT_FALSE(LoadTiffDib(Path("missing.tif").c_str(), nullptr));
}

TEST_F(TiffBitmap, ColourWriteWithTimeRecord) {
    std::optional<DibBlock> dib = CreateDib(5, 3, 24);
    ASSERT_TRUE(dib);
    const uint64_t stride = dib->RowBytes();
    ASSERT_EQ(16u, stride);
    // The loop fills the 15 colour bytes and leaves the 16th, which is padding and must not reach
    // the file.
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 15; ++x) dib->pixels[y * stride + x] = Pattern(x, y);
    CCameraTiffHeader hdr;
    const std::string path = Path("colour.tif");
    ASSERT_EQ(1, SaveDibAsTiff(path.c_str(), *dib, 1, 8, 1, &hdr));
    EXPECT_TRUE(tifftest::TiffInfoAccepts(path));

    tifftest::LibtiffPicture p = tifftest::ReadWithLibtiff(path);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(PHOTOMETRIC_RGB, p.photometric);
    EXPECT_EQ(3, p.samplesPerPixel);
    ASSERT_TRUE(p.hasVideoBorder);
    ASSERT_EQ(34u, p.videoBorder.size());
    // Record type 1 begins with 4 and is 34 bytes long.
    EXPECT_EQ(4, p.videoBorder[0]);
    // File row 0 is the DIB's last row, red first.
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 5; ++x) {
            const uint32_t dy = 2 - y;
            // Samples are reversed within a pixel: file byte 0 of row 0 is byte 2 of DIB row 2.
            EXPECT_EQ(Pattern(3 * x + 2, dy), p.rows[y][3 * x]);
            EXPECT_EQ(Pattern(3 * x + 1, dy), p.rows[y][3 * x + 1]);
            EXPECT_EQ(Pattern(3 * x, dy), p.rows[y][3 * x + 2]);
        }
}

TEST_F(TiffBitmap, FailedWritesLeaveNoFile) {
    std::optional<DibBlock> dib = CreateDib(4, 4, 8);
    ASSERT_TRUE(dib);
    EXPECT_EQ(0, SaveDibAsTiff(Path("no/such/folder/x.tif").c_str(), *dib, 1, 8, 0, nullptr));
    // An unknown compression is refused before anything is written.
    EXPECT_EQ(0, SaveDibAsTiff(Path("odd.tif").c_str(), *dib, 4242, 8, 0, nullptr));
    // Just the header's bit count is changed and the pixels stay as they were, so the refusal has
    // to come from the header.
    DibBlock wide32 = *dib;
    wide32.header.biBitCount = 32;
    EXPECT_EQ(0, SaveDibAsTiff(Path("x32.tif").c_str(), wide32, 1, 8, 0, nullptr));
    // One count covers the three attempts, so each must have cleaned up or written nothing.
    EXPECT_EQ(0u, FileCount());
}

// Lists what each requested depth becomes. Depths 3 and 64 fall to a 4-bit picture, while 16 and
// 48 become wide versions of 8 and 24.
TEST(TiffBitmapDib, CreateDibForms) {
    struct Case {
        int bits;
        int bitCount;
        bool wide;
        uint32_t colours;
        uint64_t rowBytes;  // for width 10
    } cases[] = {{1, 1, false, 2, 4},    {3, 4, false, 16, 8},   {8, 8, false, 256, 12},
                 {16, 8, true, 0, 12},   {24, 24, false, 0, 32}, {48, 24, true, 0, 32},
                 {64, 4, false, 16, 8}};
    for (const Case& c : cases) {
        std::optional<DibBlock> dib = CreateDib(10, 3, c.bits);
        ASSERT_TRUE(dib) << c.bits;
        EXPECT_EQ(c.bitCount, dib->header.biBitCount) << c.bits;
        EXPECT_EQ(c.wide, dib->wide) << c.bits;
        EXPECT_EQ(c.colours, dib->header.biClrUsed) << c.bits;
        EXPECT_EQ(c.rowBytes, dib->RowBytes()) << c.bits;
        // RowBytes describes the 8-bit layout even for a wide picture, whose storage is doubled.
        // For 48 bits, 10 pixels take 30 bytes, padded to 32, and three rows doubled make 192.
        EXPECT_EQ(c.rowBytes * 3 * (c.wide ? 2 : 1), dib->pixels.size()) << c.bits;
    }
    EXPECT_FALSE(CreateDib(0, 3, 8));
    // Rows of 300000 bytes times 100000 rows are 30 billion bytes, more than the header's 32-bit
    // size field can hold.
    EXPECT_FALSE(CreateDib(100000, 100000, 24));
}

}  // namespace
