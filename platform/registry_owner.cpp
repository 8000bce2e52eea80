#include "platform/registry_owner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/replace_file.h"

namespace kdx::registry {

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

}  // namespace kdx::registry
