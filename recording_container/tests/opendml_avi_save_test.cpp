// AVI 2.0 saves of a recording whose frames carry their number: the file
// the writer thread makes with each codec, read back by our reader and by
// ffprobe, the frame times, Stop and Cancel, and the failures that must
// leave an existing file alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/testing/scripted_ui_services.h"
#include "platform/ui_services.h"
#include "recording_container/avi_codec_registry.h"
#include "recording_container/avi_frame_coder.h"
#include "recording_container/avi_riff_reader.h"
#include "recording_container/opendml_avi_source.h"
#include "recording_container/opendml_avi_writer.h"
#include "recording_container/tests/support/avi_peer.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/save_test_recording.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using kdx::testing::ScriptedUiServices;
using zvctest::OwnerWindow;

constexpr int kWidth = 32, kHeight = 16;

// A recording whose frame `failAt` cannot be loaded, and whose frame
// `holdAt` waits on the writer thread until the progress window has shown
// its position (where the scripted user presses a button) and the saving
// thread has gone on polling, so the press reaches a save still running.
class FailingRecording : public zvctest::SaveRecording {
public:
    int failAt = -1;
    int holdAt = -1;
    std::shared_ptr<ScriptedUiServices> ui;
    int SetSaveImageData(int frame) override {
        if (frame == failAt) return 0;
        if (frame == holdAt && ui) {
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            auto shown = [this] {
                const auto log = ui->Log();
                return std::find(log.begin(), log.end(), "pos " + std::to_string(holdAt)) != log.end();
            };
            while (!shown() && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
            const DWORD pressed = GetTickCount();
            while (GetTickCount() - pressed < 50 && std::chrono::steady_clock::now() < give_up) {
                std::this_thread::yield();
            }
        }
        return zvctest::SaveRecording::SetSaveImageData(frame);
    }
};

class OpenDmlAviSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("KDX_NO_MEDIA_LAYER");
        ASSERT_EQ(r_.Init(owner_.Hwnd()), 1);
        ASSERT_TRUE(r_.SetFrames(12, kWidth, kHeight, 8, 0));
        r_.SetAviDivide(0);
    }
    void TearDown() override {
        unsetenv("KDX_NO_MEDIA_LAYER");
        r_.Exit();
    }

    int Save(int start, int end, int step = 1, int showProgress = 0) {
        return r_.Save(dir_.Path().c_str(), "title", start, end, step, CIH_FORMAT_AVI, 0, nullptr, 1,
                       showProgress, 0);
    }
    fs::path File() const { return dir_ / "title.avi"; }
    std::vector<int> Errors() {
        return zvctest::PostedErrors(owner_);
    }
    // Frame numbers of the saved file's frames, decoded by the stream's
    // own decoder (ours for compressed streams).
    std::vector<int> FrameNumbers(std::vector<std::vector<uint8_t>>* pictures = nullptr) {
        zvc::avi::AviRiffReader reader;
        if (!reader.Open(File())) return {-1};
        auto decoder = zvc::avi::MakeAviDecoder(reader.StreamHeader().fccHandler, reader.Format());
        if (!decoder) return {-2};
        std::vector<int> numbers;
        std::vector<uint8_t> chunk, picture;
        for (uint32_t i = 0; i < reader.FrameCount(); ++i) {
            if (!reader.ReadFrame(i, chunk) || !decoder->Decode(chunk.data(), chunk.size(), picture)) {
                numbers.push_back(-1);
                continue;
            }
            // The number sits at the start of the first stored row.
            numbers.push_back(decoder->Output().biBitCount == 8
                                  ? zvctest::TestRecording::FrameNumberOfRow(picture.data())
                                  : -3);
            if (pictures) pictures->push_back(picture);
        }
        return numbers;
    }
    // A writer of the recording's 8-bit frames 0 .. frames - 1 into File().
    void DescribeFrames(COpenDMLAviWriter& writer, int frames) {
        writer.m_path = File().string();
        writer.m_width = kWidth;
        writer.m_height = kHeight;
        writer.m_bitCount = 8;
        writer.m_frames = frames;
        writer.m_duration = 333333;
        writer.m_data = &r_;
        writer.m_currentFrame = 0;
        writer.m_step = 1;
    }
    void WriteOldFile() {
        std::ofstream(File(), std::ios::binary) << "old contents";
    }
    std::string FileText() {
        std::ifstream in(File(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    kdx::test::TempFolder dir_{"avi2-save"};
    std::shared_ptr<ScriptedUiServices> ui_ = std::make_shared<ScriptedUiServices>();
    kdx::ScopedUiServices installed_{ui_};
    OwnerWindow owner_;
    FailingRecording r_;
};

TEST_F(OpenDmlAviSaveTest, UncompressedFramesWithTheGreyTableOrTwentyFourBits) {
    for (int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        ASSERT_TRUE(r_.SetFrames(12, kWidth, kHeight, bits, 0));
        ASSERT_EQ(Save(0, 11), 1);
        EXPECT_TRUE(fs::exists(dir_ / "title.cih"));
        zvc::avi::AviRiffReader reader;
        ASSERT_TRUE(reader.Open(File()));
        EXPECT_TRUE(reader.IsExtended());
        EXPECT_EQ(reader.FrameCount(), 12u);
        EXPECT_EQ(reader.Bitmap().biBitCount, bits);
        EXPECT_EQ(reader.Bitmap().biCompression, BI_RGB);
        if (bits == 8) {
            ASSERT_EQ(reader.Format().size(), 40u + 1024u);
            for (int i : {0, 77, 255}) {
                const uint8_t* c = reader.Format().data() + 40 + 4 * i;
                EXPECT_EQ(c[0], i);
                EXPECT_EQ(c[1], i);
                EXPECT_EQ(c[2], i);
            }
            std::vector<int> expected;
            for (int f = 0; f < 12; ++f) expected.push_back(f);
            EXPECT_EQ(FrameNumbers(), expected);
        }
        const std::string probe = zvctest::ProbeVideo(File().string());
        EXPECT_NE(probe.find("codec_name=rawvideo"), std::string::npos) << probe;
        EXPECT_NE(probe.find("width=32"), std::string::npos) << probe;
        EXPECT_NE(probe.find("nb_read_frames=12"), std::string::npos) << probe;
    }
}

TEST_F(OpenDmlAviSaveTest, FrameDurationFollowsThePlayRate) {
    struct Case {
        int rate;
        uint32_t duration;
    };
    for (const Case c : {Case{30, 333333}, Case{7, 1428571}}) {
        r_.SetSaveAviPlayrate(c.rate);
        ASSERT_EQ(Save(0, 3), 1);
        zvc::avi::AviRiffReader reader;
        ASSERT_TRUE(reader.Open(File()));
        EXPECT_EQ(reader.StreamHeader().dwScale, c.duration);
        EXPECT_EQ(reader.StreamHeader().dwRate, 10000000u);
    }
    // A rate below 1 makes no stream: the save fails before writing.
    r_.SetSaveAviPlayrate(0);
    fs::remove(File());
    EXPECT_EQ(Save(0, 3), 0);
    EXPECT_EQ(Errors().back(), -11);
    EXPECT_FALSE(fs::exists(File()));
}

TEST_F(OpenDmlAviSaveTest, StepDeliversEveryThirdFrameAtConsecutiveTimes) {
    ASSERT_EQ(Save(0, 9, 3), 1);
    EXPECT_EQ(FrameNumbers(), (std::vector<int>{0, 3, 6, 9}));

    // The pin's stamps: sample n lasts from n to n + 1 durations.
    r_.AllocTextEmbeddingBuffer(0, 0, 0);
    CVideoSourceFilter source(r_, kWidth, kHeight, 8, 10, 333333, 0, 3);
    VideoSample sample;
    for (int n = 0; n < 4; ++n) {
        ASSERT_EQ(source.Pin().FillBuffer(sample), S_OK) << n;
        EXPECT_EQ(sample.start, n * 333333);
        EXPECT_EQ(sample.stop, (n + 1) * 333333);
        EXPECT_TRUE(sample.syncPoint);
        EXPECT_EQ(zvctest::TestRecording::FrameNumberOfRow(sample.data.data()), n * 3);
    }
    EXPECT_EQ(source.Pin().FillBuffer(sample), S_FALSE);
    // The one media type: the picture of the filter's size, nothing else.
    BITMAPINFOHEADER h{};
    std::memcpy(&h, source.Pin().GetMediaType().data(), sizeof h);
    EXPECT_EQ(h.biClrUsed, 256u);
    EXPECT_EQ(source.Pin().CheckMediaType(h), S_OK);
    h.biWidth = 31;
    EXPECT_EQ(source.Pin().CheckMediaType(h), E_FAIL);
    r_.FreeTextEmbeddingBuffer();
}

// Every codec of the registry: the peer reads the file, our reader and
// decoder give the frames back (exactly when the codec is lossless).
TEST_F(OpenDmlAviSaveTest, EveryCodecRoundTrips) {
    const char* names[] = {"rawvideo", "mjpeg", "huffyuv", "ffv1", "mpeg4"};
    std::vector<std::vector<uint8_t>> reference;
    for (int codec = 0; codec < zvc::avi::AviCodecCount(); ++codec) {
        SCOPED_TRACE(codec);
        r_.SetSaveOpenDMLAviCodecNo(codec);
        r_.SetSaveOpenDMLAviQuality(1.0);
        ASSERT_EQ(Save(0, 5), 1);
        const std::string probe = zvctest::ProbeVideo(File().string());
        EXPECT_NE(probe.find(std::string("codec_name=") + names[codec]), std::string::npos) << probe;
        EXPECT_NE(probe.find("nb_read_frames=6"), std::string::npos) << probe;
        std::vector<std::vector<uint8_t>> pictures;
        const std::vector<int> numbers = FrameNumbers(&pictures);
        ASSERT_EQ(pictures.size(), 6u);
        if (codec == 0) reference = pictures;
        if (zvc::avi::AviCodecAt(codec)->lossless && pictures[0].size() == reference[0].size()) {
            EXPECT_EQ(pictures, reference);
            EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2, 3, 4, 5}));
        }
    }
}

TEST_F(OpenDmlAviSaveTest, FailuresLeaveAnExistingFileAlone) {
    // A frame that cannot be loaded on the writer thread.
    WriteOldFile();
    r_.failAt = 4;
    EXPECT_EQ(Save(0, 9), 0);
    EXPECT_EQ(Errors(), std::vector<int>{-11});
    EXPECT_EQ(FileText(), "old contents");
    r_.failAt = -1;

    // No media layer: -11 before anything is written.
    setenv("KDX_NO_MEDIA_LAYER", "1", 1);
    EXPECT_EQ(Save(0, 9), 0);
    EXPECT_EQ(Errors(), (std::vector<int>{-11, -11}));
    EXPECT_EQ(FileText(), "old contents");
    unsetenv("KDX_NO_MEDIA_LAYER");

    // A codec number the registry does not have.
    r_.SetSaveOpenDMLAviCodecNo(zvc::avi::AviCodecCount());
    EXPECT_EQ(Save(0, 9), 0);
    EXPECT_EQ(FileText(), "old contents");

    // Out of range: -13.
    r_.SetSaveOpenDMLAviCodecNo(0);
    EXPECT_EQ(Save(0, 12), 0);
    EXPECT_EQ(Errors().back(), -13);
}

TEST_F(OpenDmlAviSaveTest, CancelKeepsTheOldFileAndStopKeepsTheFramesWritten) {
    WriteOldFile();
    r_.ui = ui_;
    r_.holdAt = 3;
    ui_->PressCancelAt(3);
    EXPECT_EQ(Save(0, 11, 1, 1), 2);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(FileText(), "old contents");
    EXPECT_FALSE(fs::exists(dir_ / "title.cih"));

    ui_->PressCancelAt(-1);
    ui_->ClearLog();
    ui_->PressStopAt(3);
    EXPECT_EQ(Save(0, 11, 1, 1), 3);
    // Frames 0-3 were delivered before the stop took effect at frame 3.
    EXPECT_EQ(FrameNumbers(), (std::vector<int>{0, 1, 2, 3}));
    CAMERAINFOHEADER h{};
    ASSERT_EQ(CihFileLoad((dir_ / "title.cih").c_str(), &h), 1);
}

// A side file that cannot be written fails the save with the save error,
// and no header names it.
TEST_F(OpenDmlAviSaveTest, ASideFileThatCannotBeWrittenFailsTheSave) {
    r_.Header().irigMode = CIH_IRIG_FILE;
    r_.AllocIrigBuffer(12);
    fs::create_directory(dir_ / "title.irg");
    EXPECT_EQ(Save(0, 9), 0);
    EXPECT_EQ(Errors(), std::vector<int>{-11});
    EXPECT_FALSE(fs::exists(dir_ / "title.cih"));
}

// Stopped before its first frame was written, the save writes nothing: an
// earlier file of the name stays as it was. The writer thread may win the
// race for the first frame; the stop is tried until it comes first.
TEST_F(OpenDmlAviSaveTest, AStopBeforeTheFirstFrameKeepsTheEarlierFile) {
    bool stoppedFirst = false;
    for (int attempt = 0; attempt < 50 && !stoppedFirst; ++attempt) {
        WriteOldFile();
        COpenDMLAviWriter writer;
        DescribeFrames(writer, 12);
        r_.AllocTextEmbeddingBuffer(0, 0, 0);
        ASSERT_EQ(writer.Open(), S_OK);
        ASSERT_EQ(writer.Stop(), S_OK);
        r_.FreeTextEmbeddingBuffer();
        if (writer.m_currentFrame == 0) {
            stoppedFirst = true;
            EXPECT_EQ(FileText(), "old contents");
        } else {
            // Frames were written first: they make the file.
            EXPECT_EQ(FrameNumbers().front(), 0);
        }
    }
    EXPECT_TRUE(stoppedFirst);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.Path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"title.avi"});
}

// A file past the RIFF border continues in further RIFF parts, which the
// peer and our reader follow.
TEST_F(OpenDmlAviSaveTest, AFileOverTheRiffBorderHasSeveralParts) {
    ASSERT_TRUE(r_.SetFrames(40, kWidth, kHeight, 8, 0));
    COpenDMLAviWriter writer;
    DescribeFrames(writer, 40);
    writer.m_riffBorder = 8 * 1024;
    r_.AllocTextEmbeddingBuffer(0, 0, 0);
    ASSERT_EQ(writer.Open(), S_OK);
    int done = 0;
    while (!done) ASSERT_EQ(writer.PollEvents(&done), S_OK);
    EXPECT_EQ(writer.m_currentFrame, 40);
    r_.FreeTextEmbeddingBuffer();
    zvc::avi::AviRiffReader reader;
    ASSERT_TRUE(reader.Open(File()));
    EXPECT_EQ(reader.FrameCount(), 40u);
    const std::string probe = zvctest::ProbeVideo(File().string());
    EXPECT_NE(probe.find("nb_read_frames=40"), std::string::npos) << probe;
    std::vector<int> expected;
    for (int f = 0; f < 40; ++f) expected.push_back(f);
    EXPECT_EQ(FrameNumbers(), expected);
}

}  // namespace
