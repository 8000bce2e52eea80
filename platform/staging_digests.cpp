#include "platform/staging_digests.h"

#include <fcntl.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "platform/unique_fd.h"

namespace kdx::staging {

namespace {

// Up to this many readers: past it the copies out of the page cache share
// the memory bandwidth and gain nothing.
constexpr unsigned kMostReaders = 8;
// A reader takes this many files at least: a small set is read at once.
constexpr size_t kFilesPerReader = 8;

// Large reads: a picture just written is in the page cache, and the
// digest keeps pace with a copy out of it.
constexpr size_t kReadPiece = size_t{1} << 20;

// The cores this process may run on: its CPU affinity, which a user (or
// taskset, or a container) may hold below the machine's count; readers
// beyond it would only take turns with the flush and with each other.
unsigned UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

FileBytes DigestFile(int dirFd, const std::string& name, DigestKind kind, std::vector<char>* buffer) {
    // One open of the file, and each look at it through that handle.
    FileBytes out;
    const UniqueFd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    FileIdentity after;
    out.read = fd && DigestOpenFile(fd.Get(), kind, out.id, out.bytes, buffer) && IdentityOfOpen(fd.Get(), after) &&
               out.id == after;
    return out;
}

std::vector<FileBytes> DigestFilesWhile(int dirFd, const std::vector<std::string>& names, DigestKind kind,
                                        const std::function<void()>& alongside) {
    std::vector<FileBytes> digests(names.size());
    std::atomic<size_t> next{0};
    const auto reader = [&] {
        std::vector<char> buffer(kReadPiece);
        for (size_t i; (i = next.fetch_add(1)) < names.size();) digests[i] = DigestFile(dirFd, names[i], kind, &buffer);
    };
    const unsigned cores = UsableCores();
    const size_t readers =
        std::min<size_t>({cores, kMostReaders, std::max<size_t>(1, names.size() / kFilesPerReader)});
    {
        std::jthread flush(alongside);
        std::vector<std::jthread> helpers;
        for (size_t r = 1; r < readers; ++r) helpers.emplace_back(reader);
        reader();
    }
    return digests;
}

}  // namespace kdx::staging
