// What a user or a tool may do to a folder between a save cut short and
// the next opening: change the times of its files (a touch, a tool that
// restores times), their mode, a user attribute, copy the whole folder
// as a plain copy does (every file a new inode number and new times), or
// put a file back with its own bytes under a new inode (an editor's save,
// a copy of itself, a header copied back from the hidden folder). A
// recovery after any of these ends as it ends with the folder left alone.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// Writes a new file `to` with the bytes of `from` (a new inode), with the
// times of `from` where `keepTimes` (cp -a, cp -p), else the time now (cp).
inline bool CopyBytes(const std::filesystem::path& from, const std::filesystem::path& to, bool keepTimes) {
    std::string bytes;
    {
        std::ifstream in(from, std::ios::binary);
        if (!in) return false;
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    {
        std::ofstream out(to, std::ios::binary | std::ios::trunc);
        if (!(out << bytes) || !out.flush()) return false;
    }
    struct stat st {};
    if (!keepTimes) return true;
    if (::stat(from.c_str(), &st) != 0) return false;
    const timespec times[2] = {st.st_atim, st.st_mtim};
    return ::utimensat(AT_FDCWD, to.c_str(), times, 0) == 0;
}

// Replaces `file` with a copy of itself, as an editor's save or `cp -p`
// then `mv` over it does: the same bytes (and times where `keepTimes`)
// under a new inode, renamed over the name.
inline bool ReplaceWithItsCopy(const std::filesystem::path& file, bool keepTimes) {
    const std::filesystem::path temp = file.parent_path() / ("sed" + file.filename().string());
    std::error_code ec;
    if (!CopyBytes(file, temp, keepTimes)) return false;
    std::filesystem::rename(temp, file, ec);
    return !ec;
}

// Changes that put files back with their own bytes under new inodes, as a
// user does by hand: `header` names the recording's header, `isTitle`
// tells a file of the recording's title (header, pictures, side files),
// `isPicture` one of its pictures. A change that finds nothing to act on
// leaves the folder as it is.
inline std::vector<FolderChange> CopyChanges(const std::string& header,
                                             const std::function<bool(const std::string&)>& isTitle,
                                             const std::function<bool(const std::string&)>& isPicture) {
    namespace fs = std::filesystem;
    const auto present = [](const fs::path& file) {
        std::error_code ec;
        return fs::is_regular_file(fs::symlink_status(file, ec));
    };
    // The header as the hidden folder keeps it aside, copied back where
    // the folder has none (the saving notes say where the earlier files
    // wait).
    const auto copyBack = [=](const fs::path& dir, bool keepTimes) {
        if (present(dir / header)) return true;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            const fs::path aside = entry.path() / ".kdx-old" / header;
            if (entry.path().filename().string().rfind(".kdx-save.", 0) == 0 && present(aside))
                return CopyBytes(aside, dir / header, keepTimes);
        }
        return true;
    };
    // The visible files of `dir` that `pick` takes, by name.
    const auto named = [](const fs::path& dir, const std::function<bool(const std::string&)>& pick) {
        std::vector<fs::path> files;
        for (const auto& file : FilesOf(dir, false))
            if (file.parent_path() == dir && pick(file.filename().string())) files.push_back(file);
        std::sort(files.begin(), files.end());
        return files;
    };
    const auto copies = [=](const fs::path& dir, const std::function<bool(const std::string&)>& pick, bool one) {
        bool made = true;
        for (const auto& file : named(dir, pick)) {
            made = ReplaceWithItsCopy(file, true) && made;
            if (one) break;
        }
        return made;
    };
    return {
        {"the header copied back from the hidden folder with cp", [=](const auto& dir) { return copyBack(dir, false); }},
        {"the header copied back from the hidden folder with cp -a",
         [=](const auto& dir) { return copyBack(dir, true); }},
        {"the header rewritten with its own bytes, a new file renamed over it",
         [=](const auto& dir) { return !present(dir / header) || ReplaceWithItsCopy(dir / header, false); }},
        {"one picture replaced by a copy of itself", [=](const auto& dir) { return copies(dir, isPicture, true); }},
        {"every file of the title replaced by a copy of itself",
         [=](const auto& dir) { return copies(dir, isTitle, false); }},
        {"the header copied back, then every picture replaced by a copy of itself",
         [=](const auto& dir) { return copyBack(dir, false) && copies(dir, isPicture, false); }},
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
