// Whose the files are that the registry store writes for a user. A viewer
// a user starts as root (for a board that needs it) writes the user's
// settings all the same: a file it replaces keeps its owner and group, and
// a file it makes in a folder of another user (a new settings file, a copy
// of an unreadable one) is given that folder's, so the user's next run
// reads and writes them as before. Internal to platform/registry*.cpp.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>

#include "platform/platform_api.h"

namespace kdx {
// Declared as the library exports it: a first declaration decides the
// class's visibility for every file compiled with this one.
class KDX_PLATFORM_API ReplaceFileWriter;
}

namespace kdx::registry {

struct FileOwner {
    uid_t uid = 0;
    gid_t gid = 0;
};

// The owner a file written at `path` is to keep: the file's own where it
// is there (a link is followed), else its folder's; nothing when that is
// already the process's own, or when neither can be looked at.
std::optional<FileOwner> OwnerToKeep(const std::filesystem::path& path);

// Gives the writer's temporary file the owner `path` is to keep, as far as
// the system lets this process (root may give any; a user only a group of
// its own). A file the system does not let us give stays ours, as any file
// a process makes.
void KeepOwner(ReplaceFileWriter& writer, const std::filesystem::path& path);

}  // namespace kdx::registry
