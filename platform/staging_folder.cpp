#include "platform/staging_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/same_file.h"

namespace kdx {

namespace fs = std::filesystem;

namespace {

// Staging folders: "." + the set's name + ".save." + 6 characters. The
// entries of our own inside one start with ".kdx-".
constexpr const char* kStagingMark = ".save.";
constexpr size_t kStagingSuffix = 6;
constexpr const char* kOwnMark = ".kdx-";
// The earlier files of the set while a commit runs.
constexpr const char* kOldFolder = ".kdx-old";
// The journal of a commit under way, while it is written, and once the
// commit is complete.
constexpr const char* kJournal = ".kdx-journal";
constexpr const char* kJournalPart = ".kdx-journal.part";
constexpr const char* kDone = ".kdx-done";
constexpr const char kJournalHead[] = "kdx file set 1";
constexpr const char kJournalEnd[] = "end";

bool IsStagingName(const char* name) {
    const size_t n = std::strlen(name);
    const size_t m = std::strlen(kStagingMark);
    return n >= 1 + m + kStagingSuffix && name[0] == '.' &&
           std::strncmp(name + n - kStagingSuffix - m, kStagingMark, m) == 0;
}

bool IsOwnEntry(const std::string& name) { return name.rfind(kOwnMark, 0) == 0; }

bool Exists(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// The moves of one commit: the new files that come in (headers last) and
// the earlier ones that leave (headers first), in the order they move.
struct Journal {
    std::vector<std::string> incoming;
    std::vector<std::string> outgoing;
};

// File names hold no NUL byte, so the journal is NUL-separated: the head,
// "n" + name for each new file, "o" + name for each earlier one, the end.
std::string Encode(const Journal& j) {
    std::string text(kJournalHead, sizeof kJournalHead);
    for (const std::string& name : j.incoming) text += "n" + name + '\0';
    for (const std::string& name : j.outgoing) text += "o" + name + '\0';
    text.append(kJournalEnd, sizeof kJournalEnd);
    return text;
}

bool Decode(const std::string& text, Journal& j) {
    std::vector<std::string> entries;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\0', at);
        if (end == std::string::npos) return false;
        entries.emplace_back(text, at, end - at);
        at = end + 1;
    }
    if (entries.size() < 2 || entries.front() != kJournalHead || entries.back() != kJournalEnd) return false;
    for (size_t i = 1; i + 1 < entries.size(); ++i) {
        const std::string& e = entries[i];
        // A name with a slash, or "." or "..", would reach out of the folder.
        const std::string name = e.empty() ? std::string() : e.substr(1);
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return false;
        if (e[0] == 'n') {
            j.incoming.push_back(name);
        } else if (e[0] == 'o') {
            j.outgoing.push_back(name);
        } else {
            return false;
        }
    }
    return true;
}

bool WriteWhole(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The journal on the disk before the first move: written under another
// name, flushed, then renamed, so a journal present is a whole one.
bool WriteJournal(const fs::path& staging, const Journal& j) {
    const fs::path part = staging / kJournalPart;
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = WriteWhole(fd, Encode(j)) && ::fdatasync(fd) == 0;
    if (::close(fd) != 0 || !written || ::rename(part.c_str(), (staging / kJournal).c_str()) != 0) {
        ::unlink(part.c_str());
        return false;
    }
    return SyncFolder(staging);
}

bool ReadJournal(const fs::path& path, Journal& j) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string text;
    char block[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, block, sizeof block)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) text.append(block, static_cast<size_t>(n));
    ::close(fd);
    return n == 0 && Decode(text, j);
}

// Undoes the moves of a commit, whichever of them were made: each new file
// that went in goes back into the staging folder (its name there is free
// once it left), then each earlier file returns to its place, the headers
// last. True when every earlier file is back in place.
bool RollBack(const fs::path& folder, const fs::path& staging, const Journal& j) {
    bool whole = true;
    for (auto name = j.incoming.rbegin(); name != j.incoming.rend(); ++name) {
        if (Exists(staging / *name) || !Exists(folder / *name)) continue;
        if (::rename((folder / *name).c_str(), (staging / *name).c_str()) != 0) whole = false;
    }
    const fs::path old = staging / kOldFolder;
    for (auto name = j.outgoing.rbegin(); name != j.outgoing.rend(); ++name) {
        if (!Exists(old / *name)) continue;
        if (::rename((old / *name).c_str(), (folder / *name).c_str()) != 0) whole = false;
    }
    return SyncFolder(folder) && whole;
}

// One staging folder nobody holds (this process holds its lock now).
void RecoverStaging(const fs::path& folder, const fs::path& staging) {
    std::error_code ignored;
    if (!Exists(staging / kDone) && Exists(staging / kJournal)) {
        Journal j;
        // A journal that cannot be read, or moves that cannot be undone,
        // leave the folder as it is: the earlier files may be in it.
        if (!ReadJournal(staging / kJournal, j) || !RollBack(folder, staging, j)) return;
    }
    // Completed (the earlier files in it are no longer wanted), undone, or
    // never begun (no move was made before the journal was whole).
    fs::remove_all(staging, ignored);
}

template <typename Visit>
bool ForEachEntry(const fs::path& folder, Visit visit) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        visit(::dirfd(dir), entry->d_name);
    }
    ::closedir(dir);
    return true;
}

// A plain file or a link: what a set is made of (a folder is never moved).
bool IsFileEntry(int dirFd, const char* name) {
    struct stat st {};
    return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

void RecoverFileSets(const fs::path& folder, const FileSetKind& kind) {
    (void)kind;
    // A writer holds a lock on its staging folder for as long as it lives;
    // this one takes the lock of each left by a writer that died and keeps
    // it while it recovers, so two recoveries never work on one folder.
    std::vector<std::pair<std::string, int>> left;
    ForEachEntry(folder, [&](int dirFd, const char* name) {
        if (!IsStagingName(name)) return;
        const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            left.emplace_back(name, fd);
        } else {
            ::close(fd);
        }
    });
    for (const auto& [name, fd] : left) {
        RecoverStaging(folder, folder / name);
        ::close(fd);
    }
}

bool FolderHoldsSet(const fs::path& folder, const FileSetRule& rule) {
    bool holds = false;
    if (!rule.belongs) return false;
    ForEachEntry(folder, [&](int dirFd, const char* name) {
        if (!holds && rule.belongs(name) && IsFileEntry(dirFd, name)) holds = true;
    });
    return holds;
}

StagingFolder::~StagingFolder() { Discard(); }

bool StagingFolder::Open(const fs::path& folder, const std::string& setName, const FileSetKind& kind) {
    Discard();
    if (setName.find('/') != std::string::npos) return false;
    kind_ = kind;
    RecoverFileSets(folder, kind);
    std::string pattern = (folder / ("." + setName + kStagingMark + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return false;
    const fs::path made(pattern);
    const int fd = ::open(made.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool taken = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (fd < 0 || taken || !StillNamed(fd, made)) {
        if (fd >= 0) ::close(fd);
        std::error_code ignored;
        if (!taken) fs::remove_all(made, ignored);
        return false;
    }
    lockFd_ = fd;
    folder_ = folder;
    path_ = made;
    return true;
}

bool StagingFolder::Commit(const std::string& last) {
    FileSetRule rule;
    rule.isHeader = [last](const std::string& name) { return !last.empty() && name == last; };
    return Commit(rule);
}

bool StagingFolder::Commit(const FileSetRule& rule) {
    if (path_.empty()) return false;
    Journal j;
    bool listed = ForEachEntry(path_, [&](int dirFd, const char* name) {
        if (!IsOwnEntry(name) && IsFileEntry(dirFd, name)) j.incoming.emplace_back(name);
    });
    if (!listed) return false;
    const std::set<std::string> staged(j.incoming.begin(), j.incoming.end());
    // A folder standing where a file goes would stop the set half moved:
    // that is found before anything moves.
    for (const std::string& name : j.incoming) {
        struct stat st {};
        if (::lstat((folder_ / name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
    }
    listed = ForEachEntry(folder_, [&](int dirFd, const char* name) {
        if ((staged.count(name) || (rule.belongs && rule.belongs(name))) && IsFileEntry(dirFd, name))
            j.outgoing.emplace_back(name);
    });
    if (!listed) return false;
    const auto header = [&](const std::string& name) { return rule.isHeader && rule.isHeader(name); };
    std::stable_partition(j.incoming.begin(), j.incoming.end(), [&](const std::string& n) { return !header(n); });
    std::stable_partition(j.outgoing.begin(), j.outgoing.end(), header);

    // Every staged file on the disk before an earlier one moves: one flush
    // of their file system, not one a file.
    if (::syncfs(lockFd_) != 0) return false;
    const fs::path old = path_ / kOldFolder;
    if (::mkdir(old.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (!WriteJournal(path_, j)) return false;

    bool moved = true;
    for (const std::string& name : j.outgoing)
        if (moved && ::rename((folder_ / name).c_str(), (old / name).c_str()) != 0) moved = false;
    for (const std::string& name : j.incoming)
        if (moved && ::rename((path_ / name).c_str(), (folder_ / name).c_str()) != 0) moved = false;
    // The moves on the disk before the journal says the commit is complete,
    // and that before the earlier files go.
    moved = moved && SyncFolder(folder_) && SyncFolder(old) && SyncFolder(path_) &&
            ::rename((path_ / kJournal).c_str(), (path_ / kDone).c_str()) == 0;
    if (moved) {
        // The earlier files go only once the mark is on the disk; else the
        // folder is left to the next recovery, which finishes or undoes it.
        if (SyncFolder(path_)) {
            Discard();
        } else {
            Release();
        }
        return true;
    }
    if (RollBack(folder_, path_, j)) {
        Discard();
    } else {
        Release();
    }
    return false;
}

void StagingFolder::Release() {
    path_.clear();
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

void StagingFolder::Discard() {
    if (!path_.empty()) {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    Release();
}

}  // namespace kdx
