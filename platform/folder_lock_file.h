// The lock file of a folder whose file system keeps no flock (some network
// and user-space file systems): ".kdx-lock", naming the process that holds
// it. It gets its name only once whole: it is written under a name of its
// maker's own and then given the lock's name with link(), which fails when
// the name exists (as O_EXCL does, also on network file systems), so a lock
// file always names its holder.
//
// A lock file whose holder is known to be gone is broken, and only ever by
// one process: breakers of one lock file take turns through a break token
// made the same way, whose name carries the lock file's identity, so no
// breaker removes a lock file made after the one it judged. A token whose
// breaker died is followed by the next generation's, so a kill anywhere
// leaves nothing that blocks for good. The files a killed maker or breaker
// leaves (".kdx-lock-new.*", ".kdx-lock-break.*") are removed by the next
// holder once their writers are gone, a file being made that names no
// holder at once; a maker's own name of a lock file (a maker killed as it
// named it leaves one) goes with the lock file when it is broken.
#pragma once

#include <string>

#include "platform/unique_fd.h"

namespace kdx::lockfile {

// Makes the lock file in the folder open as `dirFd`, naming this process;
// its descriptor, or an empty one with errno set (EEXIST: another holds it).
UniqueFd Make(int dirFd);

// True while the lock file of the folder is the one made as `ownFd`.
bool StillOwn(int dirFd, int ownFd);

// Removes the lock file made as `ownFd` while it is still that one.
void Let(int dirFd, int ownFd);

enum class Judged {
    Gone,    // no lock file stands (any more)
    Broken,  // its holder was gone and it was removed
    Stands,  // it stands: its holder may live, another breaker is at work,
             // or it may not be removed
};
// Breaks the folder's lock file when its holder is known to be gone (or it
// names none and is older than any holder takes to write it).
Judged BreakStale(int dirFd);

// Removes what makers and breakers that are gone left in the folder.
// Called by the holder of the lock.
void RemoveLeftovers(int dirFd);

// What stands in the way where the lock file could not be taken: the file,
// its holder (user, machine, process, when made) and what to do.
std::string DescribeHolder(int dirFd);

}  // namespace kdx::lockfile
