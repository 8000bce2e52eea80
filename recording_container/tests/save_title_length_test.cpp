// Titles near the file system's name limit (255 bytes): a title whose own
// files (numbered pictures, header, AVI, parts of a divided AVI) all fit
// saves and opens again, whatever names the save uses on the way; one whose
// own files cannot fit is refused with the save's error before anything is
// written, the folder as it was.
#include <gtest/gtest.h>

#include <limits.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/scripted_ui_services.h"
#include "platform/ui_services.h"
#include "recording_container/tests/support/loaded_frames.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/save_test_recording.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using kdx::testing::ScriptedUiServices;
using zvctest::OwnerWindow;
using zvctest::SaveRecording;

// With 8-bit frames of 128 bytes a part under this border holds 3 frames.
constexpr int64_t kThreeFrameBorder = 0x100000 + 3 * 128;
// Every save writes frames 0 … 5.
constexpr int kFrames = 6;

enum class Form { Bmp, Tiff, Avi, DividedAvi };

// Every entry of a folder with its bytes.
std::map<std::string, std::string> FolderFiles(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        files[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

std::vector<std::string> SortedNames(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The files a save of `title` in `form` writes for frames 0 … 5, and the
// headers it opens again by, each with the frames it holds.
struct Expected {
    std::vector<std::string> files;
    std::map<std::string, std::vector<int>> headers;
};
Expected ExpectedOf(const std::string& title, Form form) {
    Expected e;
    const std::vector<int> all = {0, 1, 2, 3, 4, 5};
    switch (form) {
        case Form::Bmp:
        case Form::Tiff:
            for (int n = 1; n <= kFrames; ++n) {
                char number[32];
                std::snprintf(number, sizeof number, "%06d%s", n, form == Form::Bmp ? ".bmp" : ".tif");
                e.files.push_back(title + number);
            }
            e.headers[title + ".cih"] = all;
            break;
        case Form::Avi:
            e.files.push_back(title + ".avi");
            e.headers[title + ".cih"] = all;
            break;
        case Form::DividedAvi:
            e.files = {title + "-00.avi", title + "-01.avi"};
            e.headers[title + "-00.cih"] = {0, 1, 2};
            e.headers[title + "-01.cih"] = {3, 4, 5};
            break;
    }
    for (const auto& [header, frames] : e.headers) e.files.push_back(header);
    std::sort(e.files.begin(), e.files.end());
    return e;
}

class SaveTitleLengthTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(r_.Init(owner_.Hwnd()), 1);
        ASSERT_TRUE(r_.SetFrames(kFrames, 16, 8, 8, 0));
        r_.StoredParams().RecordRate = 500;
        r_.SetAviDivideBorder(kThreeFrameBorder);
    }
    void TearDown() override { r_.Exit(); }

    int Save(const fs::path& dir, const std::string& title, Form form) {
        const int format = form == Form::Bmp    ? CIH_FORMAT_BMP
                           : form == Form::Tiff ? CIH_FORMAT_TIFF
                                                : CIH_FORMAT_AVI;
        r_.SetAviDivide(form == Form::DividedAvi ? 1 : 0);
        return r_.Save(dir.c_str(), title.c_str(), 0, kFrames - 1, 1, format, 0, nullptr, 0, 0, 0);
    }

    std::shared_ptr<ScriptedUiServices> ui_ = std::make_shared<ScriptedUiServices>();
    kdx::ScopedUiServices installed_{ui_};
    OwnerWindow owner_;
    SaveRecording r_;
};

TEST_F(SaveTitleLengthTest, ATitleWhoseFilesFitSavesAndOneWhoseFilesCannotIsRefusedBeforeAnyWrite) {
    struct Case {
        const char* what;
        Form form;
        size_t length;
        bool fits;
    };
    const Case cases[] = {
        {"BMP", Form::Bmp, 230, true},
        {"BMP", Form::Bmp, 243, true},
        {"BMP, its pictures 255 bytes", Form::Bmp, NAME_MAX - 10, true},
        {"BMP, its pictures 256 bytes", Form::Bmp, NAME_MAX - 9, false},
        {"TIFF", Form::Tiff, 243, true},
        {"TIFF, its pictures 255 bytes", Form::Tiff, NAME_MAX - 10, true},
        {"TIFF, its pictures 256 bytes", Form::Tiff, NAME_MAX - 9, false},
        {"AVI", Form::Avi, 243, true},
        {"AVI, its file and header 255 bytes", Form::Avi, NAME_MAX - 4, true},
        {"AVI, its file and header 256 bytes", Form::Avi, NAME_MAX - 3, false},
        {"divided AVI", Form::DividedAvi, 230, true},
        {"divided AVI", Form::DividedAvi, 243, true},
        {"divided AVI, its parts 254 bytes and part 100's 255", Form::DividedAvi, NAME_MAX - 8, true},
        // Six frames make at most six parts: no part 100.
        {"divided AVI, its parts 255 bytes", Form::DividedAvi, NAME_MAX - 7, true},
        {"divided AVI, its parts 256 bytes", Form::DividedAvi, NAME_MAX - 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ", a title of " << c.length << " bytes");
        kdx::test::TempFolder dir("title-length");
        // Another recording in the folder, which no save here may touch.
        r_.SetAviDivide(0);
        ASSERT_EQ(r_.Save(dir.Path().c_str(), "other", 0, 1, 1, CIH_FORMAT_BMP, 0, nullptr, 1, 0, 0), 1);
        const auto before = FolderFiles(dir.Path());
        const size_t errors = zvctest::PostedErrors(owner_).size();
        const std::string title(c.length, 't');

        const int answer = Save(dir.Path(), title, c.form);
        const std::vector<int> posted = zvctest::PostedErrors(owner_);
        const std::vector<int> newErrors(posted.begin() + static_cast<std::ptrdiff_t>(errors), posted.end());
        if (!c.fits) {
            EXPECT_EQ(answer, 0);
            EXPECT_EQ(newErrors, std::vector<int>{ZVC_ERROR_SAVE});
            EXPECT_EQ(FolderFiles(dir.Path()), before);
            continue;
        }
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(newErrors, std::vector<int>{});
        const Expected expected = ExpectedOf(title, c.form);
        std::vector<std::string> all = expected.files;
        for (const auto& [name, bytes] : before) all.push_back(name);
        std::sort(all.begin(), all.end());
        EXPECT_EQ(SortedNames(dir.Path()), all);
        for (const auto& [header, frames] : expected.headers)
            EXPECT_EQ(zvctest::FramesOfRecording(owner_.Hwnd(), (dir.Path() / header).string()), frames)
                << header.substr(c.length);
        // The other recording as it was.
        for (const auto& [name, bytes] : before) EXPECT_EQ(FolderFiles(dir.Path())[name], bytes) << name;
    }
}

// A divided AVI writes as many parts as its frames fill under the border:
// a save of 150 frames in two parts writes -00 and -01 only, so a title
// whose two-digit parts fit saves; one whose frames fill parts 00 to 99
// and more needs part 100, and a title whose part 100 cannot fit is
// refused before anything is written.
TEST_F(SaveTitleLengthTest, ADividedAviTitleFitsByThePartsItsFramesFill) {
    struct Case {
        const char* what;
        int frames;
        int perPart;  // frames a part holds under the border
        size_t length;
        int parts;    // 0: refused
    };
    const Case cases[] = {
        {"150 frames in two parts, their names 255 bytes", 150, 76, NAME_MAX - 7, 2},
        {"150 frames in two parts, their names 256 bytes", 150, 76, NAME_MAX - 6, 0},
        {"101 frames in 101 parts, part 100's name 255 bytes", 101, 1, NAME_MAX - 8, 101},
        {"101 frames in 101 parts, part 100's name 256 bytes", 101, 1, NAME_MAX - 7, 0},
        {"100 frames in 100 parts, part 99's name 255 bytes", 100, 1, NAME_MAX - 7, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ", a title of " << c.length << " bytes");
        ASSERT_TRUE(r_.SetFrames(c.frames, 16, 8, 8, 0));
        // 8-bit frames of 128 bytes.
        r_.SetAviDivideBorder(0x100000 + int64_t{c.perPart} * 128);
        r_.SetAviDivide(1);
        kdx::test::TempFolder dir("title-length-parts");
        const std::string title(c.length, 'p');
        const size_t errors = zvctest::PostedErrors(owner_).size();
        const int answer =
            r_.Save(dir.Path().c_str(), title.c_str(), 0, c.frames - 1, 1, CIH_FORMAT_AVI, 0, nullptr, 0, 0, 0);
        const std::vector<int> posted = zvctest::PostedErrors(owner_);
        const std::vector<int> newErrors(posted.begin() + static_cast<std::ptrdiff_t>(errors), posted.end());
        if (c.parts == 0) {
            EXPECT_EQ(answer, 0);
            EXPECT_EQ(newErrors, std::vector<int>{ZVC_ERROR_SAVE});
            EXPECT_TRUE(fs::is_empty(dir.Path()));
            continue;
        }
        ASSERT_EQ(answer, 1);
        EXPECT_EQ(newErrors, std::vector<int>{});
        EXPECT_EQ(r_.GetNumberOfAviDivide(), c.parts);
        // Each part with its header, nothing else.
        EXPECT_EQ(SortedNames(dir.Path()).size(), 2u * static_cast<size_t>(c.parts));
        char last[32];
        std::snprintf(last, sizeof last, "-%02d.cih", c.parts - 1);
        const std::vector<int> lastFrames =
            zvctest::FramesOfRecording(owner_.Hwnd(), (dir.Path() / (title + last)).string());
        ASSERT_FALSE(lastFrames.empty());
        EXPECT_EQ(lastFrames.back(), c.frames - 1);
    }
}

}  // namespace
