/*
 * Checks the state the image object keeps rather than the look of its pixels: life cycle, buffer
 * sizes, bitmap description, look-up tables, colour matrix and the metadata for file writers.
 * Before Init the buffers and the description are null and the table calls return 0, while the
 * colour matrix and the metadata can already be set. Description and buffer size are separate, so
 * a description may exceed the buffer in place. The last test follows the route by which a reader
 * enlarges the buffers through a callback.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image_test_support.h"

namespace {

TEST(ImageData, InitDescribesAnEmptyColourPictureAndExitReleasesIt) {
    CImageData image;
    EXPECT_EQ(image.IsInit(), 0);
    EXPECT_EQ(image.GetImageBuff(), nullptr);
    EXPECT_EQ(image.GetBmpInfo(), nullptr);
    // Starting from -1 shows that the call writes zeros and doesn't just leave its arguments
    // alone.
    int w = -1, h = -1;
    image.GetImageSize(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);

    ASSERT_EQ(image.Init(1000), 1);
    EXPECT_EQ(image.IsInit(), 1);
    ASSERT_NE(image.GetImageBuff(), nullptr);
    EXPECT_EQ(image.GetImageBufferSize(), 1000);
    // Sizes are in bytes: the deep buffer has one 16-bit sample for each image byte.
    EXPECT_EQ(image.Get16BitBufferSize(), 2000);
    const BITMAPINFO* info = image.GetBmpInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->bmiHeader.biSize, 40u);
    EXPECT_EQ(info->bmiHeader.biWidth, 0);
    EXPECT_EQ(info->bmiHeader.biPlanes, 1);
    EXPECT_EQ(info->bmiHeader.biBitCount, 24);
    EXPECT_EQ(info->bmiHeader.biXPelsPerMeter, 2048);
    EXPECT_EQ(info->bmiHeader.biYPelsPerMeter, 2048);
    // BITMAPINFO declares only one colour, so this index relies on the block behind the pointer
    // having room for the whole palette.
    EXPECT_EQ(info->bmiColors[200].rgbGreen, 200);  // grey ramp through the whole block
    EXPECT_EQ(image.Is16BitImage(), 0);
    EXPECT_EQ(image.GetCurrentGeometricMode(), 0);

    EXPECT_EQ(image.Exit(), 1);
    EXPECT_EQ(image.IsInit(), 0);
    EXPECT_EQ(image.GetImageBuff(), nullptr);
    EXPECT_EQ(image.Exit(), 1);  // also when not initialised
    EXPECT_EQ(image.Init(-1), 0);
}

TEST(ImageData, ReallocationLimitsAndReuse) {
    CImageData image;
    EXPECT_EQ(image.ReAllocateBuffer(16, 0), nullptr);  // not initialised
    ASSERT_EQ(image.Init(64), 1);

    struct Case {
        int bytes;
        bool accepted8;
        bool accepted16;
    } cases[] = {
        {0, false, false},       {-5, false, false},      {50331648, true, true},
        {50331649, false, true}, {50331650, false, true}, {50331651, false, false},
    };
    // The requests are forced, so an existing larger buffer can't satisfy them. The 8-bit limit is
    // 4096 * 4096 * 3 = 50331648 bytes; the 16-bit one lies two bytes higher.
    for (const auto& c : cases) {
        EXPECT_EQ(image.ReAllocateBuffer(c.bytes, 1) != nullptr, c.accepted8) << c.bytes;
        EXPECT_EQ(image.ReAllocate16BitBuffer(c.bytes, 1) != nullptr, c.accepted16) << c.bytes;
        // A refused request must not cost the object its initialised state.
        ASSERT_EQ(image.IsInit(), 1);
    }

    // Not larger than the current size and no force: the same buffer with
    // its contents.
    BYTE* buffer = image.ReAllocateBuffer(100, 1);
    ASSERT_NE(buffer, nullptr);
    std::memset(buffer, 0x5A, 100);
    EXPECT_EQ(image.ReAllocateBuffer(100, 0), buffer);
    EXPECT_EQ(image.ReAllocateBuffer(10, 0), buffer);
    EXPECT_EQ(buffer[99], 0x5A);
    EXPECT_EQ(image.GetImageBufferSize(), 100);
    BYTE* grown = image.ReAllocateBuffer(200, 0);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(image.GetImageBufferSize(), 200);
    // Only the force flag shrinks a buffer; without it the 200 bytes would stay.
    EXPECT_EQ(image.ReAllocateBuffer(50, 1) != nullptr, true);
    EXPECT_EQ(image.GetImageBufferSize(), 50);
}

TEST(ImageData, SetBmpInfoDescribesThePictureWithPaddedRows) {
    TestImage image;
    ASSERT_EQ(image.Init(64), 1);
    struct Case {
        int width, height, bits;
        DWORD sizeImage;
    } cases[] = {{3, 2, 8, 8}, {3, 2, 24, 24}, {4, 2, 8, 8}, {5, 1, 24, 16}, {0, 0, 8, 0}};
    // Rows pad to 4 bytes: three 24-bit pixels take 9, padded to 12, and two rows make 24. An
    // empty picture is accepted with size 0.
    for (const auto& c : cases) {
        ASSERT_TRUE(image.Describe(c.width, c.height, c.bits));
        const BITMAPINFO* info = image.GetBmpInfo();
        EXPECT_EQ(info->bmiHeader.biSizeImage, c.sizeImage)
            << c.width << "x" << c.height << "x" << c.bits;
        EXPECT_EQ(image.LutControl().GetColorMode(), c.bits == 24 ? 1 : 0);
    }

    // A grey description takes its palette from the blue bytes.
    BitmapInfo256 info{};
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biBitCount = 8;
    // RGBQUAD is ordered blue, green, red, reserved, so 90 is the blue byte and the other three
    // must be replaced.
    info.bmiColors[7] = RGBQUAD{90, 1, 2, 3};
    ASSERT_EQ(image.SetBmpInfo(reinterpret_cast<const BITMAPINFO*>(&info)), 1);
    const RGBQUAD q = image.GetBmpInfo()->bmiColors[7];
    EXPECT_EQ(q.rgbBlue, 90);
    EXPECT_EQ(q.rgbGreen, 90);
    EXPECT_EQ(q.rgbRed, 90);
    EXPECT_EQ(q.rgbReserved, 0);
    // The caller left this count at 0; the object fills it in.
    EXPECT_EQ(image.GetBmpInfo()->bmiHeader.biClrUsed, 256u);

    // Pictures that no buffer could hold, or bottom-up ones, are refused
    // and leave the description as it was.
    EXPECT_FALSE(image.Describe(4097, 4096, 24));
    EXPECT_FALSE(image.Describe(-3, 2, 8));
    // In 32 bits the row's bit count, 0x40000000 * 24, wraps to 0, so the size check has to
    // calculate wider or the picture would seem empty.
    EXPECT_FALSE(image.Describe(0x40000000, 0x40000000, 24));
    int w, h;
    image.GetImageSize(w, h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    // Exactly at the limit, and accepted although the buffer holds only 64 bytes.
    EXPECT_TRUE(image.Describe(4096, 4096, 24));
    EXPECT_EQ(image.SetBmpInfo(nullptr), 0);
}

TEST(ImageData, TableWrappersForwardOnlyWhenInitialised) {
    CImageData image;
    // Index 4 returns three tables of 256 entries in one go, so the array must hold at least 768.
    int table[256 * 4] = {};
    EXPECT_EQ(image.SetLutGamma(1.5, 0), 0);
    EXPECT_EQ(image.SetLutContrast(10, 0), 0);
    EXPECT_EQ(image.GetLut(table, 0), 0);
    EXPECT_EQ(image.GetLutGamma(0), 0.0);

    ASSERT_EQ(image.Init(16), 1);
    struct GammaCase {
        double gamma;
        int result;
    } gammas[] = {{0.0, 0}, {-1.0, 0}, {2.5, 0}, {2.0, 1}, {0.5, 1}};
    // The upper bound 2.0 is itself allowed; zero and negative values are refused.
    for (const auto& g : gammas) EXPECT_EQ(image.SetLutGamma(g.gamma, 1), g.result) << g.gamma;
    EXPECT_EQ(image.GetLutGamma(1), 0.5);

    // Red, green and blue set one by one come back one after the other.
    int red[256], green[256], blue[256];
    for (int i = 0; i < 256; ++i) {
        red[i] = 255 - i;
        green[i] = i / 2;
        blue[i] = 7;
    }
    ASSERT_EQ(image.SetLutR(red), 1);
    ASSERT_EQ(image.SetLutG(green), 1);
    ASSERT_EQ(image.SetLutB(blue), 1);
    ASSERT_EQ(image.GetLut(table, 4), 1);
    EXPECT_EQ(table[0], 255);
    // Green starts at entry 256, and its entry 100 is 100 / 2 = 50.
    EXPECT_EQ(table[256 + 100], 50);
    EXPECT_EQ(table[512 + 3], 7);
    int one[256];
    ASSERT_EQ(image.GetLutG(one), 1);
    EXPECT_EQ(one[100], 50);

    ASSERT_EQ(image.SetLutBrightness(10, 2), 1);
    EXPECT_EQ(image.GetLutBrightness(2), 10);
    image.InitLut();
    EXPECT_EQ(image.GetLutBrightness(2), 0);
    ASSERT_EQ(image.GetLutB(one), 1);
    // Blue was 7 throughout, so 3 at entry 3 shows the identity table is back.
    EXPECT_EQ(one[3], 3);
}

TEST(ImageData, ColourMatrixWithAnyMinusOneIsCleared) {
    CImageData image;
    image.SetColorMatrix(256, 1, 2, 3, 256, 5, 6, 7, 256);
    EXPECT_EQ(image.GetColorMatrix()[5], 5);
    // A single -1 is enough to discard the eight valid entries too.
    image.SetColorMatrix(256, 1, 2, 3, -1, 5, 6, 7, 256);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(image.GetColorMatrix()[i], -1);
}

// Reads back the metadata store the file writers use.
class MetadataImage : public CImageData {
public:
    int present() const { return cameraMetadataPresent_; }
    int irig() const { return irigPresent_; }
    // Returns the pointer the object holds, which lets the test tell a copy from the caller's own
    // array.
    const BYTE* block() const { return trvaBlock_; }
    const CAMERA_PARAMS& params() const { return cameraParams_; }
    const IRIGLIB_TIMECODE& irigTime() const { return irigTime_; }
    const struct tm& time() const { return recordingTime_; }
};

TEST(ImageData, TiffHeaderStoreCopiesWhatTheWritersNeed) {
    MetadataImage image;
    CAMERA_PARAMS params{};
    params.RecordRate = 2000;
    CAMERA_PARAMS_EX paramsEx{};
    BYTE block[kTrvaFlagBlockBytes];
    for (size_t i = 0; i < sizeof(block); ++i) block[i] = static_cast<BYTE>(i);

    // A null block is refused and must not mark the metadata as present.
    EXPECT_EQ(image.SetTiffHeaderTRVA(params, paramsEx, nullptr), 0);
    EXPECT_EQ(image.present(), 0);
    EXPECT_EQ(image.SetTiffHeaderTRVA(params, paramsEx, block), 1);
    EXPECT_EQ(image.present(), 1);
    EXPECT_EQ(image.params().RecordRate, 2000);
    ASSERT_NE(image.block(), nullptr);
    EXPECT_NE(image.block(), block);  // a copy
    EXPECT_EQ(image.block()[79], 79);
    // Storing its own block again is harmless.
    EXPECT_EQ(image.SetTiffHeaderTRVA(params, paramsEx, image.block()), 1);
    EXPECT_EQ(image.block()[42], 42);

    IRIGLIB_TIMECODE irig{};
    irig.hour = 13;
    image.SetTiffHeaderIRIG(irig);
    EXPECT_EQ(image.irig(), 1);
    EXPECT_EQ(image.irigTime().hour, 13);
    struct tm t {};
    t.tm_year = 126;
    image.SetTiffHeaderTime(t);
    EXPECT_EQ(image.time().tm_year, 126);
}

TEST(ImageData, BufferRequestGrowsTheBufferTheReaderAsksFor) {
    CImageData image;
    ASSERT_EQ(image.Init(16), 1);
    ImageBufferRequest request = image.MakeBufferRequest();
    EXPECT_EQ(request.imageBufferSize, 16);
    EXPECT_EQ(request.image16BufferSize, 32);
    void* buffer = nullptr;
    // The reader needs only the callback and its context. The size is in bytes, and the last
    // argument, 8 or 16, selects the buffer.
    ASSERT_EQ(request.callback(request.context, 4000, &buffer, 8), 1);
    // The reader is lent the object's own buffer, so a later reallocation can make this pointer
    // stale.
    EXPECT_EQ(buffer, image.GetImageBuff());
    EXPECT_EQ(image.GetImageBufferSize(), 4000);
    ASSERT_EQ(request.callback(request.context, 9000, &buffer, 16), 1);
    EXPECT_EQ(buffer, image.Get16BitImageBuff());
    EXPECT_GE(image.Get16BitBufferSize(), 9000);
    // 60000000 is over the 50331648 limit, and the callback passes the refusal on as 0.
    EXPECT_EQ(request.callback(request.context, 60000000, &buffer, 8), 0);
}

}  // namespace
