// File access shared by the header and side-file functions: a writer that
// replaces a file only once everything was written (a temporary file in the
// same folder, renamed over the target), and whole-file reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kdx::cih {

// Builds a new file under a temporary name beside `path` and puts it in
// place with Commit(). A writer destroyed without a successful Commit()
// removes its temporary file, so the target keeps its old content (or stays
// absent) after any failure.
class ReplacingFileWriter {
public:
    ReplacingFileWriter() = default;
    ~ReplacingFileWriter();
    ReplacingFileWriter(const ReplacingFileWriter&) = delete;
    ReplacingFileWriter& operator=(const ReplacingFileWriter&) = delete;

    // Creates the temporary file; false when the folder is not writable or
    // the path names no file.
    bool Open(const char* path);
    // Writes all `size` bytes; false on a short write.
    bool Write(const void* data, size_t size);
    // Closes the temporary file and renames it over the target.
    bool Commit();

private:
    void Discard();

    int fd_ = -1;
    std::string target_;
    std::string temp_;
};

// Writes `size` bytes as the whole new content of `path`.
bool ReplaceFile(const char* path, const void* data, size_t size);

// Size of an existing regular file, or -1 when it cannot be opened.
int64_t FileSize(const char* path);

}  // namespace kdx::cih
