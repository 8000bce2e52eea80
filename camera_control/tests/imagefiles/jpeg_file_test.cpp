/*
 * Tests the JPEG writer and reader by passing pictures through files. A picture built in an image
 * object goes to WriteDibToJpeg as its Windows image plus bitmap info, and ReadInto brings a file
 * back into a second object whose header and pixels are then checked. The progressive and CMYK
 * files come from libjpeg itself, so the reader also meets input that the writer under test did
 * not make. Both calls return 1 for success and 0 for refusal.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <functional>

#include <jpeglib.h>

#include "camera_control/files/jpeg_file.h"
#include "imagefiles_test_support.h"

namespace {

// The request has to come from the object whose buffer is passed, because the reader grows that
// buffer through it. Fetch GetImageBuff again after the call, since a pointer taken before it may
// be out of date.
int ReadInto(CImageData& image, const std::string& path) {
    ImageBufferRequest request = image.MakeBufferRequest();
    return ReadJpegToDib(path.c_str(), image.GetImageBuff(), image.GetBmpInfo(), &request);
}

// Components and their sampling factors from the frame header (SOF0).
std::vector<int> SamplingFactors(const std::vector<uint8_t>& file) {
    for (size_t i = 2; i + 10 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xC0) {
            // Counted from the marker at i, the component count is at i + 9. Each component then
            // takes three bytes (id, sampling factors, table number), so the factors of component
            // c are at i + 11 + 3 * c.
            const int components = file[i + 9];
            std::vector<int> factors;
            for (int c = 0; c < components; ++c) factors.push_back(file[i + 11 + 3 * c]);
            return factors;
        }
    return {};
}

// Flat blocks of 8 x 8: what JPEG keeps best.
uint8_t Blocks(int x, int y, int c) {
    static const uint8_t colours[4][3] = {{20, 40, 230}, {230, 40, 20}, {40, 220, 40}, {128, 128, 128}};
    // Colours are stored blue, green, red. Pixel (8, 8) gives (1 + 2 * 1) % 4 = 3, the grey entry,
    // and pixel (0, 0) gives entry 0, which is mostly red.
    return colours[((x / 8) + 2 * (y / 8)) % 4][c];
}

// Writes a JPEG with libjpeg directly, as another encoder would: `setup`
// chooses the encoder's settings after the defaults, `row` fills each row's
// samples in the file's channel order.
void WriteWithLibjpeg(const std::string& path, int w, int h, int channels, J_COLOR_SPACE space,
                      const std::function<void(jpeg_compress_struct&)>& setup,
                      const std::function<void(int y, std::vector<uint8_t>& row)>& row) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error manager must be in place before jpeg_create_compress, which already reports its
    // own errors through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = channels;
    c.in_color_space = space;
    jpeg_set_defaults(&c);
    // The order matters: jpeg_set_defaults reads the input colour space and overwrites the
    // settings, so anything `setup` chose earlier would be lost.
    setup(c);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> samples(static_cast<size_t>(channels) * w);
    while (c.next_scanline < c.image_height) {
        row(static_cast<int>(c.next_scanline), samples);
        JSAMPROW r = samples.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    // Finishing writes out what libjpeg still holds and the end marker, so it has to come before
    // the file is closed.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

TEST(JpegFile, QualityOutsideZeroToHundredIsRefused) {
    ScratchFolder dir;
    CImageData image;
    SetPicture(image, 8, 8, 24, Blocks);
    const BYTE* dib = image.GetWindowsImage();
    for (int quality : {101, -1})
        EXPECT_EQ(WriteDibToJpeg((dir / "q.jpg").c_str(), dib, image.GetBmpInfo(), quality), 0) << quality;
    // A refused quality must be noticed before the output is opened, or an empty file would be
    // left here.
    EXPECT_FALSE(fs::exists(dir / "q.jpg"));
    EXPECT_EQ(WriteDibToJpeg(nullptr, dib, image.GetBmpInfo(), 50), 0);
    EXPECT_EQ(WriteDibToJpeg((dir / "q.jpg").c_str(), nullptr, image.GetBmpInfo(), 50), 0);
    for (int quality : {0, 100})
        EXPECT_EQ(WriteDibToJpeg((dir / "q.jpg").c_str(), dib, image.GetBmpInfo(), quality), 1) << quality;
}

TEST(JpegFile, ColourRoundTripHalvesChromaAndKeepsChannelOrder) {
    ScratchFolder dir;
    CImageData image;
    SetPicture(image, 32, 16, 24, Blocks);
    ASSERT_EQ(WriteDibToJpeg((dir / "c.jpg").c_str(), image.GetWindowsImage(), image.GetBmpInfo(), 95), 1);
    // The high half of each byte is the horizontal factor and the low half the vertical one. 0x22
    // against 0x11 means one chroma sample for each 2 x 2 pixels.
    EXPECT_EQ(SamplingFactors(ReadBytes(dir / "c.jpg")), (std::vector<int>{0x22, 0x11, 0x11}));

    CImageData back;
    // Eight bytes cannot hold the 96 * 16 = 1536 of the picture, so the read succeeds only by
    // growing the buffer.
    ASSERT_EQ(back.Init(8), 1);
    ASSERT_EQ(ReadInto(back, dir / "c.jpg"), 1);
    EXPECT_EQ(back.GetBmpInfo()->bmiHeader.biClrUsed, 0u);
    EXPECT_EQ(back.GetBmpInfo()->bmiHeader.biSizeImage, 96u * 16);
    // Inside each block, away from its edges, within a small tolerance.
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 4; ++bx)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(PixelAt(back, bx * 8 + 4, by * 8 + 4, c), Blocks(bx * 8, by * 8, c), 12)
                    << bx << "," << by << "," << c;
}

TEST(JpegFile, GreyReadsIntoEightBitsWithGreyRamp) {
    ScratchFolder dir;
    CImageData image;
    // The step from 30 to about 200 lies at x = 8, on a JPEG block edge, so no block has to code
    // it and a tolerance of 6 is enough.
    auto grey = [](int x, int y, int) { return static_cast<uint8_t>(x < 8 ? 30 : 200 - y); };
    SetPicture(image, 13, 9, 8, grey);  // odd width: padded rows
    ASSERT_EQ(WriteDibToJpeg((dir / "g.jpg").c_str(), image.GetWindowsImage(), image.GetBmpInfo(), 100), 1);
    EXPECT_EQ(SamplingFactors(ReadBytes(dir / "g.jpg")), (std::vector<int>{0x11}));

    CImageData back;
    ASSERT_EQ(back.Init(8), 1);
    BITMAPINFO* info = back.GetBmpInfo();
    info->bmiColors[0].rgbRed = 99;  // the reader replaces the palette
    ASSERT_EQ(ReadInto(back, dir / "g.jpg"), 1);
    EXPECT_EQ(info->bmiHeader.biClrUsed, 256u);
    EXPECT_EQ(info->bmiColors[0].rgbRed, 0);
    EXPECT_EQ(info->bmiColors[200].rgbGreen, 200);
    ExpectPicture(back, 13, 9, 8, grey, 6);
}

// A progressive colour picture keeps whole-image coefficient buffers of
// twice its size while it decodes: a large one still reads whole within
// the memory the reader lets libjpeg take.
TEST(JpegFile, LargeProgressiveColourPictureReads) {
    ScratchFolder dir;
    const int w = 2048, h = 2048;
    WriteWithLibjpeg(
        dir / "progressive.jpg", w, h, 3, JCS_RGB,
        [](jpeg_compress_struct& c) {
            jpeg_set_quality(&c, 95, TRUE);
            // Full chroma resolution makes the coefficient buffers as large as they get: 2048 *
            // 2048 * 3 coefficients of two bytes are 24 MiB.
            for (int k = 0; k < 3; ++k) c.comp_info[k].h_samp_factor = c.comp_info[k].v_samp_factor = 1;
            jpeg_simple_progression(&c);
        },
        [](int y, std::vector<uint8_t>& row) {
            for (size_t x = 0; x < row.size() / 3; ++x)
                for (int k = 0; k < 3; ++k) row[3 * x + k] = Blocks(static_cast<int>(x), y, 2 - k);  // red first
        });
    CImageData image;
    ASSERT_EQ(image.Init(16), 1);
    ASSERT_EQ(ReadInto(image, dir / "progressive.jpg"), 1);
    const BITMAPINFOHEADER& info = image.GetBmpInfo()->bmiHeader;
    EXPECT_EQ(info.biWidth, w);
    EXPECT_EQ(info.biHeight, h);
    // Four pixels from the right end of the last row, which is correct only if decoding reached
    // the end. Rows of 3 * 2048 bytes need no padding. Block (255, 255) gives (255 + 510) % 4 = 1,
    // so 230, 40, 20 is expected.
    const BYTE* last = image.GetImageBuff() + (size_t{h} - 1) * 3 * w + 3 * (w - 4);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(last[k], Blocks(w - 4, h - 1, k), 4) << k;
}

TEST(JpegFile, OtherChannelCountsAndBrokenFilesAreRefused) {
    ScratchFolder dir;
    // A CMYK JPEG written with libjpeg directly.
    WriteWithLibjpeg(
        dir / "cmyk.jpg", 8, 8, 4, JCS_CMYK, [](jpeg_compress_struct&) {},
        [](int, std::vector<uint8_t>& row) { std::fill(row.begin(), row.end(), uint8_t{100}); });
    CImageData image;
    SetPicture(image, 64, 64, 24, Blocks);
    ASSERT_EQ(WriteDibToJpeg((dir / "full.jpg").c_str(), image.GetWindowsImage(), image.GetBmpInfo(), 90), 1);
    std::vector<uint8_t> bytes = ReadBytes(dir / "full.jpg");
    bytes.resize(bytes.size() / 2);
    WriteBytes(dir / "cut.jpg", bytes);
    WriteText(dir / "text.jpg", "not a picture");

    for (const char* name : {"cmyk.jpg", "cut.jpg", "text.jpg", "none.jpg"}) {
        CImageData back;
        // The full 64 x 64 picture needs 192 * 64 = 12288 bytes, so a lack of room cannot be what
        // makes these reads fail. No file named none.jpg is written, which covers a missing file.
        ASSERT_EQ(back.Init(16384), 1);
        EXPECT_EQ(ReadInto(back, dir / name), 0) << name;
    }
    // Growth refused: nothing written past the buffer.
    RefusingBuffer small(100);
    BitmapInfo256 info{};
    EXPECT_EQ(ReadJpegToDib((dir / "full.jpg").c_str(), small.data.data(),
                            reinterpret_cast<BITMAPINFO*>(&info), &small.request),
              0);
    // This covers the 100 bytes offered as well as the guard, so the reader may not even begin a
    // row before its request to grow is granted.
    EXPECT_TRUE(small.Untouched());
}

}  // namespace
