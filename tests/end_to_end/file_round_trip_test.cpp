// A recording made on a simulated IEEE 1394 camera through the real
// Qlox1394 plug-in, saved with its header and side files, opened again as
// a file-fed recording from another working folder, saved again from there
// and read back once more. Every stage must show the camera's frames with
// the camera's display numbers, TRVA records and IRIG time codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "centre_recording_fixture.h"
#include "recording_container/zvc_data_from_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/working_directory.h"

namespace {

namespace fs = std::filesystem;

std::vector<BYTE> Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class FileRoundTrip : public e2e_test::CentreRecordingTest {
protected:
    void TearDown() override {
        for (auto& r : opened_) r->Exit();
        opened_.clear();
        e2e_test::CentreRecordingTest::TearDown();
    }

    // Opens a saved header as a file-fed recording while the working
    // directory is a folder of its own.
    CZvcDataFromFile& Open(const fs::path& cih) {
        kdx::test::WorkingDirectory elsewhere(elsewhere_.Path());
        opened_.push_back(std::make_unique<CZvcDataFromFile>());
        CZvcDataFromFile& r = *opened_.back();
        EXPECT_EQ(r.Init(owner_.Hwnd(), 0), 1);
        r.SetVerifyExistFile(1);
        EXPECT_EQ(r.LoadCihFile(cih.c_str(), 0), 1) << cih;
        return r;
    }

    static FRAME_PARAMS At(const CZvcData& r, int frame) {
        FRAME_PARAMS f = r.GetInnerFrame();
        f.Current = frame;
        return f;
    }
    // The number a saved file's name carries: "rec-00015.pgm" gives -15.
    static int NumberInName(const char* path) {
        const std::string stem = fs::path(path).stem().string();
        return std::stoi(stem.substr(stem.size() - 6));
    }

    // File frame i of `r` is the camera's inner frame `frames[i]`: picture,
    // display number, TRVA record and IRIG time code.
    void ExpectCameraFrames(CZvcDataFromFile& r, const std::vector<int>& frames) {
        ASSERT_EQ(r.GetInnerFrame().Total, static_cast<int>(frames.size()));
        ASSERT_EQ(r.GetEnableTRVA(), 1);
        ASSERT_EQ(r.GetEnableIRIG(), 1);
        const TRVA_PARAMS* trva = r.GetTrvaBuffer();
        const TRVA_PARAMS* cameraTrva = recording_->GetTrvaBuffer();
        const IRIGLIB_TIMECODE* cameraIrig = recording_->GetIrigBuffer();
        ASSERT_TRUE(trva && cameraTrva && cameraIrig);
        for (size_t i = 0; i < frames.size(); ++i) {
            const int f = frames[i];
            SCOPED_TRACE(testing::Message() << "file frame " << i << ", camera frame " << f);
            ASSERT_EQ(r.SetDisplayImageData(static_cast<int>(i)), 1);
            const BYTE* bits = r.GetImageBuff();
            int wrong = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) wrong += bits[y * kWidth + x] != (Pattern(f, x, y) >> 2);
            EXPECT_EQ(wrong, 0);
            // Display numbers count saved frames, times count camera frames.
            EXPECT_EQ(r.GetDisplayCurrentFrame(At(r, static_cast<int>(i)), 0), NumberInName(r.GetFileName(static_cast<int>(i))));
            EXPECT_DOUBLE_EQ(r.GetDisplayCurrentTime(At(r, static_cast<int>(i)), ZVC_TIME_SECONDS, 0),
                             recording_->GetDisplayCurrentTime(At(*recording_, f), ZVC_TIME_SECONDS, 0));
            EXPECT_EQ(std::memcmp(&trva[i], &cameraTrva[f], sizeof(TRVA_PARAMS)), 0);
            const IRIGLIB_TIMECODE t = r.GetTimeCodeFromFrame(0, 0);
            EXPECT_EQ(t.dayOfYear, cameraIrig[f].dayOfYear);
            EXPECT_EQ(t.hour, cameraIrig[f].hour);
            EXPECT_EQ(t.minute, cameraIrig[f].minute);
            EXPECT_EQ(t.second, cameraIrig[f].second);
            EXPECT_EQ(t.microseconds, cameraIrig[f].microseconds);
        }
    }

    std::vector<std::unique_ptr<CZvcDataFromFile>> opened_;
    kdx::test::TempFolder saved_{"round-trip-saved"};
    kdx::test::TempFolder resaved_{"round-trip-resaved"};
    kdx::test::TempFolder elsewhere_{"round-trip-elsewhere"};
};

TEST_F(FileRoundTrip, CameraRecordingOpensAndResavesWithItsNumberingAndSideData) {
    ASSERT_NO_FATAL_FAILURE(Record({.trvaIrig = true}));
    // Display numbers counted from a key frame, and files named by them.
    recording_->SetInnerKeyFrame(60);
    recording_->SetUseKeyFrame(1);
    recording_->SetDisplayedFrameNumberSave(1);
    ASSERT_EQ(recording_->Save(saved_.Path().c_str(), "rec", 30, 70, 2, CIH_FORMAT_PNM, 0, nullptr, 1, 0, 0), 1);
    CAMERAINFOHEADER h;
    ASSERT_EQ(CihFileLoad((saved_ / "rec.cih").c_str(), &h), 1);
    EXPECT_EQ(h.trvaMode, CIH_TRVA_FILE);
    EXPECT_EQ(h.irigMode, CIH_IRIG_FILE);
    EXPECT_EQ(h.adjustTriggerPoint, 1);

    std::vector<int> frames;
    for (int f = 30; f <= 70; f += 2) frames.push_back(f);
    CZvcDataFromFile& file = Open(saved_ / "rec.cih");
    EXPECT_EQ(file.GetUseKeyFrame(), 1);
    EXPECT_EQ(file.GetMovieParams().SkipRate, 2);
    ASSERT_NO_FATAL_FAILURE(ExpectCameraFrames(file, frames));
    for (int i = 0; i < file.GetNumberOfFiles(); ++i)
        EXPECT_EQ(fs::path(file.GetFileName(i)).parent_path(), saved_.Path()) << i;

    // Every second file frame saved again, as RAW this time, the key frame
    // among them.
    ASSERT_EQ(file.Save(resaved_.Path().c_str(), "again", 1, 19, 2, CIH_FORMAT_RAW, 0, nullptr, 1, 0, 0), 1);
    ASSERT_EQ(CihFileLoad((resaved_ / "again.cih").c_str(), &h), 1);
    EXPECT_EQ(h.saveStep, 4);
    EXPECT_EQ(h.totalFrame, 10);
    std::vector<int> every4;
    for (int f = 32; f <= 68; f += 4) every4.push_back(f);
    CZvcDataFromFile& again = Open(resaved_ / "again.cih");
    EXPECT_EQ(again.GetMovieParams().SkipRate, 4);
    ASSERT_NO_FATAL_FAILURE(ExpectCameraFrames(again, every4));
}

// The recording saved as an AVI and as BMP files, each with its header.
// Opened through either header it keeps the camera's times: its record rate
// and trigger, not the rate the AVI plays at. The AVI opened by itself has
// no header to tell: it plays at 30 frames a second from its first frame.
TEST_F(FileRoundTrip, AviOpenedThroughItsHeaderKeepsTheRecordingsTimes) {
    ASSERT_NO_FATAL_FAILURE(Record({}));
    const int rate = recording_->GetMovieParams().RecordRate;
    ASSERT_GT(rate, 30);
    const int last = kFrames - 1;
    for (const char* name : {"avi", "avi2"}) {
        SCOPED_TRACE(name);
        // AVI files divided at the size border, or one AVI 2.0 file.
        recording_->SetAviDivide(std::string(name) == "avi" ? 1 : 0);
        ASSERT_EQ(recording_->Save(saved_.Path().c_str(), name, 0, last, 1, CIH_FORMAT_AVI, 0, nullptr, 1, 0, 0), 1);
    }
    ASSERT_EQ(recording_->Save(saved_.Path().c_str(), "bmp", 0, last, 1, CIH_FORMAT_BMP, 0, nullptr, 1, 0, 0), 1);

    const FRAME_PARAMS bmpFrames = Open(saved_ / "bmp.cih").GetInnerFrame();
    EXPECT_EQ(bmpFrames.Total, kFrames);
    EXPECT_EQ(bmpFrames.Trigger, kTrigger);
    for (const char* name : {"bmp", "avi", "avi2"}) {
        SCOPED_TRACE(name);
        CZvcDataFromFile& r = Open(saved_ / (std::string(name) + ".cih"));
        EXPECT_EQ(r.GetMovieParams().RecordRate, rate);
        EXPECT_EQ(r.GetMovieParams().SkipRate, 1);
        const FRAME_PARAMS f = r.GetInnerFrame();
        EXPECT_EQ(std::memcmp(&f, &bmpFrames, sizeof f), 0);
        EXPECT_DOUBLE_EQ(r.GetDisplayTotalTime(f, 1, 0), static_cast<double>(kFrames) / rate);
        EXPECT_DOUBLE_EQ(r.GetDisplayCurrentTime(At(r, last), 1, 0), static_cast<double>(last - kTrigger) / rate);
        EXPECT_DOUBLE_EQ(r.GetDisplayCurrentTime(At(r, 0), 1, 0), -static_cast<double>(kTrigger) / rate);
        EXPECT_EQ(r.GetDisplayCurrentFrame(At(r, kTrigger), 0), 1);
    }

    opened_.push_back(std::make_unique<CZvcDataFromFile>());
    CZvcDataFromFile& alone = *opened_.back();
    ASSERT_EQ(alone.Init(owner_.Hwnd(), 0), 1);
    ASSERT_EQ(alone.LoadAviFile((saved_ / "avi.avi").c_str(), 0), 1);
    EXPECT_EQ(alone.GetMovieParams().RecordRate, 30);
    const FRAME_PARAMS f = alone.GetInnerFrame();
    EXPECT_EQ(f.Total, kFrames);
    EXPECT_EQ(f.Trigger, 0);
    EXPECT_DOUBLE_EQ(alone.GetDisplayTotalTime(f, 1, 0), kFrames / 30.0);
    EXPECT_DOUBLE_EQ(alone.GetDisplayCurrentTime(At(alone, last), 1, 0), last / 30.0);
}

// A colour camera's frames saved as raw Bayer mosaics with their palette:
// opened again they decode with that palette, and a re-save with the Bayer
// option writes the mosaics unchanged with the palette beside them.
TEST_F(FileRoundTrip, RawBayerRecordingResavesItsMosaicsAndPalette) {
    ASSERT_NO_FATAL_FAILURE(Record({.kind = 20, .colour = true, .trvaIrig = true, .bayerSave = true}));
    ASSERT_EQ(recording_->Save(saved_.Path().c_str(), "rec", 30, 70, 2, CIH_FORMAT_RAW, 0, nullptr, 1, 0, 0), 1);
    CAMERAINFOHEADER h;
    ASSERT_EQ(CihFileLoad((saved_ / "rec.cih").c_str(), &h), 1);
    ASSERT_TRUE(h.isRawBayer);
    EXPECT_EQ(h.paletteMode, CIH_PALETTE_8BIT);
    EXPECT_STREQ(h.paletteFileName, "rec.pal");
    const std::vector<BYTE> palette = Bytes(saved_ / "rec.pal");
    ASSERT_EQ(palette.size(), 768u);

    CZvcDataFromFile& file = Open(saved_ / "rec.cih");
    ASSERT_EQ(file.GetInnerFrame().Total, 21);
    ASSERT_EQ(file.LoadBayerLut(nullptr), 1);
    file.bayerDecode_ = 1;
    std::vector<std::vector<BYTE>> decoded;
    for (int i = 0; i < 21; i += 2) {
        ASSERT_EQ(file.SetDisplayImageData(i), 1) << i;
        const BITMAPINFOHEADER& info = file.GetBmpInfo()->bmiHeader;
        ASSERT_EQ(info.biBitCount, 24) << i;
        ASSERT_EQ(info.biWidth, kWidth);
        decoded.emplace_back(file.GetImageBuff(), file.GetImageBuff() + size_t{kWidth} * kHeight * 3);
    }

    file.SetReSaveBayer(1);
    ASSERT_EQ(file.Save(resaved_.Path().c_str(), "again", 0, 20, 2, CIH_FORMAT_RAW, 0, nullptr, 1, 0, 0), 1);
    EXPECT_EQ(file.bayerDecode_, 1) << "the decode switch is the owner's again after the save";
    EXPECT_EQ(Bytes(resaved_ / "again.pal"), palette);
    for (int n = 1; n <= 11; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "%06d.raw", n);
        char original[32];
        std::snprintf(original, sizeof original, "%06d.raw", 2 * n - 1);
        const std::vector<BYTE> mosaic = Bytes(resaved_ / (std::string("again") + name));
        EXPECT_EQ(mosaic.size(), size_t{kWidth} * kHeight) << n;
        EXPECT_EQ(mosaic, Bytes(saved_ / (std::string("rec") + original))) << n;
    }
    ASSERT_EQ(CihFileLoad((resaved_ / "again.cih").c_str(), &h), 1);
    EXPECT_TRUE(h.isRawBayer);
    EXPECT_EQ(h.colorBit, 8);
    EXPECT_EQ(h.saveStep, 4);
    EXPECT_STREQ(h.paletteFileName, "again.pal");

    CZvcDataFromFile& again = Open(resaved_ / "again.cih");
    ASSERT_EQ(again.GetInnerFrame().Total, 11);
    ASSERT_EQ(again.LoadBayerLut(nullptr), 1);
    again.bayerDecode_ = 1;
    for (int j = 0; j < 11; ++j) {
        ASSERT_EQ(again.SetDisplayImageData(j), 1) << j;
        EXPECT_EQ(std::vector<BYTE>(again.GetImageBuff(), again.GetImageBuff() + decoded[j].size()), decoded[j]) << j;
    }
}

}  // namespace
