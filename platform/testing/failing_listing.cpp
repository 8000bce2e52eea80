#include "platform/testing/failing_listing.h"

#include <dirent.h>
#include <dlfcn.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<int> g_reads{0};
std::atomic<int> g_failAt{0};

// readdir answers the end of a listing and an error alike, with errno set
// only for the error.
template <typename Entry>
Entry* ReadEntry(const char* name, DIR* dir) {
    static const auto real = reinterpret_cast<Entry* (*)(DIR*)>(::dlsym(RTLD_NEXT, name));
    const int failAt = g_failAt.load();
    if (failAt != 0 && ++g_reads == failAt) {
        errno = EIO;
        return nullptr;
    }
    return real(dir);
}

}  // namespace

namespace kdx::testing {

void FailListingReadAt(int read) {
    g_failAt = 0;
    g_reads = 0;
    g_failAt = read;
}

int ListingReads() { return g_reads.load(); }

}  // namespace kdx::testing

extern "C" struct dirent* readdir(DIR* dir) { return ReadEntry<struct dirent>("readdir", dir); }

extern "C" struct dirent64* readdir64(DIR* dir) { return ReadEntry<struct dirent64>("readdir64", dir); }
