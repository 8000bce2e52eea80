// Copies of a settings file that could not be read whole, kept beside it
// before anything writes over it, so the user can take back what was lost.
// Internal to platform/registry*.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace kdx::registry {

// The bytes to keep: the file's text as it was read, or (too large to read)
// the file itself, open as `fd`, `size` bytes long.
struct CopySource {
    std::string_view bytes;
    int fd = -1;
    uint64_t size = 0;
};

// Copies kept of one settings file; the oldest goes when a new one would
// pass this.
constexpr int kMostBadCopies = 10;

// Keeps `source` whole beside `file` under a name of its own, never over an
// earlier copy: "<file>.bad", then "<file>.bad.1", "<file>.bad.2" ..., each
// new one numbered above every copy there; a copy already there with the
// same bytes is named instead of making another. The copy is given the
// folder's owner. Answers the copy's path, or an empty path (errno telling
// why) when no copy could be kept.
std::filesystem::path KeepBadCopy(const std::filesystem::path& file, const CopySource& source);

}  // namespace kdx::registry
