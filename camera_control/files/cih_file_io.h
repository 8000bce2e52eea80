// File access shared by the header and side-file functions. Files are
// replaced through the platform's ReplaceFileWriter (platform/replace_file.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kdx::cih {

// Size of an existing regular file, or -1 when it cannot be opened.
int64_t FileSize(const char* path);

}  // namespace kdx::cih
