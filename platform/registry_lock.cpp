#include "platform/registry_lock.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/unique_fd.h"

namespace kdx::registry {

std::filesystem::path FolderOf(const std::filesystem::path& target) {
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

std::string ShownFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::weakly_canonical(folder, ec);
    return (ec ? folder : real).string();
}

WriteLock WriteLock::Take(const std::filesystem::path& target, std::string* cause) {
    const std::filesystem::path folder = FolderOf(target);
    UniqueFd dir = OpenFolder(folder);
    struct stat st {};
    if (!dir.Valid() || ::fstat(dir.Get(), &st) != 0) {
        *cause = "the settings file cannot be locked (" + std::string(std::strerror(errno)) + ")";
        return {};
    }
    WriteLock lock;
    // The folder opened, whatever its name names meanwhile.
    lock.dev_ = st.st_dev;
    lock.ino_ = st.st_ino;
    lock.lock_ = std::make_unique<FolderLock>();
    errno = 0;
    switch (lock.lock_->Take(dir.Get(), FolderLock::Mode::Exclusive)) {
        case FolderLock::Result::Taken:
            return lock;
        case FolderLock::Result::Busy:
            *cause = !lock.lock_->BusyText().empty()
                         ? lock.lock_->BusyText()
                         : "the folder " + ShownFolder(folder) + " that holds the settings file stays locked by another "
                                                             "writer";
            return {};
        default: {
            // Where the folder's disk keeps no lock, its lock file could
            // not be made: the folder refuses the write.
            const int error = errno;
            *cause = "the folder " + ShownFolder(folder) + " that holds the settings file cannot be locked" +
                     (error ? " (" + std::string(std::strerror(error)) + ")" : std::string());
            return {};
        }
    }
}

bool WriteLock::Guards(const std::filesystem::path& target) const {
    struct stat st {};
    return Held() && ::stat(FolderOf(target).c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_;
}

}  // namespace kdx::registry
