// AVI and divided AVI saves of a recording whose frames carry their number:
// the files and headers written, the part borders of the byte counter,
// Stop and Cancel in a later part, the last part number, and files that a
// failed or cancelled save must leave alone. ffprobe reads what we write;
// our reader gives the frames back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/scripted_ui_services.h"
#include "platform/ui_services.h"
#include "recording_container/avi_frame_coder.h"
#include "recording_container/avi_riff_reader.h"
#include "recording_container/tests/support/avi_peer.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/save_test_recording.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using kdx::testing::ScriptedUiServices;
using zvctest::OwnerWindow;
using zvctest::SaveRecording;

constexpr int kAviFormat = CIH_FORMAT_AVI;
constexpr int kSaveWidth = 16, kSaveHeight = 8;
// With 8-bit frames of 128 bytes, a part under this border holds 3 frames:
// the counter starts at 1 MiB, and after the third frame it plus one more
// frame passes the border, while after the second it equals it.
constexpr int64_t kThreeFrameBorder = 0x100000 + 3 * 128;

class AviSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(r_.Init(owner_.Hwnd()), 1);
        ASSERT_TRUE(r_.SetFrames(12, kSaveWidth, kSaveHeight, 8, 0));
        r_.StoredParams().RecordRate = 500;
        r_.SetAviDivide(1);
    }
    void TearDown() override { r_.Exit(); }

    int Save(int start, int end, int step = 1, int showProgress = 1, int noQuestion = 0) {
        return r_.Save(dir_.Path().c_str(), "title", start, end, step, kAviFormat, 0, nullptr, noQuestion, showProgress,
                       0);
    }
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_.Path())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The frame numbers stored in an AVI file, by our reader.
    std::vector<int> FrameNumbers(const std::string& name) {
        zvc::avi::AviRiffReader reader;
        if (!reader.Open(dir_ / name)) return {-1};
        std::vector<int> numbers;
        std::vector<uint8_t> frame;
        for (uint32_t i = 0; i < reader.FrameCount(); ++i)
            numbers.push_back(reader.ReadFrame(i, frame) ? zvctest::TestRecording::FrameNumberOfRow(frame.data())
                                                         : -1);
        return numbers;
    }
    CAMERAINFOHEADER Header(const std::string& name) {
        CAMERAINFOHEADER h{};
        EXPECT_EQ(CihFileLoad((dir_ / name).c_str(), &h), 1) << name;
        return h;
    }
    std::vector<std::pair<int, int>> Parts() {
        std::vector<std::pair<int, int>> parts;
        for (int i = 0; i < r_.GetNumberOfAviDivide(); ++i)
            parts.emplace_back(r_.GetDivideAviSaveStartFrame(i), r_.GetDivideAviSaveEndFrame(i));
        return parts;
    }
    std::vector<int> Errors() {
        return zvctest::PostedErrors(owner_);
    }

    kdx::test::TempFolder dir_{"avi-save"};
    std::shared_ptr<ScriptedUiServices> ui_ = std::make_shared<ScriptedUiServices>();
    kdx::ScopedUiServices installed_{ui_};
    OwnerWindow owner_;
    SaveRecording r_;
};

std::vector<int> Range(int first, int last, int step = 1) {
    std::vector<int> v;
    for (int f = first; f <= last; f += step) v.push_back(f);
    return v;
}

}  // namespace

TEST_F(AviSaveTest, AFittingSaveIsOneFileThePeerReads) {
    for (int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        ASSERT_TRUE(r_.SetFrames(12, kSaveWidth, kSaveHeight, bits, 0));
        r_.SetSaveAviPlayrate(7);
        ASSERT_EQ(Save(0, 9, 3, 1, 1), 1);
        EXPECT_EQ(Files(), (std::vector<std::string>{"title.avi", "title.cih"}));
        EXPECT_EQ(Parts(), (std::vector<std::pair<int, int>>{{0, 9}}));
        EXPECT_EQ(FrameNumbers("title.avi"), Range(0, 9, 3));
        const std::string probe = zvctest::ProbeVideo((dir_ / "title.avi").string());
        EXPECT_NE(probe.find("codec_name=rawvideo"), std::string::npos) << probe;
        EXPECT_NE(probe.find(bits == 8 ? "pix_fmt=pal8" : "pix_fmt=bgr24"), std::string::npos) << probe;
        EXPECT_NE(probe.find("width=16\nheight=8"), std::string::npos) << probe;
        EXPECT_NE(probe.find("r_frame_rate=7/1"), std::string::npos) << probe;
        EXPECT_NE(probe.find("nb_read_frames=4"), std::string::npos) << probe;
        const CAMERAINFOHEADER h = Header("title.cih");
        EXPECT_EQ(h.totalFrame, 4);
        EXPECT_EQ(h.fileFormat, kAviFormat);
        // Its 8-bit stream carries the whole grey table.
        zvc::avi::AviRiffReader reader;
        ASSERT_TRUE(reader.Open(dir_ / "title.avi"));
        EXPECT_EQ(reader.Format().size(), bits == 8 ? 40u + 1024u : 40u);
    }
    // A one-frame AVI.
    ASSERT_EQ(Save(4, 4, 1, 1, 1), 1);
    EXPECT_EQ(FrameNumbers("title.avi"), std::vector<int>{4});
    EXPECT_EQ(Header("title.cih").totalFrame, 1);
}

TEST_F(AviSaveTest, DividedSaveWritesContiguousPartsUnderTheBorder) {
    r_.SetAviDivideBorder(kThreeFrameBorder);
    // An earlier AVI recording of the title, its header naming its file, is
    // replaced by the parts.
    { std::ofstream(dir_ / "title.avi") << "old"; }
    {
        CAMERAINFOHEADER earlier;
        CihClear(&earlier);
        earlier.fileFormat = kAviFormat;
        earlier.totalFrame = 1;
        ASSERT_EQ(CihFileSave((dir_ / "title.cih").c_str(), &earlier), 1);
    }
    // Frames 0 ... 8 fill three parts exactly; the last frame opens none.
    ASSERT_EQ(Save(0, 8, 1, 1, 1), 1);
    EXPECT_EQ(Files(), (std::vector<std::string>{"title-00.avi", "title-00.cih", "title-01.avi", "title-01.cih",
                                                 "title-02.avi", "title-02.cih"}));
    EXPECT_EQ(Parts(), (std::vector<std::pair<int, int>>{{0, 2}, {3, 5}, {6, 8}}));
    for (int k = 0; k < 3; ++k) {
        const std::string name = "title-0" + std::to_string(k);
        EXPECT_EQ(FrameNumbers(name + ".avi"), Range(3 * k, 3 * k + 2));
        const CAMERAINFOHEADER h = Header(name + ".cih");
        EXPECT_EQ(h.totalFrame, 3);
        // Every part keeps the first part's colour table.
        zvc::avi::AviRiffReader reader;
        ASSERT_TRUE(reader.Open(dir_ / (name + ".avi")));
        EXPECT_EQ(reader.Format().size(), 40u + 1024u);
        const std::string probe = zvctest::ProbeVideo((dir_ / (name + ".avi")).string());
        EXPECT_NE(probe.find("nb_read_frames=3"), std::string::npos) << probe;
    }

    // With a step: 0, 2, 4 | 6, 8, 10 — the counter counts saved frames.
    for (const auto& e : fs::directory_iterator(dir_.Path())) fs::remove(e.path());
    ASSERT_EQ(Save(0, 10, 2), 1);
    EXPECT_EQ(Parts(), (std::vector<std::pair<int, int>>{{0, 4}, {6, 10}}));
    EXPECT_EQ(FrameNumbers("title-01.avi"), Range(6, 10, 2));
}

TEST_F(AviSaveTest, StopAndCancelInALaterPart) {
    r_.SetAviDivideBorder(kThreeFrameBorder);
    // Stop seen after frame 4 (part 1): part 1 holds 3 and 4, with its header.
    ui_->PressStopAt(3);
    ASSERT_EQ(Save(0, 11), 3);
    EXPECT_EQ(Parts(), (std::vector<std::pair<int, int>>{{0, 2}, {3, 4}}));
    EXPECT_EQ(FrameNumbers("title-01.avi"), Range(3, 4));
    EXPECT_EQ(Header("title-01.cih").totalFrame, 2);
    EXPECT_FALSE(fs::exists(dir_ / "title-02.avi"));
    EXPECT_FALSE(ui_->IsWindowShown());

    // Cancel seen after frame 7 (part 2): part 2 is gone, the rest stays.
    for (const auto& e : fs::directory_iterator(dir_.Path())) fs::remove(e.path());
    ui_->PressStopAt(-1);
    ui_->PressCancelAt(6);
    ASSERT_EQ(Save(0, 11), 2);
    EXPECT_EQ(Files(), (std::vector<std::string>{"title-00.avi", "title-00.cih", "title-01.avi", "title-01.cih"}));
    EXPECT_TRUE(Errors().empty());
    EXPECT_FALSE(ui_->IsWindowShown());
}

TEST_F(AviSaveTest, ARangeBeyondPart100FailsAndKeepsTheParts) {
    ASSERT_TRUE(r_.SetFrames(103, kSaveWidth, kSaveHeight, 8, 0));
    r_.SetSaveOutputCih(0);
    // One frame a part: parts 00 ... 100 fill before frame 101.
    r_.SetAviDivideBorder(0x100000 + 128);
    EXPECT_EQ(Save(0, 102, 1, 0), 0);
    EXPECT_EQ(Errors(), std::vector<int>{-11});
    EXPECT_EQ(r_.GetNumberOfAviDivide(), 101);
    EXPECT_EQ(Files().size(), 101u);
    EXPECT_EQ(FrameNumbers("title-100.avi"), std::vector<int>{100});

    // One frame fewer fits exactly.
    for (const auto& e : fs::directory_iterator(dir_.Path())) fs::remove(e.path());
    EXPECT_EQ(Save(0, 100, 1, 0), 1);
    EXPECT_EQ(r_.GetNumberOfAviDivide(), 101);
}

TEST_F(AviSaveTest, TheOptionsDialogEditsTheSaveOptionsOnlyOnOk) {
    // The dialog needs no stream or file: nothing appears in the temporary folder.
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string savedTmp = oldTmp ? oldTmp : "";
    setenv("TMPDIR", dir_.Path().c_str(), 1);
    const AVICOMPRESSOPTIONS before = r_.GetSaveAviOption();
    AVICOMPRESSOPTIONS chosen{};
    chosen.fccHandler = MakeFourCC('M', 'J', 'P', 'G');
    chosen.dwQuality = 7000;

    ui_->AnswerAviCompressOptions(IDCANCEL, chosen);
    EXPECT_EQ(r_.OpenAviOptionDialog(0), 0);
    const AVICOMPRESSOPTIONS afterCancel = r_.GetSaveAviOption();
    EXPECT_EQ(std::memcmp(&before, &afterCancel, sizeof before), 0);
    EXPECT_TRUE(Errors().empty());

    ui_->AnswerAviCompressOptions(IDOK, chosen);
    EXPECT_EQ(r_.OpenAviOptionDialog(0), 1);
    EXPECT_EQ(r_.GetSaveAviOption().fccHandler, chosen.fccHandler);
    EXPECT_EQ(r_.GetSaveAviOption().dwQuality, 7000u);
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(Files().empty());

    // The chosen codec is the one the save writes with.
    ASSERT_EQ(Save(0, 2, 1, 0), 1);
    EXPECT_NE(zvctest::ProbeVideo((dir_.Path() / "title.avi").string()).find("codec_name=mjpeg"), std::string::npos);
    for (const auto& e : fs::directory_iterator(dir_.Path())) fs::remove(e.path());

    // Without services: error -2, the options as they were.
    {
        kdx::ScopedUiServices none(nullptr);
        const AVICOMPRESSOPTIONS chosenBefore = r_.GetSaveAviOption();
        EXPECT_EQ(r_.OpenAviOptionDialog(0), 0);
        EXPECT_EQ(Errors(), std::vector<int>{-2});
        EXPECT_EQ(r_.GetErrorCode(), -2);
        const AVICOMPRESSOPTIONS after = r_.GetSaveAviOption();
        EXPECT_EQ(std::memcmp(&chosenBefore, &after, sizeof chosenBefore), 0);
    }
    EXPECT_TRUE(Files().empty());
    if (oldTmp) setenv("TMPDIR", savedTmp.c_str(), 1); else unsetenv("TMPDIR");
}

TEST_F(AviSaveTest, FailureAndCancelLeaveAnExistingFileAsItWas) {
    r_.SetAviDivide(0);
    auto saveWithFlag = [&](int divide, int rate) {
        r_.SetAviDivide(divide);
        r_.SetSaveAviPlayrate(rate);
        return Save(0, 9, 1, 1, 1);
    };
    { std::ofstream(dir_ / "title.avi") << "old"; }
    // A play rate below 1 fails before anything is written.
    EXPECT_EQ(saveWithFlag(1, 0), 0);
    EXPECT_EQ(Errors(), std::vector<int>{-11});
    ui_->PressCancelAt(2);
    EXPECT_EQ(saveWithFlag(1, 30), 2);
    EXPECT_EQ(fs::file_size(dir_ / "title.avi"), 3u);
    EXPECT_EQ(Files(), std::vector<std::string>{"title.avi"});

    // Declining the overwrite question writes nothing.
    ui_->PressCancelAt(-1);
    ui_->AnswerQuestions({IDNO});
    EXPECT_EQ(r_.Save(dir_.Path().c_str(), "title", 0, 9, 1, kAviFormat, 0, nullptr, 0, 1, 0), 2);
    EXPECT_EQ(fs::file_size(dir_ / "title.avi"), 3u);
}

// A side file that cannot be written fails the save with the save error,
// and no header is written that would name it: for one AVI file and for
// the parts of a divided save.
TEST_F(AviSaveTest, ASideFileThatCannotBeWrittenFailsTheSave) {
    CAMERAINFOHEADER& h = r_.Header();
    h.trvaMode = CIH_TRVA_FILE;
    r_.AllocTrvaBuffer(12);
    fs::create_directory(dir_ / "title.trv");
    fs::create_directory(dir_ / "title-01.trv");
    for (const int divide : {0, 1}) {
        SCOPED_TRACE(divide);
        r_.SetAviDivide(divide);
        r_.SetAviDivideBorder(kThreeFrameBorder);
        const size_t errors = Errors().size();
        EXPECT_EQ(Save(0, 8, 1, 0, 1), 0);
        ASSERT_EQ(Errors().size(), errors + 1);
        EXPECT_EQ(Errors().back(), -11);
        EXPECT_FALSE(fs::exists(dir_ / "title.cih"));
        EXPECT_FALSE(fs::exists(dir_ / "title-01.cih"));
        // The recording names no file that was not written.
        if (!divide) {
            EXPECT_STREQ(r_.Header().trvaFileName, "");
        }
    }
}

namespace {

// A codec of the registry as the save sees it: each frame becomes its
// frame number and a marker, the stream names the codec.
class NumberEncoder : public zvc::avi::AviFrameEncoder {
public:
    bool Begin(const zvc::avi::AviPicture& first, zvc::avi::AviStreamFormat& format) override {
        BITMAPINFOHEADER h = *first.header;
        h.biCompression = zvc::avi::FourCC("NUMB");
        format.width = static_cast<uint32_t>(h.biWidth);
        format.height = static_cast<uint32_t>(h.biHeight);
        format.handler = h.biCompression;
        format.chunkId = zvc::avi::kChunkCompressed;
        format.format = zvc::avi::BitmapFormatBytes(h, nullptr, 0);
        return true;
    }
    bool Encode(const zvc::avi::AviPicture& picture, std::vector<uint8_t>& frame, bool& key) override {
        frame.assign(picture.bits, picture.bits + 4);
        frame.push_back(0xEE);
        key = (++count_ % 2) == 1;
        return true;
    }

private:
    int count_ = 0;
};

}  // namespace

TEST_F(AviSaveTest, CompressedFramesComeFromTheInstalledCodec) {
    AVICOMPRESSOPTIONS options = r_.GetSaveAviOption();
    options.fccHandler = zvc::avi::FourCC("NUMB");
    r_.SetSaveAviOption(options);
    // No registry: no such codec.
    EXPECT_EQ(Save(0, 3, 1, 0, 1), 0);
    EXPECT_EQ(Errors(), std::vector<int>{-11});
    EXPECT_FALSE(fs::exists(dir_ / "title.avi"));

    zvc::avi::InstallAviEncoderFactory([](const AVICOMPRESSOPTIONS& o) -> std::unique_ptr<zvc::avi::AviFrameEncoder> {
        if (o.fccHandler != zvc::avi::FourCC("NUMB")) return nullptr;
        return std::make_unique<NumberEncoder>();
    });
    EXPECT_EQ(Save(0, 3, 1, 0, 1), 1);
    zvc::avi::InstallAviEncoderFactory(nullptr);
    zvc::avi::AviRiffReader reader;
    ASSERT_TRUE(reader.Open(dir_ / "title.avi"));
    EXPECT_EQ(reader.StreamHeader().fccHandler, zvc::avi::FourCC("NUMB"));
    ASSERT_EQ(reader.FrameCount(), 4u);
    EXPECT_EQ(FrameNumbers("title.avi"), Range(0, 3));
    EXPECT_TRUE(reader.Frames()[0].key);
    EXPECT_FALSE(reader.Frames()[1].key);
    std::vector<uint8_t> frame;
    ASSERT_TRUE(reader.ReadFrame(2, frame));
    EXPECT_EQ(frame.size(), 5u);
}

TEST_F(AviSaveTest, CaptionPicturesAreTheFrames) {
    auto glyphs = std::make_shared<zvctest::FixedGlyphs>();
    r_.UseGlyphs(glyphs);
    ASSERT_TRUE(r_.SetFrames(12, 64, 32, 8, 0));
    r_.SetComment("hello");
    r_.SetTextEmbedding(1);
    r_.SetTextEmbeddingParams(2, 0, 0, 0x400000);
    ASSERT_EQ(Save(0, 2, 1, 0, 1), 1);
    int comments = 0;
    for (const auto& d : glyphs->Texts()) comments += d.text == "hello";
    EXPECT_EQ(comments, 3);
    // The stream has the caption picture's size.
    r_.AllocTextEmbeddingBuffer(0, 0, 0);
    const BITMAPINFOHEADER caption = r_.GetTextEmbeddingBmpInfo()->bmiHeader;
    r_.FreeTextEmbeddingBuffer();
    zvc::avi::AviRiffReader reader;
    ASSERT_TRUE(reader.Open(dir_ / "title.avi"));
    EXPECT_EQ(reader.Bitmap().biWidth, caption.biWidth);
    EXPECT_EQ(reader.Bitmap().biHeight, caption.biHeight);
    EXPECT_EQ(reader.FrameCount(), 3u);
}
