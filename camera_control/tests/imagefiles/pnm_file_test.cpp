/*
 * Pictures of known pixel values go through WriteDibToPnm and ReadPnmToDib, and each direction is
 * also held against text that does not depend on the other. Writer output is compared with literal
 * file contents, then ReadPnmInto loads files into a CImageData and ExpectPicture checks size,
 * depth and pixels. Hand-written files cover what the writer does not produce: comments, CR LF,
 * packed digits, an optional maximum value in bitmaps, and damaged input. Both functions answer 1
 * for success and 0 for refusal. Each test works in its own ScratchFolder, so file names can
 * repeat between tests.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "camera_control/files/pnm_file.h"
#include "imagefiles_test_support.h"

namespace {

// The request comes from the same image whose buffer and header are passed, so a picture larger
// than the present buffer can be given room in that image. It is a local and has to outlive only
// the call.
int ReadPnmInto(CImageData& image, const std::string& path) {
    ImageBufferRequest request = image.MakeBufferRequest();
    return ReadPnmToDib(path.c_str(), image.GetImageBuff(), image.GetBmpInfo(), &request);
}

// On a picture 10 pixels wide the values count up in reading order: row 0 is 0 to 9 and row 1 is
// 10 to 19, so a swapped row or a skipped pixel shows in the text.
uint8_t Grey(int x, int y, int) { return static_cast<uint8_t>(10 * y + x); }

// The line count runs over the whole picture, not per row: the second text line holds 8 and 9 from
// row 0 and then 10 to 15 from row 1. Twenty values leave four on the last line, which ends in a
// tab without a line end.
TEST(PnmFile, TextGreyRunsEightValuesToALineAcrossRowEnds) {
    ScratchFolder dir;
    CImageData image;
    SetPicture(image, 10, 2, 8, Grey);
    ASSERT_EQ(WriteDibToPnm((dir / "t.pgm").c_str(), image.GetWindowsImage(), image.GetBmpInfo(), 1), 1);
    EXPECT_EQ(ReadText(dir / "t.pgm"),
              "P2\n# Talvern 8Bit ASCII Image (* Change Line / Pixel)\n10 2\n255\n"
              "0\t1\t2\t3\t4\t5\t6\t7\n"
              "8\t9\t10\t11\t12\t13\t14\t15\n"
              "16\t17\t18\t19\t");
}

TEST(PnmFile, TextColourWritesOnePixelALineRedFirst) {
    ScratchFolder dir;
    CImageData image;
    // The last digit is the channel, so the order is visible in the file: pixel (1, 1) has blue
    // 110, green 111 and red 112, and must appear as 112, 111, 110.
    SetPicture(image, 2, 2, 24, [](int x, int y, int c) { return static_cast<uint8_t>(100 * y + 10 * x + c); });
    ASSERT_EQ(WriteDibToPnm((dir / "t.ppm").c_str(), image.GetWindowsImage(), image.GetBmpInfo(), 1), 1);
    EXPECT_EQ(ReadText(dir / "t.ppm"),
              "P3\n# Talvern 24Bit ASCII Image (* Change Line / Pixel)\n2 2\n255\n"
              "2\t1\t0\n12\t11\t10\n102\t101\t100\n112\t111\t110\n");
}

TEST(PnmFile, BinaryHeadersAndRoundTripOfEveryVariant) {
    ScratchFolder dir;
    struct Case {
        int bitCount, text;
        const char* header;
    } cases[] = {
        {8, 0, "P5\n# Talvern 8Bit Binary Image\n7 5\n255\n"},
        {24, 0, "P6\n# Talvern 24Bit Binary Image\n7 5\n255\n"},
        {8, 1, "P2\n"},
        {24, 1, "P3\n"},
    };
    for (const auto& c : cases) {
        CImageData image;
        SetPicture(image, 7, 5, c.bitCount, Pattern);
        const std::string path = dir / "r.pnm";
        ASSERT_EQ(WriteDibToPnm(path.c_str(), image.GetWindowsImage(), image.GetBmpInfo(), c.text), 1);
        const std::string text = ReadText(path);
        // Only the start of the file is compared. For the text variants that is just the magic
        // number, as their full layout has tests of its own.
        EXPECT_EQ(text.compare(0, std::strlen(c.header), c.header), 0) << text.substr(0, 60);
        if (!c.text) {
            // Binary rows are written without DIB padding: 7 x 5 pixels give 35 bytes in grey and
            // 105 in colour. Rows padded to 4 bytes would give 40 and 120.
            EXPECT_EQ(text.size(), std::strlen(c.header) + 35u * (c.bitCount / 8));
        }

        CImageData back;
        ASSERT_EQ(back.Init(8), 1);
        ASSERT_EQ(ReadPnmInto(back, path), 1) << c.bitCount << " " << c.text;
        ExpectPicture(back, 7, 5, c.bitCount, Pattern);
        // A grey picture comes back with a full palette of 256 entries, a colour one with none.
        EXPECT_EQ(back.GetBmpInfo()->bmiHeader.biClrUsed, c.bitCount == 8 ? 256u : 0u);
    }
}

TEST(PnmFile, BitmapsAreWrittenWithoutMaximumValueAndReadAsGrey) {
    ScratchFolder dir;
    // A 10 x 2 one-bit DIB, bottom-up, rows of 4 bytes: top row 1100110011,
    // bottom row 0000000001.
    const uint8_t dib[8] = {0x00, 0x40, 0, 0, 0xCC, 0xC0, 0, 0};
    // BitmapInfo256 is passed as a BITMAPINFO throughout, since BITMAPINFO itself declares a
    // single colour entry. The fields left at zero here are not needed for writing a bitmap.
    BitmapInfo256 info{};
    info.bmiHeader.biWidth = 10;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biBitCount = 1;
    const auto* bmi = reinterpret_cast<const BITMAPINFO*>(&info);
    ASSERT_EQ(WriteDibToPnm((dir / "t.pbm").c_str(), dib, bmi, 1), 1);
    EXPECT_EQ(ReadText(dir / "t.pbm"),
              "P1\n# Talvern 1Bit ASCII Image (* Change Line / Pixel)\n10 2\n"
              "1\t1\t0\t0\t1\t1\t0\t0\n1\t1\t0\t0\t0\t0\t0\t0\n0\t0\t0\t1\t");
    ASSERT_EQ(WriteDibToPnm((dir / "b.pbm").c_str(), dib, bmi, 0), 1);
    // The length is given because the raster contains a zero byte, at which a plain C string would
    // end. Each row takes two bytes, not the DIB's four, and the top row CC C0 comes first.
    EXPECT_EQ(ReadText(dir / "b.pbm"),
              std::string("P4\n# Talvern 1Bit Binary Image\n10 2\n\xCC\xC0\x00\x40", 40));

    // In row 0 the set bits are x = 0, 1, 4, 5, 8 and 9. In row 1 the 0x40 of the second byte is x
    // = 9. A set bit must read as 0 and a clear one as 255, in an 8-bit picture.
    auto expected = [](int x, int y, int) -> uint8_t {
        const bool black = y == 0 ? (x % 4 < 2) : x == 9;
        return black ? 0 : 255;
    };
    for (const char* name : {"t.pbm", "b.pbm"}) {
        CImageData back;
        ASSERT_EQ(back.Init(8), 1);
        ASSERT_EQ(ReadPnmInto(back, dir / name), 1) << name;
        ExpectPicture(back, 10, 2, 8, expected);
    }
}

// A bitmap picture that tells rows and columns apart: black where set.
bool BitmapBlack(int x, int y) { return (x * 5 + y * 3) % 7 < 3 || x == y; }

// The same picture as a bottom-up one-bit DIB, rows padded to 4 bytes, a
// set bit first in its byte for the leftmost pixel.
std::vector<uint8_t> BitmapDib(int width, int height, BitmapInfo256& info) {
    // Clearing first means nothing from an earlier use of the caller's header remains.
    info = BitmapInfo256{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = 1;
    // Widths 1 to 32 all give 4 bytes, so every width used below has padding after its last pixel.
    const size_t stride = static_cast<size_t>((width + 31) / 32) * 4;
    std::vector<uint8_t> dib(stride * static_cast<size_t>(height), 0);
    // The buffer starts at zero, so only black pixels are set: x = 9 becomes 0x40 in byte 1 of its
    // row, and padding stays clear.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (BitmapBlack(x, y)) dib[(height - 1 - y) * stride + x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
    return dib;
}

// Bitmaps are read the same whether or not the writer put a maximum-value
// line ("1") after the size, as grey and colour maps have: the files this
// library writes (standard, without it) and files written with it, text and
// binary, at widths that do and do not fill their last byte.
TEST(PnmFile, BitmapsWithOrWithoutMaximumValueLineReadTheSame) {
    ScratchFolder dir;
    for (int width : {1, 7, 8, 9, 10, 17}) {
        for (int text : {1, 0}) {
            SCOPED_TRACE(testing::Message() << "width " << width << (text ? " text" : " binary"));
            const int height = 3;
            BitmapInfo256 info;
            const std::vector<uint8_t> dib = BitmapDib(width, height, info);
            const std::string standard = dir / "standard.pbm";
            ASSERT_EQ(WriteDibToPnm(standard.c_str(), dib.data(), reinterpret_cast<const BITMAPINFO*>(&info), text), 1);

            // The same file with the line added after the size, as the
            // system's own files have it.
            std::string withMaximum = ReadText(standard);
            // The 3 is the height set above and has to change with it. The header comes before the
            // pixels, so the first match is the size line.
            const std::string size = std::to_string(width) + " 3\n";
            const size_t at = withMaximum.find(size);
            ASSERT_NE(at, std::string::npos);
            withMaximum.insert(at + size.size(), "1\n");
            WriteText(dir / "maximum.pbm", withMaximum);

            for (const char* name : {"standard.pbm", "maximum.pbm"}) {
                CImageData back;
                ASSERT_EQ(back.Init(8), 1);
                ASSERT_EQ(ReadPnmInto(back, dir / name), 1) << name;
                ExpectPicture(back, width, height, 8,
                              [](int x, int y, int) -> uint8_t { return BitmapBlack(x, y) ? 0 : 255; });
            }
        }
    }
}

// Bitmaps written by hand: where a first pixel could pass for a maximum
// value, the data decide (a standard file's pixels fill the picture exactly).
TEST(PnmFile, BitmapMaximumValueLineIsToldFromAFirstPixel) {
    ScratchFolder dir;
    struct Case {
        const char* what;
        std::string text;
        int width, height;
        std::vector<uint8_t> pixels;  // top-down
    } cases[] = {
        {"text, first pixel 1 on its own line", "P1\n1 3\n1\n0\n1\n", 1, 3, {0, 255, 0}},
        {"text, maximum value then the pixels", "P1\n1 3\n1\n1\n0\n1\n", 1, 3, {0, 255, 0}},
        {"text, maximum value with CR LF and a comment", "P1\r\n# hand\r\n3 1\r\n1\r\n0\t1\t1\r\n", 3, 1,
         {255, 0, 0}},
        {"text, packed digits after the maximum value", "P1\n4 1\n1\n0110", 4, 1, {255, 0, 0, 255}},
        {"text, packed digits starting with 1", "P1\n4 1\n1001\n", 4, 1, {0, 255, 255, 0}},
        {"binary, raster that reads as \"1\\n\"", std::string("P4\n16 1\n1\n", 11), 16, 1,
         {255, 255, 0, 0, 255, 255, 255, 0, 255, 255, 255, 255, 0, 255, 0, 255}},
        {"binary, maximum value then the raster", std::string("P4\n16 1\n1\n\xF0\x0F", 13), 16, 1,
         {0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0}},
        {"binary, odd width with maximum value", std::string("P4\n9 2\n1\n\x80\x80\x00\x80", 14), 9, 2,
         {0, 255, 255, 255, 255, 255, 255, 255, 0, 255, 255, 255, 255, 255, 255, 255, 255, 0}},
    };
    // The amount of data settles each case. In a 1 x 3 text file, three digits are all pixels,
    // while a fourth means the first is the maximum. A 16 x 1 raster takes two bytes, so a maximum
    // line plus raster takes four. With fewer than four, "1\n" is itself the raster: 0x31 is
    // 00110001, giving 255, 255, 0, 0, 255, 255, 255, 0.
    for (const auto& c : cases) {
        WriteText(dir / "in.pbm", c.text);
        CImageData image;
        ASSERT_EQ(image.Init(8), 1);
        ASSERT_EQ(ReadPnmInto(image, dir / "in.pbm"), 1) << c.what;
        ExpectPicture(image, c.width, c.height, 8,
                      [&](int x, int y, int) { return c.pixels[static_cast<size_t>(y * c.width + x)]; });
    }
}

TEST(PnmFile, ReaderSkipsCommentsAndLineEndsOfEveryKind) {
    ScratchFolder dir;
    struct Case {
        const char* what;
        std::string text;
        int width, height, bitCount;
        std::vector<uint8_t> pixels;  // top-down, blue-green-red for colour
    } cases[] = {
        {"comments and CR LF", "P2\r\n# made by hand\r\n3 # width\r\n1\r\n# max\r\n255\r\n7 8 9\r\n", 3, 1, 8, {7, 8, 9}},
        {"lower-case magic and tabs", "p2\t2\t1\t15\t0\t15", 2, 1, 8, {0, 15}},
        {"plain bitmap packed without spaces", "P1\n4 1\n0110", 4, 1, 8, {255, 0, 0, 255}},
        {"colour text", "P3 1 1 255 1 2 3", 1, 1, 24, {3, 2, 1}},
        {"binary grey", std::string("P5\n2 1\n255\n\x01\x02", 13), 2, 1, 8, {1, 2}},
    };
    // Samples are kept as they stand, not stretched to 255: with a maximum of 15, the value 15
    // stays 15. Text colour is red first, so 1 2 3 is expected as 3, 2, 1.
    for (const auto& c : cases) {
        WriteText(dir / "in.pnm", c.text);
        CImageData image;
        ASSERT_EQ(image.Init(8), 1);
        ASSERT_EQ(ReadPnmInto(image, dir / "in.pnm"), 1) << c.what;
        // The row is ignored because each of these pictures has a single row.
        ExpectPicture(image, c.width, c.height, c.bitCount,
                      [&](int x, int, int ch) { return c.pixels[x * (c.bitCount / 8) + ch]; });
    }
}

TEST(PnmFile, TruncatedOrUnreadableFilesAreRefused) {
    ScratchFolder dir;
    // Short data are counted against the size: 3 x 2 binary grey needs six bytes and has four, and
    // a 9 x 2 packed bitmap needs two bytes per row, four in all, and has three. A grey map must
    // state its maximum, unlike a bitmap.
    const std::pair<const char*, std::string> cases[] = {
        {"text ends early", "P2\n3 2\n255\n1 2 3 4 5"},
        {"colour text ends early", "P3\n1 1\n255\n1 2"},
        {"binary ends early", std::string("P5\n3 2\n255\n\x01\x02\x03\x04", 15)},
        {"binary colour ends early", std::string("P6\n1 1\n255\n\x01\x02", 13)},
        {"packed bitmap ends early", std::string("P4\n9 2\n\xFF\xFF\xFF", 10)},
        {"no magic", "hello 3 2 255"},
        {"width 0", "P5\n0 2\n255\n"},
        {"sixteen-bit samples", "P2\n1 1\n65535\n300"},
        {"value above the maximum", "P2\n1 1\n15\n16"},
        {"huge width", "P5\n99999999 99999999\n255\n"},
        {"missing maximum", "P2\n3 2\n"},
    };
    for (const auto& [what, text] : cases) {
        WriteText(dir / "bad.pnm", text);
        CImageData image;
        ASSERT_EQ(image.Init(64), 1);
        EXPECT_EQ(ReadPnmInto(image, dir / "bad.pnm"), 0) << what;
    }
    // Growth refused: nothing written past the buffer.
    WriteText(dir / "big.pgm", "P5\n20 20\n255\n" + std::string(400, 'x'));
    // The file is complete, with all 400 bytes of its 20 x 20 pixels, so the failure comes from
    // the 100-byte buffer that cannot grow and not from the data.
    RefusingBuffer small(100);
    BitmapInfo256 info{};
    EXPECT_EQ(ReadPnmToDib((dir / "big.pgm").c_str(), small.data.data(),
                           reinterpret_cast<BITMAPINFO*>(&info), &small.request),
              0);
    EXPECT_TRUE(small.Untouched());
}

TEST(PnmFile, WriterRefusesOtherBitCounts) {
    ScratchFolder dir;
    CImageData image;
    SetPicture(image, 2, 2, 24, Pattern);
    BitmapInfo256 info{};
    // Working on a copy changes the bit count alone and leaves the image's own header valid. The
    // rows still hold 24-bit pixels, so the refusal has to come from the header.
    std::memcpy(&info, image.GetBmpInfo(), sizeof info);
    info.bmiHeader.biBitCount = 16;
    EXPECT_EQ(WriteDibToPnm((dir / "x.pnm").c_str(), image.GetWindowsImage(),
                            reinterpret_cast<BITMAPINFO*>(&info), 0),
              0);
    // A refused picture must not leave even an empty file behind.
    EXPECT_FALSE(fs::exists(dir / "x.pnm"));
}

}  // namespace
