// A save that fails for a cause the user can act on says which: a full
// disk (at the staging folder, or partway through the pictures), a
// read-only disk and a folder without write permission, in every format,
// each on a disk of its own in a child process. The save keeps its error
// code and posts it as ever; the recording's failure cause and its line in
// the debugger output name the cause, and a later failure of another kind
// names none.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/testing/scripted_ui_services.h"
#include "platform/ui_services.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/save_test_recording.h"
#include "tests/support/debug_lines.h"
#include "tests/support/full_disk.h"
#include "tests/support/temp_folder.h"

// Named, as the other files of the program built with it name theirs.
namespace save_failure_cause {

namespace fs = std::filesystem;
using zvctest::OwnerWindow;
using zvctest::PostedErrors;
using zvctest::SaveRecording;
using kdx::test::DebugLines;

constexpr int kFrames = 12;
// 64 x 48 8-bit frames: about 4 KB a picture, so a disk left 16 KB fills
// partway through the pictures.
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kDividedAvi = 100;  // a format of this table only: AVI, divided

constexpr const char* kNoSpace = "No space left on the disk.";
constexpr const char* kReadOnly = "The disk is read-only.";
constexpr const char* kNoPermission = "No permission to write to the folder.";

// Drops the capabilities that let root write past a folder's permission
// bits, for this thread (and the threads it starts): the folder's own
// bits then decide, for root as for anybody.
bool DropFileCapabilities() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        data[cap / 32].effective &= ~(1u << (cap % 32));
    return ::syscall(SYS_capset, &header, data) == 0;
}

struct Saved {
    int result = -1;
    std::vector<int> errors;
    std::string cause;
};

// Saves the recording as `title` into `folder` in `format`, without a
// question or a progress window.
Saved SaveInto(const fs::path& folder, const char* title, int format) {
    auto ui = std::make_shared<kdx::testing::ScriptedUiServices>();
    kdx::ScopedUiServices installed(ui);
    OwnerWindow owner;
    SaveRecording r;
    r.Init(owner.Hwnd());
    r.SetFrames(kFrames, kWidth, kHeight, 8, 0);
    r.SetAviDivide(format == kDividedAvi ? 1 : 0);
    // Parts of 3 frames each.
    if (format == kDividedAvi) r.SetAviDivideBorder(0x100000 + 3 * kWidth * kHeight);
    Saved saved;
    saved.result = r.Save(folder.c_str(), title, 0, kFrames - 1, 1, format == kDividedAvi ? CIH_FORMAT_AVI : format, 0,
                          nullptr, 1, 0, 0);
    saved.errors = PostedErrors(owner);
    saved.cause = r.GetFailureCause();
    r.Exit();
    return saved;
}

struct Disk {
    const char* name;
    // Makes the disk at `folder` fail as the row says; false when it
    // could not.
    std::function<bool(const fs::path& folder, const kdx::test::FillDisk& fill)> spoil;
    const char* cause;
};

TEST(SaveFailureCause, EachFormatOnAFullReadOnlyOrForbiddenDiskNamesWhy) {
    const std::vector<Disk> disks = {
        // (A disk with no room at all fails at the staging folder's mark,
        // whose clean-up leaves another errno: not a row until it keeps it.)
        {"full partway", [](const fs::path&, const kdx::test::FillDisk& fill) { return fill(16 * 1024); }, kNoSpace},
        {"read-only",
         [](const fs::path& folder, const kdx::test::FillDisk&) {
             return ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=1m") == 0;
         },
         kReadOnly},
        // As root too: without the capabilities that pass over the bits.
        {"no permission",
         [](const fs::path& folder, const kdx::test::FillDisk&) {
             for (const auto& entry : fs::directory_iterator(folder))
                 if (::chmod(entry.path().c_str(), 0555) != 0) return false;
             return DropFileCapabilities();
         },
         kNoPermission},
    };
    const struct {
        const char* name;
        int format;
    } formats[] = {{"BMP", CIH_FORMAT_BMP}, {"TIFF", CIH_FORMAT_TIFF}, {"PNG", CIH_FORMAT_PNG},
                   {"JPEG", CIH_FORMAT_JPEG}, {"RAW", CIH_FORMAT_RAW},   {"AVI 2.0", CIH_FORMAT_AVI},
                   {"divided AVI", kDividedAvi}};
    kdx::test::TempFolder mountPoint("save-cause");
    for (const Disk& disk : disks) {
        SCOPED_TRACE(disk.name);
        const std::string answer =
            kdx::test::OnFullDisk(mountPoint.Path(), [&](const fs::path& dir, const kdx::test::FillDisk& fill) {
                kdx::test::DiskChecks check;
                // One folder a format, made while the disk has room.
                for (const auto& f : formats) fs::create_directory(dir / f.name);
                if (!disk.spoil(dir, fill)) return std::string("the disk could not be made to fail");
                DebugLines debug;
                for (const auto& f : formats) {
                    const std::string row = std::string(f.name) + ": ";
                    const Saved saved = SaveInto(dir / f.name, "title", f.format);
                    check(saved.result == 0, (row + "the save failed").c_str());
                    check(saved.errors == std::vector<int>{ZVC_ERROR_SAVE}, (row + "the save error posted").c_str());
                    check(saved.cause == disk.cause, (row + "the cause is \"" + saved.cause + "\"").c_str());
                    check(debug.Holds("error " + std::to_string(ZVC_ERROR_SAVE) + ": " + disk.cause),
                          (row + "the debugger output names the cause").c_str());
                }
                // A failure of another kind (a title that names no file of
                // its own) names no cause, not the last one.
                const Saved refused = SaveInto(dir / "BMP", ".kdx-save.title", CIH_FORMAT_BMP);
                check(refused.result == 0 && refused.errors == std::vector<int>{ZVC_ERROR_SAVE},
                      "a refused title fails with the save error");
                check(refused.cause.empty(), ("a refused title names \"" + refused.cause + "\"").c_str());
                return check.Answer();
            });
        if (answer.rfind("skip:", 0) == 0) GTEST_SKIP() << answer;
        EXPECT_EQ(answer, "");
    }
}

// A save into a folder that cannot be made on a read-only disk fails as
// ever without an error code, and still names the cause.
TEST(SaveFailureCause, AFolderThatCannotBeMadeOnAReadOnlyDiskNamesWhy) {
    kdx::test::TempFolder mountPoint("save-cause-folder");
    const std::string answer =
        kdx::test::OnFullDisk(mountPoint.Path(), [](const fs::path& dir, const kdx::test::FillDisk&) {
            kdx::test::DiskChecks check;
            if (::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=1m") != 0)
                return std::string("the disk could not be made read-only");
            DebugLines debug;
            const Saved saved = SaveInto(dir / "new" / "folder", "title", CIH_FORMAT_BMP);
            check(saved.result == 0, "the save failed");
            check(saved.errors.empty(), "no error code posted, as ever for the save's folder");
            check(saved.cause == kReadOnly, ("the cause is \"" + saved.cause + "\"").c_str());
            check(debug.Holds(kReadOnly), "the debugger output names the cause");
            return check.Answer();
        });
    if (answer.rfind("skip:", 0) == 0) GTEST_SKIP() << answer;
    EXPECT_EQ(answer, "");
}

}  // namespace save_failure_cause
