// The lock that the writers of one settings file take in turn, in this
// process and in every other, whatever name they reach the file by (its
// own, or any link that names it). Internal to platform/registry*.cpp.
//
// It is the lock of the folder the file stands in (folder_lock.h, the one
// every save into a folder takes too): a lock on the folder itself, which
// its owner always can take, so no lock file stays beside the file (a
// dotfiles folder a link leads into is often a repository) and none that
// another user (root) left can keep the owner from writing. Two links to
// one file lock one folder. Where the folder's disk keeps no such lock
// (some network disks), the folder lock's own lock file stands in while the
// write runs.
//
// The wait for it is bounded once a process, not once a write: a holder
// that never lets go (a stopped process) makes the first write that meets
// it wait the folder lock's bound and fail, told; every later write of the
// process tries once without waiting, until one takes the lock. So a
// program that writes dozens of times as it ends (every camera's settings)
// ends within one bound, never within one bound a write.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/folder_lock.h"

namespace kdx::registry {

// The folder a settings file `target` stands in.
std::filesystem::path FolderOf(const std::filesystem::path& target);
// The folder as the user finds it, its links resolved: what a refusal names.
std::string ShownFolder(const std::filesystem::path& folder);
// Why the folder `folder` that holds the settings file refused to be
// locked or written (`what`: "cannot be locked", "cannot be written"), for
// the system's `error`: the folder, the cause and what to change (give it
// back where another user owns it, give the owner the permissions the
// write needs where its mode lacks them).
std::string FolderRefusal(const std::filesystem::path& folder, const std::string& what, int error);

// A writer the kernel showed holding a settings folder's lock when a write
// gave up on it: the folder (as locked, and as shown) and the process.
struct LockHolder {
    dev_t dev = 0;
    ino_t ino = 0;
    long pid = 0;
    std::string folder;
};

// A refusal `cause` for a lock `holder` held, as it stands now: as it was
// while that process holds the folder's lock still, else without naming a
// process that holds nothing any more.
std::string LockRefusalNow(const LockHolder& holder, const std::string& cause);

class WriteLock {
public:
    WriteLock() = default;

    // Takes the lock for writing `target` (a file that is, or is to be, in
    // an existing folder), waiting a bounded time while another writer
    // holds it, or not at all once a wait of this process ran out (see
    // above). Not held, with the cause in plain words in *cause, when it
    // cannot be taken; where the kernel shows the process that holds it,
    // that process in *holder (else nothing there).
    static WriteLock Take(const std::filesystem::path& target, std::string* cause,
                          std::optional<LockHolder>* holder);

    bool Held() const { return lock_ && lock_->Held(); }
    // Whether the lock guards writes of `target`: `target` is in the folder
    // locked (a link changed meanwhile may lead elsewhere).
    bool Guards(const std::filesystem::path& target) const;

private:
    std::unique_ptr<FolderLock> lock_;
    // The folder locked.
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};

}  // namespace kdx::registry
