// A named mutex shared between processes, for programs that run only once
// per user. It is a lock file in a folder only the user can write:
// $XDG_RUNTIME_DIR, else /tmp/kdx-<uid> (made 0700 and checked to be the
// user's own), else ~/.cache/kdx-locks; named from the mutex name with
// unsafe characters replaced. The first process to
// create the name holds the file's lock for as long as the object lives;
// a later creator, in this or another process, sees ERROR_ALREADY_EXISTS.
#pragma once

#include <string>

#include "platform/win_errors.h"
#include "platform/win_types.h"

#include "platform/platform_api.h"

KDX_PLATFORM_API_BEGIN

constexpr LSTATUS ERROR_ALREADY_EXISTS = 183;

namespace kdx {

class NamedMutex {
public:
    // Creates or opens the named mutex. LastError() then tells
    // ERROR_SUCCESS (this object created it and holds it),
    // ERROR_ALREADY_EXISTS (another holder has it), or ERROR_ACCESS_DENIED /
    // ERROR_INVALID_PARAMETER for a failure (IsValid() false). The calling
    // thread's GetLastError() gets the same code.
    explicit NamedMutex(const std::string& name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    bool IsValid() const { return fd_ >= 0; }
    bool AlreadyExisted() const { return lastError_ == ERROR_ALREADY_EXISTS; }
    DWORD LastError() const { return lastError_; }
    // True when this object holds the name (it was the first).
    bool IsHolder() const { return holder_; }

    // The lock file used for `name` (for tests and diagnostics); empty when
    // the user has no folder of their own to lock in.
    static std::string LockFilePath(const std::string& name);

private:
    int fd_ = -1;
    bool holder_ = false;
    DWORD lastError_ = ERROR_SUCCESS;
};

}  // namespace kdx

KDX_PLATFORM_API_END
