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

#include "platform/folder_lock_file.h"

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

// Where no change of the folder is told (a network folder), the lock file
// is looked at again this often while a waiter waits.
constexpr int kLookAgainMs = 50;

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
    if (lockFile_ && fd_) lockfile::Let(fd_.Get(), lockFile_.Get());
    lockFile_.Reset();
    fd_.Reset();
}

bool FolderLock::StillHeld() const {
    if (!fd_) return false;
    return !lockFile_ || lockfile::StillOwn(fd_.Get(), lockFile_.Get());
}

FolderLock::Result FolderLock::TakeLockFile(int waitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    // Watched before the first try, so a removal between a try and the
    // wait is not missed.
    const UniqueFd watch = WatchRemovals(fd_.Get());
    for (;;) {
        UniqueFd made = lockfile::Make(fd_.Get());
        if (made) {
            lockFile_ = std::move(made);
            // What makers and breakers killed before left, gone with them.
            lockfile::RemoveLeftovers(fd_.Get());
            return Result::Taken;
        }
        if (errno != EEXIST) return Result::Failed;
        // Broken, or gone meanwhile: made again at once.
        if (lockfile::BreakStale(fd_.Get()) != lockfile::Judged::Stands) continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            busyText_ = lockfile::DescribeHolder(fd_.Get());
            return Result::Busy;
        }
        WaitForRemoval(watch.Get(), static_cast<int>(std::min<int64_t>(left.count(), kLookAgainMs)));
    }
}

bool FlockNotKept(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL || error == EBADF;
}

FolderLock::Result FolderLock::Take(int dirFd, Mode mode, int waitMs) {
    Release();
    busyText_.clear();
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
        // A load goes on without a lock; a lock file a save that is gone
        // left is broken on its way, so the next save does not meet it.
        if (FlockNotKept(error)) lockfile::BreakStale(fd);
        ::close(fd);
        return FlockNotKept(error) ? Result::Unsupported : Result::Failed;
    }
    // A wait of no time is one try: no thread is left blocked behind it.
    if (waitMs <= 0) {
        ::close(fd);
        return Result::Busy;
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
