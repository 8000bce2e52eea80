// Runs a piece of work in a forked child and reports how far the child's
// resident memory rose above what it started with: a memory bound of a
// reader is checked on the real reader without the test process keeping
// what the reader took. The child does all its work itself (objects made
// in the parent are not used there), so no other thread of the test can
// hold a lock the child needs. The peak is the kernel's high-water mark of
// the child's resident memory, reset at the child's start.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace kdx::test {

struct ChildPeak {
    bool ran = false;        // the child ended normally and reported
    int result = 0;          // what the work answered
    long growthKiB = 0;      // peak resident memory above the start, KiB
};

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when absent.
inline long StatusKiB(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long value = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
            value = std::strtol(line + n + 1, nullptr, 10);
            break;
        }
    std::fclose(f);
    return value;
}

// Sets the peak resident memory back to what is resident now, so that an
// earlier peak (the parent's, before a fork) does not count.
inline bool ResetPeakResident() {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool written = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && written;
}

inline ChildPeak RunInChild(const std::function<int()>& work) {
    ChildPeak peak;
    int fds[2];
    if (pipe(fds) != 0) return peak;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return peak;
    }
    if (pid == 0) {
        close(fds[0]);
        if (!ResetPeakResident()) _exit(2);
        const long start = StatusKiB("VmRSS");
        const int result = work();
        const long report[2] = {result, StatusKiB("VmHWM") - start};
        const bool written = write(fds[1], report, sizeof report) == static_cast<ssize_t>(sizeof report);
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    long report[2] = {0, 0};
    const bool got = read(fds[0], report, sizeof report) == static_cast<ssize_t>(sizeof report);
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    peak.ran = got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    peak.result = static_cast<int>(report[0]);
    peak.growthKiB = report[1];
    return peak;
}

}  // namespace kdx::test
