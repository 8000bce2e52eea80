#include "platform/registry_lock.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/registry_owner.h"
#include "platform/unique_fd.h"

namespace kdx::registry {

namespace {

// Whether a wait of this process for a settings folder's lock ran out and
// no write has taken one since: writes then try once without waiting.
std::atomic<bool>& LockWaitSpent() {
    static std::atomic<bool> spent{false};
    return spent;
}

// The first line of a small file of the system's (/proc/<pid>/comm), empty
// when it cannot be read.
std::string FirstLineOf(const std::string& path) {
    std::string line;
    if (FILE* file = std::fopen(path.c_str(), "re")) {
        char text[256] = {};
        if (std::fgets(text, sizeof text, file)) line = text;
        std::fclose(file);
    }
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

// Who holds a flock of the folder `folder` (its stat), as the kernel shows
// it in /proc/locks: "process 1234 (flock) of alice", its number in *holderPid;
// empty where it shows none that this process can name (a holder of another
// PID namespace, a lock file standing in for the lock).
std::string FlockHolderOf(const struct stat& folder, long* holderPid) {
    FILE* locks = std::fopen("/proc/locks", "re");
    if (!locks) return {};
    std::string holder;
    char line[512];
    while (holder.empty() && std::fgets(line, sizeof line, locks)) {
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's
        // line has "->" after the number.
        char kind[16] = {}, how[16] = {}, access[16] = {};
        long pid = 0;
        unsigned major = 0, minor = 0;
        unsigned long inode = 0;
        if (std::sscanf(line, "%*d: %15s %15s %15s %ld %x:%x:%lu", kind, how, access, &pid, &major, &minor,
                        &inode) != 7)
            continue;
        if (std::strcmp(kind, "FLOCK") != 0 || pid <= 0 || major != ::major(folder.st_dev) ||
            minor != ::minor(folder.st_dev) || inode != static_cast<unsigned long>(folder.st_ino))
            continue;
        const std::string process = "/proc/" + std::to_string(pid);
        struct stat owner {};
        holder = "process " + std::to_string(pid);
        *holderPid = pid;
        const std::string name = FirstLineOf(process + "/comm");
        if (!name.empty()) holder += " (" + name + ")";
        if (::stat(process.c_str(), &owner) == 0) holder += " of " + UserText(owner.st_uid);
    }
    std::fclose(locks);
    return holder;
}

}  // namespace

std::filesystem::path FolderOf(const std::filesystem::path& target) {
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

std::string ShownFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::weakly_canonical(folder, ec);
    return (ec ? folder : real).string();
}

std::string FolderRefusal(const std::filesystem::path& folder, const std::string& what, int error) {
    const std::string shown = ShownFolder(folder);
    std::string text = "the folder " + shown + " that holds the settings file " + what +
                       (error ? " (" + std::string(std::strerror(error)) + ")" : std::string());
    if (error != EACCES && error != EPERM) return text;
    const std::string other = OtherOwnerText(shown);
    if (!other.empty()) return text + ": " + other;
    struct stat st {};
    if (::stat(shown.c_str(), &st) != 0 || (st.st_mode & S_IRWXU) == S_IRWXU) return text;
    char mode[16];
    std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(st.st_mode & 07777));
    return text + ": its mode is " + mode + "; give yourself read, write and entry (chmod u+rwx " + ShellWord(shown) +
           ")";
}

std::string LockRefusalNow(const LockHolder& holder, const std::string& cause) {
    struct stat folder {};
    folder.st_dev = holder.dev;
    folder.st_ino = holder.ino;
    long pid = 0;
    if (!FlockHolderOf(folder, &pid).empty() && pid == holder.pid) return cause;
    return "the folder " + holder.folder +
           " that holds the settings file was locked by another writer, which has let go of it since";
}

WriteLock WriteLock::Take(const std::filesystem::path& target, std::string* cause,
                          std::optional<LockHolder>* holder) {
    holder->reset();
    const std::filesystem::path folder = FolderOf(target);
    UniqueFd dir = OpenFolder(folder);
    struct stat st {};
    if (!dir.Valid() || ::fstat(dir.Get(), &st) != 0) {
        *cause = FolderRefusal(folder, "cannot be locked", errno);
        return {};
    }
    WriteLock lock;
    // The folder opened, whatever its name names meanwhile.
    lock.dev_ = st.st_dev;
    lock.ino_ = st.st_ino;
    lock.lock_ = std::make_unique<FolderLock>();
    const bool spent = LockWaitSpent().load();
    errno = 0;
    switch (lock.lock_->Take(dir.Get(), FolderLock::Mode::Exclusive, spent ? 0 : FolderLock::kWaitMs)) {
        case FolderLock::Result::Taken:
            LockWaitSpent() = false;
            return lock;
        case FolderLock::Result::Busy: {
            LockWaitSpent() = true;
            if (!lock.lock_->BusyText().empty()) {
                *cause = lock.lock_->BusyText();
                return {};
            }
            long pid = 0;
            const std::string shown = ShownFolder(folder);
            const std::string named = FlockHolderOf(st, &pid);
            *cause = "the folder " + shown + " that holds the settings file stays locked by " +
                     (named.empty() ? "another writer" : "another writer, " + named);
            if (!named.empty()) *holder = LockHolder{st.st_dev, st.st_ino, pid, shown};
            return {};
        }
        default:
            // Where the folder's disk keeps no lock, its lock file could
            // not be made: the folder refuses the write.
            *cause = FolderRefusal(folder, "cannot be locked", errno);
            return {};
    }
}

bool WriteLock::Guards(const std::filesystem::path& target) const {
    struct stat st {};
    return Held() && ::stat(FolderOf(target).c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_;
}

}  // namespace kdx::registry
