// What the kernel shows of flock locks (/proc/locks): a test tells by it
// that somebody waited for a folder's lock, or that nobody did, without
// timing anybody.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kdx::test {

// True where the kernel shows its locks and their waiters.
inline bool LocksShown() { return std::ifstream("/proc/locks").good(); }

// The inode of a file or folder; 0 when it cannot be had.
inline ino_t InodeOf(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// True while the kernel shows somebody waiting for a flock lock of file
// `inode`.
inline bool WaiterOn(ino_t inode) {
    std::ifstream locks("/proc/locks");
    std::string line;
    const std::string tail = ":" + std::to_string(inode) + " ";
    while (std::getline(locks, line))
        if (line.find("->") != std::string::npos && line.find("FLOCK") != std::string::npos &&
            line.find(tail) != std::string::npos)
            return true;
    return false;
}

}  // namespace kdx::test
