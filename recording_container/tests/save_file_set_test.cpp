// A save into a folder that holds more than the earlier recording of its
// title: the save replaces that recording as its header names it, and
// leaves every other file byte for byte as it was: the files the save reads
// its frames from, recordings whose names begin with the title, a loose
// picture series no header names and the user's own files. Real saves
// write real files; file-fed recordings open them as the viewer does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/testing/scripted_ui_services.h"
#include "platform/ui_services.h"
#include "recording_container/recording_file_set.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/raw_bayer_recording.h"
#include "recording_container/tests/support/save_test_recording.h"
#include "recording_container/zvc_data_from_file.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using kdx::testing::ScriptedUiServices;
using zvctest::OwnerWindow;
using zvctest::SaveRecording;

using Files = std::map<std::string, std::vector<BYTE>>;

constexpr int kWidth = 16, kHeight = 8;
// With 8-bit frames of 128 bytes a part of a divided AVI holds 3 frames
// under this border, and 1 frame under the next.
constexpr int64_t kThreeFrameBorder = 0x100000 + 3 * 128;
constexpr int64_t kOneFrameBorder = 0x100000 + 128;

std::vector<BYTE> Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every entry of a folder, hidden ones too, with the bytes of its files.
Files Contents(const fs::path& dir) {
    Files files;
    for (const auto& e : fs::directory_iterator(dir))
        files[e.path().filename().string()] = e.is_regular_file() ? Bytes(e.path()) : std::vector<BYTE>{};
    return files;
}

// The entries of `all` whose names `keep` accepts.
Files Only(const Files& all, const std::function<bool(const std::string&)>& keep) {
    Files some;
    for (const auto& [name, bytes] : all)
        if (keep(name)) some.emplace(name, bytes);
    return some;
}

std::set<std::string> Names(const Files& files) {
    std::set<std::string> names;
    for (const auto& entry : files) names.insert(entry.first);
    return names;
}

// The same names with the same bytes, told by name when not.
void ExpectSameFiles(const Files& now, const Files& expected) {
    EXPECT_EQ(Names(now), Names(expected));
    for (const auto& [name, bytes] : expected) {
        if (now.count(name)) {
            EXPECT_TRUE(now.at(name) == bytes) << name << " changed";
        }
    }
}

std::string Numbered(const std::string& title, int n, const char* extension) {
    char number[16];
    std::snprintf(number, sizeof number, "%06d", n);
    return title + number + extension;
}

// The cases of a table reach the fixture through a reference to it.
class SaveFileSetTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_EQ(camera_.Init(owner_.Hwnd()), 1);
        ASSERT_TRUE(camera_.SetFrames(12, kWidth, kHeight, 8, 0));
        camera_.StoredParams().RecordRate = 500;
        camera_.SetAviDivideBorder(kThreeFrameBorder);
    }
    void TearDown() override {
        camera_.Exit();
        file_.Exit();
    }

    // A save of the camera's frames first … last, without a question.
    int SaveCamera(const std::string& title, int first, int last, int format, bool header = true,
                   bool divide = true) {
        camera_.SetSaveOutputCih(header ? 1 : 0);
        camera_.SetAviDivide(divide ? 1 : 0);
        const int answer =
            camera_.Save(Dir().c_str(), title.c_str(), first, last, 1, format, 0, nullptr, 1, 0, 0);
        camera_.SetSaveOutputCih(1);
        camera_.SetAviDivide(1);
        return answer;
    }
    // A save of `r`'s frames first … last that asks, answered by `answers`.
    int SaveAsking(CZvcData& r, const std::string& title, int first, int last, int format,
                   std::vector<int> answers) {
        ui_->ClearLog();
        ui_->AnswerQuestions(std::move(answers));
        return r.Save(Dir().c_str(), title.c_str(), first, last, 1, format, 0, nullptr, 0, 0, 0);
    }
    std::vector<std::string> Questions() {
        std::vector<std::string> texts;
        for (const std::string& line : ui_->Log()) {
            const size_t text = line.find(" text=");
            if (line.rfind("question", 0) == 0 && text != std::string::npos) texts.push_back(line.substr(text + 6));
        }
        return texts;
    }
    std::string HeaderQuestion(const std::string& title) {
        return (Dir() / (title + ".cih")).string() + " already exists.\nDo you want to overwrite?";
    }

    // Beside every save of `title`: a recording of its own whose pictures
    // read as the title's with a large number (title9000001.bmp), a loose
    // series of the title no header names, and the user's own files.
    void PutBystanders(const std::string& title) {
        ASSERT_EQ(SaveCamera(title + "9", 0, 1, CIH_FORMAT_BMP), 1);
        for (int n : {101, 102, 103}) std::ofstream(Dir() / Numbered(title, n, ".bmp")) << "loose " << n;
        std::ofstream(Dir() / (title + ".txt")) << "the user's notes on " << title;
        std::ofstream(Dir() / "notes.txt") << "the user's notes";
        bystanders_ = Only(Contents(Dir()), [](const std::string&) { return true; });
        bystanderTitle_ = title;
    }
    void ExpectBystandersUnchanged() {
        const Files now = Contents(Dir());
        for (const auto& [name, bytes] : bystanders_) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(now.count(name));
            EXPECT_TRUE(now.at(name) == bytes);
        }
        // The neighbour still loads whole.
        CZvcDataFromFile again;
        ASSERT_EQ(again.Init(owner_.Hwnd(), 0), 1);
        EXPECT_EQ(again.LoadCihFile((Dir() / (bystanderTitle_ + "9.cih")).c_str(), 0), 1);
        EXPECT_EQ(again.GetNumberOfFiles(), 2);
        again.Exit();
    }
    std::vector<int> Errors() {
        return zvctest::PostedErrors(owner_);
    }

    // A fresh folder for each case.
    void FreshFolder(const char* tag) { folder_ = std::make_unique<kdx::test::TempFolder>(tag); }
    const fs::path& Dir() const { return folder_->Path(); }

    std::unique_ptr<kdx::test::TempFolder> folder_ = std::make_unique<kdx::test::TempFolder>("save-set");
    std::shared_ptr<ScriptedUiServices> ui_ = std::make_shared<ScriptedUiServices>();
    kdx::ScopedUiServices installed_{ui_};
    OwnerWindow owner_;
    SaveRecording camera_;
    CZvcDataFromFile file_;
    Files bystanders_;
    std::string bystanderTitle_;
};

// Each case: the folder before (bystanders beside it), the save, and what
// must have left, stayed byte for byte, and come; the questions asked.
TEST_F(SaveFileSetTest, ASaveReplacesOnlyTheEarlierRecordingItsHeaderNames) {
    struct Case {
        const char* what;
        std::string title;
        std::function<void(SaveFileSetTest&)> before;
        std::function<int(SaveFileSetTest&)> save;
        std::vector<std::string> gone;
        std::vector<std::string> kept;  // byte for byte
        std::vector<std::string> come;
        std::vector<std::string> questions;
    };
    const std::vector<Case> cases = {
        {"a bare AVI opened and saved as BMP under its own title",
         "shot",
         [](SaveFileSetTest& t) {
             ASSERT_EQ(t.SaveCamera("shot", 0, 2, CIH_FORMAT_AVI, false), 1);
             ASSERT_EQ(t.file_.Init(t.owner_.Hwnd(), 0), 1);
             ASSERT_EQ(t.file_.LoadAviFile((t.Dir() / "shot.avi").c_str(), 0), 1);
         },
         [](SaveFileSetTest& t) { return t.SaveAsking(t.file_, "shot", 0, 2, CIH_FORMAT_BMP, {}); },
         {},
         {"shot.avi"},
         {"shot.cih", "shot000001.bmp", "shot000002.bmp", "shot000003.bmp"},
         {}},
        // The recording it reads from is the earlier one of the title: its
        // pictures go with its header, whatever the new format.
        {"a BMP recording opened and saved as AVI under its own title",
         "shot",
         [](SaveFileSetTest& t) {
             ASSERT_EQ(t.SaveCamera("shot", 0, 3, CIH_FORMAT_BMP), 1);
             ASSERT_EQ(t.file_.Init(t.owner_.Hwnd(), 0), 1);
             ASSERT_EQ(t.file_.LoadCihFile((t.Dir() / "shot.cih").c_str(), 0), 1);
             t.file_.SetAviDivide(1);
         },
         [](SaveFileSetTest& t) { return t.SaveAsking(t.file_, "shot", 0, 3, CIH_FORMAT_AVI, {IDYES}); },
         {"shot000001.bmp", "shot000002.bmp", "shot000003.bmp", "shot000004.bmp"},
         {},
         {"shot.avi", "shot.cih"},
         {"HEADER"}},
        {"a BMP recording opened on memory and saved as TIFF under its own title",
         "shot",
         [](SaveFileSetTest& t) {
             ASSERT_EQ(t.SaveCamera("shot", 0, 3, CIH_FORMAT_BMP), 1);
             ASSERT_EQ(t.file_.Init(t.owner_.Hwnd(), 0), 1);
             t.file_.SetUseOnMemory(1);
             ASSERT_EQ(t.file_.LoadCihFile((t.Dir() / "shot.cih").c_str(), 0), 1);
         },
         [](SaveFileSetTest& t) { return t.SaveAsking(t.file_, "shot", 0, 1, CIH_FORMAT_TIFF, {IDYES}); },
         {"shot000001.bmp", "shot000002.bmp", "shot000003.bmp", "shot000004.bmp"},
         {},
         {"shot.cih", "shot000001.tif", "shot000002.tif"},
         {"HEADER"}},
        {"a loose series, then an AVI of the title",
         "shot",
         [](SaveFileSetTest& t) { ASSERT_EQ(t.SaveCamera("shot", 0, 2, CIH_FORMAT_BMP, false), 1); },
         [](SaveFileSetTest& t) { return t.SaveAsking(t.camera_, "shot", 0, 2, CIH_FORMAT_AVI, {}); },
         {},
         {"shot000001.bmp", "shot000002.bmp", "shot000003.bmp"},
         {"shot.avi", "shot.cih"},
         {}},
        {"a loose series, then a shorter sequence written over its first pictures",
         "shot",
         [](SaveFileSetTest& t) { ASSERT_EQ(t.SaveCamera("shot", 4, 6, CIH_FORMAT_BMP, false), 1); },
         [](SaveFileSetTest& t) { return t.SaveAsking(t.camera_, "shot", 0, 1, CIH_FORMAT_BMP, {IDYES}); },
         {},
         {"shot000003.bmp"},
         {"shot.cih", "shot000001.bmp", "shot000002.bmp"},
         {"DIR/shot000001.bmp and 1 other file already exist.\nDo you want to overwrite?"}},
        {"a longer BMP recording, then a shorter TIFF one",
         "shot",
         [](SaveFileSetTest& t) { ASSERT_EQ(t.SaveCamera("shot", 0, 5, CIH_FORMAT_BMP), 1); },
         [](SaveFileSetTest& t) { return t.SaveAsking(t.camera_, "shot", 0, 1, CIH_FORMAT_TIFF, {IDYES}); },
         {"shot000001.bmp", "shot000002.bmp", "shot000003.bmp", "shot000004.bmp", "shot000005.bmp",
          "shot000006.bmp"},
         {},
         {"shot.cih", "shot000001.tif", "shot000002.tif"},
         {"HEADER"}},
        {"recordings shot2, shot12 and shot-1 beside a shorter save of shot",
         "shot",
         [](SaveFileSetTest& t) {
             ASSERT_EQ(t.SaveCamera("shot2", 0, 2, CIH_FORMAT_BMP), 1);
             ASSERT_EQ(t.SaveCamera("shot12", 0, 1, CIH_FORMAT_BMP), 1);
             ASSERT_EQ(t.SaveCamera("shot-1", 0, 1, CIH_FORMAT_BMP), 1);
             ASSERT_EQ(t.SaveCamera("shot", 0, 4, CIH_FORMAT_BMP), 1);
         },
         [](SaveFileSetTest& t) { return t.SaveAsking(t.camera_, "shot", 0, 1, CIH_FORMAT_BMP, {IDYES}); },
         {"shot000003.bmp", "shot000004.bmp", "shot000005.bmp"},
         {"shot2.cih", "shot2000001.bmp", "shot2000002.bmp", "shot2000003.bmp", "shot12.cih", "shot12000001.bmp",
          "shot12000002.bmp", "shot-1.cih", "shot-1000001.bmp", "shot-1000002.bmp"},
         {"shot.cih", "shot000001.bmp", "shot000002.bmp"},
         {"HEADER"}},
        {"a recording rec-05 beside a divided rec, then a BMP save of rec",
         "rec",
         [](SaveFileSetTest& t) {
             ASSERT_EQ(t.SaveCamera("rec", 0, 8, CIH_FORMAT_AVI), 1);
             ASSERT_EQ(t.SaveCamera("rec-05", 0, 1, CIH_FORMAT_BMP), 1);
         },
         [](SaveFileSetTest& t) { return t.SaveAsking(t.camera_, "rec", 0, 1, CIH_FORMAT_BMP, {IDYES}); },
         {"rec-00.avi", "rec-00.cih", "rec-01.avi", "rec-01.cih", "rec-02.avi", "rec-02.cih"},
         {"rec-05.cih", "rec-05000001.bmp", "rec-05000002.bmp"},
         {"rec.cih", "rec000001.bmp", "rec000002.bmp"},
         {"DIR/rec-00.avi and 5 other files already exist.\nDo you want to overwrite?"}},
        {"a divided rec of three parts, then one of two",
         "rec",
         [](SaveFileSetTest& t) { ASSERT_EQ(t.SaveCamera("rec", 0, 8, CIH_FORMAT_AVI), 1); },
         [](SaveFileSetTest& t) { return t.SaveAsking(t.camera_, "rec", 0, 5, CIH_FORMAT_AVI, {IDYES}); },
         {"rec-02.avi", "rec-02.cih"},
         {},
         {"rec-00.avi", "rec-00.cih", "rec-01.avi", "rec-01.cih"},
         {"DIR/rec-00.avi and 5 other files already exist.\nDo you want to overwrite?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshFolder("save-set-case");
        FreshFolder("save-set-case");
        PutBystanders(c.title);
        c.before(*this);
        if (HasFatalFailure()) return;
        const Files before = Contents(Dir());
        EXPECT_EQ(c.save(*this), 1);

        std::vector<std::string> questions = c.questions;
        for (std::string& q : questions) {
            if (q == "HEADER") q = HeaderQuestion(c.title);
            if (q.rfind("DIR/", 0) == 0) q = (Dir() / q.substr(4)).string();
        }
        EXPECT_EQ(Questions(), questions);
        const Files after = Contents(Dir());
        for (const std::string& name : c.gone) EXPECT_FALSE(after.count(name)) << name;
        for (const std::string& name : c.kept) {
            ASSERT_TRUE(before.count(name)) << name;
            ASSERT_TRUE(after.count(name)) << name;
            EXPECT_TRUE(after.at(name) == before.at(name)) << name;
        }
        for (const std::string& name : c.come) EXPECT_TRUE(after.count(name)) << name;
        ExpectBystandersUnchanged();
        // Nothing else came or went, and no staging folder is left.
        std::set<std::string> expected = Names(before);
        for (const std::string& name : c.gone) expected.erase(name);
        for (const std::string& name : c.come) expected.insert(name);
        std::set<std::string> extra;
        for (const std::string& name : Names(after))
            if (!expected.count(name)) extra.insert(name);
        EXPECT_TRUE(extra.empty()) << *extra.begin();
        file_.Exit();
    }
}

// The shape rule a recovery trusts: every name a real save of a title
// writes or replaces, in every format and numbering, with side files,
// palette and the parts of a divided AVI up to part 100; and no name of
// another title that its own names can be told from.
TEST_F(SaveFileSetTest, TheRecordingKindTakesEveryNameASaveOfTheTitleWrites) {
    const kdx::FileSetKind& kind = RecordingSetKind();
    const std::vector<std::string> others = {"shot2.cih", "shot12.cih", "shot-1.cih", "shot-1.trv",  "shot.txt",
                                             "shot2.avi", "shot-101.avi", "shot000001.avi", "shot00001.bmp",
                                             "shot0000001.bmp", "shot-05.bmp", "shot000001.BMP", "other.cih",
                                             "shot", "shot.cih.bak", "shot.kdx-journal"};
    for (const std::string& name : others) {
        EXPECT_FALSE(kind.mayHold("shot", name)) << name;
    }

    // Pictures numbered by displayed frame numbers, from before the trigger.
    camera_.Header().trvaMode = CIH_TRVA_FILE;
    camera_.Header().irigMode = CIH_IRIG_FILE;
    camera_.AllocTrvaBuffer(12);
    camera_.AllocIrigBuffer(12);
    ASSERT_TRUE(camera_.SetFrames(12, kWidth, kHeight, 8, 6));
    camera_.SetDisplayedFrameNumberSave(1);
    for (int format : {CIH_FORMAT_BMP, CIH_FORMAT_TIFF, CIH_FORMAT_JPEG, CIH_FORMAT_RAW, CIH_FORMAT_PNM,
                       CIH_FORMAT_RAWW, CIH_FORMAT_PNG, CIH_FORMAT_QTIF, CIH_FORMAT_AVI}) {
        SCOPED_TRACE(format);
        FreshFolder("save-set-kind");
        ASSERT_EQ(SaveCamera("shot", 0, 11, format), 1);
        const Files saved = Contents(Dir());
        if (format != CIH_FORMAT_AVI) {
            EXPECT_TRUE(saved.count("shot.trv") && saved.count("shot.irg"));
        } else {
            EXPECT_TRUE(saved.count("shot-00.trv") && saved.count("shot-03.irg"));
        }
        if (format == CIH_FORMAT_BMP) {
            EXPECT_TRUE(saved.count(Numbered("shot", -1, ".bmp")));
        }
        for (const std::string& name : Names(saved)) {
            EXPECT_TRUE(kind.mayHold("shot", name)) << name;
        }
    }
    camera_.SetDisplayedFrameNumberSave(0);

    // Parts 00 to 100 of a divided AVI.
    ASSERT_TRUE(camera_.SetFrames(101, kWidth, kHeight, 8, 0));
    camera_.SetAviDivideBorder(kOneFrameBorder);
    {
        FreshFolder("save-set-parts");
        ASSERT_EQ(SaveCamera("shot", 0, 100, CIH_FORMAT_AVI), 1);
        const Files saved = Contents(Dir());
        EXPECT_TRUE(saved.count("shot-100.avi") && saved.count("shot-100.cih") && saved.count("shot-100.trv"));
        for (const std::string& name : Names(saved)) {
            EXPECT_TRUE(kind.mayHold("shot", name)) << name;
        }
    }

    // The palette of a raw Bayer re-save.
    kdx::test::TempFolder in("save-set-bayer");
    ASSERT_TRUE(zvctest::WriteRawBayerRecording(in.Path(), 8, 4, 2).written);
    ASSERT_EQ(file_.Init(owner_.Hwnd(), 0), 1);
    ASSERT_EQ(file_.LoadCihFile((in.Path() / "title.cih").c_str(), 0), 1);
    ASSERT_EQ(file_.LoadBayerLut(nullptr), 1);
    file_.SetReSaveBayer(1);
    ASSERT_EQ(file_.Save(Dir().c_str(), "mosaic", 0, 1, 1, CIH_FORMAT_RAW, 0, nullptr, 1, 0, 0), 1);
    ASSERT_TRUE(fs::exists(Dir() / "mosaic.pal"));
    for (const std::string& name : Names(Contents(Dir()))) {
        if (name.rfind("mosaic", 0) == 0) {
            EXPECT_TRUE(kind.mayHold("mosaic", name)) << name;
        }
    }
    // The palette its header names leaves with it.
    file_.SetReSaveBayer(0);
    ASSERT_EQ(file_.Save(Dir().c_str(), "mosaic", 0, 0, 1, CIH_FORMAT_BMP, 0, nullptr, 1, 0, 0), 1);
    EXPECT_FALSE(fs::exists(Dir() / "mosaic.pal"));
    EXPECT_FALSE(fs::exists(Dir() / "mosaic000002.raw"));
}

// Pictures numbered before the trigger (title-00005.bmp ...) are the
// earlier recording's too: a shorter save leaves none of them behind.
TEST_F(SaveFileSetTest, AShorterSaveLeavesNoneOfTheEarlierPicturesNumberedBeforeTheTrigger) {
    PutBystanders("shot");
    ASSERT_TRUE(camera_.SetFrames(12, kWidth, kHeight, 8, 6));
    camera_.SetDisplayedFrameNumberSave(1);
    ASSERT_EQ(SaveCamera("shot", 0, 11, CIH_FORMAT_PNG), 1);
    ASSERT_TRUE(fs::exists(Dir() / Numbered("shot", -1, ".png")));
    camera_.SetDisplayedFrameNumberSave(0);
    ASSERT_EQ(SaveCamera("shot", 0, 1, CIH_FORMAT_PNG), 1);
    for (const std::string& name : Names(Contents(Dir()))) {
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
            EXPECT_TRUE(name == "shot000001.png" || name == "shot000002.png") << name;
        }
    }
    ExpectBystandersUnchanged();
}

// An earlier header of the title that names side files of other names and
// claims more frames than are there: only the title's own files that the
// header names leave.
TEST_F(SaveFileSetTest, AnEarlierHeaderNamesOnlyFilesOfItsOwnTitle) {
    PutBystanders("shot");
    CAMERAINFOHEADER h;
    CihClear(&h);
    h.fileFormat = CIH_FORMAT_BMP;
    h.totalFrame = 5;
    h.trvaMode = CIH_TRVA_FILE;
    std::snprintf(h.trvaFileName, sizeof h.trvaFileName, "%s", "notes.txt");
    h.irigMode = CIH_IRIG_FILE;
    std::snprintf(h.irigFileName, sizeof h.irigFileName, "%s", "../elsewhere/shot9.cih");
    h.paletteMode = CIH_PALETTE_8BIT;
    std::snprintf(h.paletteFileName, sizeof h.paletteFileName, "%s", "/tmp/shot.pal");
    ASSERT_EQ(CihFileSave((Dir() / "shot.cih").c_str(), &h), 1);
    for (int n : {1, 2, 3}) std::ofstream(Dir() / Numbered("shot", n, ".bmp")) << "earlier " << n;
    std::ofstream(Dir() / "shot.trv") << "no header names it";
    const Files before = Contents(Dir());

    ASSERT_EQ(SaveCamera("shot", 0, 0, CIH_FORMAT_BMP), 1);
    Files expected = before;
    expected.erase("shot000002.bmp");
    expected.erase("shot000003.bmp");
    const Files after = Contents(Dir());
    for (const char* name : {"shot.cih", "shot000001.bmp"}) {
        ASSERT_TRUE(after.count(name));
        expected[name] = after.at(name);
    }
    ExpectSameFiles(after, expected);
    ExpectBystandersUnchanged();
}

// A title that names no file of its own in the folder is refused with the
// save's error by every kind of save, and the folder stays as it was.
TEST_F(SaveFileSetTest, TitlesOfTheSystemsOwnNamesOrWithAPathAreRefused) {
    PutBystanders("shot");
    const Files before = Contents(Dir());
    struct Kind {
        const char* what;
        int format;
        int divide;
    };
    for (const Kind& k : {Kind{"sequence", CIH_FORMAT_BMP, 0}, Kind{"divided AVI", CIH_FORMAT_AVI, 1},
                          Kind{"AVI 2.0", CIH_FORMAT_AVI, 0}}) {
        for (const char* title : {".kdx-take", ".kdx-", "a/b", "../shot", ".", ".."}) {
            for (int subfolder : {0, 1}) {
                SCOPED_TRACE(std::string(k.what) + " " + title + (subfolder ? " in a sub-folder" : ""));
                const size_t posted = Errors().size();
                camera_.SetAviDivide(k.divide);
                EXPECT_EQ(camera_.Save(Dir().c_str(), title, 0, 2, 1, k.format, subfolder, nullptr, 1, 0, 0),
                          0);
                const std::vector<int> errors = Errors();
                ASSERT_EQ(errors.size(), posted + 1);
                EXPECT_EQ(errors.back(), ZVC_ERROR_SAVE);
                ExpectSameFiles(Contents(Dir()), before);
            }
        }
    }
}

// Cancel in a divided AVI save: over an earlier recording of the title the
// folder stays as it was; where none stood, the finished parts stay.
TEST_F(SaveFileSetTest, ACancelledDividedSaveKeepsTheEarlierRecordingWhole) {
    struct Case {
        const char* what;
        std::function<void(SaveFileSetTest&)> before;
        bool partsStay;
    };
    const std::vector<Case> cases = {
        {"a BMP recording", [](SaveFileSetTest& t) { ASSERT_EQ(t.SaveCamera("title", 0, 3, CIH_FORMAT_BMP), 1); },
         false},
        {"a divided AVI", [](SaveFileSetTest& t) { ASSERT_EQ(t.SaveCamera("title", 0, 5, CIH_FORMAT_AVI), 1); },
         false},
        {"a bare part 00 no header names",
         [](SaveFileSetTest& t) { std::ofstream(t.Dir() / "title-00.avi") << "the user's own"; }, false},
        {"nothing", [](SaveFileSetTest&) {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshFolder("save-set-cancel");
        PutBystanders("title");
        c.before(*this);
        const Files before = Contents(Dir());
        // Pressed in the second part (frames 3 … 5).
        ui_->PressCancelAt(4);
        camera_.SetAviDivide(1);
        EXPECT_EQ(camera_.Save(Dir().c_str(), "title", 0, 8, 1, CIH_FORMAT_AVI, 0, nullptr, 1, 1, 0), 2);
        ui_->PressCancelAt(-1);
        Files expected = before;
        if (c.partsStay) {
            // Parts 00 and 01 were finished when the press was seen.
            const Files after = Contents(Dir());
            for (const char* name : {"title-00.avi", "title-00.cih", "title-01.avi", "title-01.cih"}) {
                ASSERT_TRUE(after.count(name)) << name;
                expected[name] = after.at(name);
            }
        }
        ExpectSameFiles(Contents(Dir()), expected);
        ExpectBystandersUnchanged();
    }
}

// Recordings named title-NN are recordings of their own unless their
// headers tell the parts of one divided AVI of the title: one date, time
// and camera, each part's frames following on from the part before. A save
// of the title leaves the others byte for byte and asks nothing about them.
TEST_F(SaveFileSetTest, RecordingsNamedTitleNNGoOnlyAsThePartsOfOneDividedAvi) {
    // A real divided save of rec in three parts, then one part's header
    // changed as another recording's would be.
    const auto dividedWith = [](int part, std::function<void(CAMERAINFOHEADER&)> edit) {
        return [part, edit](SaveFileSetTest& t) {
            ASSERT_EQ(t.SaveCamera("rec", 0, 8, CIH_FORMAT_AVI), 1);
            const fs::path header = t.Dir() / ("rec-0" + std::to_string(part) + ".cih");
            CAMERAINFOHEADER h;
            ASSERT_EQ(CihFileLoad(header.c_str(), &h), 1);
            edit(h);
            ASSERT_EQ(CihFileSave(header.c_str(), &h), 1);
        };
    };
    struct Case {
        const char* what;
        std::string title;
        std::function<void(SaveFileSetTest&)> before;
        std::vector<std::string> gone;  // everything else stays byte for byte
        std::vector<std::string> questions;
    };
    const std::vector<Case> cases = {
        {"shot-00 (an AVI with its header and side files), shot-01 (AVI 2.0) and shot-02 (TIFF)",
         "shot",
         [](SaveFileSetTest& t) {
             t.camera_.Header().trvaMode = CIH_TRVA_FILE;
             t.camera_.Header().irigMode = CIH_IRIG_FILE;
             t.camera_.AllocTrvaBuffer(12);
             t.camera_.AllocIrigBuffer(12);
             ASSERT_EQ(t.SaveCamera("shot-00", 0, 2, CIH_FORMAT_AVI), 1);
             t.camera_.Header().trvaMode = CIH_TRVA_NONE;
             t.camera_.Header().irigMode = CIH_IRIG_NONE;
             ASSERT_TRUE(fs::exists(t.Dir() / "shot-00.trv") && fs::exists(t.Dir() / "shot-00.irg"));
             ASSERT_EQ(t.SaveCamera("shot-01", 0, 3, CIH_FORMAT_AVI, true, false), 1);
             ASSERT_EQ(t.SaveCamera("shot-02", 0, 1, CIH_FORMAT_TIFF), 1);
         },
         {},
         {}},
        {"part 01 of another day", "rec", dividedWith(1, [](CAMERAINFOHEADER& h) { ++h.dateDay; }), {}, {}},
        {"part 01 of another minute", "rec", dividedWith(1, [](CAMERAINFOHEADER& h) { ++h.timeMinute; }), {}, {}},
        {"part 01 of another camera number", "rec", dividedWith(1, [](CAMERAINFOHEADER& h) { ++h.cameraId; }), {},
         {}},
        {"part 01 of another camera type", "rec",
         dividedWith(1, [](CAMERAINFOHEADER& h) { std::snprintf(h.cameraType, sizeof h.cameraType, "Other"); }), {},
         {}},
        {"part 01 whose frames do not follow on", "rec",
         dividedWith(1, [](CAMERAINFOHEADER& h) { ++h.startFrame; }), {}, {}},
        {"part 02 whose frames do not follow on: parts 00 and 01 go", "rec",
         dividedWith(2, [](CAMERAINFOHEADER& h) { h.startFrame += 2; }),
         {"rec-00.avi", "rec-00.cih", "rec-01.avi", "rec-01.cih"},
         {"DIR/rec-00.avi and 3 other files already exist.\nDo you want to overwrite?"}},
        {"a lone rec-00 with its header", "rec",
         [](SaveFileSetTest& t) {
             ASSERT_EQ(t.SaveCamera("rec", 0, 8, CIH_FORMAT_AVI), 1);
             for (const char* name : {"rec-01.avi", "rec-01.cih", "rec-02.avi", "rec-02.cih"})
                 ASSERT_TRUE(fs::remove(t.Dir() / name));
         },
         {},
         {}},
        {"a whole divided rec", "rec", [](SaveFileSetTest& t) { ASSERT_EQ(t.SaveCamera("rec", 0, 8, CIH_FORMAT_AVI), 1); },
         {"rec-00.avi", "rec-00.cih", "rec-01.avi", "rec-01.cih", "rec-02.avi", "rec-02.cih"},
         {"DIR/rec-00.avi and 5 other files already exist.\nDo you want to overwrite?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshFolder("save-set-parts");
        PutBystanders(c.title);
        c.before(*this);
        if (HasFatalFailure()) return;
        const Files before = Contents(Dir());
        std::vector<std::string> questions = c.questions;
        for (std::string& q : questions) q = (Dir() / q.substr(4)).string();
        EXPECT_EQ(SaveAsking(camera_, c.title, 0, 1, CIH_FORMAT_BMP, std::vector<int>(questions.size(), IDYES)), 1);
        EXPECT_EQ(Questions(), questions);
        Files expected = before;
        for (const std::string& name : c.gone) {
            ASSERT_TRUE(expected.count(name)) << name;
            expected.erase(name);
        }
        const Files after = Contents(Dir());
        for (const std::string& name : {c.title + ".cih", Numbered(c.title, 1, ".bmp"), Numbered(c.title, 2, ".bmp")}) {
            ASSERT_TRUE(after.count(name)) << name;
            expected[name] = after.at(name);
        }
        ExpectSameFiles(after, expected);
        ExpectBystandersUnchanged();
    }
}

// The question before a PNM save is worked out from the names the save
// writes: an 8-bit recording read from files writes .pgm pictures, so
// loose .pgm pictures of the title are asked about before they are
// written over.
TEST_F(SaveFileSetTest, APnmSaveOfAFileFedRecordingAsksAboutThePicturesItWritesOver) {
    kdx::test::TempFolder in("save-set-pnm-source");
    ASSERT_EQ(camera_.Save(in.Path().c_str(), "source", 0, 2, 1, CIH_FORMAT_BMP, 0, nullptr, 1, 0, 0), 1);
    ASSERT_EQ(file_.Init(owner_.Hwnd(), 0), 1);
    ASSERT_EQ(file_.LoadCihFile((in.Path() / "source.cih").c_str(), 0), 1);
    for (int n : {1, 2}) std::ofstream(Dir() / Numbered("again", n, ".pgm")) << "loose " << n;
    const Files before = Contents(Dir());
    const std::vector<std::string> asked = {(Dir() / "again000001.pgm").string() +
                                            " and 1 other file already exist.\nDo you want to overwrite?"};

    EXPECT_EQ(SaveAsking(file_, "again", 0, 1, CIH_FORMAT_PNM, {IDNO}), 2);
    EXPECT_EQ(Questions(), asked);
    ExpectSameFiles(Contents(Dir()), before);

    EXPECT_EQ(SaveAsking(file_, "again", 0, 1, CIH_FORMAT_PNM, {IDYES}), 1);
    EXPECT_EQ(Questions(), asked);
    const Files after = Contents(Dir());
    for (const char* name : {"again000001.pgm", "again000002.pgm"}) {
        ASSERT_TRUE(after.count(name) && after.at(name).size() > 2) << name;
        EXPECT_EQ(std::string(after.at(name).begin(), after.at(name).begin() + 2), "P5") << name;
    }
    EXPECT_FALSE(after.count("again000001.ppm"));
}

}  // namespace
