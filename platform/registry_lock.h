// The lock that the writers of one settings file take in turn, in this
// process and in every other, whatever name they reach the file by (its
// own, or any link that names it). Internal to platform/registry*.cpp.
//
// It is the folder the file stands in, locked as a whole: opened for
// reading only, which the folder's owner always can, so no lock file is
// made (a dotfiles folder a link leads into is often a repository) and none
// left by another user (root) can keep the owner from writing. Two links
// to one file lock one folder. Where the folder's disk keeps no such lock
// (some network disks), "<file>.lock" beside the file stands in, given the
// folder's owner; one that cannot be opened or locked is named to the user
// with what to do.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "platform/unique_fd.h"

namespace kdx::registry {

class WriteLock {
public:
    WriteLock() = default;

    // Takes the lock for writing `target` (a file that is, or is to be, in
    // an existing folder), waiting while another writer holds it. Not held,
    // with the cause in plain words in *cause, when it cannot be taken.
    static WriteLock Take(const std::filesystem::path& target, std::string* cause);

    bool Held() const { return fd_.Valid(); }
    // Whether the lock guards writes of `target`: `target` is in the folder
    // locked (a link changed meanwhile may lead elsewhere).
    bool Guards(const std::filesystem::path& target) const;

private:
    UniqueFd fd_;
    // The folder locked.
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};

}  // namespace kdx::registry
