// A divided AVI save cancelled in a later part keeps its finished parts
// only where they replace nothing, as the folder stands when its commit
// holds the folder's lock: another save of the title as a BMP sequence,
// done before the AVI save began or while the cancelled save waits for
// that lock, stays whole and loadable, and the cancelled save answers as a
// cancel does.
//
// The program stands in for flock to hold the cancelled save at its
// commit: the first exclusive lock of the save's folder it asks for once
// its progress window was made (its commit's; the one before is the
// staging folder's, made before the window) first waits for the other
// save, run on a thread of its own, to end.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/scripted_ui_services.h"
#include "platform/ui_services.h"
#include "recording_container/tests/support/loaded_frames.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/save_test_recording.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The save held at the folder's lock: `atLock` runs on the thread that
// asked for the lock, before it is taken, once.
struct LockHold {
    std::atomic<bool> armed{false};
    std::thread::id thread;
    dev_t device = 0;
    ino_t inode = 0;
    std::function<bool()> ready;  // the lock asked for now is the one to hold at
    std::function<void()> atLock;
};
LockHold g_hold;

bool IsHeldFolder(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == g_hold.device && st.st_ino == g_hold.inode;
}

}  // namespace

extern "C" int flock(int fd, int operation) noexcept {
    static const auto real = reinterpret_cast<int (*)(int, int)>(::dlsym(RTLD_NEXT, "flock"));
    if (g_hold.armed && (operation & LOCK_EX) && std::this_thread::get_id() == g_hold.thread && IsHeldFolder(fd) &&
        g_hold.ready()) {
        g_hold.armed = false;
        g_hold.atLock();
    }
    return real(fd, operation);
}

namespace {

using kdx::testing::ScriptedUiServices;
using zvctest::OwnerWindow;
using zvctest::SaveRecording;

constexpr int kWidth = 16, kHeight = 8;
// With 8-bit frames of 128 bytes a part under this border holds 3 frames:
// parts 00 (frames 0-2), 01 (3-5), 02 (6-8) ...
constexpr int64_t kThreeFrameBorder = 0x100000 + 3 * 128;
constexpr int kAviFrames = 12;
// Cancel is seen once frame 6, the first of part 02, is written.
constexpr int kCancelAt = 6;
// The other save: the camera's frames 20 … 29 as ten BMP pictures.
constexpr int kBmpFirst = 20, kBmpCount = 10;

std::vector<std::string> Visible(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> BmpRecording() {
    std::vector<std::string> names = {"shot.cih"};
    for (int n = 1; n <= kBmpCount; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "shot%06d.bmp", n);
        names.push_back(name);
    }
    return names;
}

// One recording with its owner window, saving into `dir`.
struct Saver {
    explicit Saver(int frames) {
        r.Init(owner.Hwnd());
        r.SetFrames(frames, kWidth, kHeight, 8, 0);
        r.StoredParams().RecordRate = 500;
    }
    ~Saver() { r.Exit(); }
    OwnerWindow owner;
    SaveRecording r;
};

class CancelledAviBesideSaveTest : public ::testing::Test {
protected:
    void TearDown() override { g_hold.armed = false; }

    // The other save, without a question.
    int SaveBmp() {
        return bmp_.r.Save(dir_.Path().c_str(), "shot", kBmpFirst, kBmpFirst + kBmpCount - 1, 1, CIH_FORMAT_BMP, 0,
                           nullptr, 1, 0, 0);
    }
    // The divided AVI save, cancelled in part 02, without a question.
    int SaveDividedAvi() {
        ui_->PressCancelAt(kCancelAt);
        avi_.r.SetAviDivide(1);
        avi_.r.SetAviDivideBorder(kThreeFrameBorder);
        return avi_.r.Save(dir_.Path().c_str(), "shot", 0, kAviFrames - 1, 1, CIH_FORMAT_AVI, 0, nullptr, 1, 1, 0);
    }

    kdx::test::TempFolder dir_{"cancelled-avi"};
    std::shared_ptr<ScriptedUiServices> ui_ = std::make_shared<ScriptedUiServices>();
    kdx::ScopedUiServices installed_{ui_};
    Saver avi_{kAviFrames};
    Saver bmp_{kBmpFirst + kBmpCount};
};

TEST_F(CancelledAviBesideSaveTest, TheCancelledSavesPartsReplaceNoOtherSave) {
    struct Case {
        const char* when;
        bool atCommit;  // the other save runs while the cancelled one waits for its commit's lock
    };
    for (const Case& c : {Case{"the other save done before", false}, Case{"the other save done at the commit", true}}) {
        SCOPED_TRACE(c.when);
        for (const auto& e : fs::directory_iterator(dir_.Path())) fs::remove_all(e.path());
        int other = -1;
        if (c.atCommit) {
            struct stat st {};
            ASSERT_EQ(::stat(dir_.Path().c_str(), &st), 0);
            g_hold.thread = std::this_thread::get_id();
            g_hold.device = st.st_dev;
            g_hold.inode = st.st_ino;
            const int windowsBefore = ui_->WindowsCreated();
            g_hold.ready = [this, windowsBefore] { return ui_->WindowsCreated() > windowsBefore; };
            g_hold.atLock = [this, &other] { std::thread([&] { other = SaveBmp(); }).join(); };
            g_hold.armed = true;
        } else {
            other = SaveBmp();
        }
        const int cancelled = SaveDividedAvi();
        ASSERT_FALSE(g_hold.armed) << "the cancelled save asked for no lock of its folder";

        EXPECT_EQ(other, 1);
        EXPECT_EQ(cancelled, 2);
        EXPECT_EQ(zvctest::PostedErrors(avi_.owner), std::vector<int>{});
        EXPECT_EQ(zvctest::PostedErrors(bmp_.owner), std::vector<int>{});
        // The other save's header and its ten pictures, and nothing else.
        EXPECT_EQ(Visible(dir_.Path()), BmpRecording());
        std::vector<int> frames;
        for (int i = 0; i < kBmpCount; ++i) frames.push_back(kBmpFirst + i);
        EXPECT_EQ(zvctest::FramesOfRecording(bmp_.owner.Hwnd(), (dir_.Path() / "shot.cih").string()), frames);
        if (HasFailure()) return;
    }
}

}  // namespace
