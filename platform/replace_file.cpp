#include "platform/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/folder_lock.h"
#include "platform/same_file.h"
#include "platform/staging_journal.h"

namespace kdx {

namespace {

// The temporary names of `target`: "." + its file name + "." + 16 hex
// digits + ".tmp", the file name cut short where the whole would pass the
// file system's name limit, so any name that fits can be replaced.
constexpr size_t kTemporaryExtra = 1 + 1 + 16 + 4;

std::string TemporaryStem(const std::string& targetName) {
    return targetName.substr(0, std::min(targetName.size(), size_t{NAME_MAX} - kTemporaryExtra));
}

bool IsTemporaryOf(const char* name, const std::string& targetName) {
    const std::string stem = TemporaryStem(targetName);
    const size_t n = stem.size();
    if (std::strlen(name) != n + kTemporaryExtra || name[0] != '.') return false;
    if (std::strncmp(name + 1, stem.c_str(), n) != 0 || name[1 + n] != '.') return false;
    for (size_t i = 0; i < 16; ++i) {
        const char c = name[2 + n + i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return std::strcmp(name + 2 + n + 16, ".tmp") == 0;
}

// A writer holds a lock on its temporary file for as long as it lives; one
// of the same target that nobody holds was left by a writer that died (a
// killed save, a crash) and is removed, so that it does not take the disk
// for good. Where the file system keeps no such lock, nobody's hold can be
// seen: one is removed there only where the writers of the target take
// turns (`turns`), as then none of them is writing.
void RemoveStaleTemporaries(const std::filesystem::path& target, bool turns) {
    const std::string targetName = target.filename().string();
    const std::filesystem::path folder = target.parent_path();
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryOf(entry->d_name, targetName)) continue;
        const int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            (::flock(fd, LOCK_EX | LOCK_NB) == 0 || (turns && FlockNotKept(errno))))
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// True where the target's folder is a save's staging folder: one that holds
// the mark its save gave it when it made it (one look, by the path).
bool InSaveStagingFolder(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.parent_path();
    struct stat st {};
    return ::fstatat(AT_FDCWD, ((folder.empty() ? std::filesystem::path(".") : folder) / staging::kMark).c_str(), &st,
                     AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(st.st_mode);
}

}  // namespace

ReplaceFileWriter::~ReplaceFileWriter() { Discard(); }

bool ReplaceFileWriter::Open(const std::filesystem::path& path, mode_t newFileMode) {
    Discard();
    if (path.empty() || !path.has_filename()) return false;
    // A save's own staging folder was made empty, is locked by its maker,
    // and only that save writes into it; its files become visible only
    // when the save's commit moves them all in. A new file there is
    // written under its own name at once, with nothing to look for: no
    // dead writer can have left a temporary file there, and a file cut
    // short goes with the staging folder. So a picture costs what a plain
    // write costs, whatever the number of pictures beside it.
    const bool ownFolder = InSaveStagingFolder(path);
    if (ownFolder) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, newFileMode);
        if (fd >= 0) {
            fd_ = fd;
            written_ = 0;
            replacing_ = false;
            direct_ = true;
            target_ = path;
            temp_ = path;
            return true;
        }
        // A file the save wrote before under the name is replaced as
        // anywhere else.
        if (errno != EEXIST) return false;
    }
    struct stat existing {};
    const bool targetExists = ::stat(path.c_str(), &existing) == 0;
    if (targetExists && S_ISDIR(existing.st_mode)) return false;
    if (!ownFolder) RemoveStaleTemporaries(path, turns_);

    // A hidden name in the target's folder; O_EXCL makes the name ours alone,
    // so the generator only has to spread the names. It is seeded once a
    // thread and mixed with the clock, which also parts the names of a
    // forked process from its parent's without asking for the process id on
    // every file.
    thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 16; ++attempt) {
        const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        char suffix[40];
        std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(random() ^ now));
        std::filesystem::path temp = path.parent_path() / ("." + TemporaryStem(path.filename().string()) + suffix);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode);
        if (fd >= 0) {
            // Locked at once, so other writers of the target see it live;
            // one that took it for stale in the moment between creating
            // and locking has removed the name, and another name is tried.
            const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            if (taken || !StillNamed(fd, temp)) {
                ::close(fd);
                continue;
            }
            if (targetExists) ::fchmod(fd, existing.st_mode & 07777);
            fd_ = fd;
            written_ = 0;
            replacing_ = targetExists;
            direct_ = false;
            target_ = path;
            temp_ = std::move(temp);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// Writes this large or larger set aside their blocks first; for smaller
// ones the extra system call would cost more than it saves.
constexpr uint64_t kReserveFrom = 256 * 1024;

void ReplaceFileWriter::ReserveNext(uint64_t bytes) {
    constexpr uint64_t kMost = static_cast<uint64_t>(INT64_MAX);
    if (bytes < kReserveFrom || bytes > kMost || written_ > kMost - bytes) return;
    // Only a hint, the file's length unchanged: a file system without the
    // call (or short of room) leaves the blocks to the writes, which then
    // report any shortage themselves (so its own errno is no failure's).
    const int kept = errno;
    (void)::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(written_), static_cast<off_t>(bytes));
    errno = kept;
}

bool ReplaceFileWriter::WriteAll(iovec* next, size_t count) {
    // A short write goes on from the first byte not written.
    while (count > 0) {
        const ssize_t written = ::writev(fd_, next, static_cast<int>(count));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        written_ += static_cast<uint64_t>(written);
        size_t done = static_cast<size_t>(written);
        while (count > 0 && done >= next->iov_len) {
            done -= next->iov_len;
            ++next;
            --count;
        }
        if (count > 0) {
            next->iov_base = static_cast<uint8_t*>(next->iov_base) + done;
            next->iov_len -= done;
        }
    }
    return true;
}

bool ReplaceFileWriter::Write(const void* data, size_t size) {
    if (fd_ < 0) return false;
    if (size > 0 && !data) return false;
    if (size == 0) return true;
    ReserveNext(size);
    iovec block{const_cast<void*>(data), size};
    return WriteAll(&block, 1);
}

bool ReplaceFileWriter::WriteRows(const void* first, ptrdiff_t step, size_t rowBytes, size_t rows) {
    return WriteHeadAndRows(nullptr, 0, first, step, rowBytes, rows);
}

bool ReplaceFileWriter::WriteHeadAndRows(const void* head, size_t headBytes, const void* first, ptrdiff_t step,
                                         size_t rowBytes, size_t rows) {
    if (fd_ < 0) return false;
    if (headBytes > 0 && !head) return false;
    if (rowBytes == 0) rows = 0;
    if (rows > 0 && !first) return false;
    if (rows <= (SIZE_MAX - headBytes) / std::max<size_t>(rowBytes, 1)) ReserveNext(headBytes + rows * rowBytes);
    // Each system call takes as many blocks as Linux's IOV_MAX allows, since
    // every call costs far more than gathering another block.
    constexpr size_t kBatch = 1024;
    iovec batch[kBatch];
    const auto* row = static_cast<const uint8_t*>(first);
    bool headPending = headBytes > 0;
    while (headPending || rows > 0) {
        size_t count = 0;
        if (headPending) {
            batch[count++] = iovec{const_cast<void*>(head), headBytes};
            headPending = false;
        }
        for (; count < kBatch && rows > 0; ++count, --rows, row += step)
            batch[count] = iovec{const_cast<uint8_t*>(row), rowBytes};
        if (!WriteAll(batch, count)) return false;
    }
    return true;
}

bool ReplaceFileWriter::Open(const char* path, mode_t newFileMode) {
    Discard();
    return path && *path && Open(std::filesystem::path(path), newFileMode);
}

bool ReplaceFileWriter::FlushBeforeRename() const { return !replacing_ || ::fdatasync(fd_) == 0; }

bool ReplaceFileWriter::Commit() {
    if (fd_ < 0 || temp_.empty()) return false;
    const bool flushed = FlushBeforeRename();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || !flushed || (!direct_ && ::rename(temp_.c_str(), target_.c_str()) != 0)) {
        Discard();
        return false;
    }
    temp_.clear();
    return true;
}

int ReplaceFileWriter::CommitKeepingOpen() {
    if (fd_ < 0 || temp_.empty()) return -1;
    if (!FlushBeforeRename() || (!direct_ && ::rename(temp_.c_str(), target_.c_str()) != 0)) {
        Discard();
        return -1;
    }
    temp_.clear();
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool ReplaceFileWriter::GiveOwner(uid_t owner, gid_t group) {
    if (fd_ < 0) return false;
    // A change of owner may clear the set-id bits; the file keeps its mode.
    struct stat st {};
    return ::fstat(fd_, &st) == 0 && ::fchown(fd_, owner, group) == 0 && ::fchmod(fd_, st.st_mode & 07777) == 0;
}

bool ReplaceFileWriter::CommitAsNew() {
    if (fd_ < 0 || temp_.empty()) return false;
    const bool flushed = ::fdatasync(fd_) == 0;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || !flushed) {
        Discard();
        return false;
    }
    // A file written under its own name was made where no file had it.
    if (direct_) {
        temp_.clear();
        return true;
    }
    if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) {
        temp_.clear();
        return true;
    }
    // A file system without the no-replace rename: a second link to the
    // file under the new name fails just as well when the name is taken.
    if ((errno != EINVAL && errno != ENOSYS) || ::link(temp_.c_str(), target_.c_str()) != 0) {
        Discard();
        return false;
    }
    ::unlink(temp_.c_str());
    temp_.clear();
    return true;
}

void ReplaceFileWriter::Discard() {
    // The errno of a failure that led here stays for the caller to tell.
    const int kept = errno;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
    errno = kept;
}

bool ReplaceFileContents(const char* path, const void* data, size_t size, mode_t newFileMode) {
    ReplaceFileWriter writer;
    return writer.Open(path, newFileMode) && writer.Write(data, size) && writer.Commit();
}

bool ReplaceFileContents(const std::filesystem::path& path, const void* data, size_t size,
                         mode_t newFileMode) {
    ReplaceFileWriter writer;
    return writer.Open(path, newFileMode) && writer.Write(data, size) && writer.Commit();
}

}  // namespace kdx
