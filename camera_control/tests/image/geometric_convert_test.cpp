/*
 * Checks the rotations, mirrorings and transposes of pictures with padded rows. A coordinate rule
 * states which source pixel a destination pixel takes for a code, and the first test holds the
 * static ImageProcess to it for five pixel layouts. Later tests pin values by hand and then go
 * through the image object, whose conversions also turn its description and remember the code.
 * Because of that memory a following conversion starts from the untransformed width and height, so
 * a caller has to supply an unturned frame again.
 */
#include "camera_control/image/geometric_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image_test_support.h"

namespace {

// Source coordinates of destination pixel (xd, yd) for a picture w x h.
bool SourceOf(int code, int w, int h, int xd, int yd, int& x, int& y) {
    // The fourteen codes form seven pairs with the same mapping. Where x comes from yd, width and
    // height change places. For a 5 x 3 picture, code 1 fills (0, 0) from x = 0, y = 3 - 1 - 0 =
    // 2.
    switch (code) {
        case 1:
        case 28:
            x = yd;
            y = h - 1 - xd;
            return true;
        case 2:
        case 24:
            x = w - 1 - xd;
            y = h - 1 - yd;
            return true;
        case 4:
        case 25:
            x = w - 1 - yd;
            y = xd;
            return true;
        case 8:
        case 18:
            x = w - 1 - xd;
            y = yd;
            return true;
        case 10:
        case 16:
            x = xd;
            y = h - 1 - yd;
            return true;
        case 9:
        case 20:
            x = yd;
            y = xd;
            return true;
        case 12:
        case 17:
            x = w - 1 - yd;
            y = h - 1 - xd;
            return true;
        // x and y stay unset here, so a caller may read them only after a true result.
        default: return false;
    }
}

struct Layout {
    int bits;
    int values;  // values (bytes or samples) a pixel
    bool wide;   // 16-bit values
};

size_t RowOf(const Layout& l, int w) {
    // The length is in values, not bytes, and includes padding, so one index formula serves both
    // widths: 5 grey pixels take 8 values at 8 bits and at 16 bits.
    return GeometricRowLength(static_cast<uint32_t>(w), l.bits);
}

TEST(GeometricConvert, EveryWorkerFollowsItsCoordinateRuleAndZeroesPadding) {
    const Layout layouts[] = {
        {8, 1, false}, {16, 1, true}, {24, 3, false}, {32, 4, false}, {48, 3, true}};
    const int codes[] = {1, 2, 4, 8, 9, 10, 12, 16, 17, 18, 20, 24, 25, 28};
    for (const auto& l : layouts) {
        for (int w : {5, 3, 1}) {
            // A single column gets four rows, so that turning it gives a row of four pixels.
            const int h = w == 1 ? 4 : 3;
            const size_t srcRow = RowOf(l, w);
            // Values tell pixel and component apart; padding holds 0xEE.
            std::vector<uint16_t> src(srcRow * h, 0xEE);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int k = 0; k < l.values; ++k)
                        src[y * srcRow + x * l.values + k] =
                            static_cast<uint16_t>(40 * y + 8 * x + k + 1);
            // The largest pixel value is 40 * 3 + 3 + 1 = 124, so narrowing to bytes loses
            // nothing.
            std::vector<uint8_t> src8(src.begin(), src.end());

            for (int code : codes) {
                // Among the listed codes, bit 0 or bit 2 marks those that exchange width and
                // height: 20 & 5 = 4, but 18 & 5 = 0. It doesn't prove a code valid, since 3
                // passes it too.
                const bool swap = (code & 5) != 0;
                const int dw = swap ? h : w, dh = swap ? w : h;
                const size_t dstRow = RowOf(l, dw);
                // 0x77 is 119, which no pixel holds, so a skipped pixel or padding that was not
                // zeroed is caught.
                std::vector<uint16_t> dst(dstRow * dh, 0x77);
                std::vector<uint8_t> dst8(dst.size(), 0x77);
                if (l.wide)
                    CImageData::ImageProcess(w, h, src.data(), dst.data(), l.bits, code);
                else
                    CImageData::ImageProcess(w, h, src8.data(), dst8.data(), l.bits, code);
                for (int yd = 0; yd < dh; ++yd) {
                    for (size_t i = 0; i < dstRow; ++i) {
                        const int got = l.wide ? dst[yd * dstRow + i] : dst8[yd * dstRow + i];
                        const int xd = static_cast<int>(i) / l.values;
                        int want = 0;
                        int x, y;
                        // Padding gives xd >= dw and keeps the expected 0: with three 24-bit
                        // pixels, bytes 9 to 11 give xd = 3.
                        if (xd < dw && SourceOf(code, w, h, xd, yd, x, y))
                            want = src[y * srcRow + x * l.values + i % l.values];
                        ASSERT_EQ(got, want) << "bits " << l.bits << " code " << code << " " << w
                                             << "x" << h << " row " << yd << " value " << i;
                    }
                }
            }
        }
    }
}

TEST(GeometricConvert, SmallPicturesWithPaddedRows) {
    // 5 x 3 grey, code 1: 3 x 5; row 0 is source column 0 from the bottom
    // up, then one zero byte.
    std::vector<uint8_t> grey(8 * 3, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) grey[y * 8 + x] = static_cast<uint8_t>(10 * y + x + 1);
    std::vector<uint8_t> out(4 * 5, 0xFF);
    CImageData::ImageProcess(5, 3, grey.data(), out.data(), 8, 1);
    // Pixel (0, 0) takes source (0, 2), 10 * 2 + 0 + 1 = 21; the next two go up the same column.
    EXPECT_EQ(out[0], 21);
    EXPECT_EQ(out[1], 11);
    EXPECT_EQ(out[2], 1);
    EXPECT_EQ(out[3], 0);

    // 3 x 2 colour, code 9: 2 x 3; pixel (1, 2) is source pixel (2, 1);
    // rows of 6 bytes plus 2 zero bytes.
    std::vector<uint8_t> colour(12 * 2, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int k = 0; k < 3; ++k)
                colour[y * 12 + x * 3 + k] = static_cast<uint8_t>(100 * k + 10 * y + x);
    std::vector<uint8_t> t(8 * 3, 0xFF);
    CImageData::ImageProcess(3, 2, colour.data(), t.data(), 24, 9);
    // Row 2, pixel 1: source (2, 1) holds 10 * 1 + 2 = 12 in its first byte, and the other two add
    // 100 and 200.
    EXPECT_EQ(t[2 * 8 + 3], 12);
    EXPECT_EQ(t[2 * 8 + 4], 112);
    EXPECT_EQ(t[2 * 8 + 5], 212);
    EXPECT_EQ(t[2 * 8 + 6], 0);
    EXPECT_EQ(t[2 * 8 + 7], 0);

    // 16-bit grey 5 wide, code 8: rows of 8 samples, the last 3 zero.
    std::vector<uint16_t> deep(8 * 2, 0xAAAA);
    for (int x = 0; x < 5; ++x) deep[x] = deep[8 + x] = static_cast<uint16_t>(1000 + x);
    std::vector<uint16_t> mirrored(8 * 2, 0xBBBB);
    CImageData::ImageProcess(5, 2, deep.data(), mirrored.data(), 16, 8);
    EXPECT_EQ(mirrored[0], 1004);
    EXPECT_EQ(mirrored[4], 1000);
    // The source padding held 0xAAAA, so these zeros must be written, not carried over.
    EXPECT_EQ(mirrored[5], 0);
    EXPECT_EQ(mirrored[7], 0);
}

TEST(GeometricConvert, NoTransformCodesLeaveTheDestinationUntouched) {
    std::vector<uint8_t> src(8 * 3, 5), dst(8 * 3, 0x33);
    // 3 and 5 carry the bits that mean a width and height exchange in real codes, and still must
    // do nothing.
    for (int code : {0, 26, 3, 5, 99, -1}) {
        CImageData::ImageProcess(5, 3, src.data(), dst.data(), 8, code);
        for (uint8_t v : dst) ASSERT_EQ(v, 0x33) << code;
    }
    CImageData::ImageProcess(5, 3, src.data(), dst.data(), 12, 1);  // no such layout
    for (uint8_t v : dst) ASSERT_EQ(v, 0x33);
}

// A 5 x 3 grey frame in the object's buffer.
void LoadFrame(TestImage& image, int base) {
    // Writes the unturned 8-byte rows whatever the description says at that moment.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x)
            image.GetImageBuff()[y * 8 + x] = x < 5 ? static_cast<BYTE>(base + 10 * y + x) : 0;
}

// The second round loads its frame while the description still reads 3 x 5 from the first. The
// conversion has to go back to 5 x 3 before turning; turning 3 x 5 as it stands would report 5 x
// 3.
TEST(GeometricConvert, InPlaceConversionAlwaysStartsFromTheUntransformedFrame) {
    TestImage image;
    ASSERT_EQ(image.Init(24), 1);
    ASSERT_TRUE(image.Describe(5, 3, 8));
    for (int base : {1, 101}) {
        LoadFrame(image, base);
        image.GeometricConvertion(1);
        int w, h;
        image.GetImageSize(w, h);
        ASSERT_EQ(w, 3);
        ASSERT_EQ(h, 5);
        // Three pixels pad to 4 bytes, times 5 rows.
        EXPECT_EQ(image.GetBmpInfo()->bmiHeader.biSizeImage, 20u);
        EXPECT_EQ(image.GetCurrentGeometricMode(), 1);
        const BYTE* p = image.GetImageBuff();
        EXPECT_EQ(p[0], base + 20);
        EXPECT_EQ(p[2], base);
        EXPECT_EQ(p[3], 0);
        // Pixel (0, 4) takes source (4, 2), which is base + 20 + 4.
        EXPECT_EQ(p[4 * 4 + 0], base + 24);  // last row: source column 4
    }
    // Codes 0 and 26 swap a transposed description back and change no pixel.
    LoadFrame(image, 1);
    image.GeometricConvertion(26);
    int w, h;
    image.GetImageSize(w, h);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(image.GetCurrentGeometricMode(), 26);
    EXPECT_EQ(image.GetImageBuff()[7 + 8], 0);
    EXPECT_EQ(image.GetImageBuff()[4 + 8], 15);
}

TEST(GeometricConvert, UnknownCodeChangesNeitherPictureNorDescription) {
    TestImage image;
    ASSERT_EQ(image.Init(24), 1);
    ASSERT_TRUE(image.Describe(5, 3, 8));
    LoadFrame(image, 1);
    image.GeometricConvertion(3);  // (3 & 5) != 0, but no transform
    int w, h;
    image.GetImageSize(w, h);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(image.GetImageBuff()[0], 1);
    EXPECT_EQ(image.GetImageBuff()[4], 5);
    // The remembered code stays 0 as well; storing 3 would make a later call undo an exchange that
    // never happened.
    EXPECT_EQ(image.GetCurrentGeometricMode(), 0);
}

TEST(GeometricConvert, DeepPictureThatGrowsWhenTurnedGetsALargerDeepBuffer) {
    // 4 x 5 grey: 20 values; turned it is 3 wide, rows of 8: 32 values.
    TestImage image;
    // This gives 20 deep samples, 40 bytes. Turned, the picture is 5 x 4 with rows of 8, so it
    // needs 32 samples, 64 bytes, and the conversion has to enlarge the buffer itself.
    ASSERT_EQ(image.Init(20), 1);
    ASSERT_TRUE(image.Describe(4, 5, 8));
    image.Set16BitFlag(1);
    uint16_t* deep = image.Get16BitImageBuff();
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x) deep[y * 4 + x] = static_cast<uint16_t>(1000 + 10 * y + x);
    image.GeometricConvertion(4);
    int w, h;
    image.GetImageSize(w, h);
    ASSERT_EQ(w, 5);
    ASSERT_EQ(h, 4);
    ASSERT_GE(image.Get16BitBufferSize(), 64);
    ASSERT_GE(image.GetImageBufferSize(), 32);
    // The pointer is fetched again because growing may have replaced the buffer it pointed to.
    deep = image.Get16BitImageBuff();
    // Rotate 270: destination (x', y') takes source (w - 1 - y', x').
    for (int yd = 0; yd < 4; ++yd) {
        for (int xd = 0; xd < 5; ++xd) EXPECT_EQ(deep[yd * 8 + xd], 1000 + 10 * xd + (3 - yd));
        for (int xd = 5; xd < 8; ++xd) EXPECT_EQ(deep[yd * 8 + xd], 0);
    }
    // The 8-bit picture follows from the deep one.
    ASSERT_EQ(image.Convert16to8BitImage(8, 0), 1);
    // The first deep sample is 1003; an 8-bit window without saturation keeps its low byte, 1003 -
    // 768 = 235.
    EXPECT_EQ(image.GetImageBuff()[0], (1000 + 3) & 0xFF);
}

TEST(GeometricConvert, CallerBuffersUseTheObjectsDescription) {
    TestImage image;
    ASSERT_EQ(image.Init(64), 1);
    ASSERT_TRUE(image.Describe(3, 2, 24));
    std::vector<BYTE> src(12 * 2), dst(8 * 3, 0xFF);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<BYTE>(i);
    image.GeometricConvertion8bit(src.data(), dst.data(), 9);
    // Source row 1 starts at byte 12 and its pixel 2 at 6 more, so the expected value is 18.
    EXPECT_EQ(dst[2 * 8 + 3], src[12 + 6]);  // pixel (1, 2) from (2, 1)
    int w, h;
    image.GetImageSize(w, h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(image.GetBmpInfo()->bmiHeader.biSizeImage, 24u);  // untouched

    // The next call starts from the untransformed description again.
    std::vector<uint16_t> src16(12 * 2, 7), dst16(12 * 2, 0);
    // Code 8 keeps the size, so the 3 x 2 below can only come from undoing the exchange left by
    // code 9.
    image.GeometricConvertion16bit(src16.data(), dst16.data(), 8);
    image.GetImageSize(w, h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(dst16[0], 7);
    // Three pixels fill samples 0 to 8 of a 12-sample row.
    EXPECT_EQ(dst16[9], 0);  // padding of a 48-bit row
}

}  // namespace
