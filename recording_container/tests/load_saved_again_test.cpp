// A lazily opened recording saved again by the process showing it. Saved
// over its own header (the same folder, the same title), in any format the
// save writes, it shows the saved recording afterwards: every frame, the
// picture shown kept (the last one the save read), and a save of the title
// by another recording after it still makes every frame a read error (an
// AVI, read from the file it opened, keeps showing its own). Saved under another title it
// stays as it was. Replaced by another's save, its frames are read errors
// and no library writes a word of its own to standard error. Viewed turned
// or mirrored and saved over itself, it draws every frame as before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "camera_control/files/cih.h"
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

// What a recording draws at one index: the display picture (bottom-up,
// padded rows) with its size; empty for a read error.
struct Drawn {
    int width = 0, height = 0;
    std::vector<BYTE> pixels;
    bool operator==(const Drawn&) const = default;
};

void PrintTo(const Drawn& d, std::ostream* os) {
    *os << d.width << " x " << d.height << ", first row";
    for (size_t i = 0; i < d.pixels.size() && i < static_cast<size_t>(d.width); ++i) *os << ' ' << int{d.pixels[i]};
}

Drawn DrawnAt(CZvcDataFromFile& r, int index) {
    Drawn d;
    if (!r.SetDisplayImageData(index)) return d;
    const BITMAPINFOHEADER& h = r.GetBmpInfo()->bmiHeader;
    const BYTE* picture = r.GetWindowsImage(nullptr, nullptr);
    if (!picture || h.biWidth <= 0 || h.biBitCount <= 0) return d;
    d.width = h.biWidth;
    d.height = std::abs(h.biHeight);
    const size_t stride = static_cast<size_t>((d.width * h.biBitCount + 31) / 32 * 4);
    d.pixels.assign(picture, picture + stride * static_cast<size_t>(d.height));
    return d;
}

std::vector<Drawn> DrawnFrames(CZvcDataFromFile& r, int count) {
    std::vector<Drawn> drawn;
    for (int index = 0; index < count; ++index) drawn.push_back(DrawnAt(r, index));
    return drawn;
}

// Every frame of the recording `header` as a new opening draws it, viewed
// through the geometric mode `view` (none by default).
std::vector<Drawn> DrawnOfNewOpening(HWND owner, const fs::path& header, int count, int view = 0) {
    CZvcDataFromFile r;
    std::vector<Drawn> drawn;
    if (r.Init(owner, 0) == 1) r.SetGeometricModeFileView(view);
    if (r.LoadCihFile(header.c_str(), 0) == 1) drawn = DrawnFrames(r, count);
    r.Exit();
    return drawn;
}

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

// A recording viewed turned a quarter or mirrored top to bottom, saved over
// itself: the saved pictures carry the turn (a new opening draws them as
// the view did), so the recording draws the shown frame and every other
// afterwards as it drew them before. Read lazily it takes the saved set,
// its view's turn set to none; read into memory (its pictures turned as
// they were read) it keeps the pictures it holds. The view is turned before
// the first picture is read: a header that holds no size takes the size of
// the files, not of the turned picture.
TEST(LoadSavedAgainTest, ATurnedOrMirroredViewSavedOverItselfDrawsEveryFrameAsBefore) {
    const struct {
        const char* name;
        int mode;
    } views[] = {{"turned 90 degrees", 1}, {"mirrored top to bottom", 16}};
    const struct {
        const char* name;
        int onMemory;
    } loads[] = {{"lazily", 0}, {"into memory", 1}};
    // Pictures that carry their size (the header that the camera-less
    // recording was saved with holds none), and pictures read in the
    // header's size.
    constexpr Format kSizedByFileOrHeader[] = {{"BMP", CIH_FORMAT_BMP}, {"RAW", CIH_FORMAT_RAW}};
    for (const auto& view : views) {
        for (const auto& load : loads) {
            for (const Format& loaded : kSizedByFileOrHeader) {
                for (const Format& saved : kLoaded) {
                    SCOPED_TRACE(std::string(loaded.name) + " read " + load.name + ", " + view.name +
                                 ", saved over itself as " + saved.name);
                    kdx::test::TempFolder folder("turned-again");
                    Bench b;
                    const fs::path header = folder / "shot.cih";
                    ASSERT_EQ(b.Save(folder.Path(), "shot", 0, kFrames - 1, loaded.code), 1);
                    const std::vector<Drawn> unturned = DrawnOfNewOpening(b.owner.Hwnd(), header, kFrames);
                    b.file.Exit();
                    b.file.Init(b.owner.Hwnd(), 0);
                    b.file.SetUseOnMemory(load.onMemory);
                    b.file.SetGeometricModeFileView(view.mode);
                    ASSERT_EQ(b.file.LoadCihFile(header.c_str(), 0), 1);
                    const std::vector<Drawn> before = DrawnFrames(b.file, kFrames);
                    ASSERT_EQ(before[0].width, view.mode == 1 ? kHeight : kWidth);
                    ASSERT_NE(before, unturned) << "the view turns the pictures";
                    ASSERT_EQ(DrawnAt(b.file, 5), before[5]) << "the frame shown";

                    ASSERT_EQ(b.SaveShown(folder.Path(), "shot", 0, kFrames - 1, 1, saved.code), 1);
                    CAMERAINFOHEADER h;
                    ASSERT_EQ(CihFileLoad(header.c_str(), &h), 1);
                    EXPECT_EQ(h.imageWidth, before[0].width);
                    EXPECT_EQ(h.imageHeight, before[0].height);
                    EXPECT_EQ(DrawnOfNewOpening(b.owner.Hwnd(), header, kFrames), before)
                        << "the saved pictures carry the turn";

                    const int shown = b.file.GetInnerCurrentFrame();
                    EXPECT_EQ(DrawnAt(b.file, shown), before[static_cast<size_t>(shown)]) << "the shown frame";
                    EXPECT_EQ(DrawnFrames(b.file, kFrames), before);
                    if (!load.onMemory) {
                        EXPECT_EQ(b.file.GetFileFormat(), saved.code) << "the saved files are read";
                        EXPECT_EQ(b.file.GetGeometricModeFileView(), 0);
                    }
                }
            }
        }
    }
}

// A recording viewed turned a quarter and saved over itself before any of
// its frames was drawn (its header holds no size: the save takes it from
// the first picture it reads): the saved header holds the turned size all
// the same, and the recording draws what the turned view would have.
TEST(LoadSavedAgainTest, ATurnedViewSavedOverItselfBeforeAnyFrameWasDrawnSavesTheTurnedSize) {
    for (const Format& saved : kLoaded) {
        SCOPED_TRACE(std::string("saved as ") + saved.name);
        kdx::test::TempFolder folder("turned-again");
        Bench b;
        const fs::path header = folder / "shot.cih";
        ASSERT_EQ(b.Save(folder.Path(), "shot", 0, kFrames - 1, CIH_FORMAT_BMP), 1);
        const std::vector<Drawn> turned = DrawnOfNewOpening(b.owner.Hwnd(), header, kFrames, 1);
        ASSERT_EQ(turned[0].width, kHeight);
        ASSERT_EQ(b.OpenLazily(header), 1);
        b.file.SetGeometricModeFileView(1);

        ASSERT_EQ(b.SaveShown(folder.Path(), "shot", 0, kFrames - 1, 1, saved.code), 1);
        CAMERAINFOHEADER h;
        ASSERT_EQ(CihFileLoad(header.c_str(), &h), 1);
        EXPECT_EQ(h.imageWidth, kHeight);
        EXPECT_EQ(h.imageHeight, kWidth);
        EXPECT_EQ(DrawnOfNewOpening(b.owner.Hwnd(), header, kFrames), turned);
        EXPECT_EQ(DrawnFrames(b.file, kFrames), turned);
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
