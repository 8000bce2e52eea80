// Whose the files are that the registry store writes for a user. A viewer
// a user starts as root (for a board that needs it) writes the user's
// settings all the same: a file it replaces keeps its owner and group, and
// a file or folder it makes in a folder of another user (a new settings
// file, the settings folders made on the way to it, a copy of an
// unreadable file) is given that folder's, so the user's next run reads
// and writes them as before. Where a file or folder of another user stands
// in the user's way all the same (one an earlier version left), what is
// told names its owner and how to give it back. Internal to
// platform/registry*.cpp.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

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

// Makes `folder` and every folder above it that is missing, as
// create_directories does, each new one given the owner and group of the
// folder it stands in where those are not the process's own (as far as the
// system lets). False, with errno set, when one cannot be made.
bool MakeFolders(const std::filesystem::path& folder);

// A user as the user knows it: its name ("root", "alice"), else "uid <n>".
std::string UserText(uid_t uid);

// The highest of `path` and the folders above it that belongs to another
// user than this process's, counted up to the first that is this user's
// own (one that cannot be looked at, behind a closed folder, is passed);
// nothing when none is another user's, or when nothing up to the root is
// this user's (folders of the system's).
std::optional<std::filesystem::path> HighestOtherOwned(const std::filesystem::path& path);

// What to tell of `path` (a file or folder) when this process may not use
// it because it, or a folder on its way, belongs to another user: who, and
// one command that gives all of it back, the highest such folder with
// everything below it: "it belongs to root; give it back to you (sudo
// chown alice:alice <path>)", "it belongs to root, as does the folder <f>
// above it; give them back to you (sudo chown -R alice:alice <f>)", "the
// folder <f> on its way belongs to root; ...". Empty when it is the
// process's own, or cannot be looked at. A run as root is told of `path`
// alone.
std::string OtherOwnerText(const std::filesystem::path& path);

// `path` as one word of a shell command: quoted where it holds anything
// but letters, digits and "/._-+,:@".
std::string ShellWord(const std::string& path);

}  // namespace kdx::registry
