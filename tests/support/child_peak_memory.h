// Runs a piece of work in a forked child and reports how far the child's
// memory rose above what it started with: a memory bound of a reader is
// checked on the real reader without the test process keeping what the
// reader took. The child does all its work itself (objects made in the
// parent are not used there), so no other thread of the test can hold a
// lock the child needs.
//
// In a plain build the peak is the kernel's high-water mark of the child's
// resident memory, reset at the child's start. Under the address or thread
// checks the process's resident memory also holds the checker's own shadow
// and bookkeeping, which grows with every byte the work touches; there the
// peak is that of the heap blocks the work holds, counted through the
// checker's allocation hooks.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <atomic>
#include <cstddef>
#define KDX_CHILD_PEAK_FROM_HEAP 1
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                              void (*freeHook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace kdx::test {

struct ChildPeak {
    bool ran = false;        // the child ended normally and reported
    int result = 0;          // what the work answered
    long growthKiB = 0;      // peak memory above the start, KiB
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

#ifdef KDX_CHILD_PEAK_FROM_HEAP
// The bytes of heap blocks taken since the hooks went in, less those given
// back (blocks taken before may be given back too), and the highest value
// that reached.
struct HeapTally {
    static std::atomic<long long>& Held() {
        static std::atomic<long long> held{0};
        return held;
    }
    static std::atomic<long long>& Peak() {
        static std::atomic<long long> peak{0};
        return peak;
    }
    static void OnTake(const volatile void*, size_t bytes) {
        const long long now = Held().fetch_add(static_cast<long long>(bytes)) + static_cast<long long>(bytes);
        long long peak = Peak().load();
        while (now > peak && !Peak().compare_exchange_weak(peak, now)) {
        }
    }
    static void OnGiveBack(const volatile void* block) {
        if (block) Held().fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(block)));
    }
};
#endif

// The child's side: the work's answer and its memory growth in KiB; false
// when the growth cannot be measured.
inline bool MeasureInChild(const std::function<int()>& work, long report[2]) {
#ifdef KDX_CHILD_PEAK_FROM_HEAP
    if (__sanitizer_install_malloc_and_free_hooks(&HeapTally::OnTake, &HeapTally::OnGiveBack) == 0) return false;
    report[0] = work();
    report[1] = static_cast<long>(HeapTally::Peak().load() / 1024);
    return true;
#else
    if (!ResetPeakResident()) return false;
    const long start = StatusKiB("VmRSS");
    report[0] = work();
    report[1] = StatusKiB("VmHWM") - start;
    return true;
#endif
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
        long report[2] = {0, 0};
        if (!MeasureInChild(work, report)) _exit(2);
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
