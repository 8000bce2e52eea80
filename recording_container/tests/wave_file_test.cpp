// Wave data files opened as a recording: binary (.wvb) and Shift-JIS text
// (.txt) files written here, read through the file-fed recording.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "recording_container/tests/support/owner_window.h"
#include "recording_container/zvc_data_from_file.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A binary wave file; sample j of channel i is i * 100 + j.
void WriteBinary(const fs::path& path, const char* id, int channels, int samples, int images,
                 int samplesWritten = -1) {
    // Value-initialised, so the fields not set here are written as zeros, the image frequency
    // among them.
    ADFILEHEADER h{};
    h.channels = channels;
    h.samplesPerChannel = samples;
    h.totalSamples = static_cast<int32_t>(int64_t{channels} * samples);  // wraps for the huge cases
    h.images = images;
    std::strcpy(h.channelName[0], "first");
    std::ofstream out(path, std::ios::binary);
    // Sixteen bytes are taken whatever the text length, so `id` must have at least that many: the
    // six of "WDV1.0" and ten more.
    out.write(id, 16);
    out.write(std::string(24, '\x5A').data(), 24);
    // Fixed layout: 16 bytes of identification, 24 of filler, the header from offset 40, then the
    // samples as raw doubles.
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    // -1 writes all the samples the header promises. A caller with huge counts has to pass a
    // number, since then the int product, which would overflow, is not evaluated.
    const int written = samplesWritten < 0 ? channels * samples : samplesWritten;
    for (int k = 0; k < written; ++k) {
        // k / samples is the channel and k % samples the sample: with 50 samples, k = 57 gives 100
        // + 7. With no samples the loop does not run, so there is no division by zero.
        const double v = (k / samples) * 100 + k % samples;
        out.write(reinterpret_cast<const char*>(&v), sizeof v);
    }
}

// Labels of the text file, in code page 932.
const char kDateTime[] = "\x8C\x76\x91\xAA\x82\xCC\x93\xFA\x95\x74\x8E\x9E\x8A\xD4";
// Hex escapes keep the bytes fixed whatever the encoding of the source file. A label in UTF-8
// makes the loader refuse the file, as the utf8.txt case shows.
const char kChannels[] = "\x8C\x76\x91\xAA\x83\x60\x83\x83\x83\x93\x83\x6C\x83\x8B\x90\x94\x81\x46";
const char kSamplesPerChannel[] =
    "\x83\x60\x83\x83\x83\x93\x83\x6C\x83\x8B\x96\x88\x82\xCC\x94\x67\x8C\x60\x83\x66\x81\x5B\x83\x5E"
    "\x90\x94\x81\x46";
const char kTotal[] = "\x91\x8D\x83\x66\x81\x5B\x83\x5E\x90\x94\x81\x46";
const char kImages[] = "\x89\xE6\x91\x9C\x82\xCC\x96\x87\x90\x94\x81\x46";
const char kPerImage[] =
    "\x89\xE6\x91\x9C\x96\x88\x82\xCC\x94\x67\x8C\x60\x83\x66\x81\x5B\x83\x5E\x90\x94\x81\x46";
const char kFrequencies[] = "\x83\x54\x83\x93\x83\x76\x83\x8A\x83\x93\x83\x4F\x8E\xFC\x94\x67\x90\x94\x81\x46";
const char kImage[] = "\x89\xE6\x91\x9C:";
const char kWave[] = "\x94\x67\x8C\x60:";
const char kTime[] = "\x83\x54\x83\x93\x83\x76\x83\x8A\x83\x93\x83\x4F\x8E\x9E\x8A\xD4\x81\x46";
const char kSecond[] = "\x95\x62";
const char kNames[] = "\x95\x5C\x8E\xA6\x83\x60\x83\x83\x83\x93\x83\x6C\x83\x8B\x96\xBC\x81\x46";

// A text wave file; the first value of sample j of channel i is i * 100 + j.
std::string TextFile(int channels, int samples, int images, const std::string& longName = "") {
    std::ostringstream t;
    t << kDateTime << "2026/12/14-10:00:00\n";
    t << kChannels << " " << channels << ",";
    t << kSamplesPerChannel << " " << samples << ",";
    t << kTotal << " " << channels * samples << ",\n";
    t << kImages << " " << images << ",";
    t << kPerImage << " " << 2 << ",";
    t << kFrequencies << " " << kImage << "1000, " << kWave << "2000,\n";
    t << kTime << " 0.005" << kSecond << "\n";
    t << "x,\n" << kNames << "\n";
    for (int c = 0; c < channels; ++c)
        t << "CH" << (c + 1) % 10 << ":" << (longName.empty() ? "ch" + std::to_string(c) : longName) << "\n";
    t << "\na 1,\nb 2,\nc 3,\nd,\n";
    // Filler between the names and the first row of channel values, 28 tokens; the loader must get
    // past it to reach the 1.5 + c below.
    for (int i = 0; i < 17 + 11; ++i) t << "t ";
    t << "\n";
    for (int c = 0; c < channels; ++c) t << 1.5 + c << " V x\n";
    for (int i = 0; i < 4; ++i) t << "u ";
    for (int c = 0; c < channels; ++c) t << 2.5 + c << " V x\n";
    for (int i = 0; i < 8; ++i) t << "v ";
    t << "\n";
    for (int s = 0; s < samples; ++s) {
        t << "s " << s << " 0.001,";
        // Each channel has two values a sample, and only the first is expected in the buffer; a
        // loader that took the 9 would fail ExpectSamples. For two channels, sample 3 is "s 3
        // 0.001,3,9,103,9,".
        for (int c = 0; c < channels; ++c) t << c * 100 + s << ",9,";
        t << "\n";
    }
    return t.str();
}

class WaveFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(r_.Init(owner_.Hwnd(), 0), 1); }
    void TearDown() override { r_.Exit(); }
    std::string Path(const char* name) { return (dir_.Path() / name).string(); }
    void WriteText(const char* name, const std::string& text) {
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    // Every sample as the fixtures number them.
    void ExpectSamples(int channels, int samples) {
        // The buffer holds one channel after the other, also for a text file, whose lines run
        // across the channels: with 5 samples a channel, b[5] is sample 0 of channel 1, 100.
        const double* b = r_.GetWaveDataBuff();
        ASSERT_NE(b, nullptr);
        for (int c = 0; c < channels; ++c)
            for (int s = 0; s < samples; ++s) ASSERT_EQ(b[c * samples + s], c * 100 + s) << c << "," << s;
    }

    zvctest::OwnerWindow owner_;
    CZvcDataFromFile r_;
    kdx::test::TempFolder dir_{"wave"};
};

TEST_F(WaveFileTest, BinaryFileOpensAsARecordingOfItsImages) {
    // The ten bytes after "WDV1.0" differ from those of the other tests, so they must not matter;
    // nor must the upper-case extension.
    WriteBinary(Path("run.WVB"), "WDV1.0\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A", 3, 50, 7);
    ASSERT_EQ(r_.LoadWaveDataFile(Path("run.WVB").c_str()), 1);
    EXPECT_EQ(r_.IsWaveDataFile(), 1);
    EXPECT_EQ(r_.GetInnerTotalFrame(), 7);
    EXPECT_EQ(r_.GetInnerEndFrame(), 6);
    // The file gives an image frequency of 0; the rate of the recording is 30.
    EXPECT_EQ(r_.GetMovieParams().RecordRate, 30);
    EXPECT_STREQ(r_.GetWaveDataInfo()->channelName[0], "first");
    ExpectSamples(3, 50);
    EXPECT_EQ(r_.SetDisplayImageData(6), 1);  // frames read nothing
}

TEST_F(WaveFileTest, BinaryFilesRefused) {
    struct Case {
        const char* what;
        const char* id;
        int channels, samples, images, written;
    };
    // In the case of samples beyond the file, seven are written where 2 * 4 = 8 are promised. In
    // the last case 32 * 0x7FFFFFFF does not fit 32 bits, and the stored total is -32.
    const Case cases[] = {
        {"wrong identification", "WDV1.1xxxxxxxxxx", 1, 4, 1, -1},
        {"33 channels", "WDV1.0xxxxxxxxxx", 33, 4, 1, -1},
        {"no channel", "WDV1.0xxxxxxxxxx", 0, 4, 1, -1},
        {"no sample", "WDV1.0xxxxxxxxxx", 2, 0, 1, -1},
        {"no image", "WDV1.0xxxxxxxxxx", 2, 4, 0, -1},
        {"samples beyond the file", "WDV1.0xxxxxxxxxx", 2, 4, 1, 7},
        {"counts beyond any buffer", "WDV1.0xxxxxxxxxx", 32, 0x7FFFFFFF, 1, 0},
    };
    for (const Case& c : cases) {
        WriteBinary(Path("bad.wvb"), c.id, c.channels, c.samples, c.images, c.written);
        EXPECT_EQ(r_.LoadWaveDataFile(Path("bad.wvb").c_str()), 0) << c.what;
        EXPECT_EQ(r_.IsWaveDataFile(), 0) << c.what;
    }
    std::ofstream(Path("short.wvb"), std::ios::binary) << "WDV1.0";
    EXPECT_EQ(r_.LoadWaveDataFile(Path("short.wvb").c_str()), 0);
    EXPECT_EQ(r_.LoadWaveDataFile(Path("none.wvb").c_str()), 0);
    EXPECT_EQ(r_.LoadWaveDataFile(Path("run.dat").c_str()), 0);
    EXPECT_EQ(r_.LoadWaveDataFile(Path("noextension").c_str()), 0);
}

TEST_F(WaveFileTest, BufferGrowsForALargerFileAndIsReusedForASmaller) {
    WriteBinary(Path("small.wvb"), "WDV1.0xxxxxxxxxx", 1, 10, 2);
    WriteBinary(Path("large.wvb"), "WDV1.0xxxxxxxxxx", 4, 1000, 3);
    ASSERT_EQ(r_.LoadWaveDataFile(Path("small.wvb").c_str()), 1);
    ASSERT_EQ(r_.LoadWaveDataFile(Path("large.wvb").c_str()), 1);
    ExpectSamples(4, 1000);
    // Kept to compare addresses: 10 samples fit the block taken for 4000, so the next load must
    // not move it.
    const double* large = r_.GetWaveDataBuff();
    ASSERT_EQ(r_.LoadWaveDataFile(Path("small.wvb").c_str()), 1);
    EXPECT_EQ(r_.GetWaveDataBuff(), large);
    ExpectSamples(1, 10);
    EXPECT_EQ(r_.GetInnerTotalFrame(), 2);
    EXPECT_NE(r_.ReAllocateWaveBuffer(16, 1), nullptr);  // forced: a new block
}

TEST_F(WaveFileTest, TextFileOpensAsARecording) {
    WriteText("run.txt", TextFile(2, 5, 3));
    ASSERT_EQ(r_.LoadWaveDataFile(Path("run.txt").c_str()), 1);
    const ADFILEHEADER* h = r_.GetWaveDataInfo();
    EXPECT_EQ(h->channels, 2);
    EXPECT_EQ(h->samplesPerChannel, 5);
    EXPECT_EQ(h->totalSamples, 10);
    EXPECT_EQ(h->images, 3);
    EXPECT_EQ(h->imageFrequency, 1000);
    EXPECT_EQ(h->waveFrequency, 2000);
    EXPECT_FLOAT_EQ(h->samplingTime, 0.005f);
    EXPECT_STREQ(h->channelName[1], "ch1");
    // Channel 1 of the first row and channel 0 of the second are both 2.5: 1.5 + 1 and 2.5 + 0.
    EXPECT_FLOAT_EQ(h->valueRow1[1], 2.5f);
    EXPECT_FLOAT_EQ(h->valueRow2[0], 2.5f);
    EXPECT_EQ(r_.GetInnerTotalFrame(), 3);
    ExpectSamples(2, 5);
}

TEST_F(WaveFileTest, TextFilesRefusedAndNamesCut) {
    WriteText("many.txt", TextFile(33, 2, 1));
    EXPECT_EQ(r_.LoadWaveDataFile(Path("many.txt").c_str()), 0);
    WriteText("noimage.txt", TextFile(2, 2, 0));
    EXPECT_EQ(r_.LoadWaveDataFile(Path("noimage.txt").c_str()), 0);
    std::string utf8 = TextFile(1, 2, 1);
    utf8.replace(0, std::strlen(kDateTime), "計測の日付時間");  // not code page 932
    WriteText("utf8.txt", utf8);
    EXPECT_EQ(r_.LoadWaveDataFile(Path("utf8.txt").c_str()), 0);
    // More samples than the file can hold: refused before memory is taken.
    std::string claims = TextFile(1, 2, 1);
    // The label goes into the search text because " 2," alone also occurs elsewhere. If it were
    // not found, replace would get npos and throw.
    const std::string from = std::string(kSamplesPerChannel) + " 2,";
    claims.replace(claims.find(from), from.size(), std::string(kSamplesPerChannel) + " 2000000000,");
    WriteText("claims.txt", claims);
    EXPECT_EQ(r_.LoadWaveDataFile(Path("claims.txt").c_str()), 0);

    // A name that is too long is cut to 63 characters and does not make the load fail.
    WriteText("long.txt", TextFile(1, 2, 1, std::string(200, 'n')));
    ASSERT_EQ(r_.LoadWaveDataFile(Path("long.txt").c_str()), 1);
    EXPECT_EQ(std::string(r_.GetWaveDataInfo()->channelName[0]), std::string(63, 'n'));
}

}  // namespace
