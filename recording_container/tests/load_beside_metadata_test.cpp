// A lazily opened recording beside ordinary changes of its header's
// metadata: a chmod, a touch, a backup's hard link, a user attribute, the
// access times put back after an archive was made, a folder write-protected
// whole. The header is still the loaded recording's where its device,
// inode, size and bytes stand and the folder's entries are as the opening
// saw them, so every frame is shown and is the right one. A header moved
// away and back (as a commit that was undone moves it), or written again
// with other bytes, still makes every frame a read error. Real saves write
// real files; the changes are the real calls the tools make.
//
// The program stands in for flock, so that a folder's lock can be refused
// as a file system that keeps no such lock refuses it; calls the test did
// not ask about pass untouched.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/scripted_ui_services.h"
#include "platform/ui_services.h"
#include "recording_container/tests/support/loaded_frames.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/save_test_recording.h"
#include "recording_container/zvc_data_from_file.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using kdx::testing::ScriptedUiServices;
using zvctest::OwnerWindow;
using zvctest::SaveRecording;
using zvctest::ShownFrame;

constexpr int kWidth = 16, kHeight = 8;
// The camera's frames 0 … 19 saved: each picture's rows tell its frame.
constexpr int kFrames = 20;

// ---- A folder whose file system keeps no lock ----

// The folder (device and inode) whose shared lock is refused as a file
// system that keeps no flock refuses it; inode 0: none.
struct RefusedLock {
    std::mutex mutex;
    dev_t device = 0;
    ino_t folder = 0;
};
RefusedLock g_refused;

bool LockRefused(int fd, int operation) {
    if ((operation & LOCK_SH) == 0) return false;
    const int error = errno;
    struct stat st {};
    std::lock_guard<std::mutex> lock(g_refused.mutex);
    const bool refused = g_refused.folder != 0 && ::fstat(fd, &st) == 0 && st.st_dev == g_refused.device &&
                         st.st_ino == g_refused.folder;
    errno = error;
    return refused;
}

}  // namespace

// A folder's lock is taken with this call.
extern "C" int flock(int fd, int operation) noexcept {
    using Flock = int (*)(int, int);
    static const auto real = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
    if (LockRefused(fd, operation)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return real(fd, operation);
}

namespace {

// Refuses the shared lock of `folder` while it lives.
class LockRefusedIn {
public:
    explicit LockRefusedIn(const fs::path& folder) {
        struct stat st {};
        EXPECT_EQ(::stat(folder.c_str(), &st), 0);
        std::lock_guard<std::mutex> lock(g_refused.mutex);
        g_refused.device = st.st_dev;
        g_refused.folder = st.st_ino;
    }
    ~LockRefusedIn() {
        std::lock_guard<std::mutex> lock(g_refused.mutex);
        g_refused.folder = 0;
    }
    LockRefusedIn(const LockRefusedIn&) = delete;
    LockRefusedIn& operator=(const LockRefusedIn&) = delete;
};

// ---- Changes the tools make ----

int64_t ChangeTimeNs(const struct stat& st) {
    return static_cast<int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
}

// Waits until the clock the file system stamps changes with has passed
// the change time of `path` (a link itself, not followed), so a change made
// next is told by its time even where that clock is coarse.
void WaitPastChangeTimeOf(const fs::path& path) {
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec > ChangeTimeNs(st)) return;
        ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the clock never passed the change time";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Calls `change` with every entry of `folder` and then the folder itself,
// as a tool walking the folder does, with what lstat tells of it; false
// at the first that fails.
bool ForEntriesThenFolder(const fs::path& folder,
                          const std::function<bool(const fs::path&, const struct stat&)>& change) {
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(folder)) paths.push_back(entry.path());
    paths.push_back(folder);
    for (const fs::path& path : paths) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !change(path, st)) return false;
    }
    return true;
}

// The mode of every entry of `folder` and of the folder itself changed by
// `change`, entries first.
bool ChangeModes(const fs::path& folder, const std::function<mode_t(mode_t)>& change) {
    return ForEntriesThenFolder(folder, [&](const fs::path& path, const struct stat& st) {
        return S_ISLNK(st.st_mode) || ::chmod(path.c_str(), change(st.st_mode & 07777)) == 0;
    });
}

// `chmod a-w`.
bool WriteProtect(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && ::chmod(path.c_str(), st.st_mode & 07555) == 0;
}

// `touch`: both times now (of a link itself when `link` is set).
bool Touch(const fs::path& path, bool link = false) {
    const timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
    return ::utimensat(AT_FDCWD, path.c_str(), now, link ? AT_SYMLINK_NOFOLLOW : 0) == 0;
}

// What `tar --atime-preserve=replace` does to each file it archived and to
// the folder: the access time put back as it was, the modification time
// left alone.
bool AccessTimesPutBack(const fs::path& folder) {
    return ForEntriesThenFolder(folder, [](const fs::path& path, const struct stat& st) {
        const timespec times[2] = {st.st_atim, {0, UTIME_OMIT}};
        return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
    });
}

// A header moved out of its folder and back, as a commit that was undone
// moves it: into a folder made beside it, then home, the folder removed.
bool MovedAwayAndBack(const fs::path& header) {
    const fs::path aside = header.parent_path() / "aside";
    return ::mkdir(aside.c_str(), 0700) == 0 && ::rename(header.c_str(), (aside / header.filename()).c_str()) == 0 &&
           ::rename((aside / header.filename()).c_str(), header.c_str()) == 0 && ::rmdir(aside.c_str()) == 0;
}

// A header written again in place with one byte other, its size kept.
bool OneByteWrittenAgain(const fs::path& header) {
    const int fd = ::open(header.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    char byte = 0;
    const off_t at = ::fstat(fd, &st) == 0 ? st.st_size / 2 : 0;
    bool written = at > 0 && ::pread(fd, &byte, 1, at) == 1;
    byte = static_cast<char>(byte ^ 0x01);
    written = written && ::pwrite(fd, &byte, 1, at) == 1;
    return ::close(fd) == 0 && written;
}

// ---- The recording ----

// Everything a test's calls use: a camera whose frames are saved, and the
// recording a header opens as the viewer opens it.
struct Bench {
    Bench() {
        camera.Init(owner.Hwnd());
        camera.SetFrames(kFrames, kWidth, kHeight, 8, 0);
        camera.StoredParams().RecordRate = 500;
        file.Init(owner.Hwnd(), 0);
    }
    ~Bench() {
        file.Exit();
        camera.Exit();
    }
    // The camera's frames saved as `title` in `folder` (BMP), without a
    // question.
    int Save(const fs::path& folder, const std::string& title) {
        return camera.Save(folder.c_str(), title.c_str(), 0, kFrames - 1, 1, CIH_FORMAT_BMP, 0, nullptr, 1, 0, 0);
    }
    // The header opened lazily (every frame read from its file when shown).
    int OpenLazily(const fs::path& header) {
        file.Exit();
        file.Init(owner.Hwnd(), 0);
        file.SetUseOnMemory(0);
        return file.LoadCihFile(header.c_str(), 0);
    }
    // The frames shown at every index, read twice over: -1 for a read error.
    std::vector<int> ShownTwice() {
        std::vector<int> shown;
        for (int pass = 0; pass < 2; ++pass)
            for (int index = 0; index < kFrames; ++index) shown.push_back(ShownFrame(file, index));
        return shown;
    }

    kdx::ScopedUiServices installed{std::make_shared<ScriptedUiServices>()};
    OwnerWindow owner;
    SaveRecording camera;
    CZvcDataFromFile file;
};

// Every frame the right one, read twice over.
std::vector<int> EveryFrameTwice() {
    std::vector<int> frames;
    for (int pass = 0; pass < 2; ++pass)
        for (int index = 0; index < kFrames; ++index) frames.push_back(index);
    return frames;
}

// Every frame a read error, read twice over.
std::vector<int> NoFrameTwice() { return std::vector<int>(2 * kFrames, -1); }

// Where a row's recording stands: its folder, a folder elsewhere (for
// links and backups), and the header the viewer opens.
struct Place {
    kdx::test::TempFolder folder{"load-metadata"};
    kdx::test::TempFolder elsewhere{"load-metadata-elsewhere"};
    kdx::test::TempFolder backup{"load-metadata-backup"};
    fs::path header;
    // The file the header is, where it is opened through a link.
    fs::path file;
    ~Place() {
        // Write-protected folders made writable again, so they can go.
        for (const fs::path& f : {folder.Path(), elsewhere.Path()})
            ChangeModes(f, [](mode_t mode) { return mode | S_IWUSR; });
    }
};

struct Change {
    const char* what;
    // Makes the change; false when the system refused it.
    std::function<bool(Place&)> make;
    bool shown;  // every frame shown afterwards, or every one a read error
};

// Saves "shot", opens it lazily (through a link to a folder elsewhere when
// `linked`), shows a frame, waits for the clock to pass the header's
// change time, makes the change and reads every frame twice.
void CheckChanges(const std::vector<Change>& changes, bool linked, bool lockRefused) {
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        Bench b;
        Place p;
        ASSERT_EQ(b.Save(p.folder.Path(), "shot"), 1);
        p.header = p.folder / "shot.cih";
        p.file = p.header;
        if (linked) {
            p.file = p.elsewhere / "shot.cih";
            fs::rename(p.header, p.file);
            fs::create_symlink(p.file, p.header);
        }
        std::optional<LockRefusedIn> refused;
        if (lockRefused) refused.emplace(p.folder.Path());
        ASSERT_EQ(b.OpenLazily(p.header), 1);
        ASSERT_EQ(b.file.GetInnerFrame().Total, kFrames);
        EXPECT_EQ(ShownFrame(b.file, 7), 7);

        for (const fs::path& path : {p.file, p.header, p.file.parent_path(), p.header.parent_path()})
            WaitPastChangeTimeOf(path);
        struct stat before {}, linkBefore {}, after {}, linkAfter {};
        ASSERT_EQ(::stat(p.header.c_str(), &before), 0);
        ASSERT_EQ(::lstat(p.header.c_str(), &linkBefore), 0);
        if (!c.make(p)) {
            if (errno == ENOTSUP || errno == EOPNOTSUPP) {
                std::cout << "[  SKIPPED ] " << c.what << ": the file system refuses it\n";
                continue;
            }
            FAIL() << "the change failed: " << std::strerror(errno);
        }
        // The change is one a look at the header tells (its own change
        // time, or that of the link it is opened by).
        ASSERT_EQ(::stat(p.header.c_str(), &after), 0);
        ASSERT_EQ(::lstat(p.header.c_str(), &linkAfter), 0);
        EXPECT_TRUE(ChangeTimeNs(after) != ChangeTimeNs(before) || ChangeTimeNs(linkAfter) != ChangeTimeNs(linkBefore))
            << "the change left the header's times alone";

        EXPECT_EQ(b.ShownTwice(), c.shown ? EveryFrameTwice() : NoFrameTwice());
    }
}

// The changes of the header's metadata (and the folder's) that users and
// their tools make beside an open recording: every frame shown.
const std::vector<Change>& MetadataChanges() {
    static const std::vector<Change> changes = {
        {"chmod a-w of the header", [](Place& p) { return WriteProtect(p.file); }, true},
        {"chmod -R a-w of the folder",
         [](Place& p) { return ChangeModes(p.file.parent_path(), [](mode_t m) { return m & 07555; }); }, true},
        {"touch of the header", [](Place& p) { return Touch(p.file); }, true},
        {"a backup's hard link to the header in another folder",
         [](Place& p) { return ::link(p.file.c_str(), (p.backup / "shot.cih").c_str()) == 0; },
         true},
        {"a user attribute on the header",
         [](Place& p) { return ::setxattr(p.file.c_str(), "user.kdx-test", "1", 1, 0) == 0; }, true},
        {"tar --atime-preserve=replace of the folder", [](Place& p) { return AccessTimesPutBack(p.file.parent_path()); },
         true},
    };
    return changes;
}

// Changes that leave no header of the loaded recording's standing as it
// was: every frame a read error.
const std::vector<Change>& HeaderChanges() {
    static const std::vector<Change> changes = {
        {"the header moved out of its folder and back", [](Place& p) { return MovedAwayAndBack(p.file); }, false},
        {"the header written again in place, its size kept", [](Place& p) { return OneByteWrittenAgain(p.file); },
         false},
    };
    return changes;
}

TEST(LoadBesideMetadataTest, AnOrdinaryChangeOfTheHeadersMetadataLeavesEveryFrameShown) {
    CheckChanges(MetadataChanges(), false, false);
}

TEST(LoadBesideMetadataTest, AHeaderMovedAwayAndBackOrWrittenAgainFailsEveryRead) {
    CheckChanges(HeaderChanges(), false, false);
}

// A header opened through a link to a folder elsewhere: the file it names
// is looked at in its own folder, the link in the one it was opened from.
TEST(LoadBesideMetadataTest, AHeaderOpenedThroughALinkIsLookedAtInBothFolders) {
    std::vector<Change> changes = MetadataChanges();
    changes.push_back({"touch of the link itself", [](Place& p) { return Touch(p.header, true); }, true});
    for (const Change& c : HeaderChanges()) changes.push_back(c);
    changes.push_back({"the link moved out of its folder and back", [](Place& p) { return MovedAwayAndBack(p.header); },
                       false});
    CheckChanges(changes, true, false);
}

// Where the folder's file system keeps no lock, frames are read again
// without it, and the look after the read still tells a move.
TEST(LoadBesideMetadataTest, WithoutTheFoldersLockTheSameHolds) {
    std::vector<Change> changes = MetadataChanges();
    for (const Change& c : HeaderChanges()) changes.push_back(c);
    CheckChanges(changes, false, true);
}

// A save of another title into the folder changes its entries as a commit
// of this title would: a change of the header's times after it is told
// from a move only where a frame was read between the two (the header then
// stood unchanged after the save). Where none was, every frame is a read
// error, as the README says.
TEST(LoadBesideMetadataTest, AChmodAfterASaveOfAnotherTitleShowsFramesOnceAFrameWasReadBetween) {
    struct Case {
        const char* what;
        bool frameReadBetween;
    };
    for (const Case& c : {Case{"a frame read between", true}, Case{"no frame read between", false}}) {
        SCOPED_TRACE(c.what);
        Bench b;
        Place p;
        ASSERT_EQ(b.Save(p.folder.Path(), "shot"), 1);
        p.header = p.folder / "shot.cih";
        ASSERT_EQ(b.OpenLazily(p.header), 1);
        EXPECT_EQ(ShownFrame(b.file, 7), 7);

        WaitPastChangeTimeOf(p.folder.Path());
        ASSERT_EQ(b.Save(p.folder.Path(), "other"), 1);
        if (c.frameReadBetween) {
            EXPECT_EQ(ShownFrame(b.file, 3), 3);
        }
        WaitPastChangeTimeOf(p.header);
        ASSERT_TRUE(WriteProtect(p.header));
        EXPECT_EQ(b.ShownTwice(), c.frameReadBetween ? EveryFrameTwice() : NoFrameTwice());
    }
}

}  // namespace
