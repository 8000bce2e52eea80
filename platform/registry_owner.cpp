#include "platform/registry_owner.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/replace_file.h"
#include "platform/unique_fd.h"

namespace kdx::registry {

namespace {

namespace fs = std::filesystem;

// The name of user `uid`, empty when it has none.
std::string AccountNameOf(uid_t uid) {
    passwd entry {};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return {};
}

// The name of group `gid`, empty when it has none.
std::string GroupNameOf(gid_t gid) {
    group entry {};
    group* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->gr_name)
        return found->gr_name;
    return {};
}

// The owner of a command: a name where the user or group has one, else
// its number.
std::string ChownOwnerWord(uid_t uid, gid_t gid) {
    std::string user = AccountNameOf(uid);
    std::string group = GroupNameOf(gid);
    if (user.empty()) user = std::to_string(uid);
    if (group.empty()) group = std::to_string(gid);
    return user + ":" + group;
}

// Gives the folder `made`, which this process has just made in the folder
// `parent`, the owner and group of `parent` where those are not the
// process's own. What the system does not let us give stays ours.
void GiveOwnerOfParent(int parent, int made) {
    struct stat above {}, own {};
    if (::fstat(parent, &above) != 0 || ::fstat(made, &own) != 0) return;
    if (above.st_uid == own.st_uid && above.st_gid == own.st_gid) return;
    // Only a folder of ours: nothing another put in its place is changed.
    if (!S_ISDIR(own.st_mode) || own.st_uid != ::geteuid()) return;
    (void)::fchownat(made, "", above.st_uid, above.st_gid, AT_EMPTY_PATH);
}

}  // namespace

std::optional<FileOwner> OwnerToKeep(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
        if (errno != ENOENT || ::stat(folder.c_str(), &st) != 0) return std::nullopt;
    }
    if (st.st_uid == ::geteuid() && st.st_gid == ::getegid()) return std::nullopt;
    return FileOwner{st.st_uid, st.st_gid};
}

void KeepOwner(ReplaceFileWriter& writer, const std::filesystem::path& path) {
    const int kept = errno;
    if (const std::optional<FileOwner> owner = OwnerToKeep(path)) writer.GiveOwner(owner->uid, owner->gid);
    errno = kept;
}

bool MakeFolders(const std::filesystem::path& folder) {
    // "a/b/" is the folder "a/b".
    const auto folderOnly = [](fs::path path) {
        while (path.has_relative_path() && !path.has_filename()) path = path.parent_path();
        return path;
    };
    fs::path at = folderOnly(folder);
    // The folders to make, deepest first, up to the first one there.
    std::vector<std::string> missing;
    struct stat st {};
    for (;;) {
        if (::stat(at.empty() ? "." : at.c_str(), &st) == 0) break;
        if (errno != ENOENT || !at.has_relative_path()) return false;
        missing.push_back(at.filename().string());
        at = folderOnly(at.parent_path());
    }
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    if (missing.empty()) return true;
    // Each made relative to the one above, opened as it was made: nothing
    // swapped in between is followed or given away.
    UniqueFd parent(::open(at.empty() ? "." : at.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent) return false;
    for (auto name = missing.rbegin(); name != missing.rend(); ++name) {
        const bool made = ::mkdirat(parent.Get(), name->c_str(), 0777) == 0;
        if (!made && errno != EEXIST) return false;
        // One made meanwhile by another is used as it is, as
        // create_directories would.
        UniqueFd child(::openat(parent.Get(), name->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | (made ? O_NOFOLLOW : 0)));
        if (!child) return false;
        if (made) {
            const int kept = errno;
            GiveOwnerOfParent(parent.Get(), child.Get());
            errno = kept;
        }
        parent = std::move(child);
    }
    return true;
}

std::string UserText(uid_t uid) {
    const std::string name = AccountNameOf(uid);
    return name.empty() ? "uid " + std::to_string(uid) : name;
}

namespace {

// `path` made absolute, without "." or ".." or a slash at its end: as the
// walk up from it names its folders.
fs::path Plain(const fs::path& path) {
    std::error_code ec;
    fs::path plain = fs::absolute(path, ec).lexically_normal();
    if (ec) return {};
    while (plain.has_relative_path() && !plain.has_filename()) plain = plain.parent_path();
    return plain;
}

}  // namespace

std::optional<std::filesystem::path> HighestOtherOwned(const std::filesystem::path& path) {
    fs::path at = Plain(path);
    if (at.empty()) return std::nullopt;
    std::optional<fs::path> highest;
    for (;;) {
        struct stat st {};
        // One that cannot be looked at (a folder above it is closed, or it
        // is not there yet) is passed: the folders above it tell.
        if (::stat(at.c_str(), &st) == 0) {
            if (st.st_uid == ::geteuid()) return highest;
            highest = at;
        } else if (errno != EACCES && errno != ENOENT && errno != ENOTDIR) {
            return highest;
        }
        // Up to the root and nothing of this user's above: a folder of the
        // system's, never to be given away.
        if (!at.has_relative_path()) return std::nullopt;
        at = at.parent_path();
    }
}

std::string OtherOwnerText(const std::filesystem::path& path) {
    struct stat own {};
    const bool seen = ::stat(path.c_str(), &own) == 0;
    if (seen && own.st_uid == ::geteuid()) return {};
    // A run as root is never sent to give a user's folders to root: the
    // entry alone is told, as where nothing of this user's stands above it.
    std::optional<fs::path> highest = ::geteuid() == 0 ? std::nullopt : HighestOtherOwned(path);
    const bool itself = !highest || *highest == Plain(path);
    if (itself) {
        if (!seen) return {};
        highest = path;
    }
    struct stat st {};
    if (::stat(highest->c_str(), &st) != 0) return {};
    const std::string command = std::string("sudo chown ") + (S_ISDIR(st.st_mode) ? "-R " : "") +
                                ChownOwnerWord(::geteuid(), ::getegid()) + " " + ShellWord(highest->string());
    if (itself) return "it belongs to " + UserText(st.st_uid) + "; give it back to you (" + command + ")";
    if (seen)
        return "it belongs to " + UserText(own.st_uid) + ", as does the folder " + highest->string() +
               " above it; give them back to you (" + command + ")";
    return "the folder " + highest->string() + " on its way belongs to " + UserText(st.st_uid) +
           "; give it back to you (" + command + ")";
}

std::string ShellWord(const std::string& path) {
    bool plain = !path.empty();
    for (const char c : path) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letter && std::string_view("/._-+,:@").find(c) == std::string_view::npos) plain = false;
    }
    if (plain) return path;
    std::string quoted = "'";
    for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace kdx::registry
