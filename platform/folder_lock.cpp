#include "platform/folder_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/record_fields.h"
#include "platform/writer_identity.h"

namespace kdx {

namespace {

// One wait for a lock held by another: a thread blocks in flock on the
// descriptor while the caller waits for it with a deadline. A caller that
// gives up leaves the descriptor to the thread, which lets the lock go as
// soon as it gets it.
struct Wait {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    int error = 0;
    int fd = -1;
};

void BlockFor(const std::shared_ptr<Wait>& wait, int operation) {
    int result;
    while ((result = ::flock(wait->fd, operation)) != 0 && errno == EINTR) {
    }
    const int error = result == 0 ? 0 : errno;
    std::lock_guard<std::mutex> lock(wait->mutex);
    wait->finished = true;
    wait->error = error;
    if (wait->abandoned) {
        ::close(wait->fd);
        wait->fd = -1;
    }
    wait->done.notify_all();
}

// ---- The lock file, where the folder keeps no flock ----

constexpr char kLockFileHead[] = "kdx folder lock 1";
// The most a lock file of ours can take: its head and a writer.
constexpr size_t kLockFileBound = 4096;
// A lock file that names no holder is one whose holder was stopped while
// it wrote it (it writes a few bytes at once): past this age, stale.
constexpr int64_t kUnnamedStaleNs = int64_t{10} * 1000000000;
// Where no change of the folder is told (a network folder), the lock file
// is looked at again this often while a waiter waits.
constexpr int kLookAgainMs = 50;

std::string LockFileText() {
    std::string text(kLockFileHead, sizeof kLockFileHead);
    staging::AppendWriterFields(staging::ThisWriter(), text);
    return text;
}

bool HolderOf(const std::string& text, staging::Writer& holder) {
    std::vector<std::string> fields;
    return SplitFields(text, fields) && fields.size() == 6 && fields[0] == kLockFileHead &&
           staging::WriterFromFields(fields, 1, true, holder);
}

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

int64_t NowNs() {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Makes the lock file in the folder open as `dirFd`, naming this process
// as its holder. EEXIST in errno when another holds it.
UniqueFd MakeLockFile(int dirFd) {
    UniqueFd fd(::openat(dirFd, kFolderLockFile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd) return fd;
    const std::string text = LockFileText();
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd.Get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    if (done == text.size()) return fd;
    const int error = errno == EEXIST ? EIO : errno;
    ::unlinkat(dirFd, kFolderLockFile, 0);
    errno = error;
    return UniqueFd();
}

// Removes the lock file of the folder open as `dirFd` when the holder it
// names is known to be gone (or it names none and is older than any
// holder takes to write it), and only while it is still the file judged.
// True when it was removed, or is gone already.
bool BreakStaleLockFile(int dirFd) {
    UniqueFd fd(::openat(dirFd, kFolderLockFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return errno == ENOENT;
    struct stat judged {};
    if (::fstat(fd.Get(), &judged) != 0 || !S_ISREG(judged.st_mode)) return false;
    std::string text(std::min<uint64_t>(static_cast<uint64_t>(std::max<off_t>(judged.st_size, 0)), kLockFileBound),
                     '\0');
    ssize_t n;
    while ((n = ::pread(fd.Get(), text.data(), text.size(), 0)) < 0 && errno == EINTR) {
    }
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    staging::Writer holder;
    bool stale;
    if (HolderOf(text, holder)) {
        stale = !staging::WriterMayLive(holder);
    } else {
        const int64_t made = static_cast<int64_t>(judged.st_ctim.tv_sec) * 1000000000 + judged.st_ctim.tv_nsec;
        stale = NowNs() - made > kUnnamedStaleNs;
    }
    if (!stale) return false;
    struct stat now {};
    if (::fstatat(dirFd, kFolderLockFile, &now, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!SameInode(now, judged)) return false;
    return ::unlinkat(dirFd, kFolderLockFile, 0) == 0 || errno == ENOENT;
}

// Tells a waiter when an entry of the folder open as `dirFd` goes (where
// the system tells it: not for changes made from other machines).
UniqueFd WatchRemovals(int dirFd) {
    UniqueFd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!watch) return watch;
    const std::string path = "/proc/self/fd/" + std::to_string(dirFd);
    if (::inotify_add_watch(watch.Get(), path.c_str(), IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR) < 0) watch.Reset();
    return watch;
}

// Waits until the watched folder changes or `ms` have passed.
void WaitForRemoval(int watch, int ms) {
    if (watch < 0) {
        ::poll(nullptr, 0, ms);
        return;
    }
    pollfd told{watch, POLLIN, 0};
    if (::poll(&told, 1, ms) > 0) {
        char events[4096];
        while (::read(watch, events, sizeof events) > 0) {
        }
    }
}

}  // namespace

void FolderLock::Release() {
    if (lockFile_ && fd_) {
        // Only the holder's own file goes: one that a breaker took for
        // stale and another made since stays.
        struct stat made {}, now {};
        if (::fstat(lockFile_.Get(), &made) == 0 &&
            ::fstatat(fd_.Get(), kFolderLockFile, &now, AT_SYMLINK_NOFOLLOW) == 0 && SameInode(made, now))
            ::unlinkat(fd_.Get(), kFolderLockFile, 0);
    }
    lockFile_.Reset();
    fd_.Reset();
}

FolderLock::Result FolderLock::TakeLockFile(int waitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    // Watched before the first try, so a removal between a try and the
    // wait is not missed.
    const UniqueFd watch = WatchRemovals(fd_.Get());
    for (;;) {
        UniqueFd made = MakeLockFile(fd_.Get());
        if (made) {
            lockFile_ = std::move(made);
            return Result::Taken;
        }
        if (errno != EEXIST) return Result::Failed;
        if (BreakStaleLockFile(fd_.Get())) continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Result::Busy;
        WaitForRemoval(watch.Get(), static_cast<int>(std::min<int64_t>(left.count(), kLookAgainMs)));
    }
}

bool FlockNotKept(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL || error == EBADF;
}

FolderLock::Result FolderLock::Take(int dirFd, Mode mode, int waitMs) {
    Release();
    // A descriptor of its own: an open folder description of the lock's
    // alone, so neither the caller's descriptor nor another lock of this
    // process shares it.
    const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Result::Failed;
    const int operation = mode == Mode::Exclusive ? LOCK_EX : LOCK_SH;
    if (::flock(fd, operation | LOCK_NB) == 0) {
        fd_ = UniqueFd(fd);
        return Result::Taken;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
        const int error = errno;
        if (FlockNotKept(error) && mode == Mode::Exclusive) {
            fd_ = UniqueFd(fd);
            const Result taken = TakeLockFile(waitMs);
            if (taken != Result::Taken) fd_.Reset();
            return taken;
        }
        ::close(fd);
        return FlockNotKept(error) ? Result::Unsupported : Result::Failed;
    }
    auto wait = std::make_shared<Wait>();
    wait->fd = fd;
    std::thread(BlockFor, wait, operation).detach();
    std::unique_lock<std::mutex> lock(wait->mutex);
    wait->done.wait_for(lock, std::chrono::milliseconds(waitMs < 0 ? 0 : waitMs), [&] { return wait->finished; });
    if (!wait->finished) {
        wait->abandoned = true;
        return Result::Busy;
    }
    if (wait->error != 0) {
        ::close(fd);
        return FlockNotKept(wait->error) && mode == Mode::Shared ? Result::Unsupported : Result::Failed;
    }
    fd_ = UniqueFd(fd);
    return Result::Taken;
}

}  // namespace kdx
