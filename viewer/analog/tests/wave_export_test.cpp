// The wave data CSV sheets and ISO-type channel file sets, written as real
// files and read back line by line.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/temp_folder.h"
#include "viewer/analog/wave_export.h"

namespace {

// Fills a small recording header and a buffer of five two-channel samples, exports them with
// WriteWaveCsv and WriteWaveIsoSet, and compares the text files line by line. Lines splits
// strictly on CR LF, keeps blank lines and fails the test when text is left without that ending.
// SetUp prepares the header, samples and scaling, and a test adjusts rate, held count or start
// time before calling a writer. Expected numbers are slope * value + intercept, while the overflow
// mark depends on the value before scaling.
std::vector<std::string> Lines(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> lines;
    std::string all = text.str();
    size_t at = 0;
    while (at < all.size()) {
        const size_t end = all.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "line without CR LF";
        // Without this exit, npos + 2 would wrap round to 1 and the loop could scan the same text
        // without end.
        if (end == std::string::npos) break;
        lines.push_back(all.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// GoogleTest builds a new fixture and runs SetUp for each test, so a test may change these members
// without affecting the others.
class WaveExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        header_.year = 2026;
        header_.month = 3;
        header_.day = 4;
        header_.hour = 5;
        header_.minute = 6;
        header_.second = 7;
        header_.cameraType = "SIM-CAM";
        header_.cameraId = 12;
        header_.recordRate = 1000;
        header_.saveStep = 1;
        header_.shutterSpeed = 2000;
        header_.width = 256;
        header_.height = 128;
        header_.triggerMode = "Start";
        header_.displayFirst = 1;
        header_.displayLast = 3;
        // Frames are passed to the writers from 0 but printed from 1, so frame 0 appears as
        // FrameNo 1.
        header_.displayFrame = [](int f) { return f + 1; };
        header_.firstFrameSeconds = 0.0;

        samples_.record.rate = 2000.0f;  // 2 samples a frame
        samples_.record.channels = 2;
        samples_.record.channelNumbers[0] = 10;
        samples_.record.channelNumbers[1] = 11;
        std::strcpy(samples_.record.maker, "CONTEC");
        std::strcpy(samples_.record.model, "AD-12-16U(PCI)EH");
        samples_.record.boardId = 1;
        // Five samples held: sample s, channel c = s + c / 10; sample 2 of
        // channel 1 overflows, sample 3 of channel 0 sits on the limit.
        data_ = {0.0f, 0.1f, 1.0f, 1.1f, 2.0f, 999.5f, 999.0f, 3.1f, 4.0f, 4.1f};
        // Only the address is stored here, so data_ must stay alive while samples_ is in use.
        samples_.data = &data_;
        // Counts samples, not floats: ten values over two channels make five.
        samples_.held = 5;
        // The channels scale differently, so a mix-up shows: sample 1 gives 2 * 1.0 + 0.5 = 2.5 on
        // channel 10 and 3 * 1.1 - 1 = 2.3 on channel 11.
        scaling_.Set(2, slopes_, intercepts_, "mV");
    }

    kdx::test::TempFolder dir_{"wave-export"};
    TrvaExportSource header_;
    WaveExportSamples samples_;
    std::vector<float> data_;
    AnalogScaling scaling_;
    const float slopes_[2] = {2.0f, 3.0f};
    const float intercepts_[2] = {0.5f, -1.0f};
};

TEST_F(WaveExportTest, SheetAOneRowPerSample) {
    // Three frames of two samples give six rows although five samples are held, so the last row
    // keeps its numbers and has empty cells. DataNo runs through the whole sheet, while SampleNo
    // restarts in each frame. The raw 999.0 prints as 1998.5 because the limit is tested before
    // scaling.
    ASSERT_TRUE(WriteWaveCsv((dir_ / "a").string(), 0, 2, {0, 1}, 0, header_, samples_, scaling_));
    const std::vector<std::string> expected = {
        "#TALVERN WAVE DATA",
        "#SheetType,,A",
        "#Date,,2026/3/4",
        "#Time,,5:6:7",
        "#CameraType,,SIM-CAM",
        "#CameraID,,12",
        "#AnalogBoardType,,CONTEC AD-12-16U(PCI)EH,",
        "#AnalogBoardID,,01",
        "#FrameRate(fps),,1000",
        "#SaveStep,,1",
        "#ShutterSpeed(sec),,1/2000",
        "#ImageWidth,,256",
        "#ImageHeight,,128",
        "#TriggerMode,,Start",
        "#NumberOfFrames,,3",
        "#FrameRange,,1 to 3",
        "#SamplingRate(sps),,2000.000000",
        "#NumberOfDatas,,6",
        "#Sloap,,,2.000000,3.000000",
        "#Intercept,,,0.500000,-1.000000",
        "",
        "DataNo,FrameNo,SampleNo,Channel 10,Channel 11",
        "0,1,0,0.500000,-0.700000",
        "1,1,1,2.500000,2.300000",
        "2,2,0,4.500000,over",
        "3,2,1,1998.500000,8.300000",  // 999.0 is still a number
        "4,3,0,8.500000,11.300000",
        "5,3,1,,",                      // beyond the held samples
    };
    EXPECT_EQ(Lines(dir_ / "a.csv"), expected);
}

TEST_F(WaveExportTest, SheetBOneRowPerFrameWithChannelGroups) {
    samples_.record.rate = 3000.0f;  // 3 samples a frame
    // Positions are given as {1, 0}, so channel 11 comes first in the scaling lines, titles and
    // cells. The name already ends in .CSV and gets no second extension.
    ASSERT_TRUE(WriteWaveCsv((dir_ / "b.CSV").string(), 0, 1, {1, 0}, 1, header_, samples_, scaling_));
    const std::vector<std::string> lines = Lines(dir_ / "b.CSV");
    // 22 lines up to the column titles, then one row for each of the two frames.
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines[1], "#SheetType,,B");
    EXPECT_EQ(lines[16], "#SamplingRate(sps),,3000.000000");
    EXPECT_EQ(lines[17], "#NumberOfDatas,,2");
    // Each channel's value above the first column of its group.
    EXPECT_EQ(lines[18], "#Sloap,,3.000000,,,2.000000");
    EXPECT_EQ(lines[19], "#Intercept,,-1.000000,,,0.500000");
    EXPECT_EQ(lines[21], "DataNo,FrameNo,Channel11-0,Channel11-1,Channel11-2,Channel10-0,Channel10-1,Channel10-2");
    EXPECT_EQ(lines[22], "0,1,-0.700000,2.300000,over,0.500000,2.500000,4.500000");
    // Frame 1 covers samples 3 to 5, and sample 5 is not held, so both groups end in an empty
    // cell.
    EXPECT_EQ(lines[23], "1,2,8.300000,11.300000,,1998.500000,8.500000,");
}

TEST_F(WaveExportTest, IsoSetFilesAndIndex) {
    header_.firstFrameSeconds = 0.25;
    // At two samples a frame, frames 1 and 2 cover samples 2 to 5. The .txt ending is replaced:
    // .001 takes the times, .002 the one channel and .ISO the index.
    ASSERT_TRUE(WriteWaveIsoSet((dir_ / "set.txt").string(), 1, 2, {1}, header_, samples_, scaling_, 0.0005));
    const std::vector<std::string> test = Lines(dir_ / "set.001");
    ASSERT_EQ(test.size(), 13u + 4u);
    EXPECT_EQ(test[2], "/Time");
    EXPECT_EQ(test[8], "/0.0005");
    EXPECT_EQ(test[11], "/0.25");
    EXPECT_EQ(test[12], "/4");
    // Times are written in milliseconds: 0.25 s is 250, and the 0.0005 s interval adds 0.5. The
    // start time belongs to the first exported frame, here frame 1, and is not shifted by its
    // number.
    EXPECT_EQ(test[13], "250");
    EXPECT_EQ(test[14], "250.5");

    const std::vector<std::string> channel = Lines(dir_ / "set.002");
    // The count line says 4, the samples in the range, yet three value lines follow: here a sample
    // that is not held gets no line, where the CSV sheet leaves an empty cell.
    const std::vector<std::string> expected = {
        "/Customer test reference number", "/Test object number", "/set Channel11", "/Location", "/Direction",
        "/Filter type", "/Filter class", "/Channnel amplitude class", "/0.0005", "/mV",
        "/Comment (Sloap 3.000000 Intercept -1.000000)", "/0.25", "/4",
        ",over", "8.300000", "11.300000",  // samples 2-4; sample 5 is not held
    };
    EXPECT_EQ(channel, expected);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "set.003"));

    const std::vector<std::string> index = Lines(dir_ / "set.ISO");
    ASSERT_EQ(index.size(), 15u);
    EXPECT_EQ(index[12], "0");
    // The number of channels, followed by one name line for each; the time file is not counted.
    EXPECT_EQ(index[13], "1");
    EXPECT_EQ(index[14], "set Channel11");
}

TEST_F(WaveExportTest, IsoSetWithoutChannelsAndPositionsNotHeld) {
    // An empty channel list still succeeds, writing the time file and an index that ends at the
    // count 0.
    ASSERT_TRUE(WriteWaveIsoSet((dir_ / "none.001").string(), 0, 0, {}, header_, samples_, scaling_, 0.001));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "none.001"));
    EXPECT_EQ(Lines(dir_ / "none.ISO").at(13), "0");
    EXPECT_EQ(Lines(dir_ / "none.ISO").size(), 14u);

    // A position outside the channel table writes nothing; one the samples
    // do not hold gives empty cells.
    EXPECT_FALSE(WriteWaveIsoSet((dir_ / "bad").string(), 0, 0, {32}, header_, samples_, scaling_, 0.001));
    EXPECT_FALSE(WriteWaveCsv((dir_ / "bad").string(), 0, 0, {-1}, 0, header_, samples_, scaling_));
    // Position 2 lies inside the channel table but beyond the two recorded channels, so the rows
    // are written with the value cell empty.
    ASSERT_TRUE(WriteWaveCsv((dir_ / "empty").string(), 0, 0, {2}, 0, header_, samples_, scaling_));
    EXPECT_EQ(Lines(dir_ / "empty.csv").back(), "1,1,1,");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "bad.001"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "bad.csv"));
    // A count larger than the buffer reads only the buffer.
    samples_.held = 100000;
    // Frames 0 to 4 ask for samples 0 to 9. Trusting the count of 100000 would read sample 9 at
    // index 18 of a ten-float buffer; instead its cell is empty.
    ASSERT_TRUE(WriteWaveCsv((dir_ / "big").string(), 0, 4, {0}, 0, header_, samples_, scaling_));
    EXPECT_EQ(Lines(dir_ / "big.csv").back(), "9,5,1,");
}

}  // namespace
