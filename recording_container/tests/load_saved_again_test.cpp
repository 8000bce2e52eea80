// A lazily opened recording saved again by the process showing it. Saved
// over its own header (the same folder, the same title), in any format the
// save writes, it shows the saved recording afterwards: every frame, the
// picture shown kept (the last one the save read), and a save of the title
// by another recording after it still makes every frame a read error (an
// AVI, read from the file it opened, keeps showing its own). Saved under another title it
// stays as it was. Replaced by another's save, its frames are read errors
// and no library writes a word of its own to standard error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_container/tests/support/lazy_load_bench.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using zvctest::ShownFrame;

constexpr int kWidth = 16, kHeight = 8;
// The recording holds the camera's frames 0 … 11; another of the title
// holds its frames 12 … 23. Each picture's rows tell its frame.
constexpr int kFrames = 12;

struct Format {
    const char* name;
    int code;
};
// The formats a recording is opened lazily from.
constexpr Format kLoaded[] = {{"BMP", CIH_FORMAT_BMP}, {"TIFF", CIH_FORMAT_TIFF}, {"RAW", CIH_FORMAT_RAW}};
// Every format the save writes without loss.
constexpr Format kSaved[] = {{"BMP", CIH_FORMAT_BMP}, {"TIFF", CIH_FORMAT_TIFF}, {"RAW", CIH_FORMAT_RAW},
                             {"PNG", CIH_FORMAT_PNG}, {"PNM", CIH_FORMAT_PNM},   {"AVI", CIH_FORMAT_AVI}};

struct Bench : zvctest::LazyLoadBench {
    Bench() : LazyLoadBench(2 * kFrames, kWidth, kHeight) {}
    // The recording shown saved as `title` in `folder`, without a question.
    int SaveShown(const fs::path& folder, const char* title, int start, int end, int step, int format) {
        return file.Save(folder.c_str(), title, start, end, step, format, 0, nullptr, 1, 0, 0);
    }
};

std::vector<int> NoFrameTwice(int count) { return std::vector<int>(2 * count, -1); }

TEST(LoadSavedAgainTest, ARecordingSavedOverItselfInAnyFormatShowsTheSavedRecording) {
    for (const Format& loaded : kLoaded) {
        for (const Format& saved : kSaved) {
            SCOPED_TRACE(std::string(loaded.name) + " saved over itself as " + saved.name);
            kdx::test::TempFolder folder("saved-again");
            Bench b;
            ASSERT_EQ(b.Save(folder.Path(), "shot", 0, kFrames - 1, loaded.code), 1);
            ASSERT_EQ(b.OpenLazily(folder / "shot.cih"), 1);
            EXPECT_EQ(ShownFrame(b.file, 5), 5);

            ASSERT_EQ(b.SaveShown(folder.Path(), "shot", 0, kFrames - 1, 1, saved.code), 1);
            EXPECT_EQ(b.file.GetFileFormat(), saved.code) << "the saved files are read";
            EXPECT_EQ(b.file.GetInnerCurrentFrame(), kFrames - 1);
            EXPECT_EQ(b.ShownTwice(kFrames), zvctest::FramesTwice(0, kFrames));

            // Another recording's save of the title is still none of its own.
            ASSERT_EQ(b.Save(folder.Path(), "shot", kFrames, 2 * kFrames - 1, loaded.code), 1);
            EXPECT_EQ(b.ShownTwice(kFrames),
                      saved.code == CIH_FORMAT_AVI ? zvctest::FramesTwice(0, kFrames) : NoFrameTwice(kFrames));
        }
    }
}

// Part of the recording saved over it, and the whole saved under another
// title beside it: the recording shown is what stands under its header.
TEST(LoadSavedAgainTest, ThePartSavedOverItBecomesTheRecordingAndASaveUnderAnotherTitleLeavesItAlone) {
    const struct {
        const char* what;
        const char* title;
        int start, end, step;
        std::vector<int> shown;  // the frames shown afterwards, once over
        int current;             // the index shown afterwards: of the last frame the save read
    } cases[] = {
        {"every third frame from 2 over it", "shot", 2, kFrames - 1, 3, {2, 5, 8, 11}, 3},
        {"the whole as another title", "other", 0, kFrames - 1, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 11},
    };
    for (const auto& c : cases) {
        for (const Format& format : kLoaded) {
            SCOPED_TRACE(std::string(format.name) + ": " + c.what);
            kdx::test::TempFolder folder("saved-again");
            Bench b;
            ASSERT_EQ(b.Save(folder.Path(), "shot", 0, kFrames - 1, format.code), 1);
            ASSERT_EQ(b.OpenLazily(folder / "shot.cih"), 1);
            EXPECT_EQ(ShownFrame(b.file, 5), 5);
            ASSERT_EQ(b.SaveShown(folder.Path(), c.title, c.start, c.end, c.step, format.code), 1);
            EXPECT_EQ(b.file.GetInnerCurrentFrame(), c.current);
            const int count = static_cast<int>(c.shown.size());
            ASSERT_EQ(b.file.GetInnerFrame().Total, count);
            std::vector<int> twice = c.shown;
            twice.insert(twice.end(), c.shown.begin(), c.shown.end());
            EXPECT_EQ(b.ShownTwice(count), twice);
        }
    }
}

// A lazily opened TIFF recording whose files another recording's save
// replaced with a bitmap sequence: each frame read fails on a file that is
// gone, and libtiff's words about it stay out of standard error.
TEST(LoadSavedAgainTest, FramesOfATiffRecordingReplacedByAnotherFormatFailWithoutAWordOnStandardError) {
    kdx::test::TempFolder folder("saved-again");
    Bench b;
    ASSERT_EQ(b.Save(folder.Path(), "shot", 0, kFrames - 1, CIH_FORMAT_TIFF), 1);
    ASSERT_EQ(b.OpenLazily(folder / "shot.cih"), 1);
    EXPECT_EQ(ShownFrame(b.file, 5), 5);
    ASSERT_EQ(b.Save(folder.Path(), "shot", kFrames, 2 * kFrames - 1, CIH_FORMAT_BMP), 1);
    ASSERT_FALSE(fs::exists(folder / "shot000001.tif"));
    ::testing::internal::CaptureStderr();
    const std::vector<int> shown = b.ShownTwice(kFrames);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown, NoFrameTwice(kFrames));
    EXPECT_EQ(printed, "");
}

}  // namespace
