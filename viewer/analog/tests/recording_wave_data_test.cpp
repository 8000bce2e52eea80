// The wave data of a saved recording: its wave data files loaded on first
// use, boards selected in turn, saved again and exported with the
// recording's header, over real files and a recording loaded from its
// header file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "camera_control/files/cih.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/zvc_data_from_file.h"
#include "tests/support/temp_folder.h"
#include "viewer/analog/recording_wave_data.h"
#include "viewer/analog/wave_data_file_io.h"

namespace {

// Board b's file: `held` samples of `channels` channels, value b*100 + s.
void WriteBoard(const std::filesystem::path& base, int board, int channels, int held, float rate) {
    AnalogSampleRecord r{};
    r.rate = rate;
    r.channels = channels;
    for (int c = 0; c < channels; ++c) r.channelNumbers[c] = board * 10 + c;
    std::strcpy(r.maker, "CONTEC");
    r.boardId = board;
    std::vector<float> data(static_cast<size_t>(held) * channels);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>(board * 100 + i / channels);
    ASSERT_TRUE(WriteWaveDataFile(WaveDataFileName(base.string(), board), r, data, held, 1, 0, held - 1, 1));
}

std::string Text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class RecordingWaveDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(recording_.Init(owner_.Hwnd(), 0), 1);
        CAMERAINFOHEADER h;
        CihClear(&h);
        h.fileFormat = CIH_FORMAT_BMP;
        h.totalFrame = 100;
        h.recordRate = 500;
        h.saveStep = 2;
        h.shutterSpeed = 1000;
        h.imageWidth = 64;
        h.imageHeight = 32;
        h.dateYear = 2026;
        h.dateMonth = 1;
        h.dateDay = 2;
        h.timeHour = 13;
        h.timeMinute = 14;
        h.analogBoardMode = CIH_ANALOG_AD12_16U;
        std::strcpy(h.analogBoardFile, "rec.wvd");
        h.analogBoardNum = 2;
        ASSERT_EQ(CihFileSave((dir_ / "rec.cih").c_str(), &h), 1);
        ASSERT_EQ(recording_.LoadCihFile((dir_ / "rec.cih").c_str(), 0), 1);
        base_ = dir_ / "rec";
        wave_.SetBasePath(base_.string());
        wave_.SetOwner(&recording_);
        wave_.SetFileCount(2);
    }
    void TearDown() override { recording_.Exit(); }

    zvctest::OwnerWindow owner_;
    CZvcDataFromFile recording_;
    kdx::test::TempFolder dir_{"recording-wave"};
    std::filesystem::path base_;
    CKDXWaveDataFile wave_;
};

TEST_F(RecordingWaveDataTest, LoadsOnFirstUseAndKeepsEachFilesRecord) {
    WriteBoard(base_, 1, 2, 400, 1000.0f);
    WriteBoard(base_, 2, 3, 300, 2000.0f);
    AnalogSampleRecord r{};
    wave_.GetSampleRecord(r);  // reads the files first
    EXPECT_EQ(r.boardId, 1);
    EXPECT_EQ(r.samples, 400);
    wave_.SelectBoard(1);
    wave_.GetSampleRecord(r);
    EXPECT_EQ(r.channels, 3);
    EXPECT_EQ(r.channelNumbers[2], 22);
    EXPECT_EQ(wave_.CurrentSamples()[3 * 299], 499.0f);
    wave_.SelectBoard(0);
    wave_.GetSampleRecord(r);
    EXPECT_EQ(r.samples, 400);
    wave_.SelectBoard(16);  // beyond the 16 files: ignored
    EXPECT_EQ(wave_.GetSelected(), 0);

    // Loaded data is not read again, even when the files change.
    std::filesystem::remove(WaveDataFileName(base_.string(), 1));
    const float* data = nullptr;
    EXPECT_TRUE(wave_.ReadWaveData("", &data));
    EXPECT_EQ(data[0], 100.0f);
}

TEST_F(RecordingWaveDataTest, MissingSecondFileLeavesTheFirstLoaded) {
    WriteBoard(base_, 1, 1, 50, 1000.0f);
    const float* data = nullptr;
    EXPECT_FALSE(wave_.ReadWaveData("", &data));
    EXPECT_EQ(wave_.GetSelected(), 1);  // the failing file stays selected
    wave_.SelectBoard(0);
    EXPECT_TRUE(wave_.ReadWaveData("", &data));
    EXPECT_EQ(data[49], 149.0f);
    EXPECT_FALSE(wave_.SaveWaveDataFiles(dir_.Path().string(), "again", 500, 0, 9, 1));
}

// Samples handed out stay valid while the files are read on: a board read
// before is not read again when a later one comes. A clear (another
// recording in the viewer) drops them all, counts itself, and the next read
// takes the new recording's files.
TEST_F(RecordingWaveDataTest, LoadedSamplesStayUntilClearedThenTheNewFilesAreRead) {
    WriteBoard(base_, 1, 1, 50, 1000.0f);
    const float* first = nullptr;
    EXPECT_FALSE(wave_.ReadWaveData("", &first));  // board 2 is missing
    wave_.SelectBoard(0);
    ASSERT_TRUE(wave_.ReadWaveData("", &first));
    WriteBoard(base_, 1, 1, 500, 1000.0f);  // would move board 1's samples
    WriteBoard(base_, 2, 2, 30, 1000.0f);
    wave_.SelectBoard(1);
    const float* second = nullptr;
    ASSERT_TRUE(wave_.ReadWaveData("", &second));
    EXPECT_EQ(second[2 * 29], 229.0f);
    wave_.SelectBoard(0);
    const float* again = nullptr;
    ASSERT_TRUE(wave_.ReadWaveData("", &again));
    EXPECT_EQ(again, first) << "board 1's samples were not read anew";
    EXPECT_EQ(wave_.CurrentSamples().size(), 50u);
    EXPECT_EQ(first[49], 149.0f);

    const unsigned generation = wave_.GetGeneration();
    kdx::test::TempFolder other{"recording-wave-other"};
    const std::filesystem::path otherBase = other / "rec";
    WriteBoard(otherBase, 1, 1, 80, 1000.0f);
    WriteBoard(otherBase, 2, 1, 80, 1000.0f);
    wave_.SelectBoard(1);
    wave_.Clear();
    EXPECT_EQ(wave_.GetGeneration(), generation + 1);
    EXPECT_EQ(wave_.GetSelected(), 0);
    EXPECT_TRUE(wave_.CurrentSamples().empty());
    EXPECT_EQ(wave_.GetFileCount(), 2);
    wave_.SetBasePath(otherBase.string());
    AnalogSampleRecord r{};
    wave_.GetSampleRecord(r);
    EXPECT_EQ(r.samples, 80);
    ASSERT_EQ(wave_.CurrentSamples().size(), 80u);
    EXPECT_EQ(wave_.CurrentSamples()[79], 179.0f);
    // Reading counts no clear.
    EXPECT_EQ(wave_.GetGeneration(), generation + 1);
}

TEST_F(RecordingWaveDataTest, SavedAgainWithTheNewRange) {
    WriteBoard(base_, 1, 1, 400, 1000.0f);  // 2 samples a frame at 500 fps
    WriteBoard(base_, 2, 2, 400, 500.0f);   // 1 sample a frame
    wave_.SelectBoard(1);
    ASSERT_TRUE(wave_.SaveWaveDataFiles(dir_.Path().string(), "copy", 500, 10, 19, 2));
    EXPECT_EQ(wave_.GetSelected(), 1);
    AnalogSampleRecord r{};
    std::vector<float> data;
    ASSERT_TRUE(ReadWaveDataFile((dir_ / "copy_01.wvd").string(), r, data));
    EXPECT_EQ(r.samples, 10);  // frames 10, 12, ... 18, two samples each
    EXPECT_EQ(data[0], 120.0f);
    EXPECT_EQ(data[2], 124.0f);
    ASSERT_TRUE(ReadWaveDataFile((dir_ / "copy_02.wvd").string(), r, data));
    EXPECT_EQ(r.samples, 5);
    EXPECT_EQ(data[2], 212.0f);
}

TEST_F(RecordingWaveDataTest, ExportsUseTheRecordingsHeader) {
    WriteBoard(base_, 1, 2, 400, 1000.0f);
    WriteBoard(base_, 2, 1, 400, 1000.0f);
    const int channels[] = {1};
    // Nothing loaded: the cells stay empty.
    ASSERT_TRUE(wave_.ExportCsv((dir_ / "empty").string(), 0, 0, channels, 1, 0));
    EXPECT_NE(Text(dir_ / "empty.csv").find("\r\n0,1,0,\r\n"), std::string::npos);

    AnalogSampleRecord r{};
    wave_.GetSampleRecord(r);
    const float slope = 2.0f, intercept = 0.0f;
    wave_.SetScaling(1, &slope, &intercept, "V");
    ASSERT_TRUE(wave_.ExportCsv((dir_ / "sheet").string(), 0, 1, channels, 1, 0));
    EXPECT_EQ(wave_.Scaling().scalingSet, 0);
    // An export refused before it writes drops the scaling too.
    for (const bool iso : {false, true}) {
        wave_.SetScaling(1, &slope, &intercept, "V");
        EXPECT_FALSE(iso ? wave_.ExportIsoSet((dir_ / "refused").string(), 0, 1, nullptr, 1)
                         : wave_.ExportCsv((dir_ / "refused").string(), 0, 1, nullptr, 1, 0));
        EXPECT_EQ(wave_.Scaling().scalingSet, 0) << iso;
    }
    wave_.SetScaling(1, &slope, &intercept, "V");
    ASSERT_TRUE(wave_.ExportCsv((dir_ / "sheet").string(), 0, 1, channels, 1, 0));
    const std::string sheet = Text(dir_ / "sheet.csv");
    EXPECT_NE(sheet.find("#Date,,2026/1/2\r\n#Time,,13:14:0\r\n"), std::string::npos);
    EXPECT_NE(sheet.find("#SaveStep,,2\r\n"), std::string::npos);
    EXPECT_NE(sheet.find("#NumberOfDatas,,4\r\n"), std::string::npos);
    EXPECT_NE(sheet.find("\r\n3,2,1,103.000000\r\n"), std::string::npos);  // slope 2 is for position 0

    // The save step doubles the sampling interval of the ISO set.
    ASSERT_TRUE(wave_.ExportIsoSet((dir_ / "set").string(), 0, 1, channels, 1));
    EXPECT_NE(Text(dir_ / "set.001").find("/Time\r\n"), std::string::npos);
    EXPECT_NE(Text(dir_ / "set.002").find("/Channnel amplitude class\r\n/0.002\r\n"), std::string::npos);
    EXPECT_NE(Text(dir_ / "set.ISO").find("set Channel11\r\n"), std::string::npos);

    CKDXWaveDataFile orphan;
    EXPECT_FALSE(orphan.ExportCsv((dir_ / "x").string(), 0, 1, channels, 1, 0));
}

}  // namespace
