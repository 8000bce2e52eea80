// A save whose listings of its folder fail partway, as on a disk that fails
// under a folder: a 10-frame BMP save of a title over its 40-frame BMP
// recording, with the listing failing (EIO) at each entry read in turn
// over every listing the save makes (the question's, the recovery's
// before the staging folder is made, the commit's of its staging folder
// and of the user's folder, and the clean-up's of the staging folder and
// of the earlier files it holds). Each ends with one recording whole, as
// the next load finds it: the earlier one when the save failed, the new
// one when it answered done, no picture of the earlier one left unnamed
// beside it and no staging folder left hidden once the folder was opened.
//
// The program stands in for the flushes (syncfs, fsync, fdatasync), which
// answer at once: no power is lost here, and each of the hundreds of saves
// would otherwise flush the whole disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <tuple>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/failing_listing.h"
#include "platform/testing/scripted_ui_services.h"
#include "platform/ui_services.h"
#include "recording_container/tests/support/loaded_frames.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/save_test_recording.h"
#include "tests/support/temp_folder.h"

extern "C" int syncfs(int) noexcept { return 0; }
extern "C" int fsync(int) { return 0; }
extern "C" int fdatasync(int) { return 0; }

namespace {

namespace fs = std::filesystem;
using kdx::testing::ScriptedUiServices;
using zvctest::OwnerWindow;
using zvctest::SaveRecording;

// The earlier recording is the camera's frames 0 … 39, the new one its
// frames 40 … 49.
constexpr int kEarlier = 40, kNewer = 10;

std::vector<int> Range(int first, int count) {
    std::vector<int> v(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) v[static_cast<size_t>(i)] = first + i;
    return v;
}

// The names in `dir`, sorted; hidden ones apart.
struct Listing {
    std::vector<std::string> visible, hidden;
};
Listing ListingOf(const fs::path& dir) {
    Listing l;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        (name[0] == '.' ? l.hidden : l.visible).push_back(name);
    }
    std::sort(l.visible.begin(), l.visible.end());
    std::sort(l.hidden.begin(), l.hidden.end());
    return l;
}

// The files of a BMP recording of "shot" with `count` pictures.
std::vector<std::string> ShotFiles(int count) {
    std::vector<std::string> names = {"shot.cih"};
    for (int n = 1; n <= count; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "shot%06d.bmp", n);
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class SaveListingFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(camera_.Init(owner_.Hwnd()), 1);
        ASSERT_TRUE(camera_.SetFrames(kEarlier + kNewer, 16, 8, 8, 0));
        camera_.StoredParams().RecordRate = 500;
    }
    void TearDown() override {
        kdx::testing::FailListingReadAt(0);
        camera_.Exit();
    }

    // The earlier or the new recording saved as "shot" into `dir`; the
    // new one over the earlier asks first, and is answered Yes.
    int Save(const fs::path& dir, bool newer) {
        ui_->AnswerQuestions({IDYES});
        return camera_.Save(dir.c_str(), "shot", newer ? kEarlier : 0, newer ? kEarlier + kNewer - 1 : kEarlier - 1,
                            1, CIH_FORMAT_BMP, 0, nullptr, 0, 0, 0);
    }

    std::shared_ptr<ScriptedUiServices> ui_ = std::make_shared<ScriptedUiServices>();
    kdx::ScopedUiServices installed_{ui_};
    OwnerWindow owner_;
    SaveRecording camera_;
};

TEST_F(SaveListingFailureTest, AListingThatFailsAnywhereInASaveLeavesOneRecordingWhole) {
    // How the cases ended: the save failed, it answered done and left
    // nothing, or it answered done and left its clean-up to the next load.
    int failed = 0, done = 0, doneCleanUpLeft = 0;
    for (int k = 1;; ++k) {
        SCOPED_TRACE(testing::Message() << "the listing fails at entry read " << k);
        kdx::test::TempFolder dir("save-listing");
        ASSERT_EQ(Save(dir.Path(), false), 1);
        const size_t errorsBefore = zvctest::PostedErrors(owner_).size();

        kdx::testing::FailListingReadAt(k);
        const int answer = Save(dir.Path(), true);
        const int reads = kdx::testing::ListingReads();
        kdx::testing::FailListingReadAt(0);

        ASSERT_TRUE(answer == 0 || answer == 1) << answer;
        std::vector<int> errors = zvctest::PostedErrors(owner_);
        errors.erase(errors.begin(), errors.begin() + static_cast<std::ptrdiff_t>(errorsBefore));
        EXPECT_EQ(errors, answer == 1 ? std::vector<int>{} : std::vector<int>{ZVC_ERROR_SAVE});
        // What a user sees at once: one recording whole, nothing of the
        // other beside it.
        const std::vector<std::string> expected = ShotFiles(answer == 1 ? kNewer : kEarlier);
        const Listing before = ListingOf(dir.Path());
        EXPECT_EQ(before.visible, expected);
        if (answer == 0) ++failed;
        else if (before.hidden.empty()) ++done;
        else ++doneCleanUpLeft;

        // The next load finds that recording whole and finishes what the
        // save left.
        EXPECT_EQ(zvctest::FramesOfRecording(owner_.Hwnd(), (dir.Path() / "shot.cih").string()),
                  answer == 1 ? Range(kEarlier, kNewer) : Range(0, kEarlier));
        const Listing after = ListingOf(dir.Path());
        EXPECT_EQ(after.visible, expected);
        EXPECT_EQ(after.hidden, std::vector<std::string>{});

        // Past the save's last entry read nothing failed.
        if (reads < k) {
            EXPECT_EQ(answer, 1);
            break;
        }
        if (HasFailure()) return;
    }
    // Listings before the moves failed the save; listings after them (the
    // clean-up's) left the staging folder for the load; others (the
    // recovery's before the save, with nothing to recover) changed nothing.
    EXPECT_GT(failed, 0);
    EXPECT_GT(doneCleanUpLeft, 0);
    EXPECT_GT(done, 1);
    std::printf("%d failed, %d done, %d done with the clean-up left\n", failed, done, doneCleanUpLeft);
}

}  // namespace

namespace {

// An opening whose listing of the folder fails at each entry read in turn
// (the look for a save left, and the listing of the pictures the header
// names): it fails with the load's error or shows the recording whole,
// never a recording cut short where the listing ended.
TEST_F(SaveListingFailureTest, AnOpeningWhoseListingFailsShowsTheRecordingWholeOrFails) {
    kdx::test::TempFolder dir("load-listing");
    ASSERT_EQ(Save(dir.Path(), false), 1);
    int failed = 0;
    for (int k = 1;; ++k) {
        SCOPED_TRACE(testing::Message() << "the listing fails at entry read " << k);
        const size_t errorsBefore = zvctest::PostedErrors(owner_).size();
        kdx::testing::FailListingReadAt(k);
        const std::vector<int> frames = zvctest::FramesOfRecording(owner_.Hwnd(), (dir.Path() / "shot.cih").string());
        const int reads = kdx::testing::ListingReads();
        kdx::testing::FailListingReadAt(0);
        std::vector<int> errors = zvctest::PostedErrors(owner_);
        errors.erase(errors.begin(), errors.begin() + static_cast<std::ptrdiff_t>(errorsBefore));
        if (frames.empty()) {
            ++failed;
            EXPECT_EQ(errors, std::vector<int>{ZVC_ERROR_FILE_LOAD});
        } else {
            EXPECT_EQ(frames, Range(0, kEarlier));
            EXPECT_EQ(errors, std::vector<int>{});
        }
        if (reads < k) break;
        if (HasFailure()) return;
    }
    EXPECT_GT(failed, 0);
}

}  // namespace

namespace {

// What a save, a save over an earlier recording and an opening with every
// frame read cost in folder listings: the entries they read grow with the
// pictures, not with their square. Each step looks at a folder once a
// save or an opening, never once a picture (a save's pictures go into the
// staging folder it made empty without a look around), so four times the
// pictures read about four times the entries; a listing once a picture
// would read sixteen times as many.
TEST_F(SaveListingFailureTest, ListingsGrowWithThePicturesNotWithTheirSquare) {
    constexpr int kFew = 100, kMany = 400;
    ASSERT_TRUE(camera_.SetFrames(2 * kMany, 16, 8, 8, 0));
    struct Steps {
        int save = 0, saveOver = 0, open = 0;
    };
    const auto count = [&](int format, int pictures) {
        Steps steps;
        kdx::test::TempFolder dir("save-listings");
        const auto save = [&](int first) {
            ui_->AnswerQuestions({IDYES});
            kdx::testing::FailListingReadAt(INT_MAX);
            const int answer = camera_.Save(dir.Path().c_str(), "shot", first, first + pictures - 1, 1, format, 0,
                                            nullptr, 0, 0, 0);
            const int reads = kdx::testing::ListingReads();
            kdx::testing::FailListingReadAt(0);
            EXPECT_EQ(answer, 1);
            return reads;
        };
        steps.save = save(0);
        steps.saveOver = save(kMany);
        kdx::testing::FailListingReadAt(INT_MAX);
        EXPECT_EQ(zvctest::FramesOfRecording(owner_.Hwnd(), (dir.Path() / "shot.cih").string()),
                  Range(kMany, pictures));
        steps.open = kdx::testing::ListingReads();
        kdx::testing::FailListingReadAt(0);
        return steps;
    };
    for (const int format : {CIH_FORMAT_BMP, CIH_FORMAT_TIFF, CIH_FORMAT_RAW}) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        const Steps few = count(format, kFew), many = count(format, kMany);
        for (const auto& [what, a, b] : {std::tuple{"save", few.save, many.save},
                                         std::tuple{"save over", few.saveOver, many.saveOver},
                                         std::tuple{"opening", few.open, many.open}}) {
            SCOPED_TRACE(what);
            EXPECT_GT(a, 0);
            EXPECT_LE(b, 5 * a) << a << " entries read for " << kFew << " pictures, " << b << " for " << kMany;
        }
    }
}

}  // namespace
