// Wave data files written and read back as real files: the frame range's
// sample selection, the header bytes, and files whose counts do not match
// their size.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/temp_folder.h"
#include "viewer/analog/wave_data_file_io.h"

namespace {

// Builds a sample record and interleaved values whose numbers name their own sample and channel,
// writes them with WriteWaveDataFile, and checks the result both as raw bytes and through
// ReadWaveDataFile. A wrong row, channel or stride therefore shows in the number itself. The
// selection test calls SelectWaveSamples directly, with no file involved. The damage test patches
// or cuts the bytes of a valid file, stores them with Put and reads them back. Word and SetWord
// are given fixed byte positions in the header, so a change of layout must be carried into those
// numbers too.
AnalogSampleRecord Record(float rate, int channels) {
    AnalogSampleRecord r{};
    r.rate = rate;
    r.channels = channels;
    for (int c = 0; c < channels; ++c) r.channelNumbers[c] = 10 + c;
    std::strcpy(r.maker, "CONTEC");
    std::strcpy(r.model, "AD-12-16U(PCI)EH");
    r.boardId = 3;
    return r;
}

// Sample s of channel c holds s * 10 + c.
std::vector<float> Samples(int held, int channels) {
    // Rows are interleaved by sample: with 3 channels, sample 21 of channel 2 sits at index 65 and
    // holds 212. The values stay unambiguous only up to 10 channels.
    std::vector<float> data(static_cast<size_t>(held) * channels);
    for (int s = 0; s < held; ++s)
        for (int c = 0; c < channels; ++c) data[static_cast<size_t>(s) * channels + c] = static_cast<float>(s * 10 + c);
    return data;
}

// A file that cannot be opened gives an empty vector, so callers compare the size before reading
// at fixed offsets.
std::vector<uint8_t> Bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void Put(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the caller reads it back.
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                               static_cast<std::streamsize>(bytes.size()));
}

// Copying four bytes avoids the alignment and aliasing rules a pointer cast would break. The range
// is not checked: at + 4 must not exceed the size of b.
int32_t Word(const std::vector<uint8_t>& b, size_t at) {
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void SetWord(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

TEST(WaveSampleSelection, FrameRangesAndSteps) {
    struct Case {
        float rate;
        int recordRate, first, last, step, held;
        size_t count;
        int firstSample, lastSample;
    };
    // Samples per frame are rate / recordRate, and frame f starts at f times that. In the third
    // row frames 50 to 149 ask for samples 500 to 1499, and the 1200 held leave 500 to 1199, which
    // is 700. In the fourth the ratio is 0.5, so each frame takes the one sample with its own
    // number.
    const Case cases[] = {
        {10000.0f, 1000, 0, 99, 1, 1000, 1000, 0, 999},   // every sample
        {10000.0f, 1000, 0, 99, 3, 1000, 340, 0, 999},    // groups at 0, 30, ... 990
        {10000.0f, 1000, 50, 149, 1, 1200, 700, 500, 1199},  // cut at the held samples
        {500.0f, 1000, 5, 9, 1, 100, 5, 5, 9},            // board slower than camera: one a frame
        {10000.0f, 1000, 99, 99, 1, 995, 5, 990, 994},    // last group cut inside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const WaveSampleSelection s = SelectWaveSamples(c.rate, c.recordRate, c.first, c.last, c.step, c.held);
        // This has to stop the test on a mismatch, because front() and back() on an empty vector
        // are undefined.
        ASSERT_EQ(s.samples.size(), c.count);
        EXPECT_EQ(s.samples.front(), c.firstSample);
        EXPECT_EQ(s.samples.back(), c.lastSample);
    }
    // The first and last samples do not show how the middle is grouped. Step 3 skips frames, not
    // samples, so index 10 opens frame 3 at sample 30 and index 19 closes it at 39.
    const WaveSampleSelection stepped = SelectWaveSamples(10000.0f, 1000, 0, 99, 3, 1000);
    EXPECT_EQ(stepped.samples[10], 30);
    EXPECT_EQ(stepped.samples[19], 39);
}

class WaveFileTest : public ::testing::Test {
protected:
    kdx::test::TempFolder dir_{"wvd"};
};

TEST_F(WaveFileTest, HeaderBytesAndRoundTrip) {
    const std::string path = WaveDataFileName(dir_.Path().string(), "run", 1);
    EXPECT_EQ(path, (dir_ / "run_01.wvd").string());
    const AnalogSampleRecord r = Record(2000.0f, 3);
    ASSERT_TRUE(WriteWaveDataFile(path, r, Samples(400, 3), 400, 1000, 10, 59, 2));

    const std::vector<uint8_t> b = Bytes(path);
    // 2 samples a frame, frames 10, 12, ... 58: 25 groups of 2.
    ASSERT_EQ(b.size(), 152u + 4 * 3 + 50u * 3 * 4);
    // This word is 96 for three channels, while the samples begin at byte 164, so it is not the
    // offset of the data.
    EXPECT_EQ(Word(b, 0), 84 + 4 * 3);
    EXPECT_EQ(Word(b, 4), 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + 8), "CONTEC");
    EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + 72), "AD-12-16U(PCI)EH");
    EXPECT_EQ(Word(b, 136), 3);
    float rate;
    std::memcpy(&rate, b.data() + 140, 4);
    EXPECT_EQ(rate, 2000.0f);
    EXPECT_EQ(Word(b, 144), 50);
    EXPECT_EQ(Word(b, 148), 3);
    EXPECT_EQ(Word(b, 152), 10);
    EXPECT_EQ(Word(b, 160), 12);

    AnalogSampleRecord back{};
    std::vector<float> data;
    ASSERT_TRUE(ReadWaveDataFile(path, back, data));
    EXPECT_EQ(back.samples, 50);
    EXPECT_EQ(back.channels, 3);
    EXPECT_EQ(back.boardId, 3);
    EXPECT_STREQ(back.maker, "CONTEC");
    ASSERT_EQ(data.size(), 150u);
    EXPECT_EQ(data[0], 200.0f);      // sample 20, channel 0
    EXPECT_EQ(data[3 + 2], 212.0f);  // sample 21, channel 2
    EXPECT_EQ(data[6], 240.0f);      // next group: sample 24
}

TEST_F(WaveFileTest, RangeBeyondTheHeldSamplesWritesNothing) {
    const std::string path = (dir_ / "late_01.wvd").string();
    // At one sample a frame, frame 11 starts at sample 11, past the last held sample 9. The
    // refusal must leave no empty file behind.
    EXPECT_FALSE(WriteWaveDataFile(path, Record(1000.0f, 1), Samples(10, 1), 10, 1000, 11, 20, 1));
    EXPECT_FALSE(std::filesystem::exists(path));
    // A count larger than the buffer is held to the buffer.
    ASSERT_TRUE(WriteWaveDataFile(path, Record(1000.0f, 1), Samples(10, 1), 5000, 1000, 0, 100, 1));
    AnalogSampleRecord back{};
    std::vector<float> data;
    ASSERT_TRUE(ReadWaveDataFile(path, back, data));
    EXPECT_EQ(back.samples, 10);
}

TEST_F(WaveFileTest, DamagedFiles) {
    const auto good = dir_ / "good_01.wvd";
    ASSERT_TRUE(WriteWaveDataFile(good.string(), Record(1000.0f, 2), Samples(100, 2), 100, 1000, 0, 99, 1));
    const std::vector<uint8_t> bytes = Bytes(good);
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        bool loads;
        int samples;
    };
    // Two channels put the samples at byte 160, with 8 bytes a row. Cutting at 156 leaves one of
    // the two channel numbers, which is refused. Cutting at 485 leaves 325 bytes of data: 40 whole
    // rows load and the odd 5 bytes are dropped.
    const Case cases[] = {
        {"version 1", [](std::vector<uint8_t>& b) { SetWord(b, 4, 1); }, false, 0},
        {"33 channels", [](std::vector<uint8_t>& b) { SetWord(b, 148, 33); }, false, 0},
        {"no channels", [](std::vector<uint8_t>& b) { SetWord(b, 148, 0); }, false, 0},
        {"negative samples", [](std::vector<uint8_t>& b) { SetWord(b, 144, -5); }, false, 0},
        {"cut in the header", [](std::vector<uint8_t>& b) { b.resize(100); }, false, 0},
        {"cut in the channel list", [](std::vector<uint8_t>& b) { b.resize(156); }, false, 0},
        {"cut in the samples", [](std::vector<uint8_t>& b) { b.resize(160 + 8 * 40 + 5); }, true, 40},
        {"samples claimed far beyond the file", [](std::vector<uint8_t>& b) { SetWord(b, 144, 0x7FFFFFFF); }, true,
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> b = bytes;
        c.damage(b);
        const auto path = dir_ / "bad_01.wvd";
        Put(path, b);
        AnalogSampleRecord r{};
        std::vector<float> data;
        EXPECT_EQ(ReadWaveDataFile(path.string(), r, data), c.loads);
        if (!c.loads) continue;
        EXPECT_EQ(r.samples, c.samples);
        ASSERT_EQ(data.size(), static_cast<size_t>(c.samples) * 2);
        // The last value belongs to channel 1 of the last whole row: 391 for 40 rows, 991 for 100.
        EXPECT_EQ(data.back(), static_cast<float>((c.samples - 1) * 10 + 1));
    }
    AnalogSampleRecord r{};
    std::vector<float> data;
    EXPECT_FALSE(ReadWaveDataFile((dir_ / "missing_01.wvd").string(), r, data));
}

}  // namespace
