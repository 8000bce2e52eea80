// Saving a file-fed recording again: pictures turned a quarter are saved
// with the turned size, and raw Bayer frames saved with the re-save Bayer
// option keep their mosaics and get the palette they were decoded with.
// Frames are real files; the saved files are opened again.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "camera_control/files/side_files.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/raw_bayer_recording.h"
#include "recording_container/zvc_data_from_file.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kResaveWidth = 8;
constexpr int kResaveHeight = 4;
constexpr int kResaveFrames = 2;

// Pixel (x, y) of frame n: every pixel of every frame differs.
BYTE Pixel(int n, int x, int y) { return static_cast<BYTE>(64 * n + x + kResaveWidth * y); }

std::vector<BYTE> Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string Numbered(const char* title, int n, const char* extension) {
    char text[64];
    std::snprintf(text, sizeof text, "%s%06d.%s", title, n, extension);
    return text;
}

class FileResaveTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (auto* r : {&source_, &again_}) r->Exit();
    }

    // Frames 1..kResaveFrames as 8-bit PGM or RAW files, top row first, and their
    // header.
    std::string WriteRecording(int format, int colorBit = 8, const char* cameraType = "") {
        for (int n = 1; n <= kResaveFrames; ++n) {
            std::string pixels;
            for (int y = 0; y < kResaveHeight; ++y)
                for (int x = 0; x < kResaveWidth; ++x) pixels += static_cast<char>(Pixel(n, x, y));
            std::ofstream out(in_ / Numbered("title", n, format == CIH_FORMAT_RAW ? "raw" : "pgm"),
                              std::ios::binary);
            if (format != CIH_FORMAT_RAW) out << "P5\n" << kResaveWidth << " " << kResaveHeight << "\n255\n";
            out << pixels;
        }
        CAMERAINFOHEADER h;
        CihClear(&h);
        h.fileFormat = format;
        h.colorBit = colorBit;
        h.totalFrame = kResaveFrames;
        h.originalTotalFrame = kResaveFrames;
        h.imageWidth = kResaveWidth;
        h.imageHeight = kResaveHeight;
        h.recordRate = 500;
        std::snprintf(h.cameraType, sizeof h.cameraType, "%s", cameraType);
        const std::string cih = (in_ / "title.cih").string();
        EXPECT_EQ(CihFileSave(cih.c_str(), &h), 1);
        return cih;
    }
    void Open(CZvcDataFromFile& r, const fs::path& cih) {
        ASSERT_EQ(r.Init(owner_.Hwnd(), 0), 1);
        ASSERT_EQ(r.LoadCihFile(cih.c_str(), 0), 1) << cih;
    }
    // The picture shown and its size.
    static std::vector<BYTE> Shown(CZvcDataFromFile& r, int frame, int* w, int* h) {
        EXPECT_EQ(r.SetDisplayImageData(frame), 1);
        const BITMAPINFOHEADER& info = r.GetBmpInfo()->bmiHeader;
        *w = info.biWidth;
        *h = info.biHeight;
        const size_t bytes = static_cast<size_t>(CImageData::RowBytes(info.biWidth, info.biBitCount)) *
                             static_cast<size_t>(info.biHeight);
        return {r.GetImageBuff(), r.GetImageBuff() + bytes};
    }

    zvctest::OwnerWindow owner_;
    CZvcDataFromFile source_;
    CZvcDataFromFile again_;
    kdx::test::TempFolder in_{"file-resave-in"};
    kdx::test::TempFolder out_{"file-resave-out"};
};

// A picture turned a quarter either way is saved with width and height
// exchanged, in the files and in the saved header, whatever the source and
// target formats; the recording's own header keeps its size.
TEST_F(FileResaveTest, QuarterTurnSavesTheTurnedSize) {
    const struct {
        int source;
        int target;
        const char* extension;
    } cases[] = {
        {CIH_FORMAT_PNM, CIH_FORMAT_PNM, "pgm"}, {CIH_FORMAT_PNM, CIH_FORMAT_BMP, "bmp"},
        {CIH_FORMAT_PNM, CIH_FORMAT_TIFF, "tif"}, {CIH_FORMAT_PNM, CIH_FORMAT_PNG, "png"},
        {CIH_FORMAT_PNM, CIH_FORMAT_RAW, "raw"}, {CIH_FORMAT_RAW, CIH_FORMAT_PNM, "pgm"},
        {CIH_FORMAT_RAW, CIH_FORMAT_RAW, "raw"},
    };
    for (const int turn : {1, 4}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "turn " << turn << ", " << c.source << " to " << c.extension);
            fs::remove_all(in_.Path());
            fs::create_directory(in_.Path());
            fs::remove_all(out_.Path());
            CZvcDataFromFile source;
            Open(source, WriteRecording(c.source));
            source.SetGeometricModeFileView(turn);
            std::vector<std::vector<BYTE>> turned;
            for (int i = 0; i < kResaveFrames; ++i) {
                int w = 0, h = 0;
                turned.push_back(Shown(source, i, &w, &h));
                ASSERT_EQ(w, kResaveHeight);
                ASSERT_EQ(h, kResaveWidth);
            }
            ASSERT_EQ(source.Save(out_.Path().c_str(), "turned", 0, kResaveFrames - 1, 1, c.target, 0, nullptr, 1, 0, 0), 1);
            EXPECT_EQ(source.GetCameraInfoHeader().imageWidth, kResaveWidth);
            EXPECT_EQ(source.GetCameraInfoHeader().imageHeight, kResaveHeight);
            source.Exit();

            CAMERAINFOHEADER h;
            ASSERT_EQ(CihFileLoad((out_ / "turned.cih").c_str(), &h), 1);
            EXPECT_EQ(h.imageWidth, kResaveHeight);
            EXPECT_EQ(h.imageHeight, kResaveWidth);
            CZvcDataFromFile again;
            Open(again, out_ / "turned.cih");
            ASSERT_EQ(again.GetInnerTotalFrame(), kResaveFrames);
            for (int i = 0; i < kResaveFrames; ++i) {
                int w = 0, hgt = 0;
                EXPECT_EQ(Shown(again, i, &w, &hgt), turned[static_cast<size_t>(i)]) << i;
                EXPECT_EQ(w, kResaveHeight);
                EXPECT_EQ(hgt, kResaveWidth);
            }
            again.Exit();
        }
    }
}

// 10-bit raw Bayer frames decoded with a 10-bit palette. A re-save with
// the Bayer option writes RAW mosaics with an 8-bit palette made of every
// fourth 10-bit entry moved down to 8 bits, and RAWW mosaics with the
// 10-bit palette as it was; each saved recording opens with its palette.
TEST_F(FileResaveTest, BayerResaveWritesThePaletteOfItsFormat) {
    const zvctest::RawBayerRecording recording =
        zvctest::WriteRawBayerRecording(in_.Path(), kResaveWidth, kResaveHeight, kResaveFrames);
    ASSERT_TRUE(recording.written);
    const auto& tables = recording.tables;
    const std::vector<BYTE>& palette10 = recording.palette10;
    CAMERAINFOHEADER h;

    Open(source_, in_ / "title.cih");
    ASSERT_EQ(source_.LoadBayerLut(nullptr), 1);
    source_.bayerDecode_ = 1;
    int w = 0, hgt = 0;
    Shown(source_, 0, &w, &hgt);
    ASSERT_EQ(source_.GetBmpInfo()->bmiHeader.biBitCount, 24);

    // Without the option nothing but the pictures is written.
    ASSERT_EQ(source_.Save(out_.Path().c_str(), "plain", 0, kResaveFrames - 1, 1, CIH_FORMAT_RAW, 0, nullptr, 1, 0, 0), 1);
    EXPECT_FALSE(fs::exists(out_ / "plain.pal"));

    source_.SetReSaveBayer(1);
    ASSERT_EQ(source_.Save(out_.Path().c_str(), "mosaic", 0, kResaveFrames - 1, 1, CIH_FORMAT_RAW, 0, nullptr, 1, 0, 0), 1);
    ASSERT_EQ(source_.Save(out_.Path().c_str(), "deep", 0, kResaveFrames - 1, 1, CIH_FORMAT_RAWW, 0, nullptr, 1, 0, 0), 1);
    EXPECT_EQ(source_.bayerDecode_, 1);

    std::vector<BYTE> palette8;
    for (size_t c = 0; c < 3; ++c)
        for (size_t i = 0; i < 256; ++i) palette8.push_back(static_cast<BYTE>(tables[c][4 * i] >> 2));
    EXPECT_EQ(Bytes(out_ / "mosaic.pal"), palette8);
    EXPECT_EQ(Bytes(out_ / "deep.pal"), palette10);
    EXPECT_EQ(Bytes(out_ / "mosaic000001.raw").size(), size_t{kResaveWidth} * kResaveHeight);
    // The RAWW mosaic holds the frame's 10-bit samples on the side the
    // saved header names.
    ASSERT_EQ(CihFileLoad((out_ / "deep.cih").c_str(), &h), 1);
    const int shift = h.effectiveBitSide == 1 ? 0 : 6;
    const std::vector<BYTE> in = Bytes(in_ / "title000002.raww");
    const std::vector<BYTE> saved = Bytes(out_ / "deep000002.raww");
    ASSERT_EQ(saved.size(), in.size());
    for (size_t i = 0; i + 1 < in.size(); i += 2)
        ASSERT_EQ(saved[i] | saved[i + 1] << 8, (in[i] | in[i + 1] << 8) << shift) << i;

    for (const char* title : {"mosaic", "deep"}) {
        SCOPED_TRACE(title);
        ASSERT_EQ(CihFileLoad((out_ / (std::string(title) + ".cih")).c_str(), &h), 1);
        EXPECT_TRUE(h.isRawBayer);
        CZvcDataFromFile reopened;
        Open(reopened, out_ / (std::string(title) + ".cih"));
        EXPECT_EQ(reopened.LoadBayerLut(nullptr), 1);
        reopened.bayerDecode_ = 1;
        Shown(reopened, 1, &w, &hgt);
        EXPECT_EQ(reopened.GetBmpInfo()->bmiHeader.biBitCount, 24);
        reopened.Exit();
    }

    // A recording without palette tables refuses the re-save.
    Open(again_, out_ / "plain.cih");
    again_.SetReSaveBayer(1);
    EXPECT_EQ(again_.Save(out_.Path().c_str(), "none", 0, kResaveFrames - 1, 1, CIH_FORMAT_RAW, 0, nullptr, 1, 0, 0), 0);
    EXPECT_FALSE(fs::exists(out_ / "none.cih"));
}

}  // namespace

namespace {

// A recording whose header holds every frame's TRVA block and IRIG record
// is saved again from its second frame: the saved header holds that frame's
// block and record, not the first frame's nor zeros.
TEST_F(FileResaveTest, SideDataInsideTheHeaderFollowTheSavedFrames) {
    const std::string cih = WriteRecording(CIH_FORMAT_PNM);
    CAMERAINFOHEADER h;
    ASSERT_EQ(CihFileLoad(cih.c_str(), &h), 1);
    ASSERT_EQ(CihAllocateTRVABuffer(&h, kResaveFrames * kCihTrvaBytesPerFrame), 1);
    ASSERT_EQ(CihAllocateIRIGBuffer(&h, kResaveFrames * kCihIrigBytesPerFrame), 1);
    for (size_t i = 0; i < h.trvaData.size(); ++i) h.trvaData[i] = static_cast<BYTE>(i * 7 + 1);
    // Day 40 + n, hour n, minute 2n, second 3n, 5n ms and 6n us.
    for (int n = 0; n < kResaveFrames; ++n) {
        BYTE* r = h.irigData.data() + n * kCihIrigBytesPerFrame;
        const int values[6] = {40 + n, n, 2 * n, 3 * n, 5 * n, 6 * n};
        for (int k = 0; k < 6; ++k) {
            r[2 * k] = static_cast<BYTE>(values[k] >> 8);
            r[2 * k + 1] = static_cast<BYTE>(values[k] & 0xFF);
        }
    }
    h.trvaMode = CIH_TRVA_ON_CIH;
    h.irigMode = CIH_IRIG_EVERY_FRAME;
    const std::vector<BYTE> trva(h.trvaData.begin(), h.trvaData.end());
    const std::vector<BYTE> irig(h.irigData.begin(), h.irigData.end());
    ASSERT_EQ(CihFileSave(cih.c_str(), &h), 1);

    Open(source_, cih);
    ASSERT_EQ(source_.Save(out_.Path().c_str(), "again", 1, 1, 1, CIH_FORMAT_PNM, 0, nullptr, 1, 0, 0), 1);
    // The 8-bit picture is a PGM file under the name its header gives.
    EXPECT_TRUE(fs::exists(out_ / "again000001.pgm"));
    CAMERAINFOHEADER saved;
    ASSERT_EQ(CihFileLoad((out_ / "again.cih").c_str(), &saved), 1);
    ASSERT_EQ(saved.trvaMode, CIH_TRVA_ON_CIH);
    ASSERT_EQ(saved.irigMode, CIH_IRIG_EVERY_FRAME);
    ASSERT_GE(saved.trvaData.size(), static_cast<size_t>(kCihTrvaBytesPerFrame));
    ASSERT_GE(saved.irigData.size(), static_cast<size_t>(kCihIrigBytesPerFrame));
    EXPECT_TRUE(std::equal(saved.trvaData.begin(), saved.trvaData.begin() + kCihTrvaBytesPerFrame,
                           trva.begin() + kCihTrvaBytesPerFrame));
    EXPECT_TRUE(std::equal(saved.irigData.begin(), saved.irigData.begin() + kCihIrigBytesPerFrame,
                           irig.begin() + kCihIrigBytesPerFrame));
}

}  // namespace
