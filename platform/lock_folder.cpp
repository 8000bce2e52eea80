#include "platform/lock_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kdx {

namespace {

// True when `path` is a directory (not a link to one) that belongs to this
// user and that nobody else can write into (nor, with `privateOnly`, read).
bool OwnFolder(const std::string& path, bool privateOnly) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    return (st.st_mode & (privateOnly ? 077 : 022)) == 0;
}

// A folder of this user's own at `path`, made 0700 when missing; false
// when it is missing and cannot be made, or is not private.
bool MakeOwnFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return OwnFolder(path, true);
}

}  // namespace

std::string LockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && OwnFolder(runtime, false)) return runtime;
    const std::string shared = "/tmp/kdx-" + std::to_string(static_cast<unsigned>(::getuid()));
    if (MakeOwnFolder(shared)) return shared;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        const std::string cache = std::string(home) + "/.cache";
        ::mkdir(cache.c_str(), 0700);
        const std::string own = cache + "/kdx-locks";
        if (MakeOwnFolder(own)) return own;
    }
    return {};
}

}  // namespace kdx
