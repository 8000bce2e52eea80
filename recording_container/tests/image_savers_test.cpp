// The per-format savers of a recording's current picture, writing real
// files: names and extensions, RAW and RAWW layout and bit sides, no
// caption in raw Bayer saves, the QTIF record's time, and TIFF files read
// by libtiff and tiffinfo.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/save_test_recording.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using zvctest::FixedGlyphs;
using zvctest::OwnerWindow;
using zvctest::SaveRecording;

std::vector<BYTE> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// tiffinfo's report of a file, and whether it read it without error.
bool TiffInfo(const fs::path& path, std::string& report) {
    const std::string command = "tiffinfo '" + path.string() + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return false;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe.get())) report += buffer;
    return pclose(pipe.release()) == 0 && report.find("rror") == std::string::npos;
}

class ImageSaversTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(r_.Init(owner_.Hwnd()), 1); }
    void TearDown() override { r_.Exit(); }
    void Frame(int w, int h, int bits, int frame) {
        ASSERT_TRUE(r_.SetFrames(10, w, h, bits, 0));
        ASSERT_EQ(r_.SetSave16BitImageData(frame), 1);
    }
    std::string Path(const std::string& name) { return (dir_ / name).string(); }

    kdx::test::TempFolder dir_{"savers"};
    OwnerWindow owner_;
    SaveRecording r_;
};

TEST_F(ImageSaversTest, ExtensionsAreAppendedInLowerCaseAndNamesKeepTheirCase) {
    Frame(16, 8, 8, 1);
    EXPECT_EQ(r_.SaveJpegFile(Path("shot.jpeg").c_str(), 75), 1);
    EXPECT_TRUE(fs::exists(dir_ / "shot.jpeg.jpg"));
    EXPECT_EQ(r_.SaveTiffFile(Path("Shot.TIF").c_str(), 0, 8, 0), 1);
    EXPECT_TRUE(fs::exists(dir_ / "Shot.TIF"));
    EXPECT_FALSE(fs::exists(dir_ / "shot.tif"));
    EXPECT_EQ(r_.SavePngFile(Path("Mixed").c_str(), 0, 8, 0), 1);
    EXPECT_TRUE(fs::exists(dir_ / "Mixed.png"));
    // PBM, PGM or PPM by the picture's bit count.
    EXPECT_EQ(r_.SavePnmFile(Path("grey").c_str(), 0), 1);
    EXPECT_TRUE(fs::exists(dir_ / "grey.pgm"));
    Frame(16, 8, 24, 1);
    EXPECT_EQ(r_.SavePnmFile(Path("colour").c_str(), 1), 1);
    EXPECT_TRUE(fs::exists(dir_ / "colour.ppm"));
    // SaveFile picks the saver by extension, in any case; .raww before .raw.
    EXPECT_EQ(r_.SaveFile(Path("wide.RAWW").c_str(), 16, 0, 0), 1);
    EXPECT_EQ(fs::file_size(dir_ / "wide.RAWW"), 16u * 8 * 3 * 2);
    EXPECT_EQ(r_.SaveFile(Path("x.gif").c_str(), 0, 0, 0), 0);
    EXPECT_EQ(r_.SaveFile(Path("noextension").c_str(), 0, 0, 0), 0);
}

TEST_F(ImageSaversTest, RawIsTopRowFirstRedGreenBlueAndRawwTwiceAsLarge) {
    Frame(640, 480, 24, 7);
    ASSERT_EQ(r_.SaveRawFile(Path("f").c_str()), 1);
    const auto raw = ReadAll(dir_ / "f.raw");
    ASSERT_EQ(raw.size(), 921600u);
    // Row 0 starts with the frame number (blue, green, red bytes 7, 0, 0).
    EXPECT_EQ(raw[0], 0);
    EXPECT_EQ(raw[2], 7);
    EXPECT_EQ(raw[3], 7);  // second pixel: blue 0 of the number, green 7, red 7
    EXPECT_EQ(raw[5], 0);
    EXPECT_EQ(raw[640 * 3 - 1], 7);                // top row: frame + 0
    EXPECT_EQ(raw[raw.size() - 1], (7 + 479) & 0xFF);  // bottom row last
    ASSERT_EQ(r_.SaveRawwFile(Path("f").c_str(), 16, 0, 0), 1);
    const auto raww = ReadAll(dir_ / "f.raww");
    ASSERT_EQ(raww.size(), 1843200u);
    // Little-endian words, red first: the 16-bit sample is the byte x 256.
    EXPECT_EQ(raww[4], 0);
    EXPECT_EQ(raww[5], 7);
    EXPECT_EQ(raww[raww.size() - 1], (7 + 479) & 0xFF);
}

TEST_F(ImageSaversTest, RawwMovesTheEffectiveBitsToTheFilesSide) {
    const struct {
        uint16_t sample;
        int bits, fileSide, dataSide;
        uint16_t word;
    } cases[] = {
        {0x03FF, 10, 0, 1, 0xFFC0},  // lower data, higher file: up by 6
        {0xFFC0, 10, 1, 0, 0x03FF},  // higher data, lower file: down by 6
        {0x0155, 10, 1, 1, 0x0155},  // same side: as it is
        {0x0155, 10, 0, 0, 0x0155},
        {0x0155, 0, 0, 1, 0x0155},   // no usable bit count: as it is
    };
    Frame(8, 4, 8, 1);
    for (const auto& c : cases) {
        uint16_t* wide = r_.Get16BitImageBuff();
        for (int i = 0; i < 8 * 4; ++i) wide[i] = c.sample;
        ASSERT_EQ(r_.SaveRawwFile(Path("b.raww").c_str(), c.bits, c.fileSide, c.dataSide), 1);
        const auto bytes = ReadAll(dir_ / "b.raww");
        ASSERT_EQ(bytes.size(), 64u);
        EXPECT_EQ(bytes[0] | bytes[1] << 8, c.word) << c.sample << " " << c.bits;
        EXPECT_EQ(bytes[62] | bytes[63] << 8, c.word);
    }
}

TEST_F(ImageSaversTest, RefusalsWriteNothing) {
    SaveRecording empty;  // holds no picture
    EXPECT_EQ(empty.SaveRawFile(Path("e").c_str()), 0);
    EXPECT_EQ(empty.SaveTiffFile(Path("e").c_str(), 0, 8, 0), 0);
    EXPECT_EQ(empty.SaveFile(Path("e.bmp").c_str(), 0, 0, 0), 0);
    EXPECT_TRUE(fs::is_empty(dir_.Path()));

    Frame(16, 8, 8, 1);
    // A folder that does not exist.
    const std::string missing = Path("no/such/folder/x");
    EXPECT_EQ(r_.SaveRawFile(missing.c_str()), 0);
    EXPECT_EQ(r_.SaveRawwFile(missing.c_str(), 16, 0, 0), 0);
    EXPECT_EQ(r_.SaveTiffFile(missing.c_str(), 0, 8, 0), 0);
    EXPECT_EQ(r_.SavePngFile(missing.c_str(), 0, 8, 0), 0);
    EXPECT_EQ(r_.SaveJpegFile(missing.c_str(), 80), 0);
    EXPECT_EQ(r_.SaveBmpFile(missing.c_str()), 0);

    // A 1-bit picture has no RAW form.
    BitmapInfo256 info{};
    std::memcpy(&info, r_.GetBmpInfo(), sizeof info);
    info.bmiHeader.biBitCount = 1;
    ASSERT_EQ(r_.SetBmpInfo(reinterpret_cast<const BITMAPINFO*>(&info)), 1);
    EXPECT_EQ(r_.SaveRawFile(Path("one").c_str()), 0);
    EXPECT_FALSE(fs::exists(dir_ / "one.raw"));
    // QTIF needs a record rate in the stored camera parameters.
    Frame(16, 8, 8, 1);
    r_.StoredParams().RecordRate = 0;
    EXPECT_EQ(r_.SaveQtifFile(Path("q").c_str(), nullptr, nullptr, nullptr), 0);
    EXPECT_FALSE(fs::exists(dir_ / "q.qtif"));
}

TEST_F(ImageSaversTest, RawBayerSavesCarryNoCaption) {
    Frame(32, 16, 8, 3);
    r_.StoredParams().RecordRate = 500;
    r_.UseGlyphs(std::make_shared<FixedGlyphs>());
    r_.SetTextEmbeddingParams(2, 0, 0, 0x10);
    const char* names[] = {"a.bmp", "a.tif", "a.jpg", "a.pgm", "a.png", "a.qtif"};
    auto saveAll = [&](const std::string& prefix) {
        for (const char* name : names) {
            const std::string path = Path(prefix + name);
            ASSERT_EQ(r_.SaveFile(path.c_str(), 0, std::strstr(name, "jpg") ? 90 : 8, 0), 1) << name;
        }
    };
    saveAll("plain-");
    r_.SetTextEmbedding(1);
    r_.AllocTextEmbeddingBuffer(0, 0, 0);
    saveAll("caption-");
    r_.SetBayer(1);
    saveAll("bayer-");
    for (const char* name : names) {
        const auto plain = ReadAll(dir_ / (std::string("plain-") + name));
        EXPECT_EQ(ReadAll(dir_ / (std::string("bayer-") + name)), plain) << name;
        EXPECT_NE(ReadAll(dir_ / (std::string("caption-") + name)), plain) << name;
    }
}

// The QTIF record in a file: found by its signature.
std::vector<BYTE> QtifRecord(const fs::path& path) {
    const auto bytes = ReadAll(path);
    const BYTE signature[] = {'Q', 'T', 'F', 0x10, 'T', 'V'};
    for (size_t i = 0; i + 127 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, signature, sizeof signature) == 0)
            return std::vector<BYTE>(bytes.begin() + static_cast<long>(i), bytes.begin() + static_cast<long>(i) + 127);
    return {};
}

TEST_F(ImageSaversTest, QtifWithoutIrigHasTheZeroDateAndKeepsTheRecordingTime) {
    Frame(32, 16, 8, 3);
    r_.StoredParams().RecordRate = 500;
    r_.StoredParams().EnableIRIG = 0;
    std::tm when{};
    when.tm_year = 124;
    when.tm_mon = 5;
    when.tm_mday = 17;
    when.tm_hour = 9;
    r_.RecordingTime() = when;
    ASSERT_EQ(r_.SaveQtifFile(Path("z").c_str(), nullptr, nullptr, nullptr), 1);
    auto record = QtifRecord(dir_ / "z.qtif");
    ASSERT_EQ(record.size(), 127u);
    EXPECT_EQ(record[26] | record[27] << 8, 0);   // year 1900 % 100
    EXPECT_EQ(record[28] | record[29] << 8, 30);  // day field of the zero date
    EXPECT_EQ(record[30], 0);
    EXPECT_EQ(r_.RecordingTime().tm_mday, 17);
    EXPECT_EQ(r_.RecordingTime().tm_hour, 9);

    r_.StoredParams().EnableIRIG = 1;
    r_.TimeCode() = IRIGLIB_TIMECODE{2024, 4, 9, {}, 100, 11, 12, 13, 0, 5};
    ASSERT_EQ(r_.SaveQtifFile(Path("i").c_str(), nullptr, nullptr, nullptr), 1);
    record = QtifRecord(dir_ / "i.qtif");
    ASSERT_EQ(record.size(), 127u);
    EXPECT_EQ(record[26] | record[27] << 8, 2024);
    EXPECT_EQ(record[28] | record[29] << 8, 100);
    EXPECT_EQ(record[30], 11);
}

TEST_F(ImageSaversTest, TiffFilesOfEightAndSixteenBitsReadByLibtiffAndTiffinfo) {
    Frame(30, 6, 24, 2);  // rows of 90 bytes: padded in memory
    r_.Header().effectiveBitDepth = 10;
    uint16_t* wide = r_.Get16BitImageBuff();
    const size_t stride = static_cast<size_t>(CImageData::RowSamples16(30, 24));
    for (size_t y = 0; y < 6; ++y)
        for (size_t x = 0; x < 90; ++x) wide[y * stride + x] = static_cast<uint16_t>(y * 100 + x);
    ASSERT_EQ(r_.SaveTiffFile(Path("eight").c_str(), 0, 8, 0), 1);
    ASSERT_EQ(r_.SaveTiffFile(Path("sixteen").c_str(), 1, 16, 1), 1);
    Frame(30, 6, 8, 2);
    ASSERT_EQ(r_.SaveTiffFile(Path("grey").c_str(), 0, 16, 0), 1);
    for (const char* name : {"eight.tif", "sixteen.tif", "grey.tif"}) {
        std::string report;
        EXPECT_TRUE(TiffInfo(dir_ / name, report)) << name << "\n" << report;
        EXPECT_NE(report.find("Image Width: 30 Image Length: 6"), std::string::npos) << report;
    }
    // The lower-side 10-bit samples are written top-aligned, row by row.
    TIFF* tif = TIFFOpen((dir_ / "sixteen.tif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    uint16_t bits = 0, samples = 0;
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(samples, 3);
    std::vector<uint16_t> row(static_cast<size_t>(TIFFScanlineSize(tif)) / 2);
    for (uint32_t y = 0; y < 6; ++y) {
        ASSERT_EQ(TIFFReadScanline(tif, row.data(), y), 1);
        // The file's first sample is red (the picture's third value).
        EXPECT_EQ(row[0], static_cast<uint16_t>((y * 100 + 2) << 6)) << y;
        EXPECT_EQ(row[89], static_cast<uint16_t>((y * 100 + 87) << 6)) << y;
    }
    TIFFClose(tif);
}

}  // namespace
