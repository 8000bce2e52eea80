#include "platform/registry_bad_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/registry_owner.h"
#include "platform/replace_file.h"
#include "platform/unique_fd.h"

namespace kdx::registry {

namespace {

namespace fs = std::filesystem;

// Bytes compared or copied at a time from a file too large to hold.
constexpr size_t kCopyBlock = 1u << 20;

struct KeptCopy {
    uint64_t number = 0;  // 0 for "<file>.bad"
    std::string name;
};

std::string CopyName(const std::string& fileName, uint64_t number) {
    return fileName + ".bad" + (number ? "." + std::to_string(number) : std::string());
}

// The number of a copy's name, when `name` is one of `fileName`'s copies.
bool CopyNumber(const char* name, const std::string& fileName, uint64_t* number) {
    const std::string stem = fileName + ".bad";
    if (std::strncmp(name, stem.c_str(), stem.size()) != 0) return false;
    const char* rest = name + stem.size();
    if (*rest == '\0') {
        *number = 0;
        return true;
    }
    // ".<n>": a number of at most nine digits, with no leading zero.
    if (*rest != '.' || rest[1] < '1' || rest[1] > '9' || std::strlen(rest + 1) > 9) return false;
    uint64_t n = 0;
    for (const char* c = rest + 1; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        n = n * 10 + static_cast<uint64_t>(*c - '0');
    }
    *number = n;
    return true;
}

// Reads up to `size` bytes of the source from `offset`; the count read, or
// -1 on an error.
ssize_t ReadSource(const CopySource& source, uint64_t offset, char* into, size_t size) {
    if (source.fd < 0) {
        if (offset >= source.bytes.size()) return 0;
        const size_t n = std::min<size_t>(size, source.bytes.size() - offset);
        std::memcpy(into, source.bytes.data() + offset, n);
        return static_cast<ssize_t>(n);
    }
    for (;;) {
        const ssize_t n = ::pread(source.fd, into, size, static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR) return n;
    }
}

uint64_t SourceSize(const CopySource& source) { return source.fd < 0 ? source.bytes.size() : source.size; }

// Whether the copy `name` in the folder holds the source's bytes.
bool HoldsSource(int dirFd, const std::string& name, const CopySource& source) {
    UniqueFd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint64_t>(st.st_size) != SourceSize(source))
        return false;
    std::vector<char> mine(kCopyBlock), theirs(kCopyBlock);
    for (uint64_t at = 0; at < SourceSize(source);) {
        const ssize_t n = ReadSource(source, at, mine.data(), mine.size());
        if (n <= 0) return false;
        ssize_t got = 0;
        while (got < n) {
            const ssize_t m = ::pread(fd.Get(), theirs.data() + got, static_cast<size_t>(n - got),
                                      static_cast<off_t>(at) + got);
            if (m < 0 && errno == EINTR) continue;
            if (m <= 0) return false;
            got += m;
        }
        if (std::memcmp(mine.data(), theirs.data(), static_cast<size_t>(n)) != 0) return false;
        at += static_cast<uint64_t>(n);
    }
    return true;
}

bool WriteSource(ReplaceFileWriter& writer, const CopySource& source) {
    if (source.fd < 0) return writer.Write(source.bytes.data(), source.bytes.size());
    std::vector<char> block(kCopyBlock);
    for (uint64_t at = 0; at < source.size;) {
        const ssize_t n = ReadSource(source, at, block.data(), std::min<uint64_t>(block.size(), source.size - at));
        if (n < 0) return false;
        if (n == 0) break;  // a file cut short meanwhile is kept as far as it goes
        if (!writer.Write(block.data(), static_cast<size_t>(n))) return false;
        at += static_cast<uint64_t>(n);
    }
    return true;
}

}  // namespace

fs::path KeepBadCopy(const fs::path& file, const CopySource& source) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const std::string fileName = file.filename().string();
    UniqueFd dir = OpenFolder(folder);
    if (!dir.Valid()) return {};
    std::vector<KeptCopy> copies;
    ForEachFolderEntry(dir.Get(), [&](const dirent& entry) {
        KeptCopy copy;
        if (CopyNumber(entry.d_name, fileName, &copy.number)) {
            copy.name = entry.d_name;
            copies.push_back(std::move(copy));
        }
    });
    std::sort(copies.begin(), copies.end(), [](const KeptCopy& a, const KeptCopy& b) { return a.number < b.number; });
    // The same file found bad again (one the user keeps read-only, say)
    // keeps its first copy, not the room of older ones.
    for (const KeptCopy& copy : copies)
        if (HoldsSource(dir.Get(), copy.name, source)) return folder / copy.name;

    uint64_t number = copies.empty() ? 0 : copies.back().number + 1;
    fs::path kept;
    // Another process that keeps a copy at the same moment takes a number
    // first: the next one is tried.
    for (int attempt = 0; attempt < 16 && kept.empty(); ++attempt, ++number) {
        const fs::path path = folder / CopyName(fileName, number);
        ReplaceFileWriter writer;
        if (!writer.Open(path, 0600)) return {};
        KeepOwner(writer, path);
        if (!WriteSource(writer, source)) return {};
        if (writer.CommitAsNew()) kept = path;
        else if (errno != EEXIST) return {};
    }
    if (kept.empty()) {
        errno = EEXIST;
        return {};
    }
    // The oldest copies go, so that at most kMostBadCopies stay.
    const int keptError = errno;
    for (size_t i = 0; i + kMostBadCopies < copies.size() + 1; ++i) {
        struct stat st {};
        if (::fstatat(dir.Get(), copies[i].name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(dir.Get(), copies[i].name.c_str(), 0);
    }
    errno = keptError;
    return kept;
}

}  // namespace kdx::registry
