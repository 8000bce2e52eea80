// What a user or a tool may do to a folder between a save cut short and
// the next opening: change the times of its files (a touch, a tool that
// restores times), their mode, a user attribute, or copy the whole folder
// as a plain copy does (every file a new inode number and new times). A
// recovery after any of these ends as it ends with the folder left alone.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace kdx::test {

// The plain files of `dir`; with `hidden`, also those of its hidden
// folders (a staging folder) and below; without, only the visible ones
// the user sees.
inline std::vector<std::filesystem::path> FilesOf(const std::filesystem::path& dir, bool hidden) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const bool dot = it->path().filename().string().rfind('.', 0) == 0;
        if (!hidden && dot) {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(ec) && !it->is_symlink()) files.push_back(it->path());
    }
    return files;
}

// Sets a file's access and modification times `shift` seconds from now.
inline bool ShiftTimes(const std::filesystem::path& file, time_t shift) {
    timespec times[2] = {};
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) + shift;
    return ::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

struct FolderChange {
    const char* what;
    // False when it could not be made.
    std::function<bool(const std::filesystem::path& dir)> make;
};

// The changes of times and metadata, each made to what the user sees of
// the folder. `header` names the recording's header in it; a header that
// is not there at the moment (moved aside by the commit) is left as it is.
inline std::vector<FolderChange> MetadataChanges(const std::string& header) {
    const auto present = [](const std::filesystem::path& file) {
        std::error_code ec;
        return std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ec));
    };
    const auto all = [](const std::filesystem::path& dir, const std::function<bool(const std::filesystem::path&)>& f) {
        bool made = true;
        for (const auto& file : FilesOf(dir, false)) made = f(file) && made;
        return made;
    };
    return {
        {"the header touched an hour back",
         [=](const auto& dir) { return !present(dir / header) || ShiftTimes(dir / header, -3600); }},
        {"every file touched an hour on",
         [all](const auto& dir) { return all(dir, [](const auto& f) { return ShiftTimes(f, 3600); }); }},
        {"every file's mode changed",
         [all](const auto& dir) { return all(dir, [](const auto& f) { return ::chmod(f.c_str(), 0640) == 0; }); }},
        {"a user attribute on the header",
         [=](const auto& dir) {
             return !present(dir / header) || ::setxattr((dir / header).c_str(), "user.kdx-test", "1", 1, 0) == 0;
         }},
    };
}

// Copies `from` to the new folder `to` file by file, as a plain copy does:
// new inode numbers, and every file (the hidden ones too) given times an
// hour on, as a copy made later gets.
inline bool CopyWithNewTimes(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive, ec);
    if (ec) return false;
    bool made = true;
    for (const auto& file : FilesOf(to, true)) made = ShiftTimes(file, 3600) && made;
    return made;
}

}  // namespace kdx::test
