// Staging folders through the real platform library: which folders a
// recovery trusts and which it leaves as they are, forged journals, a
// commit killed at every step followed by recoveries killed at every step,
// a failure at every operation of a commit and of its clean-up, a copied
// folder and an exFAT disk mounted again, names a set may not have, and
// writers of one set at once in processes of other environments and users.
//
// The program stands in for the calls that change a folder (rename,
// renameat, renameat2, unlink, unlinkat, rmdir, remove, mkdirat) to count
// them and stop a forked child before a chosen one, as a kill there would,
// or stop it with SIGSTOP there; and for these and the flushes (fsync,
// fdatasync, syncfs) to fail a chosen one with a chosen error, as a disk
// that fails or fills up would. Flushes otherwise answer at once: what a
// kill leaves is in the page cache either way, and the kill tests make
// thousands of them. Listings that fail partway come from the
// failing-listing library it is linked with. It also counts the waits for
// a folder's lock file (a poll on a watch of the folder), so a test sees a
// writer wait where the file system keeps no flock, and (BreakerStage) it
// holds each process that removes a lock file it does not hold until the
// other breakers have looked at it and a new lock file was made since the
// last removal: the worst order breakers of one stale lock file can meet.
#include <dirent.h>
#include <dlfcn.h>
#include <grp.h>
#include <fcntl.h>
#include <limits.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/vfs.h>
#include <linux/magic.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <cstdarg>
#include <string>
#include <thread>
#include <vector>

#include "platform/folder_lock.h"
#include "platform/record_fields.h"
#include "platform/staging_folder.h"
#include "platform/staging_journal.h"
#include "platform/testing/failing_listing.h"
#include "platform/unique_fd.h"
#include "tests/support/child_peak_memory.h"
#include "tests/support/exfat_disk.h"
#include "tests/support/folder_changes.h"
#include "tests/support/lock_waiters.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using kdx::test::InodeOf;
using kdx::test::LocksShown;
using kdx::test::WaiterOn;

// ---- The file system as the test sees it ----

constexpr int kKilled = 9;  // the exit status of a child stopped at its step

struct Watch {
    int steps = 0;          // folder changes made since armed
    int killAt = 0;         // a forked child ends before this change; 0: never
    int stopAt = 0;         // the process stops itself (SIGSTOP) before this change
    int operations = 0;     // changes and flushes made since armed
    int failAt = 0;         // this operation fails with `failError`; 0: none
    int failError = EIO;
    bool folderFlushUnsupported = false;
    bool failDoneFlush = false;  // once
    std::string refuseRenameTo;  // a rename to a name ending so fails
    std::string killRenameTo;    // a forked child ends before a rename to a name ending so
    int doneStep = 0;            // the change that marked a commit complete, while counted
};
Watch g_watch;
// Every flock fails with this error; 0: none. Apart from the watch: a
// lock's waiting thread, which a writer that gave up leaves behind, may
// still call flock while the next case resets the watch.
std::atomic<int> g_flockError{0};

// Nothing planned: no call stops, fails or is counted.
void ResetWatch() {
    g_watch = Watch{};
    g_flockError = 0;
    kdx::testing::FailListingReadAt(0);
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// One operation: true when it is the one to fail (errno set). Counted
// only while a failure is planned: writers on several threads leave the
// watch alone.
bool Fails() {
    if (g_watch.failAt == 0 || ++g_watch.operations != g_watch.failAt) return false;
    errno = g_watch.failError;
    return true;
}

// One change of a folder: the child stops before the one it was told.
// Counted only while a stop is planned (a plan of -1 counts and never
// stops).
void Step() {
    if (g_watch.killAt == 0 && g_watch.stopAt == 0) return;
    ++g_watch.steps;
    if (g_watch.killAt != 0 && g_watch.steps == g_watch.killAt) ::_exit(kKilled);
    if (g_watch.stopAt != 0 && g_watch.steps == g_watch.stopAt) ::raise(SIGSTOP);
}

bool Refused(const char* to) {
    if (!g_watch.killRenameTo.empty() && EndsWith(to, g_watch.killRenameTo)) ::_exit(kKilled);
    if (g_watch.refuseRenameTo.empty() || !EndsWith(to, g_watch.refuseRenameTo)) return false;
    errno = EIO;
    return true;
}

template <typename Fn>
Fn Real(const char* name) {
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

namespace {

// Breakers of one stale lock file in several processes, met in the worst
// order: shared memory of the test's own, made before the processes fork.
struct BreakerStage {
    std::atomic<int> armed{0};
    std::atomic<int> changes{0};        // the word waiters block on
    std::atomic<int> breakers{0};       // processes that break the lock file
    std::atomic<int> looks{0};          // looks at a lock file (opened to read)
    std::atomic<int> made{0};           // lock files named
    std::atomic<int> removals{0};       // lock files removed by a process not their holder
    std::atomic<int> livingRemoved{0};  // ... of which a living holder's
    std::atomic<int> staleSize{0};
    char stale[512] = {};               // the stale lock file's bytes
};
BreakerStage* g_stage = nullptr;

bool IsLockFileName(const char* path) {
    const char* base = std::strrchr(path, '/');
    return std::strcmp(base ? base + 1 : path, kdx::kFolderLockFile) == 0;
}

// Blocks (a futex on the shared word) until `ready` holds, at most 2 s in
// all: a stage that can never be met does not hang the test.
void AwaitStage(const std::function<bool()>& ready) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        const int word = g_stage->changes;
        if (ready()) return;
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        ::syscall(SYS_futex, reinterpret_cast<int*>(&g_stage->changes), FUTEX_WAIT, word, &wait, nullptr, 0);
    }
}

void WakeStage() {
    ++g_stage->changes;
    ::syscall(SYS_futex, reinterpret_cast<int*>(&g_stage->changes), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace

extern "C" int openat(int dir, const char* path, int flags, ...) {
    static const auto real = Real<int (*)(int, const char*, int, ...)>("openat");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    if (g_stage && g_stage->armed && !(flags & O_CREAT) && IsLockFileName(path)) {
        ++g_stage->looks;
        WakeStage();
    }
    const int fd = real(dir, path, flags, mode);
    // A lock file made straight under its name.
    if (fd >= 0 && g_stage && g_stage->armed && (flags & O_CREAT) && IsLockFileName(path)) {
        ++g_stage->made;
        WakeStage();
    }
    return fd;
}

extern "C" int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) noexcept {
    static const auto real = Real<int (*)(int, const char*, int, const char*, int)>("linkat");
    if (Fails()) return -1;
    Step();
    const int linked = real(fromDir, from, toDir, to, flags);
    if (linked == 0 && g_stage && g_stage->armed && IsLockFileName(to)) {
        ++g_stage->made;
        WakeStage();
    }
    return linked;
}

namespace {

// Held where a process removes a lock file it does not hold: until every
// breaker looked, and a lock file was made since each earlier removal.
// The bytes of the lock file `path` of the folder open as `dir` now;
// "<none>" when there is none.
std::string LockFileNow(int dir, const char* path) {
    static const auto realOpen = Real<int (*)(int, const char*, int, ...)>("openat");
    std::string bytes;
    const int fd = realOpen(dir, path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return "<none>";
    {
        char block[512];
        ssize_t n;
        while ((n = ::read(fd, block, sizeof block)) > 0) bytes.append(block, static_cast<size_t>(n));
        ::close(fd);
    }
    return bytes;
}

void StageRemoval(int dir, const char* path) {
    if (!g_stage || !g_stage->armed || !IsLockFileName(path)) return;
    std::string bytes = LockFileNow(dir, path);
    // A holder letting its own go: its record names this process.
    std::vector<std::string> fields;
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t end = bytes.find('\0', at);
        if (end == std::string::npos) break;
        fields.emplace_back(bytes, at, end - at);
        at = end + 1;
    }
    if (fields.size() > 4 && fields[4] == std::to_string(::getpid())) return;
    const int removal = g_stage->removals++;
    AwaitStage([&] { return g_stage->looks >= g_stage->breakers && g_stage->made >= removal; });
    // What the removal that follows takes away.
    bytes = LockFileNow(dir, path);
    const std::string stale(g_stage->stale, static_cast<size_t>(g_stage->staleSize));
    // Anything but the stale one (a lock file made and not yet written
    // included) is a living holder's.
    if (bytes != "<none>" && bytes != stale) ++g_stage->livingRemoved;
}

}  // namespace

extern "C" int rename(const char* from, const char* to) noexcept {
    static const auto real = Real<int (*)(const char*, const char*)>("rename");
    if (Refused(to) || Fails()) return -1;
    Step();
    return real(from, to);
}

extern "C" int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept {
    static const auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
    if (Refused(to) || Fails()) return -1;
    Step();
    // Noted only while changes are counted, as Step counts them: writers
    // on several threads leave the watch alone.
    if ((g_watch.killAt != 0 || g_watch.stopAt != 0) && EndsWith(to, kdx::staging::kDone))
        g_watch.doneStep = g_watch.steps;
    return real(fromDir, from, toDir, to);
}

extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) noexcept {
    static const auto real = Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    if (Refused(to) || Fails()) return -1;
    Step();
    return real(fromDir, from, toDir, to, flags);
}

extern "C" int unlink(const char* path) noexcept {
    static const auto real = Real<int (*)(const char*)>("unlink");
    if (Fails()) return -1;
    Step();
    return real(path);
}

extern "C" int unlinkat(int dir, const char* path, int flags) noexcept {
    static const auto real = Real<int (*)(int, const char*, int)>("unlinkat");
    if (Fails()) return -1;
    Step();
    StageRemoval(dir, path);
    return real(dir, path, flags);
}

extern "C" int rmdir(const char* path) noexcept {
    static const auto real = Real<int (*)(const char*)>("rmdir");
    if (Fails()) return -1;
    Step();
    return real(path);
}

extern "C" int remove(const char* path) noexcept {
    static const auto real = Real<int (*)(const char*)>("remove");
    if (Fails()) return -1;
    Step();
    return real(path);
}

extern "C" int mkdirat(int dir, const char* path, mode_t mode) noexcept {
    static const auto real = Real<int (*)(int, const char*, mode_t)>("mkdirat");
    if (Fails()) return -1;
    Step();
    return real(dir, path, mode);
}

extern "C" int fsync(int fd) {
    if (Fails()) return -1;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        if (g_watch.failDoneFlush && ::faccessat(fd, kdx::staging::kDone, F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
            g_watch.failDoneFlush = false;
            errno = EIO;
            return -1;
        }
        if (g_watch.folderFlushUnsupported) {
            errno = EINVAL;
            return -1;
        }
    }
    return 0;
}

extern "C" int fdatasync(int) { return Fails() ? -1 : 0; }

// A file system that keeps no flock (some network and user-space ones).
extern "C" int flock(int fd, int operation) noexcept {
    static const auto real = Real<int (*)(int, int)>("flock");
    if (const int error = g_flockError.load(); error != 0) {
        errno = error;
        return -1;
    }
    return real(fd, operation);
}

extern "C" int syncfs(int) noexcept { return Fails() ? -1 : 0; }

namespace {

// Waits for a folder's lock file: a poll on a watch of the folder (or, on
// a system that watches nothing, a bare timed poll).
std::atomic<int> g_lockFileWaits{0};

bool IsWatch(int fd) {
    char target[64] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    return n > 0 && std::strcmp(target, "anon_inode:inotify") == 0;
}

}  // namespace

extern "C" int poll(struct pollfd* fds, nfds_t count, int timeout) {
    static const auto real = Real<int (*)(struct pollfd*, nfds_t, int)>("poll");
    if (count == 0 || (count == 1 && IsWatch(fds[0].fd))) ++g_lockFileWaits;
    return real(fds, count, timeout);
}

namespace {

// ---- Sets of the test's own kind ----

// A set called s: its header s.hdr, its side file s.side and pictures
// s001.pic, s002.pic ...
bool TestMayHold(const std::string& set, const std::string& name) {
    if (name.size() <= set.size() || name.compare(0, set.size(), set) != 0) return false;
    const std::string rest = name.substr(set.size());
    if (rest == ".hdr" || rest == ".side") return true;
    // Three to five digits.
    if (rest.size() < 7 || rest.size() > 9 || rest.compare(rest.size() - 4, 4, ".pic") != 0) return false;
    return std::all_of(rest.begin(), rest.end() - 4, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// A set of the test's kind stands whole where its header stands: the
// header and the files of the set's names beside it.
std::optional<std::vector<std::string>> TestWholeSet(int folderFd, const std::string& set) {
    struct stat st {};
    if (::fstatat(folderFd, (set + ".hdr").c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    std::vector<std::string> names;
    if (!kdx::ForEachFolderEntry(folderFd, [&](const dirent& entry) {
            if (TestMayHold(set, entry.d_name)) names.emplace_back(entry.d_name);
        }))
        return std::nullopt;
    return names;
}

const kdx::FileSetKind& TestKind() {
    static const kdx::FileSetKind kind{"test-set", TestMayHold, TestWholeSet};
    return kind;
}

kdx::FileSetRule RuleOf(const std::string& set) {
    kdx::FileSetRule rule;
    rule.belongs = [set](const std::string& name) { return TestMayHold(set, name); };
    rule.isHeader = [](const std::string& name) { return EndsWith(name, ".hdr"); };
    return rule;
}

// Name -> bytes; a folder shows as "<folder>" with its entries under
// "name/", a link as "<link>" + target, each with its owner when not ours.
using Tree = std::map<std::string, std::string>;

void Add(Tree& tree, const fs::path& root, const fs::path& dir, bool owners = true) {
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = fs::relative(e.path(), root).string();
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        const std::string owner =
            !owners || st.st_uid == ::geteuid() ? "" : " owner " + std::to_string(st.st_uid);
        if (e.is_symlink()) {
            tree[name] = "<link>" + fs::read_symlink(e.path()).string() + owner;
        } else if (e.is_directory()) {
            tree[name] = "<folder>" + owner;
            Add(tree, root, e.path(), owners);
        } else if (st.st_size > (1 << 20)) {
            tree[name] = "<" + std::to_string(st.st_size) + " bytes>" + owner;
        } else {
            std::ifstream in(e.path(), std::ios::binary);
            tree[name] = std::string(std::istreambuf_iterator<char>(in), {}) + owner;
        }
    }
}

Tree TreeOf(const fs::path& dir, bool owners = true) {
    Tree tree;
    Add(tree, dir, dir, owners);
    return tree;
}

// The entries a user sees: hidden ones left out.
Tree Visible(const fs::path& dir) {
    Tree tree = TreeOf(dir);
    std::erase_if(tree, [](const auto& entry) { return entry.first[0] == '.'; });
    return tree;
}

std::string Names(const Tree& tree) {
    std::string text;
    for (const auto& [name, bytes] : tree) text += name + " ";
    return text;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void WriteTree(const fs::path& dir, const Tree& files) {
    for (const auto& [name, bytes] : files) WriteFile(dir / name, bytes);
}

Tree Merged(Tree a, const Tree& b) {
    a.insert(b.begin(), b.end());
    return a;
}

// Writes `files` through a staging folder of the set and commits it.
bool CommitSet(const fs::path& folder, const std::string& set, const Tree& files) {
    kdx::StagingFolder staging;
    if (!staging.Open(folder, set, TestKind())) return false;
    WriteTree(staging.Path(), files);
    return staging.Commit(RuleOf(set));
}

// The name in its folder of the staging folder a writer holds.
std::string StagingName(const kdx::StagingFolder& staging) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(staging.Path(), ec);
    return (ec ? staging.Path() : target).filename().string();
}

// Runs `work` in a forked child stopped before its `killAt`-th folder
// change (0: never); its exit status: kKilled when stopped there.
int InChild(int killAt, const std::function<void()>& work) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ResetWatch();
        g_watch.killAt = killAt;
        work();
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A staging folder of `set` as a writer that died leaves it: made by the
// real Open in a child that then ends without a word; its path.
fs::path LeftStaging(const fs::path& folder, const std::string& set, const Tree& staged = {}) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        kdx::StagingFolder staging;
        if (staging.Open(folder, set, TestKind())) {
            WriteTree(staging.Path(), staged);
            // The folder's own name, for the parent: the writer's path goes
            // through its descriptor.
            const std::string path = (folder / StagingName(staging)).string();
            (void)!::write(pipeFds[1], path.data(), path.size());
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string path;
    char block[256];
    ssize_t n;
    while ((n = ::read(pipeFds[0], block, sizeof block)) > 0) path.append(block, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    ::waitpid(pid, nullptr, 0);
    return path;
}

// The staging folders (hidden entries) of a folder.
std::vector<std::string> Hidden(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string()[0] == '.') names.push_back(e.path().filename().string());
    return names;
}

// A mark as the system writes it, into a folder made by hand.
void MarkAs(const fs::path& staging, const std::string& tag, const std::string& set) {
    WriteFile(staging / kdx::staging::kMark, kdx::staging::EncodeMark(tag, set, kdx::staging::Writer{}));
}

kdx::staging::FileIdentity IdentityOf(const fs::path& path) {
    kdx::staging::FileIdentity id;
    kdx::staging::IdentityAt(AT_FDCWD, path.string(), id);
    return id;
}

// Every test locks in a runtime folder of its own.
class StagingFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(runtime_.Path().empty());
        ASSERT_FALSE(dir_.Path().empty());
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        ::setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
        ResetWatch();
    }
    void TearDown() override {
        ResetWatch();
        if (hadOld_) {
            ::setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
    }

    kdx::test::TempFolder runtime_{"staging-runtime"};
    kdx::test::TempFolder dir_{"staging"};
    bool hadOld_ = false;
    std::string old_;
};

// A user's own files beside every set.
const Tree kNeighbours = {{"notes.txt", "the user's notes"}, {"rec2.hdr", "another recording"},
                          {"rec-1.pic", "a loose picture"}};
const Tree kOld = {{"rec.hdr", "old header"},  {"rec.side", "old side"},   {"rec001.pic", "old 1"},
                   {"rec002.pic", "old 2"},    {"rec003.pic", "old 3"}};
const Tree kNew = {{"rec.hdr", "new header"}, {"rec001.pic", "new 1"}};

// ---- What a recovery trusts ----

// Hidden folders that look like staging folders but are not ones this
// system made for this user and this kind stay as they are, whatever they
// hold; a staging folder a writer of the kind left behind goes.
TEST_F(StagingFolderTest, ARecoveryTouchesOnlyMarkedStagingFoldersOfItsUserAndKind) {
    const fs::path& d = dir_.Path();
    WriteTree(d, kOld);
    // A user's own folders.
    fs::create_directories(d / ".thesis.save.backup" / "figures");
    WriteFile(d / ".thesis.save.backup" / "chapter1.txt", "chapter one");
    WriteFile(d / ".thesis.save.backup" / "figures" / "plot.png", "plot");
    fs::create_directory(d / ".game.save.slot01");
    WriteFile(d / ".game.save.slot01" / "save.dat", "level 3");
    // Empty ones, named as staging folders of earlier versions were.
    for (const char* empty : {".game.save.slot02", ".rec.save.abcdef", ".x.save.123456"}) {
        fs::create_directory(d / empty);
        ::chmod((d / empty).c_str(), 0700);
    }
    // Named like one, holding a journal, never marked.
    fs::create_directory(d / ".rec.save.nomark");
    WriteFile(d / ".rec.save.nomark" / "rec.hdr", "staged");
    // Marked for another kind, for another set than its name says, or
    // open to others' writing.
    struct Marked {
        const char* folder;
        const char* tag;
        const char* set;
        mode_t mode;
    };
    for (const Marked& m : {Marked{".rec.save.kindxx", "other-kind", "rec", 0700},
                            Marked{".rec.save.namexx", "test-set", "take", 0700},
                            Marked{".rec.save.openxx", "test-set", "rec", 0775}}) {
        fs::create_directory(d / m.folder);
        MarkAs(d / m.folder, m.tag, m.set);
        WriteFile(d / m.folder / "rec.hdr", "staged");
        ::chmod((d / m.folder).c_str(), m.mode);
    }
    // A link to a marked staging folder elsewhere.
    kdx::test::TempFolder elsewhere("staging-elsewhere");
    fs::create_directory(elsewhere / ".rec.save.target");
    MarkAs(elsewhere / ".rec.save.target", "test-set", "rec");
    fs::create_directory_symlink(elsewhere / ".rec.save.target", d / ".rec.save.linkxx");
    // Another user's, marked right (only root can make one).
    if (::geteuid() == 0) {
        fs::create_directory(d / ".rec.save.userxx");
        ::chmod((d / ".rec.save.userxx").c_str(), 0700);
        MarkAs(d / ".rec.save.userxx", "test-set", "rec");
        ASSERT_EQ(::chown((d / ".rec.save.userxx").c_str(), 65534, 65534), 0);
    }
    const Tree before = TreeOf(d);
    const Tree target = TreeOf(elsewhere.Path());
    // One a writer of the kind left: the only one to go.
    const fs::path left = LeftStaging(d, "rec", {{"rec.hdr", "half written"}});
    ASSERT_FALSE(left.empty());

    kdx::RecoverFileSets(d, TestKind());
    EXPECT_EQ(TreeOf(d), before) << Names(TreeOf(d));
    EXPECT_EQ(TreeOf(elsewhere.Path()), target);
    // A save's own recovery leaves them the same.
    ASSERT_TRUE(CommitSet(d, "rec", kNew));
    Tree expected = before;
    for (const auto& [name, bytes] : kOld) expected.erase(name);
    EXPECT_EQ(TreeOf(d), Merged(expected, kNew)) << Names(TreeOf(d));
}

// Journals nobody wrote in a marked staging folder: each is refused whole
// and the folder with everything in it is left as it is.
TEST_F(StagingFolderTest, AForgedJournalMovesAndRemovesNothing) {
    using kdx::staging::Journal;
    struct Forged {
        const char* what;
        std::function<void(const fs::path& d, const fs::path& staging)> forge;
        bool overtaken = false;
    };
    const auto journal = [](const fs::path& staging, const Journal& j, const char* name = kdx::staging::kJournal) {
        WriteFile(staging / name, kdx::staging::EncodeJournal(j));
    };
    const std::vector<Forged> cases = {
        {"a user's file as one that came in",
         [&](const fs::path& d, const fs::path& s) {
             Journal j;
             j.incoming.push_back({"notes.txt", IdentityOf(d / "notes.txt")});
             journal(s, j);
         }},
        {"the user's header as one that left, a stray file in its place aside",
         [&](const fs::path& d, const fs::path& s) {
             fs::create_directory(s / kdx::staging::kOldFolder);
             WriteFile(s / kdx::staging::kOldFolder / "rec.hdr", "stray");
             Journal j;
             j.outgoing.push_back({"rec.hdr", IdentityOf(s / kdx::staging::kOldFolder / "rec.hdr")});
             journal(s, j);
         },
         true},
        {"names reaching out of the folder",
         [&](const fs::path& d, const fs::path& s) {
             Journal j;
             j.incoming.push_back({"../rec.hdr", IdentityOf(d / "rec.hdr")});
             journal(s, j);
         }},
        {"the staging folder's own entries",
         [&](const fs::path& d, const fs::path& s) {
             Journal j;
             j.incoming.push_back({kdx::staging::kMark, IdentityOf(s / kdx::staging::kMark)});
             journal(s, j);
         }},
        {"a journal and a done mark both",
         [&](const fs::path& d, const fs::path& s) {
             journal(s, Journal{});
             journal(s, Journal{}, kdx::staging::kDone);
         }},
        {"a journal of another format",
         [&](const fs::path& d, const fs::path& s) { WriteFile(s / kdx::staging::kJournal, std::string("kdx file set 1\0nnotes.txt\0end\0", 31)); }},
        {"a journal that links to a file elsewhere",
         [&](const fs::path& d, const fs::path& s) { fs::create_symlink(d / "notes.txt", s / kdx::staging::kJournal); }},
        {"a journal whose head counts millions of entries, 3 GB (sparse)",
         [&](const fs::path& d, const fs::path& s) {
             const int fd = ::open((s / kdx::staging::kJournal).c_str(), O_WRONLY | O_CREAT, 0600);
             ASSERT_GE(fd, 0);
             const std::string head("kdx file set 4\0" "40000000\0", 24);
             ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
             ASSERT_EQ(::ftruncate(fd, 3LL << 30), 0);
             ::close(fd);
         }},
        {"a journal of 3 GB (sparse)",
         [&](const fs::path& d, const fs::path& s) {
             const int fd = ::open((s / kdx::staging::kJournal).c_str(), O_WRONLY | O_CREAT, 0600);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::ftruncate(fd, 3LL << 30), 0);
             ::close(fd);
         }},
    };
    for (const Forged& f : cases) {
        SCOPED_TRACE(f.what);
        kdx::test::TempFolder folder("staging-forged");
        const fs::path& dd = folder.Path();
        WriteTree(dd, Merged(kNeighbours, kOld));
        const fs::path staging = LeftStaging(dd, "rec", {{"rec.hdr", "staged"}});
        ASSERT_FALSE(staging.empty());
        // The forger writes beside the real mark, and knows the user's files.
        f.forge(dd, staging);
        const Tree before = TreeOf(dd);
        // In a child, whose memory shows what the recovery read.
        const kdx::test::ChildPeak peak = kdx::test::RunInChild([&] {
            kdx::RecoverFileSets(dd, TestKind());
            return 0;
        });
        ASSERT_TRUE(peak.ran);
        EXPECT_LT(peak.growthKiB, 64 * 1024);
        // A journal that says the header left, with another header in its
        // place, reads as a commit cut short and then overtaken by a newer
        // save: the staging folder's files may go, none of the user's.
        Tree expected = before;
        if (f.overtaken)
            std::erase_if(expected, [&](const auto& e) { return e.first.rfind(staging.filename().string(), 0) == 0; });
        EXPECT_EQ(TreeOf(dd), expected) << Names(TreeOf(dd));
    }
}

// A journal reads back as written, names with spaces and every number at
// its largest included; the earlier form without stamps still reads, and
// an entry with a number too many or too few does not.
TEST(StagingJournalTest, AJournalReadsBackAsWrittenAndRefusesOtherShapes) {
    using namespace kdx::staging;
    Journal j;
    j.mark = {7, 0, 1, FileIdentity::kBirthTime, 9};
    JournalEntry header;
    header.name = "my take 2.hdr";
    header.id = {UINT64_MAX, INT64_MAX, INT64_MIN, FileIdentity::kGeneration, UINT64_MAX};
    header.bytesNoted = true;
    header.bytes = {UINT64_MAX, 1};
    header.header = true;
    JournalEntry picture{"my take 2001.pic", {1, 2, 3, FileIdentity::kNoStamp, 0}};
    picture.bytesNoted = true;
    picture.bytes = {5, 6};
    j.incoming = {picture, header};
    j.outgoing = {{"my take 2.hdr", {4, 5, 6, FileIdentity::kBirthTime, 8}}};
    Journal back;
    ASSERT_TRUE(DecodeJournal(EncodeJournal(j), back));
    ASSERT_EQ(back.incoming.size(), 2u);
    EXPECT_EQ(back.mark, j.mark);
    EXPECT_EQ(back.incoming[1].name, header.name);
    EXPECT_EQ(back.incoming[1].id, header.id);
    EXPECT_TRUE(back.incoming[1].bytesNoted);
    EXPECT_EQ(back.incoming[1].bytes, header.bytes);
    EXPECT_TRUE(back.incoming[1].header);
    EXPECT_TRUE(back.incoming[0].bytesNoted);
    EXPECT_EQ(back.incoming[0].bytes, picture.bytes);
    EXPECT_FALSE(back.incoming[0].header);
    EXPECT_EQ(back.digest, DigestKind::kXxh3_128);
    EXPECT_EQ(back.outgoing[0].id, j.outgoing[0].id);
    EXPECT_FALSE(back.outgoing[0].bytesNoted);
    // The form that noted headers' bytes alone, by FNV-1a: what it noted
    // is a header's.
    const std::string headersOnly("kdx file set 5\0" "1\0" "m7 0 1 0 0 0 0 0/.kdx-mark\0" "o4 5 6 0 0 1 8 9/rec.hdr\0" "end\0",
                                  73);
    ASSERT_TRUE(DecodeJournal(headersOnly, back));
    EXPECT_EQ(back.digest, DigestKind::kFnv1a128);
    EXPECT_TRUE(back.outgoing[0].header);
    EXPECT_EQ(back.outgoing[0].bytes, (kdx::Digest128{8, 9}));
    const std::string earlier("kdx file set 4\0" "1\0" "m7 0 1/.kdx-mark\0" "o4 5 6/my take 2.hdr\0" "end\0", 59);
    ASSERT_TRUE(DecodeJournal(earlier, back));
    EXPECT_EQ(back.outgoing[0].id, (FileIdentity{4, 5, 6, FileIdentity::kNoStamp, 0}));
    for (const char* entry : {"o4 5 6 0 0 0 0 0 1/rec.hdr", "o4 5 6 0 0 0 0 0/rec.hdr", "o4 5 6 0 0 0 0 0 0 0/rec.hdr",
                              "o4 5 6 3 0 0 0 0 0/rec.hdr", "o4 5 6 0 0 2 0 0 0/rec.hdr", "o4 5 6 0 0 0 0 0 2/rec.hdr",
                              "o4 5  6 0 0 0 0 0 0/rec.hdr"}) {
        SCOPED_TRACE(entry);
        std::string text("kdx file set 6\0" "1\0" "m7 0 1 0 0 0 0 0 0/.kdx-mark\0", 46);
        text += entry + std::string(1, '\0') + std::string("end", 4);
        // The first is the one shape that reads.
        EXPECT_EQ(DecodeJournal(text, back), std::string(entry) == "o4 5 6 0 0 0 0 0 1/rec.hdr");
    }
}

// How a file found stands to the one a journal noted: the same inode,
// stamp and size make it that file only where the folder kept its numbers
// and the file has a stamp of the kind noted; an identity that differs
// proves nothing by itself (a copy put back holds the same bytes), nor
// does an inode number alone: the file is told as in a copy, by its size
// and the bytes noted.
TEST(StagingJournalTest, AnInodeNumberCountsOnlyWithAMatchingStamp) {
    using namespace kdx::staging;
    using M = Match;
    const kdx::Digest128 bytes{11, 12}, otherBytes{13, 14};
    JournalEntry header;
    header.name = "rec.hdr";
    header.id = {100, 50, 5000000000, FileIdentity::kBirthTime, 77};
    header.bytesNoted = true;
    header.bytes = bytes;
    JournalEntry picture = header;
    picture.name = "rec001.pic";
    picture.bytesNoted = false;
    JournalEntry bare = header;  // noted on a disk without stamps
    bare.id.stampKind = FileIdentity::kNoStamp;
    bare.id.stamp = 0;
    struct Case {
        const char* what;
        const JournalEntry* then;
        FileIdentity now;
        bool inodesKept;
        const kdx::Digest128* nowBytes;
        M expected;
    };
    const Case cases[] = {
        {"the same inode, stamp and size", &header, {100, 50, 9, FileIdentity::kBirthTime, 77}, true, nullptr, M::Yes},
        {"a reused inode: another stamp, other bytes", &header, {100, 50, 9, FileIdentity::kBirthTime, 78}, true,
         &otherBytes, M::No},
        {"another inode, the same stamp, other bytes", &header, {101, 50, 9, FileIdentity::kBirthTime, 77}, true,
         &otherBytes, M::No},
        {"a copy put back: another inode and stamp, its bytes", &header, {102, 50, 9, FileIdentity::kBirthTime, 90},
         true, &bytes, M::Yes},
        {"another inode, bytes not read", &header, {102, 50, 9, FileIdentity::kBirthTime, 90}, true, nullptr,
         M::Unsure},
        {"another inode, another size", &header, {102, 51, 9, FileIdentity::kBirthTime, 90}, true, &bytes, M::No},
        {"a picture put back as a copy, its time kept", &picture, {102, 50, 5000000000, FileIdentity::kBirthTime, 90},
         true, nullptr, M::Unsure},
        {"numbers not kept: renumbered, its bytes", &header, {5, 50, 9, FileIdentity::kBirthTime, 1}, false, &bytes,
         M::Yes},
        {"no stamp, an equal number, other bytes", &bare, {100, 50, 5000000000, FileIdentity::kNoStamp, 0}, true,
         &otherBytes, M::No},
        {"no stamp, another number, its bytes", &bare, {3, 50, 9, FileIdentity::kNoStamp, 0}, true, &bytes, M::Yes},
        {"no stamp, bytes not read", &bare, {3, 50, 9, FileIdentity::kNoStamp, 0}, true, nullptr, M::Unsure},
        {"another size", &bare, {100, 51, 5000000000, FileIdentity::kNoStamp, 0}, true, &bytes, M::No},
        {"a picture in a copy, its time within 2 s", &picture, {9, 50, 6000000000, FileIdentity::kNoStamp, 0}, false,
         nullptr, M::Yes},
        {"a picture in a copy, touched", &picture, {9, 50, 9000000000, FileIdentity::kNoStamp, 0}, false, nullptr,
         M::Unsure},
        {"a picture of another number, no stamp", &picture, {9, 50, 5000000000, FileIdentity::kNoStamp, 0}, true,
         nullptr, M::Yes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MatchFile(c.now, *c.then, c.inodesKept, c.nowBytes), c.expected);
    }
}

// ---- Kills ----

// A commit over an earlier set killed before each of its folder changes,
// then recoveries killed before each of theirs, then one that runs
// through: the folder holds the earlier set or the new one exactly, the
// user's files beside them, nothing else; and once a kill leaves the new
// set, every later one does.
TEST_F(StagingFolderTest, KillsDuringACommitAndItsRecoveriesLeaveOneSetWhole) {
    const Tree old = Merged(kNeighbours, kOld), neu = Merged(kNeighbours, kNew);
    bool newSeen = false;
    int commitSteps = 0;
    for (int k = 1;; ++k) {
        SCOPED_TRACE(testing::Message() << "commit killed before change " << k);
        kdx::test::TempFolder folder("staging-kill");
        const fs::path& d = folder.Path();
        WriteTree(d, old);
        const int commit = InChild(k, [&] { CommitSet(d, "rec", kNew); });
        ASSERT_TRUE(commit == kKilled || commit == 0) << commit;
        if (commit == 0) {
            EXPECT_EQ(TreeOf(d), neu) << Names(TreeOf(d));
            commitSteps = k - 1;
            break;
        }
        // Every recovery killed at each of its changes, each over the same
        // cut commit made again (a copy of a folder would give its files
        // other identities).
        for (int m = 1;; ++m) {
            SCOPED_TRACE(testing::Message() << "recovery killed before change " << m);
            kdx::test::TempFolder again("staging-kill-again");
            const fs::path& a = again.Path();
            WriteTree(a, old);
            ASSERT_EQ(InChild(k, [&] { CommitSet(a, "rec", kNew); }), kKilled);
            const int recovery = InChild(m, [&] { kdx::RecoverFileSets(a, TestKind()); });
            ASSERT_TRUE(recovery == kKilled || recovery == 0) << recovery;
            kdx::RecoverFileSets(a, TestKind());
            const Tree after = TreeOf(a);
            EXPECT_TRUE(after == old || after == neu) << Names(after);
            if (after == neu) newSeen = true;
            if (newSeen) {
                EXPECT_EQ(after, neu) << Names(after);
            }
            if (recovery == 0 || HasFailure()) break;
        }
        if (HasFailure()) break;
    }
    EXPECT_GT(commitSteps, 0);
}

// Several recoveries in a row each killed at a random change of theirs,
// after a commit killed at a random change: the last recovery leaves one
// set whole. Seeded; the seed shows with a failure.
TEST_F(StagingFolderTest, RepeatedKilledRecoveriesLeaveOneSetWhole) {
    const Tree old = Merged(kNeighbours, kOld), neu = Merged(kNeighbours, kNew);
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    for (int round = 0; round < 60; ++round) {
        kdx::test::TempFolder folder("staging-rounds");
        const fs::path& d = folder.Path();
        WriteTree(d, old);
        std::ostringstream path;
        const int k = std::uniform_int_distribution<int>(1, 30)(random);
        path << "commit " << k;
        InChild(k, [&] { CommitSet(d, "rec", kNew); });
        const int kills = std::uniform_int_distribution<int>(1, 4)(random);
        for (int i = 0; i < kills; ++i) {
            const int m = std::uniform_int_distribution<int>(1, 12)(random);
            path << ", recovery " << m;
            InChild(m, [&] { kdx::RecoverFileSets(d, TestKind()); });
        }
        kdx::RecoverFileSets(d, TestKind());
        const Tree after = TreeOf(d);
        ASSERT_TRUE(after == old || after == neu) << "killed at " << path.str() << ": " << Names(after);
    }
}

// ---- Flushes ----

// A file system that cannot flush a folder has nothing to flush: the
// commit holds. A failed commit whose files all went back answers so and
// leaves no copy behind; so does one whose done mark could not be flushed.
TEST_F(StagingFolderTest, FlushesTheFileSystemRefusesOrFails) {
    struct Case {
        const char* what;
        bool unsupported;
        const char* refuse;
        bool failDone;
        bool answer;
    };
    const Case cases[] = {
        {"folder flush unsupported", true, "", false, true},
        {"folder flush unsupported, a move refused", true, ".side", false, false},
        {"the done mark's flush fails", false, "", true, false},
        {"folder flush unsupported, the done mark's flush fails", true, "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kdx::test::TempFolder folder("staging-flush");
        const fs::path& d = folder.Path();
        WriteTree(d, Merged(kNeighbours, kOld));
        ResetWatch();
        g_watch.folderFlushUnsupported = c.unsupported;
        g_watch.refuseRenameTo = c.refuse;
        g_watch.failDoneFlush = c.failDone;
        const bool answer = CommitSet(d, "rec", kNew);
        ResetWatch();
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(TreeOf(d), Merged(kNeighbours, c.answer ? kNew : kOld)) << Names(TreeOf(d));
    }
}

// ---- Names ----

TEST_F(StagingFolderTest, NamesThatLeaveTheFolderOrAreTheSystemsOwnAreRefused) {
    const fs::path& d = dir_.Path();
    WriteTree(d, kNeighbours);
    const Tree before = TreeOf(d);
    for (const std::string& set : {std::string("a/b"), std::string("/rec"), std::string("."), std::string(".."),
                                   std::string(".kdx-take"), std::string(".kdx-"), std::string("re\0c", 4)}) {
        SCOPED_TRACE(set);
        kdx::StagingFolder staging;
        EXPECT_FALSE(staging.Open(d, set, TestKind()));
        EXPECT_TRUE(staging.Path().empty());
        EXPECT_EQ(TreeOf(d), before);
    }
    for (const std::string& set : {std::string(""), std::string(".take"), std::string("take.kdx-")}) {
        SCOPED_TRACE(set);
        kdx::StagingFolder staging;
        EXPECT_TRUE(staging.Open(d, set, TestKind()));
    }
    EXPECT_EQ(TreeOf(d), before);
    // A set whose own files take names up to the limit: its staging folder
    // needs no longer one.
    const std::string longest(NAME_MAX - std::strlen("00001.pic"), 'r');
    const Tree set = {{longest + ".hdr", "header"}, {longest + "00001.pic", "picture"}};
    EXPECT_TRUE(CommitSet(d, longest, set));
    EXPECT_EQ(TreeOf(d), Merged(before, set)) << Names(TreeOf(d));
}

// A commit of a file the kind does not give the set, coming in or leaving,
// is refused before anything moves.
TEST_F(StagingFolderTest, ACommitOfAFileOutsideTheSetIsRefusedBeforeAnyMove) {
    struct Case {
        const char* what;
        Tree staged;
        std::function<bool(const std::string&)> belongs;
    };
    const Case cases[] = {
        {"staged", Merged(kNew, {{"notes.txt", "mine now"}}), nullptr},
        {"leaving", kNew, [](const std::string& n) { return TestMayHold("rec", n) || n == "notes.txt"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kdx::test::TempFolder folder("staging-refuse");
        const fs::path& d = folder.Path();
        WriteTree(d, Merged(kNeighbours, kOld));
        kdx::StagingFolder staging;
        ASSERT_TRUE(staging.Open(d, "rec", TestKind()));
        WriteTree(staging.Path(), c.staged);
        kdx::FileSetRule rule = RuleOf("rec");
        if (c.belongs) rule.belongs = c.belongs;
        ResetWatch();
        g_watch.killAt = -1;  // counts, never stops
        EXPECT_FALSE(staging.Commit(rule));
        EXPECT_EQ(g_watch.steps, 0);
        ResetWatch();
        staging.Discard();
        EXPECT_EQ(TreeOf(d), Merged(kNeighbours, kOld)) << Names(TreeOf(d));
    }
}

// ---- Failures ----

// A commit of kNew over kOld beside the user's files, in a folder of its
// own, with the k-th call the test watches failing, for k = 1 on until the
// work makes fewer than k of them: the commit's answer is what the folder
// shows at once and what a recovery then keeps, the earlier set or the new
// one exactly, with nothing of the commit's left behind. `arm` plans the
// failure, `made` counts the watched calls since, `prepare` adds to the
// folder first; with `fromOpen` the failure may also come in Open and the
// recovery it runs. The calls the last run made.
int FailEachCall(const std::function<void(int k)>& arm, const std::function<int()>& made,
                 const std::function<void(const fs::path&)>& prepare, bool fromOpen) {
    const Tree old = Merged(kNeighbours, kOld), neu = Merged(kNeighbours, kNew);
    int calls = 0;
    for (int k = 1;; ++k) {
        SCOPED_TRACE(testing::Message() << "failing at call " << k);
        kdx::test::TempFolder folder("staging-fail");
        const fs::path& d = folder.Path();
        WriteTree(d, old);
        prepare(d);
        bool answer = false;
        {
            ResetWatch();
            if (fromOpen) arm(k);
            kdx::StagingFolder staging;
            const bool opened = staging.Open(d, "rec", TestKind());
            EXPECT_TRUE(opened || fromOpen);
            if (opened) {
                WriteTree(staging.Path(), kNew);
                if (!fromOpen) arm(k);
                answer = staging.Commit(RuleOf("rec"));
            }
            // The writer goes, as a save's does, its clean-up still on the
            // failing disk.
        }
        calls = made();
        ResetWatch();
        EXPECT_EQ(Visible(d), answer ? neu : old) << Names(TreeOf(d));
        kdx::RecoverFileSets(d, TestKind());
        EXPECT_EQ(TreeOf(d), answer ? neu : old) << Names(TreeOf(d));
        // Past the last call nothing failed: the commit held.
        if (calls < k) {
            EXPECT_TRUE(answer);
            break;
        }
        if (::testing::Test::HasFailure()) break;
    }
    return calls;
}

// A disk that fails (EIO) or fills up (ENOSPC) at any one operation of a
// commit or of its clean-up.
TEST_F(StagingFolderTest, AFailureAtAnyOperationOfACommitOrItsCleanUpIsAnsweredAsARecoveryKeepsIt) {
    for (const int error : {EIO, ENOSPC}) {
        SCOPED_TRACE(std::strerror(error));
        const int operations = FailEachCall(
            [&](int k) {
                g_watch.failAt = k;
                g_watch.failError = error;
            },
            [] { return g_watch.operations; }, [](const fs::path&) {}, false);
        EXPECT_GT(operations, 10);
        if (HasFailure()) return;
    }
}

// ---- Copies and other disks ----

// Runs a program and waits for it; its exit status, -1 when it could not
// run.
int RunProgram(const std::vector<std::string>& argv) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A commit killed before each of its folder changes, its folder then
// copied whole (`cp -a`: every file a new inode, the times kept): the
// copy's recovery leaves the earlier set or the new one exactly.
TEST_F(StagingFolderTest, ACommitCutShortRecoversInACopyOfItsFolder) {
    const Tree old = Merged(kNeighbours, kOld), neu = Merged(kNeighbours, kNew);
    int oldSeen = 0, newSeen = 0;
    for (int k = 1;; ++k) {
        SCOPED_TRACE(testing::Message() << "commit killed before change " << k);
        kdx::test::TempFolder folder("staging-copy");
        const fs::path d = folder / "shots";
        fs::create_directory(d);
        WriteTree(d, old);
        const int commit = InChild(k, [&] { CommitSet(d, "rec", kNew); });
        if (commit == 0) break;
        ASSERT_EQ(commit, kKilled);
        const fs::path copy = folder / "copy";
        ASSERT_EQ(RunProgram({"cp", "-a", d.string(), copy.string()}), 0);
        kdx::RecoverFileSets(copy, TestKind());
        const Tree after = TreeOf(copy);
        EXPECT_TRUE(after == old || after == neu) << Names(after);
        (after == old ? oldSeen : newSeen)++;
        if (HasFailure()) break;
    }
    // Cut before and after the commit's turning point.
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(newSeen, 0);
}

// A commit killed before each of its folder changes in a folder below
// `base`, then, before the recovery, the times or mode of the set's files
// changed, a user attribute set, or the folder copied with new numbers and
// times: the recovery ends as it ends with the folder left alone, the
// earlier set or the new one exactly, and nothing is removed on a doubt.
bool IsRecFile(const std::string& name) { return TestMayHold("rec", name); }
bool IsRecPicture(const std::string& name) { return IsRecFile(name) && name.size() > 4 && name.ends_with(".pic"); }

// The changes by hand a recovery meets: times, modes and attributes, and
// files put back with their own bytes under new inodes.
std::vector<kdx::test::FolderChange> HandChanges() {
    std::vector<kdx::test::FolderChange> changes = kdx::test::MetadataChanges("rec.hdr");
    for (kdx::test::FolderChange& change : kdx::test::CopyChanges("rec.hdr", IsRecFile, IsRecPicture))
        changes.push_back(std::move(change));
    return changes;
}

void ExpectChangesEndAsTheCutAlone(const fs::path& base) {
    const Tree old = Merged(kNeighbours, kOld), neu = Merged(kNeighbours, kNew);
    std::vector<kdx::test::FolderChange> changes = HandChanges();
    changes.push_back({"the folder copied, new numbers and times", nullptr});
    int oldSeen = 0, newSeen = 0, round = 0;
    const auto fresh = [&] {
        const fs::path d = base / ("round" + std::to_string(++round));
        fs::create_directory(d);
        WriteTree(d, old);
        return d;
    };
    for (int k = 1;; ++k) {
        SCOPED_TRACE(testing::Message() << "commit killed before change " << k);
        const fs::path alone = fresh();
        const int commit = InChild(k, [&] { CommitSet(alone, "rec", kNew); });
        if (commit == 0) break;
        ASSERT_EQ(commit, kKilled);
        kdx::RecoverFileSets(alone, TestKind());
        const Tree expected = TreeOf(alone);
        ASSERT_TRUE(expected == old || expected == neu) << Names(expected);
        (expected == old ? oldSeen : newSeen)++;
        for (const kdx::test::FolderChange& change : changes) {
            SCOPED_TRACE(change.what);
            const fs::path d = fresh();
            ASSERT_EQ(InChild(k, [&] { CommitSet(d, "rec", kNew); }), kKilled);
            fs::path recovered = d;
            if (change.make) {
                ASSERT_TRUE(change.make(d));
            } else {
                recovered = d.string() + "-copy";
                ASSERT_TRUE(kdx::test::CopyWithNewTimes(d, recovered));
            }
            kdx::RecoverFileSets(recovered, TestKind());
            EXPECT_EQ(TreeOf(recovered), expected) << Names(TreeOf(recovered));
        }
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(newSeen, 0);
}

// Where files have birth times (ext4 here; tmpfs too).
TEST_F(StagingFolderTest, AChangeOfTimesModeOrPlaceAfterACommitCutShortEndsAsTheCutAlone) {
    ExpectChangesEndAsTheCutAlone(dir_.Path());
    struct statfs fs {};
    if (::statfs("/dev/shm", &fs) == 0 && fs.f_type == TMPFS_MAGIC && !HasFailure()) {
        kdx::test::TempFolder shm("staging-shm");
        const fs::path base = fs::path("/dev/shm") / shm.Path().filename();
        fs::create_directory(base);
        ExpectChangesEndAsTheCutAlone(base);
        fs::remove_all(base);
    }
}

// On ext2 with 128-byte inodes, which keep no birth time: the inode's
// generation tells a file.
TEST_F(StagingFolderTest, OnADiskWithoutBirthTimesAChangeOfTimesEndsAsTheCutAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a disk image needs root";
    kdx::test::TempFolder work("staging-ext2");
    const fs::path image = work / "disk.img", mount = work / "disk";
    fs::create_directory(mount);
    {
        std::ofstream(image).close();
        fs::resize_file(image, 16 << 20);
    }
    if (RunProgram({"mkfs.ext2", "-q", "-F", "-I", "128", image.string()}) != 0) GTEST_SKIP() << "no mkfs.ext2";
    if (RunProgram({"mount", "-o", "loop", image.string(), mount.string()}) != 0) GTEST_SKIP() << "no loop device";
    struct Unmount {
        fs::path mount;
        ~Unmount() { RunProgram({"umount", mount.string()}); }
    } unmount{mount};
    kdx::staging::FileIdentity id;
    WriteFile(mount / "probe", "probe");
    ASSERT_TRUE(kdx::staging::IdentityAt(AT_FDCWD, (mount / "probe").string(), id));
    ASSERT_EQ(id.stampKind, kdx::staging::FileIdentity::kGeneration);
    ExpectChangesEndAsTheCutAlone(mount);
}

// Where nothing tells a file of the set whose times changed (a journal of
// the earlier form, without the headers' bytes, in a folder copied with
// new times), the recovery moves and removes nothing it cannot tell: every
// file stays, the staging folder with it, and the set is named unsettled;
// a save of that set is refused, the files as they were.
TEST_F(StagingFolderTest, AFileThatCannotBeToldIsKeptWithItsStagingFolder) {
    const fs::path& d = dir_.Path();
    WriteTree(d, Merged(kNeighbours, {{"rec.hdr", "newer header"}, {"rec001.pic", "newer 1"}}));
    const fs::path staging = LeftStaging(d, "rec");
    ASSERT_FALSE(staging.empty());
    // A commit cut short with every move made: the earlier header aside,
    // the new ones in. Its journal of the earlier form notes times only.
    const fs::path aside = staging / kdx::staging::kOldFolder;
    fs::create_directory(aside);
    WriteFile(aside / "rec.hdr", "older header");
    kdx::staging::Journal j;
    j.mark = IdentityOf(staging / kdx::staging::kMark);
    j.incoming.push_back({"rec001.pic", IdentityOf(d / "rec001.pic")});
    j.incoming.push_back({"rec.hdr", IdentityOf(d / "rec.hdr")});
    j.outgoing.push_back({"rec.hdr", IdentityOf(aside / "rec.hdr")});
    std::string text = kdx::staging::EncodeJournal(j);
    // The same journal in the form without stamps: three numbers an entry.
    std::string earlier;
    {
        std::vector<std::string> fields;
        ASSERT_TRUE(kdx::SplitFields(text, fields));
        for (size_t i = 0; i < fields.size(); ++i) {
            std::string f = fields[i];
            if (i == 0) f = "kdx file set 4";
            const size_t slash = f.find('/');
            if (i >= 2 && slash != std::string::npos) {
                size_t space = 0;
                for (int n = 0; n < 3 && space != std::string::npos; ++n) space = f.find(' ', space + 1);
                f = f.substr(0, space) + f.substr(slash);
            }
            earlier += f + '\0';
        }
    }
    WriteFile(staging / kdx::staging::kJournal, earlier);
    kdx::staging::Journal read;
    ASSERT_TRUE(kdx::staging::DecodeJournal(earlier, read));
    ASSERT_EQ(read.incoming.size(), 2u);
    ASSERT_FALSE(read.incoming[1].bytesNoted);
    // The new header's times changed: nothing tells it now.
    ASSERT_TRUE(kdx::test::ShiftTimes(d / "rec.hdr", -3600));
    // Without stamps, as on a disk that keeps none.
    kdx::test::TempFolder copies("staging-untold");
    const fs::path copy = copies / "copy";
    ASSERT_TRUE(kdx::test::CopyWithNewTimes(d, copy));
    const Tree before = TreeOf(copy);
    std::vector<kdx::UnsettledSet> unsettled;
    kdx::RecoverFileSets(copy, TestKind(), &unsettled);
    ASSERT_EQ(unsettled.size(), 1u);
    EXPECT_EQ(unsettled[0].setName, "rec");
    EXPECT_EQ(unsettled[0].stagingName, staging.filename().string());
    EXPECT_FALSE(unsettled[0].untouchable);
    EXPECT_EQ(TreeOf(copy), before) << Names(TreeOf(copy));
    kdx::StagingFolder again;
    EXPECT_FALSE(again.Open(copy, "rec", TestKind()));
    EXPECT_EQ(TreeOf(copy), before) << Names(TreeOf(copy));
    // Another set of the folder saves as ever.
    EXPECT_TRUE(CommitSet(copy, "take", {{"take.hdr", "take"}}));
}

// An exFAT disk (the kind a camera's removable disk carries), through the
// user-space exFAT driver on a loop device: inode numbers made afresh at
// each mount, no birth time or generation, every folder shown 0777. A
// commit killed before each of its changes, the disk taken out and put
// back, then a recovery: one set whole; the same cut with every file
// touched and recovered before the disk went out ends the same.
TEST_F(StagingFolderTest, ACommitCutShortOnAnExfatDiskRecoversAfterTheDiskIsMountedAgain) {
    kdx::test::ExfatDisk disk;
    if (!disk.Why().empty()) GTEST_SKIP() << disk.Why();
    const fs::path mount = disk.Path();
    struct stat st {};
    ASSERT_EQ(::stat(mount.c_str(), &st), 0);
    ASSERT_EQ(st.st_mode & 0777, 0777u) << "the mount makes every folder 0777";

    const Tree old = Merged(kNeighbours, kOld), neu = Merged(kNeighbours, kNew);
    int oldSeen = 0, newSeen = 0;
    for (int k = 1;; ++k) {
        SCOPED_TRACE(testing::Message() << "commit killed before change " << k);
        const fs::path d = mount / ("shots" + std::to_string(k));
        fs::create_directory(d);
        WriteTree(d, old);
        const int commit = InChild(k, [&] { CommitSet(d, "rec", kNew); });
        if (commit == 0) {
            EXPECT_EQ(TreeOf(d, false), neu);
            break;
        }
        ASSERT_EQ(commit, kKilled);
        // The same cut, then every file the user sees touched, recovered
        // in this mount: the numbers kept, no stamp to tell a file by.
        const fs::path touched = mount / ("touched" + std::to_string(k));
        fs::create_directory(touched);
        WriteTree(touched, old);
        ASSERT_EQ(InChild(k, [&] { CommitSet(touched, "rec", kNew); }), kKilled);
        for (const fs::path& file : kdx::test::FilesOf(touched, false)) ASSERT_TRUE(kdx::test::ShiftTimes(file, 3600));
        kdx::RecoverFileSets(touched, TestKind());
        // Out and in again: every file gets a new number.
        ASSERT_TRUE(disk.Remount());
        kdx::RecoverFileSets(d, TestKind());
        const Tree after = TreeOf(d, false);
        EXPECT_TRUE(after == old || after == neu) << Names(after);
        EXPECT_EQ(TreeOf(touched, false), after) << Names(TreeOf(touched, false));
        (after == old ? oldSeen : newSeen)++;
        if (HasFailure()) break;
    }
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(newSeen, 0);
}

// On that disk, a commit killed before each of its changes with the disk
// taken out and put back before the commit and after it: the commit and
// the recovery that follows each look up the staging folder and its mark
// before any other file, so the mark may get back the number the journal
// noted while every other file is numbered anew. The recovery, alone or
// run by the save of another set into the folder, ends as the same cut
// does with the disk left in.
TEST_F(StagingFolderTest, ACommitCutShortOnAnExfatDiskTakenOutAroundItEndsAsWithTheDiskLeftIn) {
    kdx::test::ExfatDisk disk;
    if (!disk.Why().empty()) GTEST_SKIP() << disk.Why();
    const Tree old = Merged(kNeighbours, kOld), neu = Merged(kNeighbours, kNew);
    const Tree take = {{"take.hdr", "another title"}};
    int oldSeen = 0, newSeen = 0;
    for (int k = 1;; ++k) {
        SCOPED_TRACE(testing::Message() << "commit killed before change " << k);
        const fs::path left = disk / ("left" + std::to_string(k));
        fs::create_directory(left);
        WriteTree(left, old);
        const int commit = InChild(k, [&] { CommitSet(left, "rec", kNew); });
        if (commit == 0) break;
        ASSERT_EQ(commit, kKilled);
        kdx::RecoverFileSets(left, TestKind());
        const Tree expected = TreeOf(left, false);
        ASSERT_TRUE(expected == old || expected == neu) << Names(expected);
        (expected == old ? oldSeen : newSeen)++;
        for (const bool anotherFirst : {false, true}) {
            SCOPED_TRACE(anotherFirst ? "another title saved first" : "recovered alone");
            const fs::path d = disk / ("out" + std::to_string(k) + (anotherFirst ? "b" : "a"));
            fs::create_directory(d);
            WriteTree(d, old);
            ASSERT_TRUE(disk.Remount());
            ASSERT_EQ(InChild(k, [&] { CommitSet(d, "rec", kNew); }), kKilled);
            ASSERT_TRUE(disk.Remount());
            Tree after;
            if (anotherFirst) {
                ASSERT_TRUE(CommitSet(d, "take", take));
                after = TreeOf(d, false);
                EXPECT_EQ(after.count("take.hdr"), 1u);
                after.erase("take.hdr");
            } else {
                kdx::RecoverFileSets(d, TestKind());
                after = TreeOf(d, false);
            }
            EXPECT_EQ(after, expected) << Names(after);
        }
        if (HasFailure()) break;
    }
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(newSeen, 0);
}

// A folder with a commit cut short before each of its changes, copied onto
// such a disk and back, keeping the disk's modes (cp -a: every folder
// 0777) or under the umask of a user with a group of their own (cp -r,
// umask 002: 0775): the staging folder comes back wider than it was made,
// yet no wider than the folder it stands in, and is still the user's. The
// copy's recovery ends as the original's, no hidden folder left.
TEST_F(StagingFolderTest, AFolderCutShortCopiedOntoAnExfatDiskAndBackEndsAsTheOriginal) {
    kdx::test::ExfatDisk disk;
    if (!disk.Why().empty()) GTEST_SKIP() << disk.Why();
    const Tree old = Merged(kNeighbours, kOld), neu = Merged(kNeighbours, kNew);
    struct Back {
        const char* what;
        const char* how;
        const char* umask;
        mode_t mode;  // the staging folder's, once back
    };
    const Back backs[] = {{"back with cp -a", "-a", "022", 0777}, {"back with cp -r under umask 002", "-r", "002", 0775}};
    int oldSeen = 0, newSeen = 0, widened = 0;
    for (int k = 1;; ++k) {
        SCOPED_TRACE(testing::Message() << "commit killed before change " << k);
        const fs::path alone = dir_ / ("alone" + std::to_string(k));
        const fs::path d = dir_ / ("shots" + std::to_string(k));
        for (const fs::path& f : {alone, d}) {
            fs::create_directory(f);
            WriteTree(f, old);
        }
        const int commit = InChild(k, [&] { CommitSet(alone, "rec", kNew); });
        if (commit == 0) break;
        ASSERT_EQ(commit, kKilled);
        ASSERT_EQ(InChild(k, [&] { CommitSet(d, "rec", kNew); }), kKilled);
        kdx::RecoverFileSets(alone, TestKind());
        const Tree expected = TreeOf(alone, false);
        ASSERT_TRUE(expected == old || expected == neu) << Names(expected);
        (expected == old ? oldSeen : newSeen)++;
        const fs::path onDisk = disk / d.filename().string();
        ASSERT_TRUE(kdx::test::CopyFolder(d, onDisk, "-r"));
        for (const Back& b : backs) {
            SCOPED_TRACE(b.what);
            const fs::path back = dir_ / (d.filename().string() + "-" + b.how + b.umask);
            ASSERT_TRUE(kdx::test::CopyFolder(onDisk, back, b.how, b.umask));
            for (const std::string& hidden : Hidden(back)) {
                struct stat st {};
                ASSERT_EQ(::stat((back / hidden).c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 0777, b.mode) << hidden;
                ++widened;
            }
            kdx::RecoverFileSets(back, TestKind());
            EXPECT_EQ(TreeOf(back, false), expected) << Names(TreeOf(back, false));
        }
        if (HasFailure()) break;
    }
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(newSeen, 0);
    EXPECT_GT(widened, 0);
}

// The kill point of a commit of kNew over kOld at which the earlier
// header is aside and no new one in: found in a folder of its own.
int KillWithTheHeaderAside(const fs::path& base) {
    for (int k = 1; k < 40; ++k) {
        const fs::path probe = base / ("probe" + std::to_string(k));
        fs::create_directory(probe);
        WriteTree(probe, Merged(kNeighbours, kOld));
        if (InChild(k, [&] { CommitSet(probe, "rec", kNew); }) != kKilled) return 0;
        const bool aside = !fs::exists(probe / "rec.hdr");
        fs::remove_all(probe);
        if (aside) return k;
    }
    return 0;
}

// Whose a staging folder is, by its modes and the folder's: a commit cut
// short with the earlier header aside, then the staging folder's and the
// folder's modes (and owners) set as a copy, a user or another user may
// leave them. The user's own is recovered (the earlier set back, nothing
// hidden left). One others may write into who may not change the folder
// anyway is left as it is: the recovery names the set unsettled with the
// hidden folder, and a save of the set is refused with a text naming it;
// another user's is left as it is and named to nobody. Another set of the
// folder saves either way.
TEST_F(StagingFolderTest, AStagingFolderIsTheUsersWhereNobodyElseMayWriteIntoItWhoMayNotChangeTheFolder) {
    const int k = KillWithTheHeaderAside(dir_.Path());
    ASSERT_GT(k, 0);
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* what;
        mode_t folder;
        mode_t staging;
        bool otherGroup;  // the staging folder's group is not the folder's (root only)
        bool otherUser;   // the staging folder is another user's (root only)
        bool recovered;
    };
    const Case cases[] = {
        {"0700 in a 0755 folder", 0755, 0700, false, false, true},
        {"0775 in a 0775 folder", 0775, 0775, false, false, true},
        {"0777 in a 0777 folder", 0777, 0777, false, false, true},
        {"0757 in a 0757 folder", 0757, 0757, false, false, true},
        {"0775 in a 0757 folder", 0757, 0775, false, false, true},
        {"0700 in a sticky 01777 folder", 01777, 0700, false, false, true},
        {"0775 in a 0755 folder", 0755, 0775, false, false, false},
        {"0777 in a 0775 folder", 0775, 0777, false, false, false},
        {"0775 of another group in a 0775 folder", 0775, 0775, true, false, false},
        {"0775 in a sticky 01777 folder", 01777, 0775, false, false, false},
        {"0777 in a sticky 01777 folder", 01777, 0777, false, false, false},
        {"another user's 0700 in a sticky 01777 folder", 01777, 0700, false, true, false},
        {"another user's 0777 in a 0777 folder", 0777, 0777, false, true, false},
    };
    const Tree old = Merged(kNeighbours, kOld);
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if ((c.otherGroup || c.otherUser) && !root) continue;
        const fs::path d = dir_ / ("case" + std::to_string(++round));
        fs::create_directory(d);
        WriteTree(d, old);
        ASSERT_EQ(InChild(k, [&] { CommitSet(d, "rec", kNew); }), kKilled);
        const std::vector<std::string> hidden = Hidden(d);
        ASSERT_EQ(hidden.size(), 1u);
        const fs::path staging = d / hidden[0];
        if (c.otherUser) {
            ASSERT_EQ(kdx::test::ExfatDisk::Run({"chown", "-R", "65534:65534", staging.string()}), 0);
        }
        if (c.otherGroup) {
            ASSERT_EQ(::chown(staging.c_str(), static_cast<uid_t>(-1), 65534), 0);
        }
        ASSERT_EQ(::chmod(staging.c_str(), c.staging), 0);
        ASSERT_EQ(::chmod(d.c_str(), c.folder), 0);
        const Tree before = TreeOf(d);
        std::vector<kdx::UnsettledSet> unsettled;
        kdx::RecoverFileSets(d, TestKind(), &unsettled);
        if (c.recovered) {
            EXPECT_TRUE(unsettled.empty());
            EXPECT_EQ(TreeOf(d, false), old) << Names(TreeOf(d, false));
            EXPECT_TRUE(CommitSet(d, "rec", kNew));
            continue;
        }
        EXPECT_EQ(TreeOf(d), before) << Names(TreeOf(d));
        if (c.otherUser) {
            EXPECT_TRUE(unsettled.empty());
        } else {
            ASSERT_EQ(unsettled.size(), 1u);
            EXPECT_EQ(unsettled[0].setName, "rec");
            EXPECT_EQ(unsettled[0].stagingName, hidden[0]);
            EXPECT_TRUE(unsettled[0].untouchable);
            kdx::StagingFolder again;
            EXPECT_FALSE(again.Open(d, "rec", TestKind()));
            EXPECT_EQ(again.LastFailure(), kdx::StagingFolder::Failure::Unsettled);
            EXPECT_NE(again.FailureText().find((d / hidden[0]).string()), std::string::npos) << again.FailureText();
            EXPECT_NE(again.FailureText().find("\"rec\""), std::string::npos) << again.FailureText();
            EXPECT_EQ(TreeOf(d), before) << Names(TreeOf(d));
        }
        EXPECT_TRUE(CommitSet(d, "take", {{"take.hdr", "another title"}}));
        EXPECT_TRUE(fs::exists(staging));
    }
}

// ---- Writers at once ----

// Waits for `condition`, looking again every millisecond, for at most a
// minute (far longer than any step here takes on a loaded machine); false
// when it never came.
bool WaitFor(const std::function<bool()>& condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The environment a process of another login has: no runtime folder,
// another home and temporary folder.
void OtherEnvironment(const fs::path& home) {
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("TMPDIR", home.c_str(), 1);
}

// A writer of another program and another environment stops in the middle
// of its commit, holding the folder's lock: a second writer waits for it,
// and gives up with Busy after the bounded wait, not forever; once the
// first goes on, a waiting writer goes on after it and replaces its set
// whole. No lock file is left anywhere.
TEST_F(StagingFolderTest, AWriterWaitsForTheFolderLockOfAnotherEnvironmentAndGivesUpOnAStoppedOne) {
    if (!std::ifstream("/proc/locks")) GTEST_SKIP() << "no /proc/locks to see a waiting writer";
    const Tree first = {{"rec.hdr", "first"}, {"rec001.pic", "first 1"}, {"rec002.pic", "first 2"}};
    const Tree second = {{"rec.hdr", "second"}, {"rec001.pic", "second 1"}};
    const fs::path& d = dir_.Path();
    WriteTree(d, Merged(kNeighbours, kOld));
    kdx::test::TempFolder home("staging-home");
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // Another program: it shares none of this one's open files.
        ::close_range(3, ~0u, 0);
        OtherEnvironment(home.Path());
        kdx::StagingFolder one;
        if (!one.Open(d, "rec", TestKind())) ::_exit(2);
        WriteTree(one.Path(), first);
        ResetWatch();
        g_watch.stopAt = 3;  // after the journal, before the first file moves
        ::_exit(one.Commit(RuleOf("rec")) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status));

    // Bounded: a stopped holder is given up on.
    kdx::StagingFolder busy;
    EXPECT_FALSE(busy.Open(d, "rec", TestKind()));
    EXPECT_EQ(busy.LastFailure(), kdx::StagingFolder::Failure::Busy);

    // A waiter goes on once the holder does, and not before.
    if (!LocksShown()) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        GTEST_SKIP() << "the kernel shows no locks to see a waiter by";
    }
    std::atomic<bool> committed{false}, continued{false}, openedAfterContinue{false};
    std::thread waiter([&] {
        kdx::StagingFolder two;
        if (!two.Open(d, "rec", TestKind())) return;
        openedAfterContinue = continued.load();
        WriteTree(two.Path(), second);
        committed = two.Commit(RuleOf("rec"));
    });
    EXPECT_TRUE(WaitFor([&] { return WaiterOn(InodeOf(d)); }));
    continued = true;
    ::kill(child, SIGCONT);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    waiter.join();
    EXPECT_TRUE(openedAfterContinue);
    EXPECT_TRUE(committed);
    EXPECT_EQ(TreeOf(d), Merged(kNeighbours, second)) << Names(TreeOf(d));
    EXPECT_TRUE(fs::is_empty(runtime_.Path()));
    EXPECT_TRUE(fs::is_empty(home.Path()));
}

// Writers in threads and in processes of other environments (and, where
// the test may, of another user) at once, each with a set of its own size:
// the folder ends with one writer's set whole and nothing else of theirs.
TEST_F(StagingFolderTest, WritersAtOnceEndWithOneWholeSet) {
    const fs::path& d = dir_.Path();
    WriteTree(d, Merged(kNeighbours, kOld));
    const auto setOf = [](int writer) {
        Tree set = {{"rec.hdr", "writer " + std::to_string(writer)}};
        for (int i = 1; i <= 1 + writer % 4; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "rec%03d.pic", i);
            set[name] = "writer " + std::to_string(writer) + " picture " + std::to_string(i);
        }
        return set;
    };
    // A folder that a group shares, as a second user's writer needs.
    const bool otherUser = ::geteuid() == 0;
    if (otherUser) ::chmod(d.c_str(), 0777);
    kdx::test::TempFolder home("staging-home");
    ::chmod(home.Path().c_str(), 0777);
    constexpr int kThreads = 4, kProcesses = 3, kRounds = 5;
    std::vector<pid_t> children;
    std::fflush(nullptr);
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (p > 0) OtherEnvironment(home.Path());
            if (p == 2 && otherUser && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
            bool all = true;
            for (int r = 0; r < kRounds; ++r) all = CommitSet(d, "rec", setOf(kThreads + p)) && all;
            ::_exit(all ? 0 : 1);
        }
        children.push_back(pid);
    }
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r)
                if (!CommitSet(d, "rec", setOf(t))) ++failed;
        });
    for (std::thread& t : threads) t.join();
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(failed, 0);
    const Tree after = TreeOf(d, false);
    bool whole = false;
    for (int w = 0; w < kThreads + kProcesses; ++w)
        if (after == Merged(kNeighbours, setOf(w))) whole = true;
    EXPECT_TRUE(whole) << Names(after);
    EXPECT_TRUE(fs::is_empty(runtime_.Path()));
}

// A writer killed while it holds the folder's lock lets go of it with its
// life.
TEST_F(StagingFolderTest, AKilledWritersLockGoesWithIt) {
    const fs::path& d = dir_.Path();
    WriteTree(d, Merged(kNeighbours, kOld));
    const int killed = InChild(2, [&] { CommitSet(d, "rec", kNew); });
    ASSERT_EQ(killed, kKilled);
    ASSERT_FALSE(LeftStaging(d, "rec", {{"rec.hdr", "half"}}).empty());
    EXPECT_TRUE(CommitSet(d, "rec", kNew));
    EXPECT_EQ(TreeOf(d), Merged(kNeighbours, kNew)) << Names(TreeOf(d));
    EXPECT_TRUE(Hidden(d).empty());
}

// ---- Listings that fail ----

// A listing that ends with an error partway (EIO from readdir) at any
// entry read by a commit, its clean-up and the recovery before it (of a
// staging folder a writer left): a failure, never the listing's end.
TEST_F(StagingFolderTest, AListingThatFailsAnywhereIsAFailureNeverAnEnd) {
    const int reads = FailEachCall([](int k) { kdx::testing::FailListingReadAt(k); },
                                   [] { return kdx::testing::ListingReads(); },
                                   [](const fs::path& d) {
                                       ASSERT_FALSE(LeftStaging(d, "rec", {{"rec.hdr", "half"}}).empty());
                                   },
                                   true);
    EXPECT_GT(reads, 10);
}

// ---- File systems without flock ----

// When this boot of the machine began, as the system tells it ("btime" in
// /proc/stat), in seconds since the epoch; 0 where it does not.
int64_t BootBeganAsTold() {
    std::ifstream stat("/proc/stat");
    std::string word;
    int64_t seconds = 0;
    while (stat >> word)
        if (word == "btime" && stat >> seconds) return seconds;
    return 0;
}

int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The state of the process `pid` as /proc shows it (the 3rd field of its
// stat, 'Z' for one that ended and is not yet reaped); 0 where none shows.
char ProcessState(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : 0;
}

// Tells this process's writer (ThisWriter) through the pipe `fd`.
void SendWriter(int fd) {
    std::string text;
    kdx::staging::AppendWriterFields(kdx::staging::ThisWriter(), text);
    (void)!::write(fd, text.data(), text.size());
}

// The writer a process told through the pipe `fd`; empty when none came
// whole.
kdx::staging::Writer ReceiveWriter(int fd) {
    std::string text;
    char c = 0;
    while (std::count(text.begin(), text.end(), '\0') < 5 && ::read(fd, &c, 1) == 1) text += c;
    std::vector<std::string> fields;
    kdx::staging::Writer writer;
    if (!kdx::SplitFields(text, fields) || !kdx::staging::WriterFromFields(fields, 0, true, writer)) return {};
    return writer;
}

// A writer in a forked child of this process: the child tells its writer
// (ThisWriter there), runs `work` and ends. It is reaped only when this
// goes, so once ended it stays a zombie until then.
class ChildWriter {
public:
    explicit ChildWriter(const std::function<void()>& work = {}) {
        int told[2];
        if (::pipe(told) != 0) return;
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(told[0]);
            SendWriter(told[1]);
            ::close(told[1]);
            if (work) work();
            ::_exit(0);
        }
        ::close(told[1]);
        writer_ = ReceiveWriter(told[0]);
        ::close(told[0]);
    }
    ~ChildWriter() {
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    ChildWriter(const ChildWriter&) = delete;
    ChildWriter& operator=(const ChildWriter&) = delete;

    const kdx::staging::Writer& Writer() const { return writer_; }
    pid_t Pid() const { return pid_; }
    // Waits until the child has ended, leaving it unreaped; false where it
    // cannot be waited for.
    bool WaitEnded() const {
        siginfo_t info {};
        int waited;
        while ((waited = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT)) != 0 && errno == EINTR) {
        }
        return pid_ > 0 && waited == 0;
    }

private:
    pid_t pid_ = -1;
    kdx::staging::Writer writer_;
};

// A thread that waits for `fd` to close, then ends its process.
void* WaitForClose(void* fd) {
    char c = 0;
    while (::read(static_cast<int>(reinterpret_cast<intptr_t>(fd)), &c, 1) > 0) {
    }
    ::_exit(0);
}

// Where no lock tells a living writer, the writer a mark names is taken
// for gone only when the system says so; a writer it cannot ask about (a
// number no process can have, another machine, a mark without one) may
// live, and its staging folder stays. A writer of this machine's id in
// another boot is this machine's in an earlier boot only where its record
// was made before this boot began; one made since is another machine's
// that has this one's id (a cloned virtual machine).
TEST(StagingWriterTest, AWriterIsGoneOnlyWhenTheSystemSaysSo) {
    using kdx::staging::Writer;
    const Writer me = kdx::staging::ThisWriter();
    ASSERT_FALSE(me.boot.empty());
    const int64_t now = NowSeconds();
    const int64_t bootBegan = BootBeganAsTold();
    ASSERT_GT(bootBegan, 0) << "the system tells no time its boot began";
    Writer ended = me;
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    ended.pid = child;
    // A process that ended and is not yet reaped, and one whose main
    // thread ended while another thread of it runs on: both show as
    // zombies; only the first has ended.
    ChildWriter zombie;
    ASSERT_TRUE(zombie.WaitEnded());
    int hold[2];
    ASSERT_EQ(::pipe(hold), 0);
    ChildWriter threadLeft([&] {
        ::close(hold[1]);
        pthread_t thread;
        if (::pthread_create(&thread, nullptr, WaitForClose, reinterpret_cast<void*>(intptr_t{hold[0]})) != 0)
            ::_exit(1);
        // The main thread alone ends (no unwinding through the test).
        ::syscall(SYS_exit, 0);
    });
    ::close(hold[0]);
    // Closed before the child is reaped: its thread ends with it.
    const kdx::UniqueFd letThreadEnd(hold[1]);
    ASSERT_TRUE(WaitFor([&] { return ProcessState(threadLeft.Pid()) == 'Z'; }));
    Writer otherBoot = me;
    otherBoot.boot = "another boot";
    Writer elsewhere = me;
    elsewhere.machine = me.machine + ".elsewhere";
    elsewhere.boot = "another boot";
    // An ended process's number in another PID namespace: from the
    // machine's first PID namespace, which sees every process, no process
    // of that namespace is it (none is in it at all); from any other, the
    // number names another process there, or none.
    Writer otherNamespace = ended;
    otherNamespace.pidNamespace = "pid:[1]";
    const bool seesEveryProcess = me.pidNamespace == "pid:[4026531836]";
    // Marks of the earlier form knew a writer by its host name.
    char host[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    Writer endedByHostName = ended;
    endedByHostName.machine = std::string("host:") + host;
    endedByHostName.pidNamespace.clear();
    Writer anotherHostName = endedByHostName;
    anotherHostName.machine += ".elsewhere";
    Writer thisHostNameOtherBoot = endedByHostName;
    thisHostNameOtherBoot.boot = "another boot";
    Writer wrapped = me;  // this process's number, widened past any pid
    wrapped.pid = me.pid + (int64_t{1} << 32);
    Writer negativeWhenNarrowed = me;
    negativeWhenNarrowed.pid = (int64_t{1} << 32) - 5;
    const int64_t beforeThisBoot = bootBegan - 3600;
    const struct {
        const char* what;
        Writer writer;
        int64_t made;
        bool mayLive;
    } cases[] = {
        {"this process", me, now, true},
        {"an ended process", ended, now, false},
        {"an ended process not yet reaped", zombie.Writer(), now, false},
        {"a process whose main thread ended while another runs", threadLeft.Writer(), now, true},
        {"this machine's id, another boot, made before this boot began", otherBoot, beforeThisBoot, false},
        {"this machine's id, another boot, made since this boot began", otherBoot, now, true},
        {"another machine", elsewhere, now, true},
        {"an ended process's number in another PID namespace", otherNamespace, now, !seesEveryProcess},
        {"an ended process of this host, known by its name", endedByHostName, now, false},
        {"this host's name, another boot, made since this boot began", thisHostNameOtherBoot, now, true},
        {"an ended process's number on another host, known by its name", anotherHostName, now, true},
        {"no writer named", Writer{}, now, true},
        {"a number past any process's", wrapped, now, true},
        {"a number that narrows below zero", negativeWhenNarrowed, now, true},
    };
    for (const auto& c : cases) EXPECT_EQ(kdx::staging::WriterMayLive(c.writer, c.made), c.mayLive) << c.what;
}

// Where every flock is refused as a file system that keeps none refuses
// it, a commit goes on without the locks, and a recovery tells a staging
// folder a writer left from a living writer's by the writer its mark
// names: the dead one's goes, the living one's stays.
TEST_F(StagingFolderTest, WhereFlockIsRefusedSavesAndRecoveriesGoOn) {
    for (const int error : {ENOLCK, EOPNOTSUPP, ENOSYS}) {
        SCOPED_TRACE(std::strerror(error));
        kdx::test::TempFolder folder("staging-noflock");
        const fs::path& d = folder.Path();
        WriteTree(d, Merged(kNeighbours, kOld));
        ResetWatch();
        g_flockError = error;
        // A writer that died, in a process of its own.
        ASSERT_FALSE(LeftStaging(d, "rec", {{"rec.hdr", "half"}}).empty());
        // A living writer, in this process.
        kdx::StagingFolder living;
        ASSERT_TRUE(living.Open(d, "rec", TestKind()));
        WriteTree(living.Path(), {{"rec.hdr", "living"}});
        const std::string livingName = StagingName(living);
        EXPECT_TRUE(CommitSet(d, "rec", kNew));
        EXPECT_EQ(Visible(d), Merged(kNeighbours, kNew)) << Names(TreeOf(d));
        EXPECT_EQ(Hidden(d), std::vector<std::string>{livingName});
        EXPECT_EQ(TreeOf(d / livingName).count("rec.hdr"), 1u);
        living.Discard();
        ResetWatch();
        EXPECT_TRUE(Hidden(d).empty());
    }
}

// A set of writer `writer`'s own, of 1 to 4 pictures by its number.
Tree SetOfWriter(int writer, int round = 0) {
    const std::string text = "writer " + std::to_string(writer) + " round " + std::to_string(round);
    Tree set = {{"rec.hdr", text}};
    for (int i = 1; i <= 1 + writer % 4; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "rec%03d.pic", i);
        set[name] = text + " picture " + std::to_string(i);
    }
    return set;
}

// True when `dir` holds the neighbours and one of `sets` whole, nothing
// else (no lock file, no staging folder).
bool OneSetWhole(const fs::path& dir, const std::vector<Tree>& sets) {
    const Tree after = TreeOf(dir, false);
    return std::any_of(sets.begin(), sets.end(), [&](const Tree& set) { return after == Merged(kNeighbours, set); });
}

// Where flock is refused, two processes saving one set at the same moment,
// round after round, take turns through the folder's lock file: every save
// answers done and after each round the folder holds one writer's set
// whole, nothing of the other beside it and no lock file.
TEST_F(StagingFolderTest, WhereFlockIsRefusedSavesOfOneSetAtOnceTakeTurns) {
    const fs::path& d = dir_.Path();
    WriteTree(d, Merged(kNeighbours, kOld));
    g_flockError = ENOLCK;
    constexpr int kWriters = 2, kRounds = 60;
    int go[kWriters][2], done[kWriters][2];
    std::vector<pid_t> children;
    std::fflush(nullptr);
    for (int w = 0; w < kWriters; ++w) {
        ASSERT_EQ(::pipe(go[w]), 0);
        ASSERT_EQ(::pipe(done[w]), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(go[w][1]);
            ::close(done[w][0]);
            // Rounds until the pipe closes; each answers whether it saved.
            char round = 0;
            for (int r = 0; ::read(go[w][0], &round, 1) == 1; ++r) {
                const char saved = CommitSet(d, "rec", SetOfWriter(w, r)) ? 1 : 0;
                if (::write(done[w][1], &saved, 1) != 1) break;
            }
            ::_exit(0);
        }
        ::close(go[w][0]);
        ::close(done[w][1]);
        children.push_back(pid);
    }
    int wrongRounds = 0, failedSaves = 0;
    for (int r = 0; r < kRounds; ++r) {
        for (int w = 0; w < kWriters; ++w) ASSERT_EQ(::write(go[w][1], "g", 1), 1);
        for (int w = 0; w < kWriters; ++w) {
            char saved = 0;
            ASSERT_EQ(::read(done[w][0], &saved, 1), 1);
            if (saved != 1) ++failedSaves;
        }
        std::vector<Tree> sets;
        for (int w = 0; w < kWriters; ++w) sets.push_back(SetOfWriter(w, r));
        if (!OneSetWhole(d, sets)) {
            ++wrongRounds;
            ADD_FAILURE() << "round " << r << ": " << Names(TreeOf(d, false));
            // The next round starts from a whole set again.
            WriteTree(d, sets[0]);
        }
    }
    for (int w = 0; w < kWriters; ++w) {
        ::close(go[w][1]);
        ::close(done[w][0]);
    }
    for (const pid_t pid : children) ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(failedSaves, 0);
    EXPECT_EQ(wrongRounds, 0);
}

// Where flock is refused, a save stopped at any change of the folder while
// it holds the lock file keeps a second save waiting until it goes on; the
// second then replaces its set whole. A save killed there leaves its lock
// file to a holder that is gone: the next save breaks it, recovers what
// the killed one left and replaces the set whole.
TEST_F(StagingFolderTest, WhereFlockIsRefusedASaveStoppedOrKilledAnywhereKeepsTheNextApart) {
    const Tree first = {{"rec.hdr", "first"}, {"rec001.pic", "first 1"}, {"rec002.pic", "first 2"}};
    const Tree second = {{"rec.hdr", "second"}, {"rec001.pic", "second 1"}};
    for (const bool killed : {false, true}) {
        int steps = 0;
        for (int k = 1;; ++k) {
            SCOPED_TRACE(testing::Message() << (killed ? "killed" : "stopped") << " before change " << k);
            kdx::test::TempFolder folder("staging-lockfile");
            const fs::path& d = folder.Path();
            WriteTree(d, Merged(kNeighbours, kOld));
            ResetWatch();
            g_flockError = ENOLCK;
            if (killed) {
                const int status = InChild(k, [&] {
                    g_flockError = ENOLCK;
                    CommitSet(d, "rec", first);
                });
                if (status != kKilled) break;
                EXPECT_TRUE(CommitSet(d, "rec", second));
                EXPECT_TRUE(OneSetWhole(d, {second})) << Names(TreeOf(d, false));
                ++steps;
                continue;
            }
            std::fflush(nullptr);
            const pid_t child = ::fork();
            if (child == 0) {
                ResetWatch();
                g_flockError = ENOLCK;
                g_watch.stopAt = k;
                ::_exit(CommitSet(d, "rec", first) ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
            if (!WIFSTOPPED(status)) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                break;
            }
            // Stopped before it named its lock file (made, not yet linked),
            // the first holds nothing yet and the second goes on.
            const bool holds = fs::exists(fs::symlink_status(d / kdx::kFolderLockFile));
            const int waitsBefore = g_lockFileWaits;
            std::atomic<bool> answered{false}, saved{false};
            std::thread next([&] {
                saved = CommitSet(d, "rec", second);
                answered = true;
            });
            if (holds) {
                const bool waited = WaitFor([&] { return answered || g_lockFileWaits > waitsBefore; });
                EXPECT_TRUE(waited && !answered) << "the second save did not wait for the stopped one";
            } else {
                EXPECT_TRUE(WaitFor([&] { return answered.load(); }));
            }
            ::kill(child, SIGCONT);
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            next.join();
            EXPECT_TRUE(saved);
            // The second stands, or the first where it was stopped before
            // its commit: whichever commits last.
            EXPECT_TRUE(OneSetWhole(d, {first, second})) << Names(TreeOf(d, false));
            ++steps;
        }
        EXPECT_GT(steps, 10);
    }
}

// A lock file left in the folder, as each holder would leave it: a holder
// that lives (this process) or that only began to write it keeps a save
// waiting, which gives up after the bounded wait with Busy, the folder as
// it was; one whose holder is gone is broken, and the save goes on.
TEST_F(StagingFolderTest, WhereFlockIsRefusedALockFileIsBrokenOnlyWhenItsHolderIsGone) {
    using kdx::staging::Writer;
    Writer ended = kdx::staging::ThisWriter();
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    ended.pid = child;
    const auto lockFileOf = [](const Writer& holder) {
        std::string text("kdx folder lock 1", sizeof "kdx folder lock 1");
        kdx::staging::AppendWriterFields(holder, text);
        return text;
    };
    const struct {
        const char* what;
        std::string lockFile;
        bool broken;
    } cases[] = {
        {"a living holder", lockFileOf(kdx::staging::ThisWriter()), false},
        {"a holder that began to write it", "kdx fol", false},
        {"a holder that is gone", lockFileOf(ended), true},
    };
    g_flockError = ENOLCK;
    // Each case in its own folder, side by side: the waits run at once.
    std::vector<std::unique_ptr<kdx::test::TempFolder>> folders;
    std::vector<std::thread> saves;
    std::vector<int> answers(std::size(cases), -1);
    std::vector<kdx::StagingFolder::Failure> failures(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        folders.push_back(std::make_unique<kdx::test::TempFolder>("staging-lockfile-left"));
        const fs::path& d = folders.back()->Path();
        WriteTree(d, Merged(kNeighbours, kOld));
        WriteFile(d / kdx::kFolderLockFile, cases[i].lockFile);
        saves.emplace_back([&, i, d] {
            kdx::StagingFolder staging;
            if (!staging.Open(d, "rec", TestKind())) {
                answers[i] = 0;
                failures[i] = staging.LastFailure();
                return;
            }
            WriteTree(staging.Path(), kNew);
            answers[i] = staging.Commit(RuleOf("rec")) ? 1 : 0;
        });
    }
    for (std::thread& t : saves) t.join();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const fs::path& d = folders[i]->Path();
        if (cases[i].broken) {
            EXPECT_EQ(answers[i], 1);
            EXPECT_TRUE(OneSetWhole(d, {kNew})) << Names(TreeOf(d, false));
        } else {
            EXPECT_EQ(answers[i], 0);
            EXPECT_EQ(failures[i], kdx::StagingFolder::Failure::Busy);
            EXPECT_EQ(TreeOf(d), Merged(Merged(kNeighbours, kOld), {{kdx::kFolderLockFile, cases[i].lockFile}}));
        }
    }
}

// A writer of this machine that has ended: a child that ran and was reaped.
kdx::staging::Writer EndedWriter() {
    kdx::staging::Writer ended = kdx::staging::ThisWriter();
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    ended.pid = child;
    return ended;
}

// A lock file as an earlier version wrote it, naming `holder`.
std::string EarlierLockFileOf(const kdx::staging::Writer& holder) {
    std::string text("kdx folder lock 1", sizeof "kdx folder lock 1");
    kdx::staging::AppendWriterFields(holder, text);
    return text;
}

// The system's own entries of the lock (the lock file, files being made,
// break tokens) left in a folder.
std::vector<std::string> LockEntries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const std::string& name : Hidden(dir))
        if (name.rfind(".kdx-lock", 0) == 0) names.push_back(name);
    return names;
}

// Where flock is refused, three saves meet one stale lock file at once,
// each held between its look at the lock file and its removal until the
// others have looked too, and each later removal until a new lock file was
// made since the last: no living holder's lock file is ever removed, every
// save answers done and the folder holds one set whole, nothing else.
TEST_F(StagingFolderTest, WhereFlockIsRefusedBreakersOfOneStaleLockFileNeverRemoveALivingHoldersOne) {
    void* shared = ::mmap(nullptr, sizeof(BreakerStage), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    static_assert(std::atomic<int>::is_always_lock_free);
    constexpr int kBreakers = 3, kRounds = 12;
    const fs::path& d = dir_.Path();
    for (int r = 0; r < kRounds; ++r) {
        SCOPED_TRACE(testing::Message() << "round " << r);
        for (const auto& e : fs::directory_iterator(d)) fs::remove_all(e.path());
        WriteTree(d, Merged(kNeighbours, kOld));
        const std::string stale = EarlierLockFileOf(EndedWriter());
        WriteFile(d / kdx::kFolderLockFile, stale);
        g_stage = new (shared) BreakerStage;
        ASSERT_LT(stale.size(), sizeof g_stage->stale);
        std::memcpy(g_stage->stale, stale.data(), stale.size());
        g_stage->staleSize = static_cast<int>(stale.size());
        g_stage->breakers = kBreakers;
        g_stage->armed = 1;
        std::vector<pid_t> savers;
        std::fflush(nullptr);
        for (int w = 0; w < kBreakers; ++w) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ResetWatch();
                g_flockError = ENOLCK;
                ::_exit(CommitSet(d, "rec", SetOfWriter(w, r)) ? 0 : 1);
            }
            savers.push_back(pid);
        }
        int saved = 0;
        for (const pid_t pid : savers) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) ++saved;
        }
        g_stage->armed = 0;
        EXPECT_EQ(g_stage->livingRemoved.load(), 0) << "a living holder's lock file was removed";
        EXPECT_EQ(saved, kBreakers);
        std::vector<Tree> sets;
        for (int w = 0; w < kBreakers; ++w) sets.push_back(SetOfWriter(w, r));
        EXPECT_TRUE(OneSetWhole(d, sets)) << Names(TreeOf(d, false));
        g_stage->~BreakerStage();
        g_stage = nullptr;
    }
    ::munmap(shared, sizeof(BreakerStage));
}

// A process started as the first of a PID namespace of its own (number 1
// there) with the namespace's own /proc, as a sandbox sets it up, or
// (Proc::Shared) with the /proc of the namespace it was started from,
// as `unshare -pf` without --mount-proc and sandboxes that share the
// machine's /proc leave it. `work` runs in it: it tells the test a word
// with `tell`, which then waits for the test's go (false when none came),
// as often as it likes, and returns the process's exit status. A system
// that refuses the namespace makes it tell 'r'.
class SandboxedProcess {
public:
    using Tell = std::function<bool(char)>;
    enum class Proc { Own, Shared };
    explicit SandboxedProcess(const std::function<int(const Tell&)>& work, Proc proc = Proc::Own) {
        int ready[2], go[2];
        if (::pipe(ready) != 0 || ::pipe(go) != 0) return;
        std::fflush(nullptr);
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            const char refused = 'r';
            if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) {
                (void)!::write(ready[1], &refused, 1);
                ::_exit(100);
            }
            const pid_t first = ::fork();
            if (first == 0) {
                if (proc == Proc::Own &&
                    (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                     ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NOEXEC | MS_NODEV, nullptr) != 0)) {
                    (void)!::write(ready[1], &refused, 1);
                    ::_exit(100);
                }
                const Tell tell = [&](char word) {
                    char got = 0;
                    return ::write(ready[1], &word, 1) == 1 && ::read(go[0], &got, 1) == 1;
                };
                ::_exit(work(tell));
            }
            if (first < 0) ::_exit(100);
            int status = 0;
            ::waitpid(first, &status, 0);
            ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 3);
        }
        ::close(ready[1]);
        ::close(go[0]);
        ready_ = ready[0];
        go_ = go[1];
    }
    ~SandboxedProcess() { Wait(); }
    SandboxedProcess(const SandboxedProcess&) = delete;
    SandboxedProcess& operator=(const SandboxedProcess&) = delete;

    // The word the process told; 'r' where the namespace was refused, 0
    // where it told none.
    char Told() {
        char word = 0;
        if (ready_ >= 0 && ::read(ready_, &word, 1) != 1) word = 0;
        return word;
    }
    // Lets the process go on past its word.
    void Go() {
        if (go_ >= 0) (void)!::write(go_, "g", 1);
    }
    // Its exit status once it ended (the first of its namespace's); -1
    // where it did not exit.
    int Wait() {
        Close(go_);
        Close(ready_);
        if (child_ <= 0) return -1;
        int status = 0;
        const pid_t ended = ::waitpid(child_, &status, 0);
        child_ = -1;
        return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    static void Close(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    pid_t child_ = -1;
    int ready_ = -1;
    int go_ = -1;
};

// Where flock is refused, a save killed while it holds the folder's lock
// file, in a PID namespace of its own (a sandbox, a container), leaves a
// lock file that a save outside breaks once that namespace has ended
// (asked from the machine's first PID namespace, which sees every
// process); while the sandboxed holder lives, its lock file stands.
TEST_F(StagingFolderTest, WhereFlockIsRefusedALockFileOfAnEndedPidNamespaceIsBroken) {
    if (kdx::staging::ThisWriter().pidNamespace != "pid:[4026531836]")
        GTEST_SKIP() << "not in the machine's first PID namespace: other namespaces are not seen whole";
    const fs::path& d = dir_.Path();
    WriteTree(d, Merged(kNeighbours, kOld));
    g_flockError = ENOLCK;
    SandboxedProcess holder([&](const SandboxedProcess::Tell& tell) {
        g_flockError = ENOLCK;
        kdx::UniqueFd folder = kdx::OpenFolder(d);
        kdx::FolderLock lock;
        const bool taken = lock.Take(folder.Get(), kdx::FolderLock::Mode::Exclusive) == kdx::FolderLock::Result::Taken;
        tell(taken ? 'o' : 'x');
        // Killed with the lock file held: nothing lets it go.
        ::_exit(0);
        return 0;
    });
    const char word = holder.Told();
    if (word == 'r') GTEST_SKIP() << "no PID and mount namespace to start a holder in";
    ASSERT_EQ(word, 'o') << "the sandboxed holder could not take the lock";
    // While the holder lives, its lock file stands.
    {
        kdx::UniqueFd folder = kdx::OpenFolder(d);
        kdx::FolderLock lock;
        EXPECT_EQ(lock.Take(folder.Get(), kdx::FolderLock::Mode::Exclusive, 300), kdx::FolderLock::Result::Busy);
        EXPECT_NE(lock.BusyText().find("of PID namespace pid:["), std::string::npos) << lock.BusyText();
    }
    holder.Go();
    ASSERT_EQ(holder.Wait(), 0);
    ASSERT_EQ(LockEntries(d), std::vector<std::string>{kdx::kFolderLockFile});
    // The namespace has ended: the next save breaks the lock file at once.
    EXPECT_TRUE(CommitSet(d, "rec", kNew));
    EXPECT_TRUE(OneSetWhole(d, {kNew})) << Names(TreeOf(d, false));
}

// Where flock is refused, in a folder that every user may write to and
// only a file's owner may remove from (sticky, as /tmp), a lock file left
// by another user's save that is gone cannot be broken: the save fails
// after the bounded wait, the folder as it was, and says which file
// stands in the way, whose it is and what to do. The system's
// administrator can break it.
TEST_F(StagingFolderTest, WhereFlockIsRefusedAnotherUsersStaleLockFileInAStickyFolderIsNamed) {
    if (::geteuid() != 0) GTEST_SKIP() << "two users are needed: the test runs as root to be both";
    kdx::test::TempFolder folder("staging-sticky");
    const fs::path& d = folder.Path();
    ASSERT_EQ(::chmod(d.c_str(), 01777), 0);
    WriteTree(d, Merged(kNeighbours, kOld));
    g_flockError = ENOLCK;
    constexpr uid_t kFirst = 65534, kSecond = 65533;
    // The first user's save, killed while it holds the lock file.
    const int held = InChild(0, [&] {
        g_flockError = ENOLCK;
        if (::setgid(kFirst) != 0 || ::setuid(kFirst) != 0) ::_exit(100);
        kdx::UniqueFd fd = kdx::OpenFolder(d);
        kdx::FolderLock lock;
        if (lock.Take(fd.Get(), kdx::FolderLock::Mode::Exclusive) != kdx::FolderLock::Result::Taken) ::_exit(1);
        ::_exit(0);
    });
    if (held == 100) GTEST_SKIP() << "the system refuses to run as another user";
    ASSERT_EQ(held, 0);
    const Tree before = TreeOf(d);
    // The second user's save.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const int second = InChild(0, [&] {
        ::close(pipeFds[0]);
        g_flockError = ENOLCK;
        if (::setgid(kSecond) != 0 || ::setuid(kSecond) != 0) ::_exit(100);
        kdx::StagingFolder staging;
        const bool opened = staging.Open(d, "rec", TestKind());
        const std::string text = staging.FailureText();
        (void)!::write(pipeFds[1], text.data(), text.size());
        ::_exit(opened ? 1 : staging.LastFailure() == kdx::StagingFolder::Failure::Busy ? 0 : 2);
    });
    ::close(pipeFds[1]);
    std::string text;
    char block[512];
    ssize_t n;
    while ((n = ::read(pipeFds[0], block, sizeof block)) > 0) text.append(block, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    ASSERT_NE(second, 100) << "the system refuses to run as another user";
    EXPECT_EQ(second, 0) << "the second user's save was not refused as busy";
    for (const std::string& part : {(d / kdx::kFolderLockFile).string(), std::string("uid 65534"),
                                    std::string("gone"), std::string("remove it")})
        EXPECT_NE(text.find(part), std::string::npos) << part << " is not in: " << text;
    EXPECT_EQ(TreeOf(d), before) << Names(TreeOf(d));
    // The administrator may remove any file: a save as root breaks it.
    EXPECT_TRUE(CommitSet(d, "rec", kNew));
    EXPECT_TRUE(OneSetWhole(d, {kNew})) << Names(TreeOf(d, false));
}

// Where flock is refused, a load goes on without a lock and breaks on its
// way a lock file whose holder is gone (a save killed as it began, or just
// before it let the lock go); a living holder's stays.
TEST_F(StagingFolderTest, WhereFlockIsRefusedALoadBreaksALockFileWhoseHolderIsGone) {
    g_flockError = ENOLCK;
    const struct {
        const char* what;
        std::string lockFile;
        bool broken;
    } cases[] = {
        {"a holder that is gone", EarlierLockFileOf(EndedWriter()), true},
        {"a living holder", EarlierLockFileOf(kdx::staging::ThisWriter()), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kdx::test::TempFolder folder("staging-load-lockfile");
        WriteFile(folder.Path() / kdx::kFolderLockFile, c.lockFile);
        kdx::UniqueFd fd = kdx::OpenFolder(folder.Path());
        kdx::FolderLock shared;
        EXPECT_EQ(shared.Take(fd.Get(), kdx::FolderLock::Mode::Shared), kdx::FolderLock::Result::Unsupported);
        EXPECT_EQ(LockEntries(folder.Path()).empty(), c.broken) << Names(TreeOf(folder.Path()));
    }
}

// Runs `work` in a forked child that has a UTS namespace of its own named
// `host`; its exit status, or -1 where the system refuses the namespace.
int AsHost(const std::string& host, const std::function<int()>& work) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::unshare(CLONE_NEWUTS) != 0 || ::sethostname(host.c_str(), host.size()) != 0) ::_exit(100);
        ::_exit(work());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 100) return -1;
    return WEXITSTATUS(status);
}

// Where flock is refused, a save killed on this machine is recovered after
// the host was renamed (as DHCP may name it after a reboot): the machine,
// not its name, tells its own writers.
TEST_F(StagingFolderTest, WhereFlockIsRefusedARenamedHostRecoversItsOwnDeadWriters) {
    if (kdx::staging::ThisWriter().machine.rfind("id:", 0) != 0)
        GTEST_SKIP() << "this machine has no machine id: it is known by its host name";
    const fs::path& d = dir_.Path();
    WriteTree(d, Merged(kNeighbours, kOld));
    g_flockError = ENOLCK;
    const int left = AsHost("kdx-before-rename", [&] {
        g_flockError = ENOLCK;
        return LeftStaging(d, "rec", {{"rec.hdr", "half"}}).empty() ? 1 : 0;
    });
    if (left == -1) GTEST_SKIP() << "no UTS namespace to rename the host in";
    ASSERT_EQ(left, 0);
    ASSERT_EQ(Hidden(d).size(), 1u);
    const int saved = AsHost("kdx-after-rename", [&] {
        g_flockError = ENOLCK;
        return CommitSet(d, "rec", kNew) ? 0 : 1;
    });
    EXPECT_EQ(saved, 0);
    EXPECT_TRUE(OneSetWhole(d, {kNew})) << Names(TreeOf(d, false));
}

// Where flock is refused, a living save in another PID namespace (a
// sandboxed program, a container), whose mark names a process number of
// that namespace, keeps its staging folder when a save outside it
// recovers the folder, and commits afterwards.
TEST_F(StagingFolderTest, WhereFlockIsRefusedALivingWriterInAnotherPidNamespaceKeepsItsStagingFolder) {
    const fs::path& d = dir_.Path();
    WriteTree(d, Merged(kNeighbours, kOld));
    g_flockError = ENOLCK;
    const Tree sandboxed = {{"rec.hdr", "sandboxed"}, {"rec001.pic", "sandboxed 1"}};
    SandboxedProcess writer([&](const SandboxedProcess::Tell& tell) {
        g_flockError = ENOLCK;
        kdx::StagingFolder staging;
        const bool opened = staging.Open(d, "rec", TestKind());
        if (opened) WriteTree(staging.Path(), sandboxed);
        if (!tell(opened ? 'o' : 'x') || !opened) return 1;
        return staging.Commit(RuleOf("rec")) ? 0 : 2;
    });
    const char word = writer.Told();
    if (word == 'r') GTEST_SKIP() << "no PID and mount namespace to start a writer in";
    ASSERT_EQ(word, 'o') << "the sandboxed writer could not open its staging folder";
    // A save outside the namespace: its recovery must leave the living
    // writer's staging folder.
    EXPECT_TRUE(CommitSet(d, "rec", kNew));
    EXPECT_EQ(Visible(d), Merged(kNeighbours, kNew)) << Names(TreeOf(d));
    EXPECT_EQ(Hidden(d).size(), 1u) << Names(TreeOf(d));
    writer.Go();
    EXPECT_EQ(writer.Wait(), 0) << "the sandboxed save did not commit";
    EXPECT_TRUE(OneSetWhole(d, {sandboxed})) << Names(TreeOf(d, false));
}

// From the machine's first PID namespace, which sees every process, a
// writer of another PID namespace (a sandbox whose namespace still runs)
// that has ended and is not yet reaped is gone; while it runs it may live.
TEST(StagingWriterTest, AWriterOfAnotherPidNamespaceIsGoneOnceItEndedBeforeItIsReaped) {
    if (kdx::staging::ThisWriter().pidNamespace != "pid:[4026531836]")
        GTEST_SKIP() << "not in the machine's first PID namespace: other namespaces are not seen whole";
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    SandboxedProcess sandbox([&](const SandboxedProcess::Tell& tell) {
        ::close(told[0]);
        // The writer: another process of the namespace, which ends when its
        // pipe closes.
        int hold[2];
        if (::pipe(hold) != 0) return 1;
        const pid_t writer = ::fork();
        if (writer == 0) {
            ::close(hold[1]);
            SendWriter(told[1]);
            char c = 0;
            (void)!::read(hold[0], &c, 1);
            ::_exit(0);
        }
        ::close(hold[0]);
        ::close(told[1]);
        if (writer < 0 || !tell('l')) return 2;
        ::close(hold[1]);
        siginfo_t info {};
        if (::waitid(P_PID, static_cast<id_t>(writer), &info, WEXITED | WNOWAIT) != 0 || !tell('z')) return 3;
        ::waitpid(writer, nullptr, 0);
        return 0;
    });
    ::close(told[1]);
    const char word = sandbox.Told();
    if (word == 'r') GTEST_SKIP() << "no PID and mount namespace to start a writer in";
    ASSERT_EQ(word, 'l');
    const kdx::staging::Writer writer = ReceiveWriter(told[0]);
    ::close(told[0]);
    ASSERT_GT(writer.pid, 1) << "the writer told none";
    EXPECT_TRUE(kdx::staging::WriterMayLive(writer, NowSeconds())) << "while it runs";
    sandbox.Go();
    ASSERT_EQ(sandbox.Told(), 'z');
    EXPECT_FALSE(kdx::staging::WriterMayLive(writer, NowSeconds())) << "ended, not yet reaped";
    sandbox.Go();
    EXPECT_EQ(sandbox.Wait(), 0);
}

// Where flock is refused, a holder of the folder's lock file or a writer
// of a staging folder that has ended and is not yet reaped (its parent
// has not waited for it) is gone: the next save takes the lock at once,
// and a recovery removes the staging folder.
TEST_F(StagingFolderTest, WhereFlockIsRefusedAWriterThatEndedAndIsNotYetReapedIsGone) {
    g_flockError = ENOLCK;
    {
        SCOPED_TRACE("the holder of the lock file");
        kdx::test::TempFolder folder("staging-unreaped-lock");
        const fs::path& d = folder.Path();
        ChildWriter holder([&] {
            kdx::UniqueFd fd = kdx::OpenFolder(d);
            kdx::FolderLock lock;
            // Ends with the lock file held: nothing lets it go.
            ::_exit(lock.Take(fd.Get(), kdx::FolderLock::Mode::Exclusive) == kdx::FolderLock::Result::Taken ? 0 : 1);
        });
        ASSERT_TRUE(holder.WaitEnded());
        ASSERT_EQ(LockEntries(d), std::vector<std::string>{kdx::kFolderLockFile});
        kdx::UniqueFd fd = kdx::OpenFolder(d);
        kdx::FolderLock lock;
        EXPECT_EQ(lock.Take(fd.Get(), kdx::FolderLock::Mode::Exclusive, 0), kdx::FolderLock::Result::Taken)
            << lock.BusyText();
    }
    {
        SCOPED_TRACE("the writer of a staging folder");
        kdx::test::TempFolder folder("staging-unreaped-mark");
        const fs::path& d = folder.Path();
        WriteTree(d, Merged(kNeighbours, kOld));
        ChildWriter writer([&] {
            kdx::StagingFolder staging;
            if (!staging.Open(d, "rec", TestKind())) ::_exit(1);
            WriteTree(staging.Path(), {{"rec.hdr", "half"}});
            ::_exit(0);
        });
        ASSERT_TRUE(writer.WaitEnded());
        ASSERT_EQ(Hidden(d).size(), 1u);
        kdx::RecoverFileSets(d, TestKind());
        EXPECT_EQ(TreeOf(d), Merged(kNeighbours, kOld)) << Names(TreeOf(d));
    }
}

// A lock file as this version writes it, naming `holder`, made at `made`
// (seconds since the epoch).
std::string LockFileOf(const kdx::staging::Writer& holder, int64_t made) {
    std::string text("kdx folder lock 2", sizeof "kdx folder lock 2");
    kdx::staging::AppendWriterFields(holder, text);
    text += std::to_string(made) + '\0' + "0123456789abcdef" + '\0';
    return text;
}

// Sets the modification time of `path` (seconds since the epoch).
void SetModified(const fs::path& path, int64_t seconds) {
    const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Where flock is refused, a lock file or a staging folder's mark of this
// machine's id and another boot is this machine's from an earlier boot
// where it was made before this boot began: it is broken, or recovered. One
// made since is a copy of this machine's (a virtual machine made from the
// same image, sharing the folder), whose save may run: it stands, and the
// save that meets it says so and what to do.
TEST_F(StagingFolderTest, WhereFlockIsRefusedAWriterOfThisMachinesIdInAnotherBootIsGoneOnlyFromBeforeThisBoot) {
    const int64_t bootBegan = BootBeganAsTold();
    ASSERT_GT(bootBegan, 0) << "the system tells no time its boot began";
    const int64_t before = bootBegan - 3600, since = NowSeconds();
    kdx::staging::Writer otherBoot = kdx::staging::ThisWriter();
    otherBoot.boot = "5e0a7c52-1b8e-4f43-9a51-0c1d2e3f4a5b";
    enum class Left { LockFile, EarlierLockFile, Mark };
    const struct {
        const char* what;
        Left left;
        int64_t made;
        bool gone;
    } cases[] = {
        // The record's time decides; the file itself is made now.
        {"a lock file made before this boot", Left::LockFile, before, true},
        {"a lock file made since this boot began", Left::LockFile, since, false},
        // The earlier form tells no time: the file's modification time does.
        {"a lock file of the earlier form made before this boot", Left::EarlierLockFile, before, true},
        {"a lock file of the earlier form made since this boot began", Left::EarlierLockFile, since, false},
        {"a staging folder marked before this boot", Left::Mark, before, true},
        {"a staging folder marked since this boot began", Left::Mark, since, false},
    };
    g_flockError = ENOLCK;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kdx::test::TempFolder folder("staging-other-boot");
        const fs::path& d = folder.Path();
        WriteTree(d, Merged(kNeighbours, kOld));
        const fs::path lockFile = d / kdx::kFolderLockFile;
        const fs::path staging = d / ".kdx-save.clone1";
        if (c.left == Left::Mark) {
            fs::create_directory(staging);
            ::chmod(staging.c_str(), 0700);
            WriteFile(staging / "rec.hdr", "staged by the other boot");
            WriteFile(staging / kdx::staging::kMark, kdx::staging::EncodeMark("test-set", "rec", otherBoot));
            SetModified(staging / kdx::staging::kMark, c.made);
            kdx::RecoverFileSets(d, TestKind());
            EXPECT_EQ(fs::exists(staging), !c.gone) << Names(TreeOf(d));
            EXPECT_EQ(Visible(d), Merged(kNeighbours, kOld)) << Names(TreeOf(d));
            continue;
        }
        WriteFile(lockFile, c.left == Left::LockFile ? LockFileOf(otherBoot, c.made) : EarlierLockFileOf(otherBoot));
        if (c.left == Left::EarlierLockFile) SetModified(lockFile, c.made);
        const Tree before = TreeOf(d);
        kdx::UniqueFd fd = kdx::OpenFolder(d);
        kdx::FolderLock lock;
        const kdx::FolderLock::Result taken = lock.Take(fd.Get(), kdx::FolderLock::Mode::Exclusive, 0);
        if (c.gone) {
            EXPECT_EQ(taken, kdx::FolderLock::Result::Taken) << lock.BusyText();
            continue;
        }
        EXPECT_EQ(taken, kdx::FolderLock::Result::Busy);
        EXPECT_EQ(TreeOf(d), before) << Names(TreeOf(d));
        for (const char* part : {"a copy of this machine", "/etc/machine-id", kdx::kFolderLockFile})
            EXPECT_NE(lock.BusyText().find(part), std::string::npos) << part << " is not in: " << lock.BusyText();
    }
}

// Where flock is refused, what a maker of the lock file killed before it
// removed its own name leaves (".kdx-lock-new.*") does not outlive the next
// save, nor a load that breaks the lock file: a file that names no holder
// yet (its maker killed before or while it wrote it) goes with the next
// save at once, and a maker killed as it named the lock file leaves a
// second link of that lock file, which goes with it when it is broken. A
// living maker's file stays.
TEST_F(StagingFolderTest, WhereFlockIsRefusedNoMakersFileOutlivesTheNextSaveOrABreakingLoad) {
    g_flockError = ENOLCK;
    const auto leftMaking = [](const std::string& record) {
        return [record](const fs::path& d) { WriteFile(d / ".kdx-lock-new.left01", record); };
    };
    // The real maker, killed after the link that names the lock file and
    // before it removes its own name.
    const auto killedAtLink = [](const fs::path& d) {
        ASSERT_EQ(InChild(2, [&] {
                      g_flockError = ENOLCK;
                      kdx::UniqueFd fd = kdx::OpenFolder(d);
                      kdx::FolderLock lock;
                      lock.Take(fd.Get(), kdx::FolderLock::Mode::Exclusive);
                  }),
                  kKilled);
        struct stat st {};
        ASSERT_EQ(::lstat((d / kdx::kFolderLockFile).c_str(), &st), 0);
        ASSERT_EQ(st.st_nlink, 2u);
        ASSERT_EQ(LockEntries(d).size(), 2u);
    };
    enum class Then { Save, Load };
    const std::string living = ".kdx-lock-new.living";
    const struct {
        const char* what;
        std::function<void(const fs::path&)> leave;
        Then then;
        std::vector<std::string> left;
    } cases[] = {
        {"a maker killed before it wrote", leftMaking(""), Then::Save, {}},
        {"a maker killed while it wrote", leftMaking("kdx fol"), Then::Save, {}},
        {"a maker killed as it named the lock file", killedAtLink, Then::Save, {}},
        {"a maker killed as it named the lock file, then a load", killedAtLink, Then::Load, {}},
        {"a living maker",
         [&](const fs::path& d) { WriteFile(d / living, LockFileOf(kdx::staging::ThisWriter(), NowSeconds())); },
         Then::Save, {living}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kdx::test::TempFolder folder("staging-makers");
        const fs::path& d = folder.Path();
        WriteTree(d, Merged(kNeighbours, kOld));
        c.leave(d);
        if (HasFatalFailure()) return;
        if (c.then == Then::Save) {
            EXPECT_TRUE(CommitSet(d, "rec", kNew));
            EXPECT_EQ(Visible(d), Merged(kNeighbours, kNew)) << Names(TreeOf(d));
        } else {
            kdx::UniqueFd fd = kdx::OpenFolder(d);
            kdx::FolderLock shared;
            EXPECT_EQ(shared.Take(fd.Get(), kdx::FolderLock::Mode::Shared), kdx::FolderLock::Result::Unsupported);
        }
        EXPECT_EQ(LockEntries(d), c.left) << Names(TreeOf(d));
    }
}

// Where flock is refused, two saves of one PID namespace that has no /proc
// of its own (as `unshare -pf` without --mount-proc, or a sandbox sharing
// the machine's /proc, leaves it), the first of the namespace (number 1
// there) and another process of it: /proc shows another namespace's
// process under each number, so it tells nothing of them. While the first holds
// its staging folder the second saves, and while the first holds the lock
// file in its commit the second tries to take it: neither is taken from
// the living first, both save, and the first's set, committed last, stands
// whole.
TEST_F(StagingFolderTest, WhereFlockIsRefusedTwoSavesInAPidNamespaceWithoutItsOwnProcKeepApart) {
    const fs::path& d = dir_.Path();
    WriteTree(d, Merged(kNeighbours, kOld));
    g_flockError = ENOLCK;
    const Tree firstSet = {{"rec.hdr", "first"}, {"rec001.pic", "first 1"}, {"rec002.pic", "first 2"}};
    const Tree secondSet = {{"rec.hdr", "second"}, {"rec001.pic", "second 1"}};
    // What went wrong in the namespace, a bit each.
    enum Fault {
        kOwnProc = 1,
        kFirstNotOpened = 2,
        kSecondSaveFailed = 4,
        kFirstsStagingFolderRemoved = 8,
        kFirstsLockFileTaken = 16,
        kFirstsCommitFailed = 32,
    };
    SandboxedProcess sandbox(
        [&](const SandboxedProcess::Tell& tell) {
            g_flockError = ENOLCK;
            if (!tell('o')) return 64;
            int faults = 0;
            char self[32] = {};
            if (::readlink("/proc/self", self, sizeof self - 1) <= 0 || std::string(self) == "1") faults |= kOwnProc;
            kdx::StagingFolder first;
            if (!first.Open(d, "rec", TestKind())) return faults | kFirstNotOpened;
            WriteTree(first.Path(), firstSet);
            const std::string firstsName = StagingName(first);
            // The second save, asked by a word and answering one.
            int ask[2], answer[2];
            if (::pipe(ask) != 0 || ::pipe(answer) != 0) return 64;
            const pid_t second = ::fork();
            if (second == 0) {
                ::close(ask[1]);
                ::close(answer[0]);
                for (char word = 0; ::read(ask[0], &word, 1) == 1;) {
                    char reply = 0;
                    if (word == 's') reply = CommitSet(d, "rec", secondSet) ? 'y' : 'n';
                    if (word == 'l') {
                        kdx::UniqueFd fd = kdx::OpenFolder(d);
                        kdx::FolderLock lock;
                        reply = lock.Take(fd.Get(), kdx::FolderLock::Mode::Exclusive, 200) ==
                                        kdx::FolderLock::Result::Busy
                                    ? 'b'
                                    : 't';
                    }
                    if (::write(answer[1], &reply, 1) != 1) break;
                }
                ::_exit(0);
            }
            ::close(ask[0]);
            ::close(answer[1]);
            const auto asked = [&](char word) {
                char reply = 0;
                return ::write(ask[1], &word, 1) == 1 && ::read(answer[0], &reply, 1) == 1 ? reply : 0;
            };
            if (asked('s') != 'y') faults |= kSecondSaveFailed;
            if (!fs::exists(d / firstsName)) faults |= kFirstsStagingFolderRemoved;
            const std::function<kdx::FileSetRule(int)> rule = [&](int) {
                // The lock file is the first's while it decides the set.
                if (asked('l') != 'b') faults |= kFirstsLockFileTaken;
                return RuleOf("rec");
            };
            if (!first.Commit(rule)) faults |= kFirstsCommitFailed;
            ::close(ask[1]);
            ::close(answer[0]);
            ::waitpid(second, nullptr, 0);
            return faults;
        },
        SandboxedProcess::Proc::Shared);
    const char word = sandbox.Told();
    if (word == 'r') GTEST_SKIP() << "no PID and mount namespace to start the saves in";
    ASSERT_EQ(word, 'o');
    sandbox.Go();
    const int faults = sandbox.Wait();
    ASSERT_TRUE(faults >= 0 && faults < 64) << faults;
    ASSERT_FALSE(faults & kOwnProc) << "the namespace has a /proc of its own";
    ASSERT_FALSE(faults & kFirstNotOpened);
    EXPECT_FALSE(faults & kSecondSaveFailed) << "the second save failed";
    EXPECT_FALSE(faults & kFirstsStagingFolderRemoved) << "the second's recovery removed the first's staging folder";
    EXPECT_FALSE(faults & kFirstsLockFileTaken) << "the second took the first's lock file";
    EXPECT_FALSE(faults & kFirstsCommitFailed) << "the first save failed";
    EXPECT_TRUE(OneSetWhole(d, {firstSet})) << Names(TreeOf(d, false));
}

// Only a staging folder a recovery would act on makes a load take the
// folder's lock exclusive: a user's folder of the system's name that holds
// a file and no mark does not.
TEST_F(StagingFolderTest, OnlyAStagingFolderOfTheSystemsLeftCallsForARecovery) {
    const fs::path& d = dir_.Path();
    WriteTree(d, Merged(kNeighbours, kOld));
    fs::create_directory(d / ".kdx-save.users1");
    WriteFile(d / ".kdx-save.users1" / "notes.txt", "the user's");
    const auto left = [&] {
        const kdx::UniqueFd fd = kdx::OpenFolder(d);
        return kdx::FileSetsLeft(fd.Get(), TestKind());
    };
    EXPECT_FALSE(left());
    ASSERT_FALSE(LeftStaging(d, "rec", {{"rec.hdr", "half"}}).empty());
    EXPECT_TRUE(left());
    kdx::RecoverFileSets(d, TestKind());
    EXPECT_FALSE(left());
    EXPECT_EQ(TreeOf(d / ".kdx-save.users1"), (Tree{{"notes.txt", "the user's"}}));
}

// ---- Large clean-ups ----

// The folder changes `work` makes in a child, counted.
int ChangesOf(const std::function<void()>& work) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return 0;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        ResetWatch();
        g_watch.killAt = -1;
        work();
        const int steps = g_watch.steps;
        (void)!::write(pipeFds[1], &steps, sizeof steps);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    int steps = 0;
    if (::read(pipeFds[0], &steps, sizeof steps) != static_cast<ssize_t>(sizeof steps)) steps = 0;
    ::close(pipeFds[0]);
    ::waitpid(pid, nullptr, 0);
    return steps;
}

Tree Pictures(const std::string& text, int count) {
    Tree set = {{"rec.hdr", text + " header"}};
    for (int i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "rec%05d.pic", i);
        set[name] = text + " " + std::to_string(i);
    }
    return set;
}

// A commit over a recording of thousands of files killed late in the
// clean-up of the earlier files, and a recovery killed late in the removal
// of what an undone commit brought: the journal is read however many of
// the files it names are gone, and the next recovery finishes the work.
TEST_F(StagingFolderTest, ALargeCleanUpOrUndoCutShortLateIsFinished) {
    constexpr int kMany = 1500;
    const Tree manyOld = Merged(kNeighbours, Pictures("old", kMany));
    const Tree manyNew = Pictures("new", kMany);
    // A few files over many: the clean-up removes thousands.
    const auto fewOverMany = [&](const fs::path& d) { WriteTree(d, manyOld); };
    // Many files over a few, the commit killed just before its done mark,
    // so the next recovery undoes it and removes the thousands it brought.
    const auto undoneCommit = [&](const fs::path& d) {
        WriteTree(d, Merged(kNeighbours, kOld));
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ResetWatch();
            g_watch.killRenameTo = kdx::staging::kDone;
            CommitSet(d, "rec", manyNew);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == kKilled;
    };
    int cleanUpChanges = 0, undoChanges = 0;
    {
        kdx::test::TempFolder folder("staging-large-count");
        fewOverMany(folder.Path());
        cleanUpChanges = ChangesOf([&] { CommitSet(folder.Path(), "rec", kNew); });
    }
    {
        kdx::test::TempFolder folder("staging-large-count");
        ASSERT_TRUE(undoneCommit(folder.Path()));
        undoChanges = ChangesOf([&] { kdx::RecoverFileSets(folder.Path(), TestKind()); });
    }
    ASSERT_GT(cleanUpChanges, 2 * kMany);
    ASSERT_GT(undoChanges, 2 * kMany);
    for (const double share : {0.86, 0.90, 0.98, 1.0}) {
        SCOPED_TRACE(testing::Message() << "killed at " << share * 100 << " % of its changes");
        {
            kdx::test::TempFolder folder("staging-large");
            const fs::path& d = folder.Path();
            fewOverMany(d);
            const int killAt = static_cast<int>(cleanUpChanges * share);
            EXPECT_EQ(InChild(killAt, [&] { CommitSet(d, "rec", kNew); }), kKilled);
            kdx::RecoverFileSets(d, TestKind());
            EXPECT_EQ(TreeOf(d), Merged(kNeighbours, kNew)) << Names(TreeOf(d)).substr(0, 400);
        }
        {
            kdx::test::TempFolder folder("staging-large-undo");
            const fs::path& d = folder.Path();
            ASSERT_TRUE(undoneCommit(d));
            const int killAt = static_cast<int>(undoChanges * share);
            EXPECT_EQ(InChild(killAt, [&] { kdx::RecoverFileSets(d, TestKind()); }), kKilled);
            kdx::RecoverFileSets(d, TestKind());
            EXPECT_EQ(TreeOf(d), Merged(kNeighbours, kOld)) << Names(TreeOf(d)).substr(0, 400);
        }
        if (HasFailure()) return;
    }
}

// ---- A staging folder left alone ----

// A staging folder of the user's that others may write into, whose commit
// completed (killed in its clean-up) or which holds a commit cut short
// before anything moved aside: the first is left alone, named once on
// standard error with what to do, and the set saves as ever; the second
// keeps its set unsettled with a text that says it holds none of the
// earlier files aside.
TEST_F(StagingFolderTest, AStagingFolderOthersMayWriteIntoIsToldForWhatItHolds) {
    const Tree old = Merged(kNeighbours, kOld), neu = Merged(kNeighbours, kNew);
    ::chmod(dir_.Path().c_str(), 0755);
    // Killed after the commit was marked complete: the new set stands.
    fs::path done;
    for (int k = 1; done.empty(); ++k) {
        const fs::path d = dir_ / ("done" + std::to_string(k));
        fs::create_directory(d);
        WriteTree(d, old);
        const int commit = InChild(k, [&] { CommitSet(d, "rec", kNew); });
        ASSERT_EQ(commit, kKilled) << "the commit never stopped with its record complete";
        for (const auto& e : fs::directory_iterator(d))
            if (fs::exists(e.path() / kdx::staging::kDone)) done = e.path();
    }
    const fs::path d = done.parent_path();
    ASSERT_EQ(::chmod(done.c_str(), 0777), 0);
    testing::internal::CaptureStderr();
    kdx::RecoverFileSets(d, TestKind());
    kdx::RecoverFileSets(d, TestKind());
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Visible(d), neu);
    EXPECT_TRUE(fs::exists(done)) << "left alone";
    const std::string line = "KDX: the hidden folder " + done.string() + " of a save of \"rec\" is left alone";
    EXPECT_NE(told.find(line), std::string::npos) << told;
    EXPECT_EQ(told.find(line), told.rfind(line)) << "told once: " << told;
    EXPECT_NE(told.find("chmod 700"), std::string::npos) << told;
    EXPECT_TRUE(CommitSet(d, "rec", kOld)) << "the set saves as ever";
    EXPECT_EQ(Visible(d), old);

    // Cut short with nothing aside yet.
    const fs::path cut = dir_ / "cut";
    fs::create_directory(cut);
    WriteTree(cut, old);
    const fs::path staging = LeftStaging(cut, "rec", kNew);
    ASSERT_FALSE(staging.empty());
    kdx::staging::Journal j;
    WriteFile(staging / kdx::staging::kJournal, kdx::staging::EncodeJournal(j));
    ASSERT_EQ(::chmod(staging.c_str(), 0777), 0);
    std::vector<kdx::UnsettledSet> unsettled;
    kdx::RecoverFileSets(cut, TestKind(), &unsettled);
    ASSERT_EQ(unsettled.size(), 1u);
    EXPECT_TRUE(unsettled[0].untouchable);
    EXPECT_FALSE(unsettled[0].holdsEarlier);
    const std::string text = kdx::UnsettledText(cut, unsettled[0]);
    EXPECT_NE(text.find("holds none of the earlier files aside"), std::string::npos) << text;
    EXPECT_EQ(text.find(".kdx-old"), std::string::npos) << text;
    fs::create_directory(staging / kdx::staging::kOldFolder);
    WriteFile(staging / kdx::staging::kOldFolder / "rec.hdr", "old header");
    unsettled.clear();
    kdx::RecoverFileSets(cut, TestKind(), &unsettled);
    ASSERT_EQ(unsettled.size(), 1u);
    EXPECT_TRUE(unsettled[0].holdsEarlier);
    EXPECT_NE(kdx::UnsettledText(cut, unsettled[0]).find("holds the earlier files aside (in its .kdx-old)"),
              std::string::npos);
}

// ---- Hand changes at random ----

// Rounds of a commit killed at a random change, then one or two changes
// by hand drawn at random (times, modes, files put back with their own
// bytes under new inodes, the folder copied in place with cp -a or cp
// -r): each recovery ends as the same kill recovered with nothing done by
// hand, so neither set is ever lost and no mix of the two stands.
TEST_F(StagingFolderTest, RandomHandChangesAfterRandomKillsEndAsTheKillAlone) {
    const Tree old = Merged(kNeighbours, kOld);
    int steps = 0;
    {
        kdx::test::TempFolder probe("staging-random-count");
        WriteTree(probe.Path(), old);
        steps = ChangesOf([&] { CommitSet(probe.Path(), "rec", kNew); });
    }
    ASSERT_GT(steps, 5);
    std::vector<kdx::test::FolderChange> changes = HandChanges();
    // The folder replaced by a copy of itself: every file, the hidden ones
    // too, a new inode; with cp -r new times as well.
    for (const bool keepTimes : {true, false}) {
        changes.push_back({keepTimes ? "the folder copied in place with cp -a" : "the folder copied in place with cp -r",
                           [keepTimes](const fs::path& dir) {
                               const fs::path copy = dir.string() + "-copy";
                               if (RunProgram({"cp", keepTimes ? "-a" : "-r", dir.string(), copy.string()}) != 0)
                                   return false;
                               std::error_code ec;
                               fs::remove_all(dir, ec);
                               if (!ec) fs::rename(copy, dir, ec);
                               return !ec;
                           }});
    }
    std::mt19937 random(20261218);
    for (int round = 0; round < 300; ++round) {
        const int k = std::uniform_int_distribution<int>(1, steps)(random);
        std::vector<size_t> picked(std::uniform_int_distribution<int>(1, 2)(random));
        for (size_t& c : picked) c = std::uniform_int_distribution<size_t>(0, changes.size() - 1)(random);
        std::string what = "round " + std::to_string(round) + ", killed before change " + std::to_string(k) + ":";
        for (const size_t c : picked) what += std::string(" ") + changes[c].what + ";";
        SCOPED_TRACE(what);
        const fs::path alone = dir_ / ("alone" + std::to_string(round)), d = dir_ / ("hand" + std::to_string(round));
        for (const fs::path& folder : {alone, d}) {
            fs::create_directory(folder);
            WriteTree(folder, old);
            ASSERT_EQ(InChild(k, [&] { CommitSet(folder, "rec", kNew); }), kKilled);
        }
        kdx::RecoverFileSets(alone, TestKind());
        const Tree expected = TreeOf(alone);
        for (const size_t c : picked) ASSERT_TRUE(changes[c].make(d));
        kdx::RecoverFileSets(d, TestKind());
        EXPECT_EQ(TreeOf(d), expected) << Names(TreeOf(d));
        fs::remove_all(alone);
        fs::remove_all(d);
        if (HasFailure()) return;
    }
}

// ---- Another user's newer set ----

// Two users in a shared sticky folder: user A's commit is killed before
// each of its changes, then user B saves the set, then A's recovery runs.
// The folder ends with one set whole, nothing of A's older set beside B's,
// and no staging folder of A's left.
TEST_F(StagingFolderTest, ARecoveryPutsNothingBackBesideAnotherUsersNewerSet) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs two users";
    constexpr uid_t kUserA = 65534, kUserB = 65533;
    const Tree setB = {{"rec.hdr", "user B"}, {"rec001.pic", "user B 1"}};
    const fs::path& shared = dir_.Path();
    ::chmod(shared.c_str(), 01777);
    const auto asUser = [](uid_t user, int killAt, const std::function<void()>& work) {
        return InChild(killAt, [&] {
            if (::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(3);
            work();
        });
    };
    int steps = 0;
    {
        kdx::test::TempFolder probe("staging-sticky-count");
        ::chmod(probe.Path().c_str(), 01777);
        WriteTree(probe.Path(), Merged(kNeighbours, kOld));
        for (const auto& [name, bytes] : kOld) ::chown((probe.Path() / name).c_str(), kUserA, kUserA);
        steps = ChangesOf([&] {
            if (::setgid(kUserA) != 0 || ::setuid(kUserA) != 0) ::_exit(3);
            CommitSet(probe.Path(), "rec", kNew);
        });
    }
    ASSERT_GT(steps, 5);
    int bWon = 0;
    for (int k = 1; k <= steps; ++k) {
        SCOPED_TRACE(testing::Message() << "A killed before change " << k);
        const fs::path d = shared / ("round" + std::to_string(k));
        fs::create_directory(d);
        ::chmod(d.c_str(), 01777);
        WriteTree(d, Merged(kNeighbours, kOld));
        for (const auto& [name, bytes] : kOld) ::chown((d / name).c_str(), kUserA, kUserA);
        asUser(kUserA, k, [&] { CommitSet(d, "rec", kNew); });
        const bool bSaved = asUser(kUserB, 0, [&] { ::_exit(CommitSet(d, "rec", setB) ? 0 : 1); }) == 0;
        asUser(kUserA, 0, [&] { kdx::RecoverFileSets(d, TestKind()); });
        const Tree after = TreeOf(d, false);
        if (bSaved) {
            ++bWon;
            EXPECT_EQ(after, Merged(kNeighbours, setB)) << Names(after);
        } else {
            EXPECT_TRUE(after == Merged(kNeighbours, kOld) || after == Merged(kNeighbours, kNew)) << Names(after);
        }
        if (HasFailure()) return;
    }
    EXPECT_GT(bWon, 0);
}

// ---- A third recording ----

// Three recordings of one title from one camera: the same header bytes,
// pictures of the same sizes with other pixels. B replaces A; C comes in
// after B's save was cut short.
const Tree kCameraA = {{"rec.hdr", "camera header"},
                       {"rec001.pic", "A pixels 1"},
                       {"rec002.pic", "A pixels 2"},
                       {"rec003.pic", "A pixels 3"}};
const Tree kCameraB = {{"rec.hdr", "camera header"}, {"rec001.pic", "B pixels 1"}, {"rec002.pic", "B pixels 2"}};

// C with the header bytes of A and B, or a header of its own.
Tree ThirdRecording(bool sameHeader) {
    return {{"rec.hdr", sameHeader ? "camera header" : "camera HEADER"},
            {"rec001.pic", "C pixels 1"},
            {"rec002.pic", "C pixels 2"},
            {"rec003.pic", "C pixels 3"}};
}

// The title's files the user sees removed and `files` copied in.
void PutInByHand(const fs::path& d, const Tree& files) {
    for (const auto& e : fs::directory_iterator(d))
        if (IsRecFile(e.path().filename().string())) fs::remove(e.path());
    WriteTree(d, files);
}

// Runs `work` as `user` (its own group, and `group` beside it) with umask
// 002, as users of a shared group folder work; stopped before its
// `killAt`-th folder change (0: never). Its exit status.
int AsGroupUser(uid_t user, gid_t group, int killAt, const std::function<int()>& work) {
    return InChild(killAt, [&] {
        const gid_t groups[] = {group};
        if (::setgroups(1, groups) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(3);
        ::umask(002);
        ::_exit(work());
    });
}

// True where every file of `set` stands somewhere in `tree` with its bytes
// (in the folder, staged, or aside).
bool HoldsSomewhere(const Tree& tree, const Tree& set) {
    for (const auto& [name, bytes] : set) {
        bool found = false;
        for (const auto& [path, held] : tree)
            if ((path == name || EndsWith(path, "/" + name)) && held == bytes) found = true;
        if (!found) return false;
    }
    return true;
}

// The entries a user sees, whoever owns them.
Tree VisibleOfAnyOwner(const fs::path& dir) {
    Tree tree = TreeOf(dir, false);
    std::erase_if(tree, [](const auto& entry) { return entry.first[0] == '.'; });
    return tree;
}

constexpr uid_t kGroupUser1 = 4301, kGroupUser2 = 4302;
constexpr gid_t kSharedGroup = 4300;

// A folder shared by a group (2775, its files group-writable), holding
// `files` of the first user's.
void MakeGroupFolder(const fs::path& d, const Tree& files) {
    fs::create_directory(d);
    ::chown(d.c_str(), 0, kSharedGroup);
    ::chmod(d.c_str(), 02775);
    WriteTree(d, files);
    for (const auto& [name, bytes] : files) {
        ::chown((d / name).c_str(), kGroupUser1, kSharedGroup);
        ::chmod((d / name).c_str(), 0664);
    }
}

// How a third recording comes into the folder.
enum class ThirdBy {
    Hand,         // the title's files the user sees removed, C's copied in
    InPlace,      // C's files copied over the title's, none removed first:
                  // a file of a name that stands is written into in place
    AnotherUser,  // another user's save that completes
};

// B's save over A killed before each of its changes; then a third
// recording C, with A's and B's header bytes or a header of its own, put
// in as `how` says; then the opening's recovery. C stands whole and is no
// file of A's or B's, whatever inode it was written into: it is kept as
// it is and opens, and the cut save's hidden folder goes.
void ExpectAThirdRecordingOpens(const fs::path& base, ThirdBy how) {
    const bool byAnotherUser = how == ThirdBy::AnotherUser;
    const Tree a = Merged(kNeighbours, kCameraA);
    int steps = 0;
    {
        const fs::path probe = base / "probe";
        fs::create_directory(probe);
        WriteTree(probe, a);
        steps = ChangesOf([&] { CommitSet(probe, "rec", kCameraB); });
        fs::remove_all(probe);
    }
    ASSERT_GT(steps, 5);
    int round = 0;
    for (const bool sameHeader : {true, false}) {
        const Tree c = ThirdRecording(sameHeader);
        for (int k = 1; k <= steps; ++k) {
            SCOPED_TRACE(testing::Message() << (sameHeader ? "the same header bytes" : "a header of its own")
                                            << ", B's save killed before change " << k);
            const fs::path d = base / ("third" + std::to_string(++round));
            if (byAnotherUser) {
                MakeGroupFolder(d, a);
                ASSERT_EQ(AsGroupUser(kGroupUser1, kSharedGroup, k,
                                      [&] { return CommitSet(d, "rec", kCameraB) ? 0 : 1; }),
                          kKilled);
                ASSERT_EQ(AsGroupUser(kGroupUser2, kSharedGroup, 0, [&] { return CommitSet(d, "rec", c) ? 0 : 1; }),
                          0);
                ASSERT_EQ(AsGroupUser(kGroupUser1, kSharedGroup, 0,
                                      [&] {
                                          std::vector<kdx::UnsettledSet> unsettled;
                                          kdx::RecoverFileSets(d, TestKind(), &unsettled);
                                          return unsettled.empty() ? 0 : 1;
                                      }),
                          0);
            } else {
                fs::create_directory(d);
                WriteTree(d, a);
                ASSERT_EQ(InChild(k, [&] { CommitSet(d, "rec", kCameraB); }), kKilled);
                if (how == ThirdBy::InPlace) {
                    WriteTree(d, c);
                } else {
                    PutInByHand(d, c);
                }
                std::vector<kdx::UnsettledSet> unsettled;
                kdx::RecoverFileSets(d, TestKind(), &unsettled);
                EXPECT_TRUE(unsettled.empty());
            }
            EXPECT_EQ(TreeOf(d, false), Merged(kNeighbours, c)) << Names(TreeOf(d, false));
            fs::remove_all(d);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// ExpectAThirdRecordingOpens below `dir` (ext4 where the tests run) and
// on tmpfs, which stamps files with birth times held in memory.
void ExpectAThirdRecordingOpensOnDiskAndInMemory(const fs::path& dir, ThirdBy how) {
    ExpectAThirdRecordingOpens(dir, how);
    struct statfs fs {};
    if (::statfs("/dev/shm", &fs) == 0 && fs.f_type == TMPFS_MAGIC && !::testing::Test::HasFailure()) {
        kdx::test::TempFolder shm("staging-shm");
        const fs::path base = fs::path("/dev/shm") / shm.Path().filename();
        fs::create_directory(base);
        ExpectAThirdRecordingOpens(base, how);
        fs::remove_all(base);
    }
}

TEST_F(StagingFolderTest, AThirdRecordingPutInByHandAfterASaveCutShortOpens) {
    ExpectAThirdRecordingOpensOnDiskAndInMemory(dir_.Path(), ThirdBy::Hand);
}

// cp over the title's files without removing them first: the files that
// stand keep the inodes and stamps the cut save gave them (or the earlier
// recording's), with C's bytes in them. An identity that matches says the
// same file, not the same bytes: nothing of C goes.
TEST_F(StagingFolderTest, AThirdRecordingCopiedOverTheTitlesFilesInPlaceOpens) {
    ExpectAThirdRecordingOpensOnDiskAndInMemory(dir_.Path(), ThirdBy::InPlace);
}

TEST_F(StagingFolderTest, AThirdRecordingPutInByHandOnAnExfatDiskOpens) {
    kdx::test::ExfatDisk disk;
    if (!disk.Why().empty()) GTEST_SKIP() << disk.Why();
    ExpectAThirdRecordingOpens(disk.Path(), ThirdBy::Hand);
    if (!HasFailure()) ExpectAThirdRecordingOpens(disk.Path(), ThirdBy::InPlace);
}

TEST_F(StagingFolderTest, AThirdRecordingAnotherUserSavedAfterASaveCutShortOpens) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs two users";
    ::chmod(dir_.Path().c_str(), 0755);
    ExpectAThirdRecordingOpens(dir_.Path(), ThirdBy::AnotherUser);
}

// A save killed with the earlier header aside and earlier pictures still
// in their places, then a header of neither set written in the earlier
// one's place by hand: beside the earlier pictures, untouched since, it is
// no third recording, though the journal notes no bytes of those
// pictures. Nothing is removed, the earlier header stays aside, and the
// title is unsettled.
TEST_F(StagingFolderTest, AHeaderOfNeitherSetBesideTheEarlierPicturesInPlaceRemovesNothing) {
    const Tree old = Merged(kNeighbours, kOld);
    int steps = 0;
    {
        kdx::test::TempFolder probe("staging-neither-count");
        WriteTree(probe.Path(), old);
        steps = ChangesOf([&] { CommitSet(probe.Path(), "rec", kNew); });
    }
    int cases = 0;
    for (int k = 1; k <= steps; ++k) {
        SCOPED_TRACE(testing::Message() << "killed before change " << k);
        const fs::path d = dir_ / ("neither" + std::to_string(k));
        fs::create_directory(d);
        WriteTree(d, old);
        ASSERT_EQ(InChild(k, [&] { CommitSet(d, "rec", kNew); }), kKilled);
        if (fs::exists(d / "rec.hdr") || !fs::exists(d / "rec001.pic") || Hidden(d).empty()) continue;
        ++cases;
        WriteFile(d / "rec.hdr", "a header of neither");
        const Tree before = TreeOf(d);
        std::vector<kdx::UnsettledSet> unsettled;
        kdx::RecoverFileSets(d, TestKind(), &unsettled);
        EXPECT_EQ(TreeOf(d), before) << Names(TreeOf(d));
        EXPECT_EQ(unsettled.size(), 1u);
        if (HasFailure()) return;
    }
    EXPECT_GT(cases, 0);
}

// The hidden folders of `d` that `user` owns.
std::vector<std::string> HiddenOf(const fs::path& d, uid_t user) {
    std::vector<std::string> names;
    for (const std::string& hidden : Hidden(d)) {
        struct stat st {};
        if (::lstat((d / hidden).c_str(), &st) == 0 && st.st_uid == user) names.push_back(hidden);
    }
    return names;
}

// The title's files (rec...) of a tree.
Tree RecFiles(const Tree& tree) {
    Tree out;
    for (const auto& [name, bytes] : tree)
        if (IsRecFile(name)) out.emplace(name, bytes);
    return out;
}

// A folder two users share (2775, umask 002). The second one's save of
// another title is cut short at its first change that leaves a hidden
// folder behind, at a middle one and at its last, and not run again; the
// first one's save of B over A is cut short before each of its changes and
// the first user puts a third recording C of the title in by hand. The
// other title's hidden folder tells every user of the folder which title
// it is for: it holds up nothing of this one, and C opens.
TEST_F(StagingFolderTest, AnotherUsersSaveOfAnotherTitleCutShortHoldsUpNothingOfThisOne) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs two users";
    ::chmod(dir_.Path().c_str(), 0755);
    const Tree a = Merged(kNeighbours, kCameraA), c = ThirdRecording(false);
    const Tree otherTitle = {{"take.hdr", "take header"}, {"take001.pic", "take 1"}, {"take002.pic", "take 2"}};
    const Tree otherEarlier = {{"take.hdr", "earlier take"}, {"take001.pic", "earlier take 1"}};
    const auto secondSaves = [&](const fs::path& d) { return CommitSet(d, "take", otherTitle) ? 0 : 1; };
    int firstSteps = 0, secondSteps = 0;
    {
        const fs::path probe = dir_ / "probe";
        MakeGroupFolder(probe, Merged(a, otherEarlier));
        firstSteps = ChangesOf([&] { CommitSet(probe, "rec", kCameraB); });
        secondSteps = ChangesOf([&] { secondSaves(probe); });
    }
    ASSERT_GT(firstSteps, 5);
    ASSERT_GT(secondSteps, 5);
    int round = 0;
    // Before change 2 the hidden folder stands with its mark and staged
    // files; before the last, the commit is complete and only the empty
    // hidden folder is left to remove.
    for (const int k2 : {2, secondSteps / 2, secondSteps}) {
        for (int k1 = 1; k1 <= firstSteps; ++k1) {
            SCOPED_TRACE(testing::Message() << "the other title's save killed before change " << k2
                                            << ", this title's before change " << k1);
            const fs::path d = dir_ / ("held" + std::to_string(++round));
            MakeGroupFolder(d, Merged(a, otherEarlier));
            ASSERT_EQ(AsGroupUser(kGroupUser2, kSharedGroup, k2, [&] { return secondSaves(d); }), kKilled);
            ASSERT_FALSE(HiddenOf(d, kGroupUser2).empty()) << "the other title's save left its hidden folder";
            ASSERT_EQ(AsGroupUser(kGroupUser1, kSharedGroup, k1, [&] { return CommitSet(d, "rec", kCameraB) ? 0 : 1; }),
                      kKilled);
            PutInByHand(d, c);
            const int recovered = AsGroupUser(kGroupUser1, kSharedGroup, 0, [&] {
                std::vector<kdx::UnsettledSet> unsettled;
                kdx::RecoverFileSets(d, TestKind(), &unsettled);
                return unsettled.empty() ? 0 : 1;
            });
            EXPECT_EQ(recovered, 0);
            EXPECT_EQ(RecFiles(TreeOf(d, false)), c) << Names(TreeOf(d, false));
            EXPECT_TRUE(HiddenOf(d, kGroupUser1).empty()) << Names(TreeOf(d, false));
            // The first user saves the title again.
            EXPECT_EQ(AsGroupUser(kGroupUser1, kSharedGroup, 0, [&] { return CommitSet(d, "rec", kCameraB) ? 0 : 1; }),
                      0);
            fs::remove_all(d);
            if (HasFailure()) return;
        }
    }
}

// The same folder, the second user's save of this very title cut short
// before its done mark, over the third recording the first user put in by
// hand after the first one's save was cut short: the first user's save
// and opening of the title are refused until the second user runs again,
// and the refusal names the second user's hidden folder and its owner,
// which the first user cannot look into, and says what sets it right.
// Once the second user opens the folder, the first user's recovery ends
// with one recording whole and no hidden folder left.
TEST_F(StagingFolderTest, AnotherUsersSaveOfTheTitleCutShortIsNamedInTheRefusal) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs two users";
    ::chmod(dir_.Path().c_str(), 0755);
    const Tree a = Merged(kNeighbours, kCameraA), c = ThirdRecording(false);
    const Tree d2 = {{"rec.hdr", "second user's header"}, {"rec001.pic", "D pixels 1"}};
    int steps = 0;
    {
        const fs::path probe = dir_ / "probe";
        MakeGroupFolder(probe, a);
        steps = ChangesOf([&] { CommitSet(probe, "rec", kCameraB); });
    }
    ASSERT_GT(steps, 5);
    int refused = 0, round = 0;
    for (int k1 = 1; k1 <= steps; ++k1) {
        SCOPED_TRACE(testing::Message() << "the first user's save killed before change " << k1);
        const fs::path d = dir_ / ("named" + std::to_string(++round));
        MakeGroupFolder(d, a);
        ASSERT_EQ(AsGroupUser(kGroupUser1, kSharedGroup, k1, [&] { return CommitSet(d, "rec", kCameraB) ? 0 : 1; }),
                  kKilled);
        PutInByHand(d, c);
        ASSERT_EQ(AsGroupUser(kGroupUser2, kSharedGroup, 0,
                              [&] {
                                  ResetWatch();
                                  g_watch.killRenameTo = kdx::staging::kDone;
                                  return CommitSet(d, "rec", d2) ? 0 : 1;
                              }),
                  kKilled);
        const std::vector<std::string> second = HiddenOf(d, kGroupUser2);
        ASSERT_EQ(second.size(), 1u);
        // The first user's save, through a pipe: its answer and its text.
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const int saved = AsGroupUser(kGroupUser1, kSharedGroup, 0, [&] {
            ::close(pipeFds[0]);
            kdx::StagingFolder staging;
            const bool opened = staging.Open(d, "rec", TestKind());
            const std::string text = staging.FailureText();
            (void)!::write(pipeFds[1], text.data(), text.size());
            return opened ? 0 : staging.LastFailure() == kdx::StagingFolder::Failure::Unsettled ? 1 : 2;
        });
        ::close(pipeFds[1]);
        std::string text;
        char block[512];
        for (ssize_t n; (n = ::read(pipeFds[0], block, sizeof block)) > 0;) text.append(block, static_cast<size_t>(n));
        ::close(pipeFds[0]);
        if (saved == 1) {
            ++refused;
            EXPECT_NE(text.find((d / second[0]).string()), std::string::npos) << text;
            EXPECT_NE(text.find("uid " + std::to_string(kGroupUser2)), std::string::npos) << text;
            EXPECT_NE(text.find("which you cannot look into"), std::string::npos) << text;
            EXPECT_NE(text.find("is set right when"), std::string::npos) << text;
            EXPECT_NE(text.find("next saves or opens a recording in this folder, or once that hidden folder is "
                                "removed"),
                      std::string::npos)
                << text;
        } else {
            EXPECT_EQ(saved, 0) << text;
        }
        // The second user opens the folder; then the first.
        for (const uid_t user : {kGroupUser2, kGroupUser1})
            AsGroupUser(user, kSharedGroup, 0, [&] {
                kdx::RecoverFileSets(d, TestKind());
                return 0;
            });
        const Tree end = RecFiles(TreeOf(d, false));
        EXPECT_TRUE(end == c || end == d2 || end == kCameraA || end == kCameraB) << Names(TreeOf(d, false));
        EXPECT_TRUE(Hidden(d).empty()) << Names(TreeOf(d, false));
        fs::remove_all(d);
        if (HasFailure()) return;
    }
    EXPECT_GT(refused, 0);
}

// Two users in a shared group folder: the first one's save of B over A is
// killed before each of its changes, then the second one's save of C over
// what stands is killed once all of C's files moved in, before its done
// mark, and before its last move (C's header). The two open the title in
// turn. At every step one recording stands whole, or the recording last
// saved whole is still held somewhere (aside or staged) with every file
// kept; at the end one recording stands whole and no hidden folder is
// left.
TEST_F(StagingFolderTest, TwoUsersSavesCutShortInAGroupFolderLoseNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs two users";
    ::chmod(dir_.Path().c_str(), 0755);
    const Tree a = Merged(kNeighbours, kCameraA), b = Merged(kNeighbours, kCameraB);
    const Tree c = Merged(kNeighbours, ThirdRecording(false));
    int steps = 0;
    {
        const fs::path probe = dir_ / "probe";
        MakeGroupFolder(probe, a);
        steps = ChangesOf([&] { CommitSet(probe, "rec", kCameraB); });
    }
    ASSERT_GT(steps, 5);
    const auto recover = [](uid_t user, const fs::path& d) {
        AsGroupUser(user, kSharedGroup, 0, [&] {
            kdx::RecoverFileSets(d, TestKind());
            return 0;
        });
    };
    const auto firstKilled = [&](const fs::path& d, int k1) {
        MakeGroupFolder(d, a);
        return AsGroupUser(kGroupUser1, kSharedGroup, k1, [&] { return CommitSet(d, "rec", kCameraB) ? 0 : 1; });
    };
    const auto secondSaves = [&](const fs::path& d) { return CommitSet(d, "rec", ThirdRecording(false)) ? 0 : 1; };
    int round = 0, pairs = 0;
    for (int k1 = 1; k1 <= steps; ++k1) {
        // Where the second save marks its commit complete, over what the
        // first one's kill leaves.
        const fs::path probe = dir_ / ("probe" + std::to_string(k1));
        ASSERT_EQ(firstKilled(probe, k1), kKilled);
        const int done = AsGroupUser(kGroupUser2, kSharedGroup, 0, [&] {
            g_watch.killAt = -1;
            return secondSaves(probe) == 0 ? g_watch.doneStep : 0;
        });
        ASSERT_GT(done, 1);
        fs::remove_all(probe);
        for (const int k2 : {done - 1, done}) {
            SCOPED_TRACE(testing::Message() << "the first save killed before change " << k1
                                            << ", the second before change " << k2);
            const fs::path d = dir_ / ("pair" + std::to_string(++round));
            ASSERT_EQ(firstKilled(d, k1), kKilled);
            // The recording saved whole last: B once its commit was marked
            // complete (or its clean-up removed the record).
            bool bComplete = VisibleOfAnyOwner(d) == b;
            for (const std::string& hidden : Hidden(d))
                if (fs::exists(d / hidden / kdx::staging::kDone)) bComplete = true;
            const Tree& last = bComplete ? kCameraB : kCameraA;
            ASSERT_EQ(AsGroupUser(kGroupUser2, kSharedGroup, k2, [&] { return secondSaves(d); }), kKilled);
            ++pairs;
            const auto standsOrHeld = [&](const char* step) {
                SCOPED_TRACE(step);
                const Tree seen = VisibleOfAnyOwner(d);
                if (seen == a || seen == b || seen == c) return;
                EXPECT_TRUE(HoldsSomewhere(TreeOf(d, false), last)) << Names(TreeOf(d, false));
            };
            recover(kGroupUser1, d);
            standsOrHeld("the first user opens");
            recover(kGroupUser2, d);
            standsOrHeld("the second user opens");
            recover(kGroupUser1, d);
            standsOrHeld("the first user opens again");
            recover(kGroupUser2, d);
            const Tree end = VisibleOfAnyOwner(d);
            EXPECT_TRUE(end == a || end == b || end == c) << Names(TreeOf(d, false));
            EXPECT_TRUE(Hidden(d).empty()) << Names(TreeOf(d, false));
            fs::remove_all(d);
            if (HasFailure()) return;
        }
    }
    EXPECT_EQ(pairs, 2 * steps);
}

// A completed commit whose removal of the earlier files was killed before
// each of its changes, then the new header edited for real: the title is
// unsettled with every file kept, and its text says what the hidden folder
// really holds: all the earlier files, some of them (the later recording
// complete in place, to be kept), or none.
TEST_F(StagingFolderTest, AnUnsettledTitleTellsHowManyEarlierFilesStandAside) {
    const Tree old = Merged(kNeighbours, kOld);
    int steps = 0;
    {
        kdx::test::TempFolder probe("staging-aside-count");
        WriteTree(probe.Path(), old);
        steps = ChangesOf([&] { CommitSet(probe.Path(), "rec", kNew); });
    }
    int all = 0, some = 0, none = 0;
    for (int k = 1; k <= steps; ++k) {
        SCOPED_TRACE(testing::Message() << "killed before change " << k);
        const fs::path d = dir_ / ("aside" + std::to_string(k));
        fs::create_directory(d);
        WriteTree(d, old);
        ASSERT_EQ(InChild(k, [&] { CommitSet(d, "rec", kNew); }), kKilled);
        fs::path staging;
        for (const std::string& hidden : Hidden(d))
            if (fs::exists(d / hidden / kdx::staging::kDone)) staging = d / hidden;
        if (staging.empty()) continue;
        size_t aside = 0;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(staging / kdx::staging::kOldFolder, ec)) {
            (void)e;
            ++aside;
        }
        WriteFile(d / "rec.hdr", "new header, edited");
        const Tree before = TreeOf(d);
        std::vector<kdx::UnsettledSet> unsettled;
        kdx::RecoverFileSets(d, TestKind(), &unsettled);
        EXPECT_EQ(TreeOf(d), before) << Names(TreeOf(d));
        ASSERT_EQ(unsettled.size(), 1u);
        const std::string text = kdx::UnsettledText(d, unsettled[0]);
        if (aside == kOld.size()) {
            ++all;
            EXPECT_NE(text.find("holds the earlier files aside (in its .kdx-old)"), std::string::npos) << text;
        } else if (aside == 0) {
            ++none;
            EXPECT_NE(text.find("holds none of the earlier files aside"), std::string::npos) << text;
        } else {
            ++some;
            EXPECT_TRUE(unsettled[0].partlyAside);
            EXPECT_NE(text.find("holds only some of the earlier files aside (in its .kdx-old)"), std::string::npos)
                << text;
            EXPECT_NE(text.find("the later save completed and is in place"), std::string::npos) << text;
            EXPECT_NE(text.find("keep the files in place as they are, then remove the hidden folder"),
                      std::string::npos)
                << text;
        }
    }
    EXPECT_GT(all, 0);
    EXPECT_GT(some, 0);
    EXPECT_GT(none, 0);
}

// ---- The folder lock ----

// Shared holders meet; an exclusive one waits for them, bounded.
TEST(FolderLockTest, SharedHoldersMeetAndAnExclusiveOneWaitsBounded) {
    kdx::test::TempFolder folder("folder-lock");
    const int fd = ::open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    using L = kdx::FolderLock;
    L a, b, c;
    EXPECT_EQ(a.Take(fd, L::Mode::Shared), L::Result::Taken);
    EXPECT_EQ(b.Take(fd, L::Mode::Shared), L::Result::Taken);
    EXPECT_EQ(c.Take(fd, L::Mode::Exclusive, 50), L::Result::Busy);
    EXPECT_FALSE(c.Held());
    a.Release();
    if (!LocksShown()) {
        ::close(fd);
        GTEST_SKIP() << "the kernel shows no locks to see a waiter by";
    }
    // The exclusive one is taken only once the last shared one went: it
    // waited for it.
    std::atomic<bool> released{false};
    std::thread release([&] {
        EXPECT_TRUE(WaitFor([&] { return WaiterOn(InodeOf(folder.Path())); }));
        released = true;
        b.Release();
    });
    EXPECT_EQ(c.Take(fd, L::Mode::Exclusive, 60 * 1000), L::Result::Taken);
    EXPECT_TRUE(released);
    release.join();
    EXPECT_EQ(a.Take(fd, L::Mode::Shared, 50), L::Result::Busy);
    c.Release();
    EXPECT_EQ(a.Take(fd, L::Mode::Shared, 50), L::Result::Taken);
    ::close(fd);
}

}  // namespace
