#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "image_test_support.h"
#include "platform/draw_surface.h"

namespace {

// A 3 x 2 grey picture, rows padded to 4 bytes.
void FillGrey3x2(TestImage& image) {
    ASSERT_TRUE(image.Describe(3, 2, 8));
    const BYTE pixels[8] = {10, 11, 12, 0, 20, 21, 22, 0};
    std::memcpy(image.GetImageBuff(), pixels, sizeof(pixels));
}

TEST(ImageDisplay, WindowsImageReversesRowsAndKeepsTheObjectsPixels) {
    TestImage image;
    ASSERT_EQ(image.Init(64), 1);
    FillGrey3x2(image);

    const BYTE* copy = image.GetWindowsImage();
    ASSERT_NE(copy, nullptr);
    const BYTE expected[8] = {20, 21, 22, 0, 10, 11, 12, 0};
    EXPECT_EQ(std::memcmp(copy, expected, 8), 0);

    // Identity tables change nothing; a table entry 10 -> 20 changes the
    // copy only.
    image.SetUseLut(1);
    copy = image.GetWindowsImage();
    EXPECT_EQ(std::memcmp(copy, expected, 8), 0);
    std::vector<int> table(256);
    for (int i = 0; i < 256; ++i) table[i] = i;
    table[10] = 20;
    ASSERT_EQ(image.SetLut(table.data(), 4), 1);
    copy = image.GetWindowsImage();
    EXPECT_EQ(copy[4], 20);
    EXPECT_EQ(copy[5], 11);
    EXPECT_EQ(image.GetImageBuff()[0], 10);
}

TEST(ImageDisplay, ColourCopyUsesBlueGreenRedTablesPerChannel) {
    TestImage image;
    ASSERT_EQ(image.Init(64), 1);
    ASSERT_TRUE(image.Describe(1, 2, 24));  // rows of 3 bytes padded to 4
    const BYTE pixels[8] = {1, 2, 3, 0, 4, 5, 6, 0};
    std::memcpy(image.GetImageBuff(), pixels, sizeof(pixels));
    image.SetUseLut(1);
    std::vector<int> red(256), green(256), blue(256);
    for (int i = 0; i < 256; ++i) {
        red[i] = i + 100;
        green[i] = i + 50;
        blue[i] = 300;  // saturates
    }
    image.SetLutR(red.data());
    image.SetLutG(green.data());
    image.SetLutB(blue.data());
    const BYTE* copy = image.GetWindowsImage();
    ASSERT_NE(copy, nullptr);
    const BYTE expected[8] = {255, 55, 106, 0, 255, 52, 103, 0};
    EXPECT_EQ(std::memcmp(copy, expected, 8), 0);
}

TEST(ImageDisplay, WindowsImageRefusesADescriptionLargerThanTheBuffer) {
    TestImage image;
    ASSERT_EQ(image.Init(64), 1);
    ASSERT_TRUE(image.Describe(100, 100, 24));  // the buffer holds 64 bytes
    EXPECT_EQ(image.GetWindowsImage(), nullptr);
    // A caller's own picture is taken as described.
    std::vector<BYTE> picture(300 * 100, 7);
    const BYTE* copy = image.GetWindowsImage(picture.data(), image.GetBmpInfo());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy[300 * 100 - 1], 7);
}

TEST(ImageDisplay, Windows16BitImageNeedsTheFlagAndUsesTheWidenedRows) {
    TestImage image;
    ASSERT_EQ(image.Init(64), 1);
    ASSERT_TRUE(image.Describe(3, 2, 8));  // 16-bit rows of 4 samples
    uint16_t* deep = image.Get16BitImageBuff();
    const uint16_t samples[8] = {1000, 1001, 1002, 0, 2000, 2001, 2002, 0};
    std::memcpy(deep, samples, sizeof(samples));
    EXPECT_EQ(image.GetWindows16BitImage(), nullptr);

    image.Set16BitFlag(1);
    const uint16_t* copy = image.GetWindows16BitImage();
    ASSERT_NE(copy, nullptr);
    const uint16_t reversed[8] = {2000, 2001, 2002, 0, 1000, 1001, 1002, 0};
    EXPECT_EQ(std::memcmp(copy, reversed, sizeof(reversed)), 0);

    // The 8-bit parameters scaled by 256: brightness 1 adds 256.
    image.SetUseLut(1);
    ASSERT_EQ(image.SetLutBrightness(1, 4), 1);
    copy = image.GetWindows16BitImage();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy[0], 2256);
    EXPECT_EQ(copy[6], 1258);
    EXPECT_EQ(deep[0], 1000);
}

struct ConvertCase {
    int windowBits;
    int saturate;
    uint16_t sample;
    BYTE expected;
};

TEST(ImageDisplay, Convert16to8TakesABitWindow) {
    const ConvertCase cases[] = {
        {4, 1, 4095, 255}, {4, 1, 16, 1},          {4, 0, 8191, 255}, {4, 0, 8192, 0},
        {8, 0, 300, 44},   {8, 1, 300, 255},       {6, 0, 1020, 255}, {6, 1, 1023, 255},
        {6, 0, 4, 1},      {-24, 0, 0xABCD, 0xCD},  // shift 32 modulo 32 = 0
    };
    for (const auto& c : cases) {
        TestImage image;
        ASSERT_EQ(image.Init(64), 1);
        ASSERT_TRUE(image.Describe(3, 2, 24));  // rows of 12 bytes, 12 samples
        uint16_t* deep = image.Get16BitImageBuff();
        for (int i = 0; i < 24; ++i) deep[i] = (i % 12 < 9) ? c.sample : 0;
        ASSERT_EQ(image.Convert16to8BitImage(c.windowBits, c.saturate), 1);
        const BYTE* out = image.GetImageBuff();
        EXPECT_EQ(out[0], c.expected) << c.windowBits << "/" << c.saturate << "/" << c.sample;
        EXPECT_EQ(out[12 + 8], c.expected) << "last sample of row 1";
        EXPECT_EQ(image.Is16BitImage(), 0);  // the flag is left alone
    }
}

TEST(ImageDisplay, Convert16to8GrowsTheImageBufferButNeverReadsPastTheDeepOne) {
    TestImage image;
    ASSERT_EQ(image.Init(8), 1);  // 8 bytes, 8 samples
    ASSERT_TRUE(image.Describe(2, 2, 8));
    std::memset(image.Get16BitImageBuff(), 0, 16);
    ASSERT_EQ(image.Convert16to8BitImage(8, 0), 1);

    ASSERT_TRUE(image.Describe(4, 4, 8));  // 16 samples, more than the deep buffer holds
    EXPECT_EQ(image.Convert16to8BitImage(8, 0), 0);
    ASSERT_NE(image.ReAllocate16BitBuffer(32, 0), nullptr);
    EXPECT_EQ(image.Convert16to8BitImage(8, 0), 1);
    EXPECT_GE(image.GetImageBufferSize(), 16);
}

// A picture 4 x 3 grey with distinct values, bound to a headless window.
class DrawImageTest : public ::testing::Test {
protected:
    static constexpr HWND kWindow = 0x4D21;
    void SetUp() override {
        surface_ = std::make_shared<kdx::MemoryDrawSurface>(20, 12, 0xFFFFFFu);
        kdx::BindDrawSurface(kWindow, surface_);
        ASSERT_EQ(image_.Init(64), 1);
        ASSERT_TRUE(image_.Describe(4, 3, 8));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                image_.GetImageBuff()[y * 4 + x] = static_cast<BYTE>(10 * y + x);
    }
    void TearDown() override { kdx::UnbindDrawSurface(kWindow); }
    // The grey value shown at a window pixel (palette is the grey ramp).
    int Shown(int x, int y) const { return static_cast<int>(surface_->Pixel(x, y) & 0xFF); }

    std::shared_ptr<kdx::MemoryDrawSurface> surface_;
    TestImage image_;
};

TEST_F(DrawImageTest, DrawsTheWholePictureScaledAtItsOrigin) {
    ASSERT_EQ(image_.DrawImage(kWindow, 1, 2, 2.0, nullptr), 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(Shown(1 + 2 * x, 2 + 2 * y), 10 * y + x);
            EXPECT_EQ(Shown(2 + 2 * x, 3 + 2 * y), 10 * y + x);
        }
    EXPECT_EQ(surface_->Pixel(0, 2), 0xFFFFFFu);  // left of the origin
    EXPECT_EQ(surface_->Pixel(9, 2), 0xFFFFFFu);  // right of the picture
    const RECT clip = surface_->LastClip();
    EXPECT_EQ(clip.left, 1);
    EXPECT_EQ(clip.top, 2);
    EXPECT_EQ(clip.right, 1 + 6 + 2);
    EXPECT_EQ(clip.bottom, 2 + 4 + 2);
}

TEST_F(DrawImageTest, SourceRectanglesAreClampedToThePicture) {
    // Wider than the picture: drawn up to the last column.
    RECT wide{2, 1, 50, 2};
    ASSERT_EQ(image_.DrawImage(kWindow, 0, 0, 1.0, &wide), 1);
    EXPECT_EQ(Shown(0, 0), 12);
    EXPECT_EQ(Shown(1, 0), 13);
    EXPECT_EQ(Shown(0, 1), 22);
    EXPECT_EQ(Shown(2, 0), 255);

    // left = right: a two-pixel strip starting one column to the left.
    surface_->Fill(0xFFFFFFu);
    RECT strip{2, 0, 2, 2};
    ASSERT_EQ(image_.DrawImage(kWindow, 0, 0, 1.0, &strip), 1);
    EXPECT_EQ(Shown(0, 0), 1);
    EXPECT_EQ(Shown(1, 0), 2);
    EXPECT_EQ(Shown(0, 2), 21);
    EXPECT_EQ(Shown(2, 0), 255);
}

TEST_F(DrawImageTest, RefusesWithoutWindowZoomOrPicture) {
    EXPECT_EQ(image_.DrawImage(0x7777, 0, 0, 1.0, nullptr), 0);
    EXPECT_EQ(image_.DrawImage(kWindow, 0, 0, 0.0, nullptr), 0);
    EXPECT_EQ(image_.DrawImage(kWindow, 0, 0, -1.0, nullptr), 0);
    EXPECT_EQ(surface_->StretchCount(), 0);
    CImageData empty;
    EXPECT_EQ(empty.DrawImage(kWindow, 0, 0, 1.0, nullptr), 0);
    // A description larger than the object's buffer is not drawn from it.
    ASSERT_TRUE(image_.Describe(100, 100, 24));
    EXPECT_EQ(image_.DrawImage(kWindow, 0, 0, 1.0, nullptr), 0);
    EXPECT_EQ(surface_->StretchCount(), 0);
}

TEST_F(DrawImageTest, StretchNeverReadsOutsideTheDib) {
    // A source rectangle beyond the DIB and a palette index beyond the
    // palette both draw nothing for those pixels.
    BitmapInfo256 info{};
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biBitCount = 8;
    info.bmiHeader.biClrUsed = 2;
    info.bmiColors[1] = RGBQUAD{9, 9, 9, 0};
    const BYTE bits[8] = {1, 200, 0, 0, 1, 1, 0, 0};
    surface_->Fill(0x123456u);
    const int rows = surface_->StretchDib(0, 0, 8, 8, -2, -2, 8, 8, bits,
                                          reinterpret_cast<const BITMAPINFO*>(&info));
    EXPECT_EQ(rows, 2);
    // The rectangle's top row is DIB row 5: rows 5 and 4 of the window show
    // DIB rows 0 and 1, columns 2 and 3 show DIB columns 0 and 1.
    EXPECT_EQ(surface_->Pixel(0, 0), 0x123456u);
    EXPECT_EQ(surface_->Pixel(2, 7), 0x123456u);
    EXPECT_EQ(surface_->Pixel(2, 5), 0x090909u);
    EXPECT_EQ(surface_->Pixel(3, 5), 0u);  // index 200: past the palette
    EXPECT_EQ(surface_->Pixel(3, 4), 0x090909u);
    EXPECT_EQ(surface_->Pixel(4, 4), 0x123456u);
}

}  // namespace
