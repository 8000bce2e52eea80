#include "platform/registry_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/registry_owner.h"

namespace kdx::registry {

namespace {

std::filesystem::path FolderOf(const std::filesystem::path& target) {
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

// Whether a refused folder lock means the disk keeps none (a network disk
// that locks only files open for writing, say).
bool NoFolderLocks(int error) {
    return error == EBADF || error == ENOLCK || error == EOPNOTSUPP || error == EINVAL;
}

// Waits for the lock of `fd`; 0, or the error that refused it.
int LockExclusive(int fd) {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// The lock file that stands in for the folder's lock. Not valid, with the
// cause naming the file and what to do, when it cannot be used.
UniqueFd TakeLockFile(const std::filesystem::path& target, std::string* cause) {
    std::filesystem::path path = target;
    path += ".lock";
    const std::string remedy = ": remove it when no KDX runs";
    // Never waits on a pipe or a device that stands under its name.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600));
    if (!fd.Valid()) {
        const int error = errno;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
            // Not there, and not to be made: the folder refuses, not a file.
            *cause = "the folder " + FolderOf(target).string() + " that holds the settings file cannot be written (" +
                     std::strerror(error) + ")";
            return {};
        }
        *cause = "the lock file " + path.string() + " cannot be opened (" + std::strerror(error) + ")" + remedy;
        return {};
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *cause = "the lock file " + path.string() + " is not a regular file" + remedy;
        return {};
    }
    GiveFolderOwner(fd.Get(), FolderOf(target));
    if (const int error = LockExclusive(fd.Get())) {
        *cause = "the lock file " + path.string() + " cannot be locked (" + std::strerror(error) + ")" + remedy;
        return {};
    }
    return fd;
}

}  // namespace

WriteLock WriteLock::Take(const std::filesystem::path& target, std::string* cause) {
    const std::filesystem::path folder = FolderOf(target);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        *cause = "the settings file cannot be locked (" + std::string(std::strerror(errno)) + ")";
        return {};
    }
    WriteLock lock;
    lock.dev_ = st.st_dev;
    lock.ino_ = st.st_ino;
    UniqueFd dir = OpenFolder(folder);
    if (dir.Valid() && ::fstat(dir.Get(), &st) == 0) {
        lock.dev_ = st.st_dev;  // the folder opened, whatever the name names meanwhile
        lock.ino_ = st.st_ino;
        const int error = LockExclusive(dir.Get());
        if (error == 0) {
            lock.fd_ = std::move(dir);
            return lock;
        }
        if (!NoFolderLocks(error)) {
            *cause = "the settings file cannot be locked (" + std::string(std::strerror(error)) + ")";
            return {};
        }
    }
    lock.fd_ = TakeLockFile(target, cause);
    return lock;
}

bool WriteLock::Guards(const std::filesystem::path& target) const {
    struct stat st {};
    return Held() && ::stat(FolderOf(target).c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_;
}

}  // namespace kdx::registry
