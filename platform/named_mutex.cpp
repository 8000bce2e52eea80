#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/device_io.h"

namespace kdx {

namespace {

constexpr size_t kMaxNameChars = 64;

// True when `path` is a directory (not a link to one) that belongs to this
// user and that nobody else can write into (nor, with `privateOnly`, read):
// only then can no other user plant or take our lock files in it.
bool OwnFolder(const std::string& path, bool privateOnly) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
    return (st.st_mode & (privateOnly ? 077 : 022)) == 0;
}

// A folder of this user's own at `path`, made 0700 when missing; false
// when it is missing and cannot be made, or is not private.
bool MakeOwnFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return OwnFolder(path, true);
}

// Where the lock files live: the user's runtime folder; else a private
// folder of the user's in /tmp, which another user cannot have made in
// its place (it is checked, not trusted); else one in the user's home.
// Empty when there is none.
std::string LockDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && OwnFolder(runtime, false)) return runtime;
    const std::string uid = std::to_string(static_cast<unsigned>(getuid()));
    const std::string shared = "/tmp/kdx-" + uid;
    if (MakeOwnFolder(shared)) return shared;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        const std::string cache = std::string(home) + "/.cache";
        ::mkdir(cache.c_str(), 0700);
        const std::string own = cache + "/kdx-locks";
        if (MakeOwnFolder(own)) return own;
    }
    return {};
}

// FNV-1a of the exact name, so names that differ only in replaced
// characters still get files of their own.
uint32_t NameHash(const std::string& name) {
    uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

}  // namespace

std::string NamedMutex::LockFilePath(const std::string& name) {
    std::string safe;
    for (unsigned char c : name) {
        if (safe.size() >= kMaxNameChars) break;
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_' || c == '.';
        safe.push_back(ok ? static_cast<char>(c) : '_');
    }
    char tail[48];
    std::snprintf(tail, sizeof tail, "-%08x.lock", NameHash(name));
    const std::string folder = LockDirectory();
    if (folder.empty()) return {};
    return folder + "/kdx-" + std::to_string(static_cast<unsigned>(getuid())) + "-" + safe + tail;
}

NamedMutex::NamedMutex(const std::string& name) {
    if (name.empty()) {
        lastError_ = ERROR_INVALID_PARAMETER;
        SetLastError(lastError_);
        return;
    }
    const std::string path = LockFilePath(name);
    if (path.empty()) {
        // No folder of the user's own to lock in.
        lastError_ = ERROR_ACCESS_DENIED;
        SetLastError(lastError_);
        return;
    }
    // No symlink following: a planted link in a shared folder cannot make
    // us create or lock another file.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        lastError_ = ERROR_ACCESS_DENIED;
        SetLastError(lastError_);
        return;
    }
    int rc;
    do {
        rc = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        holder_ = true;
        lastError_ = ERROR_SUCCESS;
    } else if (errno == EWOULDBLOCK) {
        lastError_ = ERROR_ALREADY_EXISTS;
    } else {
        lastError_ = ERROR_ACCESS_DENIED;
        ::close(fd_);
        fd_ = -1;
    }
    SetLastError(lastError_);
}

NamedMutex::~NamedMutex() {
    // Closing the file releases the lock. The file stays: removing it could
    // let a later creator lock a fresh file while another still holds the
    // old one.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace kdx
