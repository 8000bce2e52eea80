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
#include "platform/lock_folder.h"

namespace kdx {

namespace {

constexpr size_t kMaxNameChars = 64;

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
    const std::string folder = LockFolder();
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
