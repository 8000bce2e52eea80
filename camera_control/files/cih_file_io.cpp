// Replacing writer and file size for the header and side-file functions.
#include "camera_control/files/cih_file_io.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kdx::cih {

ReplacingFileWriter::~ReplacingFileWriter() { Discard(); }

bool ReplacingFileWriter::Open(const char* path) {
    Discard();
    if (!path || !*path)
        return false;
    std::filesystem::path target(path);
    if (!target.has_filename())
        return false;
    struct stat existing {};
    bool targetExists = ::stat(path, &existing) == 0;
    if (targetExists && S_ISDIR(existing.st_mode))
        return false;

    // A hidden name in the target's folder, so the rename stays on one file
    // system; O_EXCL makes the name ours alone.
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[40];
        std::snprintf(suffix, sizeof suffix, ".%d.%08x.tmp", static_cast<int>(::getpid()),
                      static_cast<unsigned>(random()));
        std::filesystem::path temp =
            target.parent_path() / ("." + target.filename().string() + suffix);
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (targetExists)
                ::fchmod(fd, existing.st_mode & 07777);
            fd_ = fd;
            target_ = target.string();
            temp_ = temp.string();
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool ReplacingFileWriter::Write(const void* data, size_t size) {
    if (fd_ < 0)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t written = ::write(fd_, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool ReplacingFileWriter::Commit() {
    if (fd_ < 0)
        return false;
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || ::rename(temp_.c_str(), target_.c_str()) != 0) {
        ::unlink(temp_.c_str());
        temp_.clear();
        return false;
    }
    temp_.clear();
    return true;
}

void ReplacingFileWriter::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

bool ReplaceFile(const char* path, const void* data, size_t size) {
    ReplacingFileWriter writer;
    return writer.Open(path) && writer.Write(data, size) && writer.Commit();
}

int64_t FileSize(const char* path) {
    if (!path)
        return -1;
    struct stat info {};
    if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return static_cast<int64_t>(info.st_size);
}

}  // namespace kdx::cih
