// Replacing a file safely: the new content is written under a temporary
// name in the target's folder (so the rename stays on one file system),
// every write is checked, and only then is the temporary file renamed over
// the target. When a file is replaced, its new data is flushed to the disk
// before the rename, so that a crash cannot leave the name with neither the
// old content nor the new; a new file (a frame of an image sequence, say) is
// renamed without waiting for the disk, as a plain write would be. After any
// failure the target keeps its old content (or stays absent), the
// temporary file is gone and errno still holds the failed call's own (a
// full disk's ENOSPC, say), for the caller to tell the user why.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform_api.h"

KDX_PLATFORM_API_BEGIN

namespace kdx {

class ReplaceFileWriter {
public:
    ReplaceFileWriter() = default;
    ~ReplaceFileWriter();
    ReplaceFileWriter(const ReplaceFileWriter&) = delete;
    ReplaceFileWriter& operator=(const ReplaceFileWriter&) = delete;

    // Tells the writer that every writer of its target takes one lock in
    // turn while it writes, and that this one holds it (the registry's
    // settings files): a temporary file of the target that Open finds is
    // then a dead writer's, and is removed also where the file system
    // keeps no lock on files to tell a living writer's by. Before Open.
    void WritersTakeTurns() { turns_ = true; }
    // Creates the temporary file beside `path`: a hidden name of our own
    // (created exclusively), with the permission bits of an existing target,
    // else `newFileMode` (less the umask). False when the path names no file
    // or a folder, or the folder is not writable. In a save's staging folder
    // (staging_folder.h), which its save made empty and alone writes into,
    // a new file is written under its own name instead, and nothing else
    // in the folder is looked at: whatever stands there when the save ends
    // is its commit's to move in or its discard's to remove.
    bool Open(const std::filesystem::path& path, mode_t newFileMode = 0666);
    // The same for a C string; false for a null or empty one.
    bool Open(const char* path, mode_t newFileMode = 0666);
    // Writes all `size` bytes; false on any short or failed write. Like
    // the two below, a large write first sets aside the disk blocks it will
    // fill, where the file system can: data written into blocks already
    // placed takes the page cache less work than a file grown block by block
    // as the data arrives (most of all for rows gathered from a picture
    // stored the other way up).
    bool Write(const void* data, size_t size);
    // Writes `rows` blocks of `rowBytes` bytes, the first at `first` and
    // each next one `step` bytes on (a negative step walks backwards, as
    // for a picture stored in the other row order), gathered into few
    // system calls; false on any short or failed write.
    bool WriteRows(const void* first, ptrdiff_t step, size_t rowBytes, size_t rows);
    // `headBytes` bytes at `head` (a file header, say), then the rows as
    // WriteRows writes them, gathered into the same system calls.
    bool WriteHeadAndRows(const void* head, size_t headBytes, const void* first, ptrdiff_t step, size_t rowBytes,
                          size_t rows);
    // The file being written, for writers that open it by name themselves
    // (for example a library that writes a format): the temporary file, or
    // the target itself where a new file of a save's staging folder is
    // written under its own name; empty when not open.
    const std::filesystem::path& TemporaryPath() const { return temp_; }
    // Flushes the temporary file to the disk when it replaces an existing
    // file, closes it and renames it over the target. False (and the target
    // untouched) on any failure.
    bool Commit();
    // Commit() that keeps the file open: the descriptor of the file now at
    // the target, which the caller then owns, or -1 on failure.
    int CommitKeepingOpen();
    // Gives the temporary file (and so the file it becomes) to `owner` and
    // `group` (-1 leaves either as it is), its permission bits kept: a file
    // a process of another user (root) writes for its owner stays the
    // owner's. False when the system refuses.
    bool GiveOwner(uid_t owner, gid_t group);
    // Commit() that never replaces a file: the data flushed to the disk,
    // the temporary file given the target's name only while no file has it.
    // False on any failure, with errno EEXIST when a file has the name; the
    // temporary file is then gone.
    bool CommitAsNew();
    // Drops the temporary file; the target stays as it was.
    void Discard();

private:
    bool FlushBeforeRename() const;
    // The blocks of the next `bytes` bytes, set aside for a large write.
    void ReserveNext(uint64_t bytes);
    // Writes the blocks, going on after a short write.
    bool WriteAll(iovec* blocks, size_t count);

    int fd_ = -1;
    uint64_t written_ = 0;  // the file's length so far
    bool replacing_ = false;
    bool turns_ = false;
    // Written under the target's own name (a new file in a save's staging
    // folder): nothing to rename, and a discard removes the file.
    bool direct_ = false;
    std::filesystem::path target_;
    std::filesystem::path temp_;
};

// Writes `size` bytes as the whole new content of `path` through a
// ReplaceFileWriter; false when anything failed (or the path is null).
bool ReplaceFileContents(const std::filesystem::path& path, const void* data, size_t size,
                         mode_t newFileMode = 0666);
bool ReplaceFileContents(const char* path, const void* data, size_t size, mode_t newFileMode = 0666);

}  // namespace kdx

KDX_PLATFORM_API_END
