// The save of a frame range: numbered files in every format, displayed
// frame numbers, the overwrite questions, Stop and Cancel in the progress
// dialog, the header written for the saved frames, and the side files.
// Files are real and the header is read back with CihFileLoad.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/scripted_ui_services.h"
#include "platform/ui_services.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/save_test_recording.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using kdx::testing::ScriptedUiServices;
using zvctest::OwnerWindow;
using zvctest::SaveRecording;

std::vector<BYTE> ReadSavedBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// A recording whose frame `failAt` cannot be loaded, and which, when
// `holdAt` is loaded, tells `readyFd` so and waits there for good (to be
// killed part-way through a save).
class InterruptedRecording : public SaveRecording {
public:
    int failAt = -1;
    int holdAt = -1;
    int readyFd = -1;
    int SetSaveImageData(int frame) override {
        if (frame == failAt) return 0;
        if (frame == holdAt) {
            const char ready = 1;
            (void)!::write(readyFd, &ready, 1);
            for (;;) ::pause();
        }
        return SaveRecording::SetSaveImageData(frame);
    }
};

// Every file of a folder (hidden ones too) with its bytes.
std::map<std::string, std::vector<BYTE>> Contents(const fs::path& dir) {
    std::map<std::string, std::vector<BYTE>> files;
    for (const auto& e : fs::directory_iterator(dir))
        files[e.path().filename().string()] = e.is_regular_file() ? ReadAll(e.path()) : std::vector<BYTE>{};
    return files;
}

class SaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(r_.Init(owner_.Hwnd()), 1);
        ASSERT_TRUE(r_.SetFrames(10, 16, 8, 8, 0));
        r_.StoredParams().RecordRate = 500;
        ui_->ClearLog();
    }
    void TearDown() override { r_.Exit(); }

    int Save(int start, int end, int step, int format, int showProgress = 1, int zeroBased = 0,
             int noQuestion = 0) {
        return r_.Save(dir_.Path().c_str(), "title", start, end, step, format, 0, nullptr, noQuestion,
                       showProgress, zeroBased);
    }
    CAMERAINFOHEADER Header() {
        CAMERAINFOHEADER h;
        EXPECT_EQ(CihFileLoad((dir_ / "title.cih").c_str(), &h), 1);
        return h;
    }
    // The names in the folder, sorted.
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_.Path())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Log lines that begin with `start`.
    int LogLines(const std::string& start) {
        const auto log = ui_->Log();
        return static_cast<int>(std::count_if(log.begin(), log.end(),
                                              [&](const std::string& l) { return l.rfind(start, 0) == 0; }));
    }
    int Questions() { return LogLines("question"); }
    std::vector<int> Errors() {
        return zvctest::PostedErrors(owner_);
    }

    kdx::test::TempFolder dir_{"save"};
    std::shared_ptr<ScriptedUiServices> ui_ = std::make_shared<ScriptedUiServices>();
    kdx::ScopedUiServices installed_{ui_};
    OwnerWindow owner_;
    SaveRecording r_;
};

TEST_F(SaveTest, EveryFormatSavesEveryStepthFrameUnderNumberedNames) {
    const struct {
        int format;
        const char* extension;
    } formats[] = {{1, ".bmp"}, {2, ".tif"}, {3, ".jpg"}, {4, ".raw"}, {5, ".pgm"},
                   {11, ".raww"}, {12, ".png"}, {13, ".qtif"}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.extension);
        kdx::test::TempFolder dir("save-format");
        ASSERT_EQ(r_.Save(dir.Path().c_str(), "title", 0, 9, 3, f.format, 0, nullptr, 0, 1, 0), 1);
        for (int n = 1; n <= 4; ++n)
            EXPECT_TRUE(fs::exists(dir / ("title00000" + std::to_string(n) + f.extension)));
        EXPECT_FALSE(fs::exists(dir / (std::string("title000005") + f.extension)));
        CAMERAINFOHEADER h;
        ASSERT_EQ(CihFileLoad((dir / "title.cih").c_str(), &h), 1);
        EXPECT_EQ(h.totalFrame, 4);
        EXPECT_EQ(h.saveStep, 3);
        EXPECT_EQ(h.fileFormat, f.format);
        EXPECT_EQ(h.originalTotalFrame, 10);
        if (f.format == 4) {
            // File n holds frame (n - 1) x 3: its rows start with the number.
            for (int n = 1; n <= 4; ++n) {
                const auto raw = ReadSavedBytes(dir / ("title00000" + std::to_string(n) + ".raw"));
                ASSERT_EQ(raw.size(), 128u);
                EXPECT_EQ(zvctest::TestRecording::FrameNumberOfRow(raw.data()), (n - 1) * 3);
            }
        }
    }
    // The recording's own step and format stay.
    EXPECT_EQ(r_.Header().saveStep, 1);
    // One progress dialog a save, titled and ranged over the frames.
    EXPECT_EQ(LogLines("create parent=" + std::to_string(owner_.Hwnd()) + " title=File Writing"), 8);
    EXPECT_FALSE(ui_->IsWindowShown());
}

TEST_F(SaveTest, OneFrameNeedsNoDialogAndAnEmptyRangeWritesTheHeaderOnly) {
    ASSERT_EQ(Save(4, 4, 1, 1), 1);
    EXPECT_EQ(Files(), (std::vector<std::string>{"title.cih", "title000001.bmp"}));
    EXPECT_EQ(ui_->WindowsCreated(), 0);
    EXPECT_EQ(Header().totalFrame, 1);

    kdx::test::TempFolder other("save-empty");
    ASSERT_EQ(r_.Save(other.Path().c_str(), "title", 6, 4, 1, 1, 0, nullptr, 0, 1, 0), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(other.Path()), fs::directory_iterator{}), 1);
    CAMERAINFOHEADER h;
    ASSERT_EQ(CihFileLoad((other / "title.cih").c_str(), &h), 1);
    EXPECT_EQ(h.totalFrame, 0);
}

TEST_F(SaveTest, DisplayedFrameNumbersSkipZero) {
    ASSERT_TRUE(r_.SetFrames(10, 16, 8, 8, 5));
    r_.SetInnerKeyFrame(5);
    r_.SetDisplayedFrameNumberSave(1);
    for (const int zeroBased : {0, 1}) {
        SCOPED_TRACE(zeroBased);
        kdx::test::TempFolder dir("save-names");
        ASSERT_EQ(r_.Save(dir.Path().c_str(), "title", 3, 7, 1, 4, 0, nullptr, 0, 0, zeroBased), 1);
        for (const char* name : {"title-00002.raw", "title-00001.raw", "title000001.raw", "title000002.raw",
                                 "title000003.raw"})
            EXPECT_TRUE(fs::exists(dir / name)) << name;
        EXPECT_FALSE(fs::exists(dir / "title000000.raw"));
        CAMERAINFOHEADER h;
        ASSERT_EQ(CihFileLoad((dir / "title.cih").c_str(), &h), 1);
        EXPECT_EQ(h.startFrame, -2);
        EXPECT_TRUE(h.saveFileNamesDisplayed);
        EXPECT_EQ(h.correctTriggerFrame, zeroBased ? 0 : 1);
    }
    // Frame 3 of a five-frame range file 1 is the third; with the numbers
    // off every save starts at 1.
    r_.SetDisplayedFrameNumberSave(0);
    EXPECT_EQ(r_.GetFileNameStartNumber(3, 1, 0), 1);
}

TEST_F(SaveTest, FirstFileNumberByTriggerOrKeyFrame) {
    ASSERT_TRUE(r_.SetFrames(20, 16, 8, 8, 5));
    r_.SetDisplayedFrameNumberSave(1);
    const struct {
        int start, step, zeroBased, number;
    } byTrigger[] = {{3, 1, 0, -2}, {3, 1, 1, -2}, {5, 1, 0, 1}, {5, 1, 1, 0},
                     {6, 2, 0, 1}, {9, 2, 0, 3}, {0, 2, 0, -3}, {1, 2, 0, -2}};
    for (const auto& c : byTrigger)
        EXPECT_EQ(r_.GetFileNameStartNumber(c.start, c.step, c.zeroBased), c.number)
            << c.start << " " << c.step << " " << c.zeroBased;
    r_.SetUseKeyFrame(1);
    r_.SetInnerKeyFrame(4);
    const struct {
        int start, step, number;
    } byKey[] = {{0, 2, -2}, {1, 2, -2}, {4, 2, 1}, {7, 2, 2}, {5, 1, 2}};
    for (const auto& c : byKey) EXPECT_EQ(r_.GetFileNameStartNumber(c.start, c.step, 0), c.number) << c.start;
}

TEST_F(SaveTest, OverwriteQuestions) {
    // An existing header: No leaves every file as it was.
    std::ofstream(dir_ / "title.cih") << "old";
    std::ofstream(dir_ / "title000001.bmp") << "old image";
    ui_->AnswerQuestions({IDNO});
    EXPECT_EQ(Save(0, 3, 1, 1), 2);
    EXPECT_EQ(Questions(), 1);
    EXPECT_EQ(LogLines("question owner=" + std::to_string(owner_.Hwnd()) + " caption=Warning ! style=52 text=" +
                       (dir_ / "title.cih").string() + " already exists.\nDo you want to overwrite?"),
              1);
    EXPECT_EQ(Files(), (std::vector<std::string>{"title.cih", "title000001.bmp"}));
    EXPECT_EQ(ReadSavedBytes(dir_ / "title000001.bmp").size(), 9u);

    // Yes: every file is overwritten without a further question.
    ui_->ClearLog();
    ui_->AnswerQuestions({IDYES});
    EXPECT_EQ(Save(0, 3, 1, 1), 1);
    EXPECT_EQ(Questions(), 1);
    EXPECT_EQ(Header().totalFrame, 4);
    EXPECT_GT(ReadSavedBytes(dir_ / "title000001.bmp").size(), 9u);

    // Image files without a header: one question naming the pictures.
    fs::remove(dir_ / "title.cih");
    ui_->ClearLog();
    ui_->AnswerQuestions({IDNO});
    EXPECT_EQ(Save(0, 3, 1, 1), 2);
    EXPECT_EQ(Questions(), 1);
    EXPECT_EQ(LogLines("question owner=" + std::to_string(owner_.Hwnd()) + " caption=Warning ! style=52 text=" +
                       (dir_ / "title000001.bmp").string() +
                       " and 3 other files already exist.\nDo you want to overwrite?"),
              1);
    EXPECT_FALSE(fs::exists(dir_ / "title.cih"));
    // No questions at all when asked not to.
    ui_->ClearLog();
    EXPECT_EQ(Save(0, 3, 1, 1, 1, 0, 1), 1);
    EXPECT_EQ(Questions(), 0);
}

TEST_F(SaveTest, CancelRemovesWhatWasWrittenAndStopKeepsIt) {
    // Pressed while the second frame's position is shown: the third frame
    // is written, then the press is seen.
    ui_->PressCancelAt(1);
    EXPECT_EQ(Save(0, 9, 1, 1), 2);
    EXPECT_TRUE(fs::is_empty(dir_.Path()));
    EXPECT_FALSE(ui_->IsWindowShown());

    ui_->PressCancelAt(-1);
    ui_->PressStopAt(1);
    EXPECT_EQ(Save(0, 9, 1, 1), 3);
    EXPECT_EQ(Files(), (std::vector<std::string>{"title.cih", "title000001.bmp", "title000002.bmp",
                                                 "title000003.bmp"}));
    EXPECT_EQ(Header().totalFrame, 3);
    EXPECT_FALSE(ui_->IsWindowShown());
}

TEST_F(SaveTest, HeaderOffWritesNoHeaderNoSideFilesAndKeepsTheDataSizes) {
    CAMERAINFOHEADER& h = r_.Header();
    h.trvaMode = CIH_TRVA_FILE;
    h.irigMode = CIH_IRIG_FILE;
    r_.AllocTrvaBuffer(10);
    r_.AllocIrigBuffer(10);
    r_.SetSaveOutputCih(0);
    ASSERT_EQ(Save(0, 9, 3, 4), 1);
    EXPECT_EQ(Files().size(), 4u);
    h.irigMode = CIH_IRIG_EVERY_FRAME;
    CihAllocateIRIGBuffer(&h, 36);
    ASSERT_EQ(Save(0, 9, 3, 4, 1, 0, 1), 1);
    EXPECT_EQ(r_.Header().irigDataLength, 36);
    EXPECT_EQ(Files().size(), 4u);
}

TEST_F(SaveTest, GeometricCodeOfTheFileViewIsComposedForTheWriteOnly) {
    const struct {
        int32_t header, view, written;
    } cases[] = {{1, 1, 2}, {1, 4, 0}, {2, 4, 1}, {4, 4, 2}, {0x8 | 1, 0x18, 0x10 | 1}, {0x8 | 3, 0x10 | 1, 0x18 | 1}};
    for (const auto& c : cases) {
        r_.Header().geometric = c.header;
        r_.SetGeometricModeFileView(c.view);
        ASSERT_EQ(Save(0, 0, 1, 4, 0, 0, 1), 1);
        EXPECT_EQ(Header().geometric, c.written) << c.header << " " << c.view;
        EXPECT_EQ(r_.Header().geometric, c.header);
    }
    // A quarter turn swaps width and height of RAW files' header.
    r_.Header().imageWidth = 16;
    r_.Header().imageHeight = 8;
    r_.SetGeometricModeFileView(1);
    ASSERT_EQ(Save(0, 0, 1, 4, 0, 0, 1), 1);
    EXPECT_EQ(Header().imageWidth, 8);
    EXPECT_EQ(r_.Header().imageWidth, 16);
}

TEST_F(SaveTest, SideFilesHoldTheSavedFramesRecords) {
    CAMERAINFOHEADER& h = r_.Header();
    h.trvaMode = CIH_TRVA_FILE;
    h.irigMode = CIH_IRIG_FILE;
    // Fewer TRVA records than frames: the last saved frame has none.
    r_.AllocTrvaBuffer(8);
    r_.AllocIrigBuffer(10);
    for (size_t i = 0; i < r_.TrvaRecords().size(); ++i)
        std::memset(&r_.TrvaRecords()[i], static_cast<int>(i + 1), sizeof(TRVA_PARAMS));
    for (size_t i = 0; i < r_.IrigRecords().size(); ++i) r_.IrigRecords()[i].dayOfYear = static_cast<int32_t>(i + 100);
    ASSERT_EQ(Save(0, 9, 3, 4), 1);
    const auto trv = ReadSavedBytes(dir_ / "title.trv");
    const auto irg = ReadSavedBytes(dir_ / "title.irg");
    ASSERT_EQ(trv.size(), 4u * 172);
    ASSERT_EQ(irg.size(), 4u * 20);
    EXPECT_EQ(trv[0], 1);
    EXPECT_EQ(trv[172], 4);        // frame 3
    EXPECT_EQ(trv[2 * 172], 7);    // frame 6
    EXPECT_EQ(trv[3 * 172], 0);    // frame 9: beyond the records
    EXPECT_EQ(trv[4 * 172 - 1], 0);
    EXPECT_EQ(irg[8], 100);
    EXPECT_EQ(irg[20 + 8], 103);
    EXPECT_EQ(irg[60 + 8], 109);
    const CAMERAINFOHEADER written = Header();
    EXPECT_STREQ(written.trvaFileName, "title.trv");
    EXPECT_STREQ(written.irigFileName, "title.irg");

    // Every-frame IRIG: 12 big-endian bytes a saved frame in the header.
    h.trvaMode = CIH_TRVA_NONE;
    h.irigMode = CIH_IRIG_EVERY_FRAME;
    r_.TimeCode() = IRIGLIB_TIMECODE{2024, 1, 1, {}, 258, 13, 14, 15, 0, 515004};
    ASSERT_EQ(Save(0, 9, 3, 4, 1, 0, 1), 1);
    const CAMERAINFOHEADER every = Header();
    ASSERT_EQ(every.irigData.size(), 48u);
    const BYTE record[12] = {0x01, 0x02, 0, 13, 0, 14, 0, 15, 0x02, 0x03, 0x00, 0x04};
    EXPECT_EQ(std::memcmp(every.irigData.data() + 36, record, 12), 0);
    // The recording's own header gives its in-header blocks back.
    EXPECT_TRUE(r_.Header().irigData.empty());
}

TEST_F(SaveTest, RefusedSavesWriteNothing) {
    const struct {
        int start, end, step, format, error;
    } cases[] = {
        {0, 9, 0, 1, -13},   // a step below 1 never ends
        {0, 9, -1, 1, -13},
        {0, 10, 1, 1, -13},  // beyond the recording
        {-1, 3, 1, 1, -13},
        {0, 3, 1, 7, -11},   // no such format
        {0, 10, 1, 9, -13},  // AVI beyond the recording
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Save(c.start, c.end, c.step, c.format), 0);
        ASSERT_FALSE(Errors().empty());
        EXPECT_EQ(Errors().back(), c.error) << c.start << " " << c.step << " " << c.format;
    }
    EXPECT_TRUE(fs::is_empty(dir_.Path()));
    SaveRecording empty;
    ASSERT_EQ(empty.Init(owner_.Hwnd()), 1);
    EXPECT_EQ(empty.Save(dir_.Path().c_str(), "t", 0, 0, 1, 1, 0, nullptr, 0, 0, 0), 0);
    EXPECT_EQ(Errors().back(), -6);
    empty.Exit();
}

TEST_F(SaveTest, FoldersAreMadeAndTheCurrentDirectoryStays) {
    const fs::path before = fs::current_path();
    const fs::path nested = dir_ / "a" / "b";
    ASSERT_EQ(r_.Save(nested.c_str(), "shot", 0, 1, 1, 4, 1, "sub", 0, 0, 0), 1);
    EXPECT_TRUE(fs::exists(nested / "sub" / "shot000002.raw"));
    EXPECT_TRUE(fs::exists(nested / "sub" / "shot.cih"));
    ASSERT_EQ(r_.Save(nested.c_str(), "shot", 0, 1, 1, 4, 1, nullptr, 0, 0, 0), 1);
    EXPECT_TRUE(fs::exists(nested / "shot" / "shot000001.raw"));
    EXPECT_EQ(fs::current_path(), before);
    // A folder that cannot be made: 0 without an error code.
    std::ofstream(dir_ / "file") << "x";
    EXPECT_EQ(r_.Save((dir_ / "file" / "below").c_str(), "shot", 0, 1, 1, 4, 0, nullptr, 0, 0, 0), 0);
}

// A save over an earlier recording of the title that fails, or is killed,
// part-way leaves that recording whole: every file as it was, no frame of
// the new save among them. The next save of the title succeeds and leaves
// nothing of the killed one behind.
TEST_F(SaveTest, AFailedOrKilledSaveLeavesTheEarlierRecordingWhole) {
    CAMERAINFOHEADER& h = r_.Header();
    h.trvaMode = CIH_TRVA_FILE;
    r_.AllocTrvaBuffer(10);
    for (size_t i = 0; i < r_.TrvaRecords().size(); ++i)
        std::memset(&r_.TrvaRecords()[i], static_cast<int>(i + 1), sizeof(TRVA_PARAMS));
    ASSERT_EQ(Save(0, 4, 1, 1, 0), 1);
    const auto earlier = Contents(dir_.Path());
    ASSERT_EQ(earlier.size(), 7u);  // five pictures, header and TRVA file

    // A frame that cannot be loaded (frames 5-9 make the new pictures).
    InterruptedRecording failing;
    ASSERT_EQ(failing.Init(owner_.Hwnd()), 1);
    ASSERT_TRUE(failing.SetFrames(10, 16, 8, 8, 0));
    failing.failAt = 8;
    EXPECT_EQ(failing.Save(dir_.Path().c_str(), "title", 5, 9, 1, 1, 0, nullptr, 1, 0, 0), 0);
    EXPECT_EQ(Contents(dir_.Path()), earlier);

    // A folder standing where the new TRVA file goes: the save fails before
    // anything is moved.
    fs::remove(dir_ / "title.trv");
    fs::create_directory(dir_ / "title.trv");
    auto blocked = Contents(dir_.Path());
    EXPECT_EQ(Save(5, 9, 1, 1, 0, 0, 1), 0);
    EXPECT_EQ(Errors().back(), -11);
    EXPECT_EQ(Contents(dir_.Path()), blocked);
    fs::remove(dir_ / "title.trv");
    const std::vector<BYTE>& trv = earlier.at("title.trv");
    std::ofstream(dir_ / "title.trv", std::ios::binary)
        .write(reinterpret_cast<const char*>(trv.data()), static_cast<std::streamsize>(trv.size()));
    ASSERT_EQ(Contents(dir_.Path()), earlier);

    // Killed while frame 8 loads, three new pictures written.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        failing.failAt = -1;
        failing.holdAt = 8;
        failing.readyFd = ready[1];
        failing.Save(dir_.Path().c_str(), "title", 5, 9, 1, 1, 0, nullptr, 1, 0, 0);
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    auto after = Contents(dir_.Path());
    // Beside the earlier recording only the killed save's hidden folder.
    ASSERT_EQ(after.size(), earlier.size() + 1);
    for (const auto& [name, bytes] : earlier) EXPECT_EQ(after[name], bytes) << name;

    ASSERT_EQ(Save(5, 9, 1, 1, 0, 0, 1), 1);
    after = Contents(dir_.Path());
    EXPECT_EQ(after.size(), earlier.size());
    for (const auto& [name, bytes] : after) EXPECT_NE(name[0], '.') << name;
    EXPECT_NE(after["title000001.bmp"], earlier.at("title000001.bmp"));
    EXPECT_EQ(Header().totalFrame, 5);
    failing.Exit();
}

}  // namespace
