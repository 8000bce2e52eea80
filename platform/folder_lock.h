// The one lock of a folder of recordings: a save's commit and every
// recovery take it exclusive while files move, a load takes it shared while
// it reads a header and lists or opens what the header names. It is a lock
// on the folder itself, so every process and every user on the machine
// meets the same lock whatever its environment, and no file of ours is left
// in the user's folder; the system lets it go with the process that held
// it. A wait for it is bounded:
// a holder that never lets go (a stopped process) makes the waiter give up,
// never hang.
//
// Where the folder's file system keeps no such lock (flock refused, as on
// some network and user-space file systems), the exclusive lock is a lock
// file of the system's own in the folder, ".kdx-lock", naming its holder
// (folder_lock_file.h), as mail spools and version control tools do:
// commits and recoveries still take turns, one holder at a time. A lock
// file whose holder is known to be gone is broken; a shared holder (a load)
// goes on without a lock there, breaking only such a lock file.
#pragma once

#include <string>

#include "platform/platform_api.h"
#include "platform/unique_fd.h"

KDX_PLATFORM_API_BEGIN

namespace kdx {

// True for an answer of flock that says the file system keeps no such lock
// (some network folders, some user-space file systems): the caller goes on
// without it.
bool FlockNotKept(int error);

class FolderLock {
public:
    enum class Mode { Shared, Exclusive };
    enum class Result {
        Taken,        // held until Release or destruction
        Busy,         // another holder kept it for the whole wait
        Unsupported,  // shared only: the file system takes no such lock
                      // (some network folders); the caller goes on without it
        Failed,       // the folder could not be opened again for the lock,
                      // or its lock file could not be made
    };
    // How long a save, a recovery or a load waits for the lock.
    static constexpr int kWaitMs = 5000;

    FolderLock() = default;
    ~FolderLock() { Release(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock of the folder open as `dirFd` in `mode`, waiting at
    // most `waitMs` milliseconds for a holder of the other kind (0: one try,
    // no wait). The lock is held on a descriptor of its own, so `dirFd`
    // stays the caller's. A lock already held is let go first.
    Result Take(int dirFd, Mode mode, int waitMs = kWaitMs);
    // True while Take's lock is held.
    bool Held() const { return fd_.Valid(); }
    // True while the lock is still this holder's: always for flock; for a
    // lock file, while the folder's lock file is still the one it made.
    bool StillHeld() const;
    // Lets the lock go; a lock file goes only while it is still this
    // holder's own.
    void Release();
    // Why the last Take answered Busy where a lock file stood in the way:
    // the file, its holder and what to do. Empty otherwise.
    const std::string& BusyText() const { return busyText_; }

private:
    // The exclusive lock as the lock file in the folder open as `fd_`.
    Result TakeLockFile(int waitMs);

    UniqueFd fd_;        // the folder, on a description of the lock's own
    UniqueFd lockFile_;  // the lock file made, where the folder keeps no flock
    std::string busyText_;
};

// The name of a folder's lock file where its file system keeps no flock.
inline constexpr const char* kFolderLockFile = ".kdx-lock";

}  // namespace kdx

KDX_PLATFORM_API_END
