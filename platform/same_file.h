// Whether a path still names a file held open: a writer that locks a file
// or folder it just made checks that nobody removed the name in between.
#pragma once

#include <sys/stat.h>

#include <filesystem>

namespace kdx {

// True while `path` still names the file open as `fd`.
inline bool StillNamed(int fd, const std::filesystem::path& path) {
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

}  // namespace kdx
