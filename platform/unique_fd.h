// An open descriptor of the system, closed with its owner; and a folder
// opened as one, for work done relative to it (openat, renameat, ...) and
// for listing it.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace kdx {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    // -1 when none is held.
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    explicit operator bool() const { return Valid(); }
    // Hands the descriptor over to the caller.
    int Release() { return std::exchange(fd_, -1); }
    void Reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// The folder `folder` ("." when empty), opened to work relative to; empty
// when it cannot be opened as a folder.
inline UniqueFd OpenFolder(const std::filesystem::path& folder) {
    return UniqueFd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Calls `visit` with each entry ("." and ".." left out) of the folder open
// as `dirFd`, read through an open description of its own, so the
// caller's descriptor keeps its place and stays open. False when the
// folder cannot be listed, or its listing ends with an error: the entries
// visited are then only some of the folder's, which no caller may take for
// all of them.
template <typename Visit>
bool ForEachFolderEntry(int dirFd, Visit visit) {
    const int own = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0) return false;
    DIR* dir = ::fdopendir(own);
    if (!dir) {
        ::close(own);
        return false;
    }
    // readdir answers the end and an error alike; only errno tells them
    // apart, and only when it was cleared before the call.
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            error = errno;
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        visit(*entry);
    }
    ::closedir(dir);
    return error == 0;
}

}  // namespace kdx
