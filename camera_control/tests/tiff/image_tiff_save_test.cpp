// The image object's TIFF and QTIF saves: the picture as shown, the file
// name rule and the camera metadata the object holds.
#include <gtest/gtest.h>

#include <cstring>

#include "camera_control/files/camera_tiff_header.h"
#include "camera_control/image/image_data.h"
#include "camera_control/files/qtif_file.h"
#include "camera_control/files/tiff_file.h"
#include "tiff_test_support.h"

namespace {

using tifftest::Pattern;

// An image object with the fields the recording containers set.
class SavedImage : public CImageData {
public:
    // Builds a picture whose bytes can be recomputed from their position. EXPECT is used because
    // an ASSERT returns from its function, which a constructor does not allow.
    SavedImage(int width, int height, int bitCount) {
        EXPECT_EQ(1, Init(1 << 16));
        BitmapInfo256 info = tifftest::Describe(width, height, bitCount);
        EXPECT_EQ(1, SetBmpInfo(reinterpret_cast<const BITMAPINFO*>(&info)));
        // Rows are padded to a multiple of 4 bytes: 13 pixels of 24 bits take 39 bytes and a
        // stride of 40.
        stride_ = RowBytes(width, bitCount);
        for (uint64_t y = 0; y < static_cast<uint64_t>(height); ++y)
            for (uint64_t x = 0; x < stride_; ++x)
                GetImageBuff()[y * stride_ + x] = Pattern(uint32_t(x), uint32_t(y));
        // The 16-bit rows use the same stride, counted in samples. Steps of 300 soon exceed one
        // byte, so a save that took the 8-bit picture would not match.
        for (uint64_t i = 0; i < stride_ * height; ++i)
            Get16BitImageBuff()[i] = static_cast<uint16_t>(i * 300 + 7);
    }
    // Only the flag changes; the 16-bit buffer was filled by the constructor either way.
    void Set16Bit() { is16Bit_ = 1; }
    void SetFrame(int frame) { currentFrameNumber_ = frame; }
    void SetVariant(int v) { metadataVariant_ = v; }
    uint64_t stride_ = 0;
};

class ImageTiffSave : public tifftest::ScratchDir {};

TEST_F(ImageTiffSave, NamesGetTheWritersExtension) {
    SavedImage img(8, 4, 8);
    // A name already ending in .tif or .tiff, in either case, is kept. Any other ending stays and
    // gets .tif added, so shot.bmp becomes shot.bmp.tif.
    const std::pair<const char*, const char*> names[] = {
        {"shot", "shot.tif"}, {"shot.bmp", "shot.bmp.tif"}, {"Shot.TIFF", "Shot.TIFF"},
        {"a.tif", "a.tif"}};
    for (auto [given, written] : names) {
        ASSERT_EQ(1, img.SaveTiffFile(Path(given).c_str(), 0)) << given;
        EXPECT_TRUE(std::filesystem::exists(Path(written))) << given;
    }
    // This object holds no camera metadata, and a QTIF save then fails without leaving a file.
    // After SetTiffHeaderTRVA the same call succeeds in the tests below.
    EXPECT_EQ(0, img.SaveQtifFile(Path("raw").c_str()));
    EXPECT_FALSE(std::filesystem::exists(Path("raw.qtif")));
}

TEST_F(ImageTiffSave, WritesThePictureAsShown) {
    SavedImage img(13, 5, 24);
    int table[256];
    for (int i = 0; i < 256; ++i) table[i] = 255 - i;
    ASSERT_EQ(1, img.SetLutR(table));
    // Used together with the table set above, so that the save applies it.
    img.SetUseLut(1);
    ASSERT_EQ(1, img.SaveTiffFile(Path("lut").c_str(), 1));
    EXPECT_TRUE(tifftest::TiffInfoAccepts(Path("lut.tif")));
    tifftest::LibtiffPicture p = tifftest::ReadWithLibtiff(Path("lut.tif"));
    ASSERT_TRUE(p.ok);
    // No header setter was called, so the file carries no camera record.
    EXPECT_FALSE(p.hasVideoBorder);
    EXPECT_EQ(COMPRESSION_PACKBITS, p.compression);
    // File rows are the object's rows in order (both top row first), red
    // first; the red table is inverted, green and blue pass unchanged.
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 13; ++x) {
            // Pixels in memory are blue, green, red and in the file red, green, blue. For x = 1
            // the red sample comes from byte 5 of the row and lands in byte 3, inverted.
            EXPECT_EQ(255 - Pattern(3 * x + 2, y), p.rows[y][3 * x]);
            EXPECT_EQ(Pattern(3 * x + 1, y), p.rows[y][3 * x + 1]);
            EXPECT_EQ(Pattern(3 * x, y), p.rows[y][3 * x + 2]);
        }
}

TEST_F(ImageTiffSave, SixteenBitSamples) {
    SavedImage img(7, 3, 8);
    img.Set16Bit();
    ASSERT_EQ(1, img.SaveTiffFileEx(Path("deep.tif").c_str(), 0, 16));
    EXPECT_TRUE(tifftest::TiffInfoAccepts(Path("deep.tif")));
    tifftest::LibtiffPicture p = tifftest::ReadWithLibtiff(Path("deep.tif"));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(16, p.bitsPerSample);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 7; ++x) {
            uint16_t v;
            // The row is a byte buffer, so the sample is copied out rather than read through a
            // 16-bit pointer.
            std::memcpy(&v, &p.rows[y][2 * x], 2);
            // Each buffer row is stride_ samples long, so for width 7 the second row begins at
            // index 8, past one padding sample.
            EXPECT_EQ(img.Get16BitImageBuff()[y * img.stride_ + x], v);
        }
    // Any other depth is 8.
    ASSERT_EQ(1, img.SaveTiffFileEx(Path("twelve.tif").c_str(), 0, 12));
    EXPECT_EQ(8, tifftest::ReadWithLibtiff(Path("twelve.tif")).bitsPerSample);
    // Without a 16-bit picture nothing is written.
    SavedImage flat(7, 3, 8);
    // The buffer has content, but without the 16-bit flag the save refuses.
    EXPECT_EQ(0, flat.SaveTiffFileEx(Path("flat.tif").c_str(), 0, 16));
    EXPECT_FALSE(std::filesystem::exists(Path("flat.tif")));
}

TEST_F(ImageTiffSave, CameraMetadataGoesIntoTheFiles) {
    SavedImage img(16, 4, 8);
    CAMERA_PARAMS params{};
    params.RecordRate = 1000;
    params.MaxFrame = 5000;
    params.TriggerFrame = 10;
    params.DeviceType = 22;
    CAMERA_PARAMS_EX ex{};
    BYTE trva[80] = {};
    trva[0] = 0x01;
    ASSERT_EQ(1, img.SetTiffHeaderTRVA(params, ex, trva));
    struct tm t {};
    t.tm_year = 126;
    t.tm_mon = 0;
    t.tm_mday = 2;
    img.SetTiffHeaderTime(t);
    // Set after the header data on purpose: the frame number is taken when the file is saved, not
    // when the parameters were stored.
    img.SetFrame(12);

    ASSERT_EQ(1, img.SaveTiffFile(Path("meta.tif").c_str(), 0));
    tifftest::LibtiffPicture p = tifftest::ReadWithLibtiff(Path("meta.tif"));
    // Must be an ASSERT, because the checks below index up to byte 123.
    ASSERT_EQ(127u, p.videoBorder.size());
    EXPECT_EQ(0, std::memcmp(p.videoBorder.data(), "TALVERN", 7));
    EXPECT_EQ(5, p.videoBorder[13]);     // 1000 fps
    EXPECT_EQ(1, p.videoBorder[18]);     // TRVA
    EXPECT_EQ(0x80, p.videoBorder[60]);  // bit-reversed
    EXPECT_EQ(0x02, p.videoBorder[38]);  // day
    // Counted from the trigger as 1: 12 - 10 + 1 = 3.
    EXPECT_EQ(3, p.videoBorder[123]);    // frame 12, trigger 10

    // Variant 2 writes a 40-byte record in place of the 127-byte one, with the metadata otherwise
    // unchanged.
    img.SetVariant(2);
    ASSERT_EQ(1, img.SaveTiffFile(Path("meta5.tif").c_str(), 0));
    EXPECT_EQ(40u, tifftest::ReadWithLibtiff(Path("meta5.tif")).videoBorder.size());

    // The QTIF save carries the QTIF record with the camera's sensor code
    // and reads back through the QTIF reader.
    ASSERT_EQ(1, img.SaveQtifFile(Path("meta").c_str()));
    EXPECT_TRUE(tifftest::TiffInfoAccepts(Path("meta.qtif")));
    p = tifftest::ReadWithLibtiff(Path("meta.qtif"));
    ASSERT_EQ(127u, p.videoBorder.size());
    EXPECT_EQ(22, QtfSensorCode(p.videoBorder.data()));
    EXPECT_EQ(1, QtfHasSensorCode(p.videoBorder.data()));
    tifftest::BufferOwner owner;
    ImageBufferRequest request = owner.Request();
    BitmapInfo256 back{};
    ASSERT_EQ(1, ReadQtifToDib(Path("meta.qtif").c_str(), nullptr, tifftest::AsInfo(back),
                               &request, nullptr));
    // The picture was saved from 8 bits but reads back in colour. Color is 0 here as in the grey
    // case further down; what differs is the device type, which gives this file sensor code 22.
    EXPECT_EQ(24, back.bmiHeader.biBitCount);
    EXPECT_EQ(16, back.bmiHeader.biWidth);
}

TEST_F(ImageTiffSave, IrigTimeAloneMakesARecord) {
    SavedImage img(8, 2, 8);
    IRIGLIB_TIMECODE tc{};
    tc.dayOfYear = 123;
    tc.hour = 4;
    // The only header call in this test: no camera parameters are needed for the record to be
    // written.
    img.SetTiffHeaderIRIG(tc);
    ASSERT_EQ(1, img.SaveTiffFile(Path("irig.tif").c_str(), 0));
    tifftest::LibtiffPicture p = tifftest::ReadWithLibtiff(Path("irig.tif"));
    ASSERT_EQ(127u, p.videoBorder.size());
    EXPECT_EQ(1, p.videoBorder[19]);
    // The digits start at byte 41, so day 123 fills 41 to 43 and hour 04 fills 44 and 45.
    EXPECT_EQ(1, p.videoBorder[41]);
    EXPECT_EQ(2, p.videoBorder[42]);
    EXPECT_EQ(3, p.videoBorder[43]);
    EXPECT_EQ(4, p.videoBorder[45]);
}

TEST_F(ImageTiffSave, SavedFilesLoadBackIntoAnImage) {
    // Odd widths: rows padded to 4 bytes on both sides of the file.
    SavedImage colour(13, 5, 24);
    ASSERT_EQ(1, colour.SaveTiffFile(Path("c.tif").c_str(), 1));
    CImageData back;
    ASSERT_EQ(1, back.Init(16));
    // LoadFile returns the kind of file it found: 2 for these TIFFs and 13 for the QTIF below.
    ASSERT_EQ(2, back.LoadFile(Path("c.tif").c_str()));
    EXPECT_EQ(24, back.GetBmpInfo()->bmiHeader.biBitCount);
    // Compares the 39 picture bytes of each 40-byte row and leaves out the padding, which need not
    // survive.
    for (uint64_t y = 0; y < 5; ++y)
        EXPECT_EQ(0, std::memcmp(back.GetImageBuff() + y * 40, colour.GetImageBuff() + y * 40, 39));

    SavedImage deep(7, 3, 8);
    deep.Set16Bit();
    ASSERT_EQ(1, deep.SaveTiffFileEx(Path("d.tif").c_str(), 0, 16));
    // The same object loads all three files, so each load has to replace the depth and the 16-bit
    // flag left by the one before.
    ASSERT_EQ(2, back.LoadFile(Path("d.tif").c_str()));
    EXPECT_EQ(1, back.Is16BitImage());
    for (uint64_t y = 0; y < 3; ++y)
        EXPECT_EQ(0, std::memcmp(back.Get16BitImageBuff() + y * 8, deep.Get16BitImageBuff() + y * 8,
                                 7 * 2));

    // A QTIF of a camera without colour filter reads back as the grey
    // picture it was.
    SavedImage grey(10, 4, 8);
    CAMERA_PARAMS params{};
    params.RecordRate = 500;
    CAMERA_PARAMS_EX ex{};
    BYTE trva[80] = {};
    ASSERT_EQ(1, grey.SetTiffHeaderTRVA(params, ex, trva));
    ASSERT_EQ(1, grey.SaveQtifFile(Path("g.qtif").c_str()));
    ASSERT_EQ(13, back.LoadFile(Path("g.qtif").c_str()));
    EXPECT_EQ(8, back.GetBmpInfo()->bmiHeader.biBitCount);
    // Still 1 from the previous file if the load did not clear it.
    EXPECT_EQ(0, back.Is16BitImage());
    // 10 pixels in a 12-byte row, again without the padding.
    for (uint64_t y = 0; y < 4; ++y)
        EXPECT_EQ(0, std::memcmp(back.GetImageBuff() + y * 12, grey.GetImageBuff() + y * 12, 10));
}

}  // namespace
