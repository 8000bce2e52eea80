// QTIF files: raw sensor data written as a palette picture with the QTIF
// record, read back and decoded as the demosaic would decode it.
#include <gtest/gtest.h>

#include <cstring>

#include "camera_control/image/bayer_demosaic.h"
#include "camera_control/files/camera_tiff_header.h"
#include "camera_control/files/qtif_file.h"
#include "camera_control/files/qtif_file_decode.h"
#include "camera_control/files/tiff_file.h"
#include "image_core/orientation.h"
#include "tiff_test_support.h"

namespace {

using tifftest::Pattern;

// A raw sensor frame, top row first, packed.
std::vector<uint8_t> Mosaic(uint32_t w, uint32_t h) {
    // One factor is widened to size_t first, so the product is not computed in 32 bits.
    std::vector<uint8_t> m(size_t{w} * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) m[size_t{y} * w + x] = Pattern(x, y);
    return m;
}

// Display tables that are not the identity.
struct Tables {
    uint8_t r[256], g[256], b[256];
    // The three curves differ, so a swapped or dropped table changes the result. Input 10 gives
    // red 245, green 69 and blue 30. The blue product wraps: 100 gives 300, stored as 44.
    Tables() {
        for (int i = 0; i < 256; ++i) {
            r[i] = static_cast<uint8_t>(255 - i);
            g[i] = static_cast<uint8_t>(i / 2 + 64);
            b[i] = static_cast<uint8_t>((i * 3) & 0xFF);
        }
    }
};

// The entries are all different and the matrix is not symmetric, so a transposed or reordered copy
// would give other colours. It reaches the reader through the caller's header, see MatrixHeader.
const int kMatrix[9] = {600, 50, 30, 40, 560, 20, 10, 70, 580};

// Write and Read are the two halves of a round trip through a scratch file. The tests build the
// expected picture themselves, mostly with DemosaicBayer8 and OrientImage, and ExpectRows compares
// it with what Read left in owner_.
class QtifFile : public tifftest::ScratchDir {
protected:
    // Writes a packed top-down 8-bit picture (W x H) as a QTIF.
    int Write(const std::string& name, const std::vector<uint8_t>& picture, uint32_t w,
              uint32_t h, const CCameraTiffHeader* hdr, const Tables* t) {
        // The description has to match the padded rows built below: a width of 13 gives rows of 16
        // bytes, the last three left at zero.
        BitmapInfo256 info = tifftest::Describe(static_cast<int>(w), static_cast<int>(h), 8);
        const uint32_t stride = DibStride(w, 8);
        std::vector<uint8_t> dib(size_t{stride} * h, 0);
        // A DIB stores its bottom row first, so picture row 0 goes to the last DIB row. For h = 5,
        // row 0 lands at row 4 and row 4 at row 0.
        for (uint32_t y = 0; y < h; ++y)
            std::memcpy(&dib[size_t{h - 1 - y} * stride], &picture[size_t{y} * w], w);
        // A null t passes three null tables, and hdr is handed on even when null, because
        // WriterRefusals relies on the writer seeing that.
        return WriteDibToQtif(Path(name).c_str(), dib.data(), tifftest::AsInfo(info),
                              t ? t->r : nullptr, t ? t->g : nullptr, t ? t->b : nullptr, hdr);
    }

    // Reads a QTIF through a buffer request, as the image object does.
    int Read(const std::string& name, BitmapInfo256& info, CCameraTiffHeader* hdr) {
        // The request lets the reader enlarge owner_.bytes8 during the call. The pointer passed
        // below may then be stale, so results must be fetched from owner_ again after Read
        // returns.
        ImageBufferRequest request = owner_.Request();
        return ReadQtifToDib(Path(name).c_str(), owner_.bytes8.data(), tifftest::AsInfo(info),
                             &request, hdr);
    }

    // The caller's rows (stride bytes apart) against packed expected rows.
    void ExpectRows(const std::vector<uint8_t>& want, uint32_t rowBytes, uint32_t h,
                    uint32_t stride) {
        // Both sides are top row first here, unlike the DIB given to the writer. Just rowBytes of
        // each row are compared, so padding up to stride may hold anything. A failed ASSERT leaves
        // this helper but not the calling test.
        for (uint32_t y = 0; y < h; ++y)
            ASSERT_EQ(0, std::memcmp(owner_.bytes8.data() + size_t{y} * stride,
                                     want.data() + size_t{y} * rowBytes, rowBytes))
                << "row " << y;
    }

    tifftest::BufferOwner owner_;
};

// Sets the four record fields that steer decoding: which sensor, how the stored picture was
// turned, and the chroma and edge settings. The colour matrix is not set here, so the files
// written with this header do not carry kMatrix.
CCameraTiffHeader RawHeader(uint8_t sensor, uint8_t geometric, uint8_t chroma, uint8_t edge) {
    CCameraTiffHeader h;
    h.sensorCode = sensor;
    h.geometricCode = geometric;
    h.chromaMode = chroma;
    h.edgeLevel = edge;
    return h;
}

// The header given to Read. Its sensor code stays 0, so a colour result shows that the sensor code
// came from the file while the matrix came from the caller.
CCameraTiffHeader MatrixHeader() {
    CCameraTiffHeader h;
    std::copy(kMatrix, kMatrix + 9, h.colorMatrix);
    return h;
}

// The base case: sensor code 21 without a turn must decode like camera type 20 with the caller's
// matrix and the tables stored in the file.
TEST_F(QtifFile, RawFrameDecodesAsTheDemosaic) {
    const uint32_t w = 640, h = 480;
    const std::vector<uint8_t> raw = Mosaic(w, h);
    Tables t;
    const CCameraTiffHeader hdr = RawHeader(21, 0, 0, 0);
    ASSERT_EQ(1, Write("frame.qtif", raw, w, h, &hdr, &t));
    EXPECT_TRUE(tifftest::TiffInfoAccepts(Path("frame.qtif")));

    // What libtiff reads: the raw data top row first, the tables x 257.
    tifftest::LibtiffPicture p = tifftest::ReadWithLibtiff(Path("frame.qtif"));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(PHOTOMETRIC_PALETTE, p.photometric);
    ASSERT_EQ(256u, p.mapR.size());
    // A TIFF colour map has 16-bit entries, and 257 spreads a byte over the full range: 245
    // becomes 62965, which is 0xF5F5, and 255 becomes 65535.
    EXPECT_EQ(t.r[10] * 257, p.mapR[10]);
    EXPECT_EQ(t.g[10] * 257, p.mapG[10]);
    EXPECT_EQ(t.b[10] * 257, p.mapB[10]);
    // The record must be there at its full 127 bytes and start with these four bytes, the last of
    // which is the number 0x10 and not text.
    ASSERT_EQ(127u, p.videoBorder.size());
    EXPECT_EQ(0, std::memcmp(p.videoBorder.data(), "QTF\x10", 4));
    // A step of 97 samples rows 0, 97, 194, 291 and 388, enough to notice a flipped or shifted
    // picture.
    for (uint32_t y = 0; y < h; y += 97)
        EXPECT_EQ(0, std::memcmp(p.rows[y].data(), &raw[y * w], w));

    BitmapInfo256 info{};
    CCameraTiffHeader reader = MatrixHeader();
    // The file holds 8 bits a pixel, but the caller gets a 24-bit picture, so the size asked of
    // the buffer owner is three times the stored one. Rows of 1920 bytes need no padding, which
    // gives 921600 bytes.
    ASSERT_EQ(1, Read("frame.qtif", info, &reader));
    EXPECT_EQ(24, info.bmiHeader.biBitCount);
    EXPECT_EQ(640, info.bmiHeader.biWidth);
    EXPECT_EQ(480, info.bmiHeader.biHeight);
    EXPECT_EQ(640u * 480 * 3, info.bmiHeader.biSizeImage);
    EXPECT_EQ(0u, info.bmiHeader.biClrUsed);
    EXPECT_EQ(640 * 480 * 3, owner_.lastBytes);

    std::vector<uint8_t> want(size_t{w} * h * 3);
    BayerWorkPlanes planes;
    // The first argument is the camera type, not the sensor code: code 21 in the file corresponds
    // to 20 here.
    DemosaicBayer8(20, 0, 0, w, h, raw.data(), want.data(), t.r, t.g, t.b, kMatrix, planes);
    ExpectRows(want, w * 3, h, w * 3);
}

TEST_F(QtifFile, TurnedFrameDecodesInTheSensorOrientation) {
    // The camera turned its 640 x 480 frame a quarter turn: the file holds
    // 480 x 640.
    const uint32_t w = 640, h = 480;
    const std::vector<uint8_t> sensor = Mosaic(w, h);
    std::vector<uint8_t> stored(sensor.size());
    // The width and height given to OrientImage are those of its source. The result has them
    // swapped, which is why Write below takes h before w.
    OrientImage(1, w, h, sensor.data(), stored.data(), 8);
    Tables t;
    const CCameraTiffHeader hdr = RawHeader(21, 1, 0, 0);
    ASSERT_EQ(1, Write("turned.qtif", stored, h, w, &hdr, &t));
    EXPECT_TRUE(tifftest::TiffInfoAccepts(Path("turned.qtif")));

    BitmapInfo256 info{};
    CCameraTiffHeader reader = MatrixHeader();
    ASSERT_EQ(1, Read("turned.qtif", info, &reader));
    EXPECT_EQ(480, info.bmiHeader.biWidth);
    EXPECT_EQ(640, info.bmiHeader.biHeight);

    std::vector<uint8_t> colour(sensor.size() * 3), want(sensor.size() * 3);
    BayerWorkPlanes planes;
    // The colour filter pattern belongs to the sensor's own rows and columns. The expected picture
    // is therefore demosaiced unturned and the finished colours are turned afterwards; demosaicing
    // the turned data directly would interpolate from the wrong neighbours.
    DemosaicBayer8(20, 0, 0, w, h, sensor.data(), colour.data(), t.r, t.g, t.b, kMatrix, planes);
    OrientImage(1, w, h, colour.data(), want.data(), 24);
    // The turned picture is 480 wide, so its rows are 1440 bytes, already a multiple of 4.
    ExpectRows(want, h * 3, w, h * 3);
}

// Each row pairs a sensor code with the camera type it must decode as, and says whether the
// caller's matrix and the record's edge level take effect for it.
TEST_F(QtifFile, VariantsBySensorCode) {
    struct Case {
        uint8_t sensor;
        int cameraType;
        bool matrix;
        bool edges;
    } cases[] = {{24, 18, false, false}, {22, 18, false, false}, {21, 20, true, false},
                 {25, 20, true, true},   {32, 20, true, true}};
    // 30 x 22: rows of neither picture are a multiple of 4 bytes; code 9
    // (transpose) turns the stored picture back for the demosaic.
    const uint32_t w = 30, h = 22;
    const std::vector<uint8_t> sensor = Mosaic(w, h);
    Tables t;
    for (const Case& c : cases) {
        for (uint8_t geometric : {uint8_t{0}, uint8_t{9}}) {
            SCOPED_TRACE(testing::Message() << "sensor " << int(c.sensor) << " code "
                                            << int(geometric));
            const bool turned = geometric != 0;
            std::vector<uint8_t> stored = sensor;
            if (turned) OrientImage(geometric, w, h, sensor.data(), stored.data(), 8);
            // The stored size, which is what the file and the reader's description use. The
            // demosaic below keeps working with the sensor's w and h.
            const uint32_t sw = turned ? h : w, sh = turned ? w : h;
            // Chroma mode 5 and edge level 2 are written for every sensor. Where edges is false,
            // the expected picture uses level 0, so the reader has to ignore the stored level for
            // that sensor.
            const CCameraTiffHeader hdr = RawHeader(c.sensor, geometric, 5, 2);
            ASSERT_EQ(1, Write("v.qtif", stored, sw, sh, &hdr, &t));

            BitmapInfo256 info{};
            // The matrix is offered in every case too. Codes 24 and 22 must decode as if none had
            // been given.
            CCameraTiffHeader reader = MatrixHeader();
            ASSERT_EQ(1, Read("v.qtif", info, &reader));
            EXPECT_EQ(static_cast<LONG>(sw), info.bmiHeader.biWidth);
            // The size includes row padding: unturned, 90 bytes become 92 and 22 rows make 2024;
            // turned, 66 become 68 and 30 rows make 2040.
            EXPECT_EQ(DibStride(sw, 24) * sh, info.bmiHeader.biSizeImage);

            std::vector<uint8_t> colour(sensor.size() * 3), want(sensor.size() * 3);
            BayerWorkPlanes planes;
            DemosaicBayer8(c.cameraType, 5, c.edges ? 2 : 0, w, h, sensor.data(), colour.data(),
                           t.r, t.g, t.b, c.matrix ? kMatrix : nullptr, planes);
            if (turned)
                OrientImage(geometric, w, h, colour.data(), want.data(), 24);
            else
                want = colour;
            // The expected rows are packed while the caller's are padded, hence the two different
            // row lengths.
            ExpectRows(want, sw * 3, sh, DibStride(sw, 24));
        }
    }
}

TEST_F(QtifFile, EdgeEnhancementCoversFramesAboveOneMegapixel) {
    // 1280 x 1024 is more than the 1,048,576 values of a fixed work plane.
    const uint32_t w = 1280, h = 1024;
    const std::vector<uint8_t> raw = Mosaic(w, h);
    const CCameraTiffHeader hdr = RawHeader(25, 0, 0, 3);
    ASSERT_EQ(1, Write("big.qtif", raw, w, h, &hdr, nullptr));
    BitmapInfo256 info{};
    CCameraTiffHeader reader = MatrixHeader();
    ASSERT_EQ(1, Read("big.qtif", info, &reader));
    std::vector<uint8_t> want(size_t{w} * h * 3);
    BayerWorkPlanes planes;
    // The file was written without tables, so it carries a grey map. Decoding through that map
    // must equal a demosaic with no tables at all.
    DemosaicBayer8(20, 0, 3, w, h, raw.data(), want.data(), nullptr, nullptr, nullptr, kMatrix,
                   planes);
    ExpectRows(want, w * 3, h, w * 3);
}

TEST_F(QtifFile, GeometricCodeWithoutTransformLeavesPixels) {
    const std::vector<uint8_t> raw = Mosaic(16, 8);
    const CCameraTiffHeader hdr = RawHeader(21, 3, 0, 0);
    ASSERT_EQ(1, Write("g3.qtif", raw, 16, 8, &hdr, nullptr));
    BitmapInfo256 info{};
    // Code 3 has no transform, yet the read still reports success and describes a 24-bit picture.
    // Just the pixels stay unwritten.
    ASSERT_EQ(1, Read("g3.qtif", info, nullptr));
    EXPECT_EQ(24, info.bmiHeader.biBitCount);
    // 0xEE is the value the test's buffer holds where the reader has stored nothing.
    for (uint8_t v : owner_.bytes8) ASSERT_EQ(0xEE, v);
}

TEST_F(QtifFile, PictureWithoutSensorCodeMapsThroughRedTable) {
    const uint32_t w = 13, h = 5;
    const std::vector<uint8_t> raw = Mosaic(w, h);
    Tables t;
    const CCameraTiffHeader hdr;  // sensor code 0
    ASSERT_EQ(1, Write("plain.qtif", raw, w, h, &hdr, &t));
    BitmapInfo256 info{};
    // The red table is already applied to the delivered values, so the palette must be plain grey;
    // a palette made from the tables would map them twice. A raw value of 10 arrives as 245.
    ASSERT_EQ(1, Read("plain.qtif", info, nullptr));
    EXPECT_EQ(8, info.bmiHeader.biBitCount);
    EXPECT_EQ(77, info.bmiColors[77].rgbRed);  // grey palette
    EXPECT_EQ(77, info.bmiColors[77].rgbBlue);
    std::vector<uint8_t> want(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) want[i] = t.r[raw[i]];
    ExpectRows(want, w, h, DibStride(w, 8));
}

TEST_F(QtifFile, WithoutTablesTheFileGetsAGreyMap) {
    const std::vector<uint8_t> raw = Mosaic(12, 4);
    const CCameraTiffHeader hdr;
    ASSERT_EQ(1, Write("grey.qtif", raw, 12, 4, &hdr, nullptr));
    EXPECT_TRUE(tifftest::TiffInfoAccepts(Path("grey.qtif")));
    tifftest::LibtiffPicture p = tifftest::ReadWithLibtiff(Path("grey.qtif"));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(PHOTOMETRIC_PALETTE, p.photometric);
    ASSERT_EQ(256u, p.mapG.size());
    // The grey map sends each index to itself, scaled to 16 bits: 200 * 257 = 51400. As its red
    // part is the identity, the pixels read back unchanged below.
    EXPECT_EQ(200 * 257, p.mapG[200]);
    BitmapInfo256 info{};
    ASSERT_EQ(1, Read("grey.qtif", info, nullptr));
    ExpectRows(raw, 12, 4, 12);
}

TEST_F(QtifFile, MissingOrShortRecordReadsAsNoSensor) {
    // TIFF files with no tag 34071 and with a 34-byte record in it: the
    // record is zero-padded, so neither is taken for raw sensor data.
    const uint32_t w = 10, h = 3;
    BitmapInfo256 info = tifftest::Describe(w, h, 8);
    std::vector<uint8_t> dib(DibStride(w, 8) * h);
    for (size_t i = 0; i < dib.size(); ++i) dib[i] = static_cast<uint8_t>(i + 0x90);
    const CCameraTiffHeader hdr;
    ASSERT_EQ(1, WriteDibToTiff(Path("none.tif").c_str(), dib.data(), nullptr,
                                tifftest::AsInfo(info), 0, 8, 0, nullptr));
    // Record type 1 with a header produces the 34-byte record. The call above passes no header and
    // so writes no tag.
    ASSERT_EQ(1, WriteDibToTiff(Path("short.tif").c_str(), dib.data(), nullptr,
                                tifftest::AsInfo(info), 0, 8, 1, &hdr));
    for (const char* name : {"none.tif", "short.tif"}) {
        SCOPED_TRACE(name);
        BitmapInfo256 back{};
        ASSERT_EQ(1, Read(name, back, nullptr));
        EXPECT_EQ(8, back.bmiHeader.biBitCount);
        // Rows are 12 bytes for a width of 10. The reader delivers the top row first, so its row 0
        // must equal DIB row 2, which starts at byte 24 with 0xA8.
        for (uint32_t y = 0; y < h; ++y)
            EXPECT_EQ(0, std::memcmp(owner_.bytes8.data() + y * 12, &dib[(h - 1 - y) * 12], w));
    }
}

TEST_F(QtifFile, ColourPictureIsDeliveredAsColour) {
    const uint32_t w = 7, h = 3, stride = DibStride(w, 24);
    BitmapInfo256 info = tifftest::Describe(w, h, 24);
    std::vector<uint8_t> dib(stride * h);
    for (size_t i = 0; i < dib.size(); ++i) dib[i] = static_cast<uint8_t>(i * 5);
    // Even with a sensor code in its record, a 24-bit picture is no mosaic.
    const CCameraTiffHeader hdr = RawHeader(21, 0, 0, 0);
    ASSERT_EQ(1, WriteDibToQtif(Path("rgb.qtif").c_str(), dib.data(), tifftest::AsInfo(info),
                                nullptr, nullptr, nullptr, &hdr));
    EXPECT_TRUE(tifftest::TiffInfoAccepts(Path("rgb.qtif")));
    tifftest::LibtiffPicture p = tifftest::ReadWithLibtiff(Path("rgb.qtif"));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(PHOTOMETRIC_RGB, p.photometric);
    // A DIB pixel is stored blue, green, red, and the file's top row is the DIB's last. With rows
    // of 24 bytes this is byte 50, whose value is 250.
    EXPECT_EQ(dib[(h - 1) * stride + 2], p.rows[0][0]);  // red first
    BitmapInfo256 back{};
    ASSERT_EQ(1, Read("rgb.qtif", back, nullptr));
    EXPECT_EQ(24, back.bmiHeader.biBitCount);
    for (uint32_t y = 0; y < h; ++y)
        EXPECT_EQ(0, std::memcmp(owner_.bytes8.data() + y * stride, &dib[(h - 1 - y) * stride],
                                 w * 3));
    // Given tables, a colour QTIF carries them as its colour map too.
    Tables t;
    ASSERT_EQ(1, WriteDibToQtif(Path("rgbmap.qtif").c_str(), dib.data(), tifftest::AsInfo(info),
                                t.r, t.g, t.b, &hdr));
    EXPECT_TRUE(tifftest::TiffInfoAccepts(Path("rgbmap.qtif")));
    p = tifftest::ReadWithLibtiff(Path("rgbmap.qtif"));
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(256u, p.mapB.size());
    EXPECT_EQ(t.b[9] * 257, p.mapB[9]);
}

TEST_F(QtifFile, WriterRefusals) {
    const std::vector<uint8_t> raw = Mosaic(8, 4);
    EXPECT_EQ(0, Write("nohdr.qtif", raw, 8, 4, nullptr, nullptr));
    const CCameraTiffHeader hdr;
    EXPECT_EQ(0, Write("no/folder/x.qtif", raw, 8, 4, &hdr, nullptr));
    // The temporary description lives until the end of the full expression, so it outlasts the
    // call that uses it.
    EXPECT_EQ(0, WriteDibToQtif(Path("x.qtif").c_str(), nullptr,
                                tifftest::AsInfo(tifftest::Describe(8, 4, 8)), nullptr, nullptr,
                                nullptr, &hdr));
    // Checked after the three refusals, so none of them may leave an empty or partial file behind.
    EXPECT_EQ(0u, FileCount());
    BitmapInfo256 info{};
    EXPECT_EQ(0, Read("missing.qtif", info, nullptr));
}

// Compares OrientQtifImage with OrientImage for each code it accepts. The 5 x 3 size makes swapped
// dimensions show up.
TEST(QtifOrientation, WorkersMatchTheOrientationTable) {
    const uint32_t w = 5, h = 3;
    for (int bits : {8, 24}) {
        const size_t bytes = size_t{w} * h * bits / 8;
        std::vector<uint8_t> src(bytes);
        // The values 1 to 45 at most are distinct and not zero, so a misplaced pixel and one left
        // at the initial 0 both show.
        for (size_t i = 0; i < bytes; ++i) src[i] = static_cast<uint8_t>(i + 1);
        for (int code : {0, 1, 2, 4, 8, 9, 10, 12, 16, 17, 18, 20, 24, 25, 26, 28}) {
            std::vector<uint8_t> ours(bytes, 0), theirs(bytes, 0);
            ASSERT_TRUE(OrientQtifImage(w, h, src.data(), ours.data(), bits, code));
            // Codes 0 and 26 must give the picture back as it was, so the source itself is the
            // expectation and OrientImage is not called.
            if (code == 0 || code == 26)
                theirs = src;
            else
                OrientImage(code, w, h, src.data(), theirs.data(), bits);
            EXPECT_EQ(theirs, ours) << "bits " << bits << " code " << code;
        }
        // A refused code must not touch the output. 0x5A is 90, which does not occur in the
        // source, so even one stray write would be seen.
        std::vector<uint8_t> untouched(bytes, 0x5A);
        for (int code : {3, 5, 27, 29, 63})
            EXPECT_FALSE(OrientQtifImage(w, h, src.data(), untouched.data(), bits, code));
        EXPECT_EQ(std::vector<uint8_t>(bytes, 0x5A), untouched);
    }
    uint8_t one = 1, out = 0;
    // Code 1 is valid, so it is the depth of 16 bits that has to be refused here.
    EXPECT_FALSE(OrientQtifImage(1, 1, &one, &out, 16, 1));
}

}  // namespace
