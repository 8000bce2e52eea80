// A lazily opened recording beside ordinary changes of its header's
// metadata: a chmod, a touch, a backup's hard link, a user attribute, the
// access times put back after an archive was made, a folder write-protected
// whole, also after a save of another title into the folder. The header is
// still the loaded recording's where it is the file the load read, of the
// same size and bytes: a frame is then read again under the folder's lock
// held shared, so every frame is shown and is the right one. A header
// moved away and back (as a commit that was undone moves it) is still the
// loaded one there, its pictures back in place; where the file system
// keeps no lock, it and any change after another of the folder's entries
// make every frame a read error. A header written again with other bytes
// always does. Real saves write real files; the changes are the real calls
// the tools make.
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

#include "recording_container/tests/support/lazy_load_bench.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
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

// ---- The recording ----

// A camera of kFrames frames whose recordings are opened lazily.
struct Bench : zvctest::LazyLoadBench {
    Bench() : LazyLoadBench(kFrames, kWidth, kHeight) {}
    // The camera's frames saved as `title` in `folder`.
    int Save(const fs::path& folder, const std::string& title, int format = CIH_FORMAT_BMP) {
        return LazyLoadBench::Save(folder, title, 0, kFrames - 1, format);
    }
    std::vector<int> ShownTwice() { return LazyLoadBench::ShownTwice(kFrames); }
};

// Every frame the right one, read twice over.
std::vector<int> EveryFrameTwice() { return zvctest::FramesTwice(0, kFrames); }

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

// Whether every frame is shown after a change, or every one a read error.
enum class Shown {
    Always,
    WithTheLock,  // where the folder's file system keeps its lock
    Never,
};

struct Change {
    const char* what;
    // Makes the change; false when the system refused it.
    std::function<bool(Place&)> make;
    Shown shown;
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

        const bool shown = c.shown == Shown::Always || (c.shown == Shown::WithTheLock && !lockRefused);
        EXPECT_EQ(b.ShownTwice(), shown ? EveryFrameTwice() : NoFrameTwice());
    }
}

// The changes of the header's metadata (and the folder's) that users and
// their tools make beside an open recording: every frame shown.
const std::vector<Change>& MetadataChanges() {
    static const std::vector<Change> changes = {
        {"chmod a-w of the header", [](Place& p) { return WriteProtect(p.file); }, Shown::Always},
        {"chmod -R a-w of the folder",
         [](Place& p) { return ChangeModes(p.file.parent_path(), [](mode_t m) { return m & 07555; }); },
         Shown::Always},
        {"touch of the header", [](Place& p) { return Touch(p.file); }, Shown::Always},
        {"a backup's hard link to the header in another folder",
         [](Place& p) { return ::link(p.file.c_str(), (p.backup / "shot.cih").c_str()) == 0; }, Shown::Always},
        {"a user attribute on the header",
         [](Place& p) { return ::setxattr(p.file.c_str(), "user.kdx-test", "1", 1, 0) == 0; }, Shown::Always},
        {"tar --atime-preserve=replace of the folder", [](Place& p) { return AccessTimesPutBack(p.file.parent_path()); },
         Shown::Always},
    };
    return changes;
}

// Changes of the header itself: moved away and back, it is the loaded
// one's still where the folder's lock tells no commit is halfway; written
// again with other bytes, it is not.
const std::vector<Change>& HeaderChanges() {
    static const std::vector<Change> changes = {
        {"the header moved out of its folder and back", [](Place& p) { return MovedAwayAndBack(p.file); },
         Shown::WithTheLock},
        {"the header written again in place, its size kept", [](Place& p) { return zvctest::OneByteWrittenAgain(p.file); },
         Shown::Never},
    };
    return changes;
}

TEST(LoadBesideMetadataTest, AnOrdinaryChangeOfTheHeadersMetadataLeavesEveryFrameShown) {
    CheckChanges(MetadataChanges(), false, false);
}

TEST(LoadBesideMetadataTest, AHeaderMovedAwayAndBackIsStillTheLoadedOneAndOneWrittenAgainFailsEveryRead) {
    CheckChanges(HeaderChanges(), false, false);
}

// A header opened through a link to a folder elsewhere: the file it names
// is looked at in its own folder, the link in the one it was opened from.
TEST(LoadBesideMetadataTest, AHeaderOpenedThroughALinkIsLookedAtInBothFolders) {
    std::vector<Change> changes = MetadataChanges();
    changes.push_back({"touch of the link itself", [](Place& p) { return Touch(p.header, true); }, Shown::Always});
    for (const Change& c : HeaderChanges()) changes.push_back(c);
    changes.push_back({"the link moved out of its folder and back", [](Place& p) { return MovedAwayAndBack(p.header); },
                       Shown::WithTheLock});
    CheckChanges(changes, true, false);
}

// Where the folder's file system keeps no lock, frames are read again
// without it, and the look after the read still tells a move: a header
// moved away and back is no longer the loaded one's.
TEST(LoadBesideMetadataTest, WithoutTheFoldersLockTheSameHolds) {
    std::vector<Change> changes = MetadataChanges();
    for (const Change& c : HeaderChanges()) changes.push_back(c);
    CheckChanges(changes, false, true);
}

// A save of another title into the folder, then a chmod, a touch or a
// user attribute of the header, in each format. Where the folder's lock is
// kept, the frame is read again under it and every frame is shown, whether
// a frame was read between the two or not. Where the file system keeps no
// lock, the save changed the folder's entries as a commit of this title
// would: the change is told from a move only where a frame was read
// between the two (the header then stood unchanged after the save); where
// none was, every frame is a read error, as the README says.
TEST(LoadBesideMetadataTest, AChangeOfTheHeadersMetadataAfterASaveOfAnotherTitleLeavesEveryFrameShownUnderTheLock) {
    const struct {
        const char* what;
        std::function<bool(const fs::path&)> make;
    } changes[] = {
        {"chmod a-w", [](const fs::path& header) { return WriteProtect(header); }},
        {"touch", [](const fs::path& header) { return Touch(header); }},
        {"a user attribute",
         [](const fs::path& header) { return ::setxattr(header.c_str(), "user.kdx-test", "1", 1, 0) == 0; }},
    };
    const struct {
        const char* name;
        int code;
    } formats[] = {{"BMP", CIH_FORMAT_BMP}, {"TIFF", CIH_FORMAT_TIFF}, {"RAW", CIH_FORMAT_RAW}};
    for (const bool lockRefused : {false, true}) {
        for (const bool frameReadBetween : {true, false}) {
            for (const auto& format : formats) {
                for (const auto& change : changes) {
                    SCOPED_TRACE(std::string(lockRefused ? "no lock, " : "the lock kept, ") +
                                 (frameReadBetween ? "a frame read between, " : "no frame read between, ") +
                                 format.name + ", " + change.what);
                    Bench b;
                    Place p;
                    ASSERT_EQ(b.Save(p.folder.Path(), "shot", format.code), 1);
                    p.header = p.folder / "shot.cih";
                    std::optional<LockRefusedIn> refused;
                    if (lockRefused) refused.emplace(p.folder.Path());
                    ASSERT_EQ(b.OpenLazily(p.header), 1);
                    EXPECT_EQ(ShownFrame(b.file, 7), 7);

                    WaitPastChangeTimeOf(p.folder.Path());
                    ASSERT_EQ(b.Save(p.folder.Path(), "other", format.code), 1);
                    if (frameReadBetween) {
                        EXPECT_EQ(ShownFrame(b.file, 3), 3);
                    }
                    WaitPastChangeTimeOf(p.header);
                    if (!change.make(p.header)) {
                        if (errno == ENOTSUP || errno == EOPNOTSUPP) {
                            std::cout << "[  SKIPPED ] " << change.what << ": the file system refuses it\n";
                            continue;
                        }
                        FAIL() << "the change failed: " << std::strerror(errno);
                    }
                    const bool shown = !lockRefused || frameReadBetween;
                    EXPECT_EQ(b.ShownTwice(), shown ? EveryFrameTwice() : NoFrameTwice());
                }
            }
        }
    }
}

// A recording opened lazily keeps its header and its folder open while it
// is loaded, one of each however often it is loaded again; one loaded into
// memory keeps neither once its frames are read, and shows them; none once
// closed.
TEST(LoadBesideMetadataTest, ALoadedRecordingKeepsItsHeaderAndFolderOpenOnlyWhileItReadsFromThem) {
    // Descriptors of the process open on the file or folder `path`.
    const auto openOn = [](const fs::path& path) {
        struct stat want {};
        if (::stat(path.c_str(), &want) != 0) return -1;
        int count = 0;
        for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
            struct stat st {};
            if (::stat(entry.path().c_str(), &st) == 0 && st.st_dev == want.st_dev && st.st_ino == want.st_ino) ++count;
        }
        return count;
    };
    for (const bool intoMemory : {false, true}) {
        SCOPED_TRACE(intoMemory ? "into memory" : "lazily");
        Bench b;
        Place p;
        ASSERT_EQ(b.Save(p.folder.Path(), "shot"), 1);
        p.header = p.folder / "shot.cih";
        b.file.SetUseOnMemory(intoMemory ? 1 : 0);
        const int kept = intoMemory ? 0 : 1;
        for (int load = 0; load < 5; ++load) {
            ASSERT_EQ(b.file.LoadCihFile(p.header.c_str(), 0), 1);
            EXPECT_EQ(openOn(p.header), kept) << "load " << load;
            EXPECT_EQ(openOn(p.folder.Path()), kept) << "load " << load;
        }
        EXPECT_EQ(b.ShownTwice(), EveryFrameTwice());
        b.file.Exit();
        EXPECT_EQ(openOn(p.header), 0);
        EXPECT_EQ(openOn(p.folder.Path()), 0);
        b.file.Init(b.owner.Hwnd(), 0);
    }
}

}  // namespace
