// For a test program that stands in for flock, as a disk that keeps no
// lock on files refuses it (some network and user-space file systems):
// while RefusedFlockError() holds an error, every flock of the program
// fails with it; 0: flock as the system gives it. Include it in one
// source file of the program.
#pragma once

#include <dlfcn.h>
#include <sys/file.h>

#include <atomic>
#include <cerrno>

namespace kdx::test {

inline std::atomic<int>& RefusedFlockError() {
    static std::atomic<int> error{0};
    return error;
}

}  // namespace kdx::test

extern "C" int flock(int fd, int operation) noexcept {
    static const auto real = reinterpret_cast<int (*)(int, int)>(::dlsym(RTLD_NEXT, "flock"));
    if (const int error = kdx::test::RefusedFlockError().load(); error != 0) {
        errno = error;
        return -1;
    }
    return real(fd, operation);
}
