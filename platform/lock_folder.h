// The folder where this user's lock files live: $XDG_RUNTIME_DIR, else a
// private folder of the user's in /tmp (/tmp/kdx-<uid>, made 0700 and
// checked, since another user could have made it first), else
// ~/.cache/kdx-locks. Only a real folder of this user that no other user
// can write into is used, so nobody else can plant or take a lock file.
#pragma once

#include <string>

namespace kdx {

// Empty when the user has no such folder.
std::string LockFolder();

}  // namespace kdx
