#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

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

}  // namespace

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
        return FlockNotKept(wait->error) ? Result::Unsupported : Result::Failed;
    }
    fd_ = UniqueFd(fd);
    return Result::Taken;
}

}  // namespace kdx
