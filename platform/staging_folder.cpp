#include "platform/staging_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/lock_folder.h"
#include "platform/same_file.h"
#include "platform/staging_journal.h"

namespace kdx {

namespace fs = std::filesystem;
using namespace staging;

namespace {

// Staging folders: "." + the set's name + ".save." + 6 characters.
constexpr const char* kStagingMark = ".save.";
constexpr size_t kStagingSuffix = 6;

bool IsOwnEntry(const std::string& name) { return name.rfind(kOwnPrefix, 0) == 0; }

// The set a staging folder's name is for; false for any other name.
bool StagingSetName(const std::string& name, std::string& setName) {
    const size_t m = std::strlen(kStagingMark);
    if (name.size() < 1 + m + kStagingSuffix || name[0] != '.' ||
        name.compare(name.size() - kStagingSuffix - m, m, kStagingMark) != 0)
        return false;
    setName = name.substr(1, name.size() - 1 - m - kStagingSuffix);
    return true;
}

// A set's name becomes part of file names in the folder: it stays inside
// the folder and clear of the entries of our own.
bool UsableSetName(const std::string& name) {
    return name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos && !IsOwnEntry(name);
}

bool Exists(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool Identity(const fs::path& path, FileIdentity& id) { return IdentityAt(AT_FDCWD, path.string(), id); }

bool IsFile(const fs::path& path, const FileIdentity& id) {
    FileIdentity there;
    return Identity(path, there) && there == id;
}

bool SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = FlushFolder(fd);
    ::close(fd);
    return synced;
}

// Moves `from` to `to` only while nothing has the name `to`; a file system
// that cannot tell so in the move itself is asked first.
bool MoveIntoFreeName(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    return !Exists(to) && ::rename(from.c_str(), to.c_str()) == 0;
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

size_t CountEntries(const fs::path& folder) {
    size_t n = 0;
    ForEachEntry(folder, [&](int, const char*) { ++n; });
    return n;
}

// A plain file or a link: what a set is made of (a folder is never moved).
bool IsFileEntry(int dirFd, const char* name) {
    struct stat st {};
    return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode);
}

// Removes a staging folder, what it holds first, the records of its
// commit next and its mark last: cut short at any point, what is left is
// still a marked staging folder that a recovery removes the same way.
void RemoveStaging(const fs::path& staging) {
    std::error_code ignored;
    const char* const records[] = {kJournalPart, kJournal, kDone, kUndone};
    ForEachEntry(staging, [&](int, const char* name) {
        if (std::strcmp(name, kMark) == 0) return;
        for (const char* record : records)
            if (std::strcmp(name, record) == 0) return;
        fs::remove_all(staging / name, ignored);
    });
    for (const char* record : records) ::unlink((staging / record).c_str());
    ::unlink((staging / kMark).c_str());
    ::rmdir(staging.c_str());
}

// Undoes the moves of a commit, whichever of them were made, and marks
// the commit undone: each new file that went in goes back into the
// staging folder, then each earlier file returns to its place, the
// headers last. A file moves only when it is the one the journal names
// (a rename keeps its identity) and only into a free name, so the undoing
// can run again over a folder it already set right, at any point. True
// once every earlier file is back, no new one is left in the folder, and
// that is on the disk with the mark.
bool RollBack(const fs::path& folder, const fs::path& staging, const Journal& j) {
    for (auto e = j.incoming.rbegin(); e != j.incoming.rend(); ++e)
        if (IsFile(folder / e->name, e->id)) MoveIntoFreeName(folder / e->name, staging / e->name);
    const fs::path old = staging / kOldFolder;
    for (auto e = j.outgoing.rbegin(); e != j.outgoing.rend(); ++e)
        if (IsFile(old / e->name, e->id)) MoveIntoFreeName(old / e->name, folder / e->name);
    bool whole = true;
    for (const JournalEntry& e : j.incoming)
        if (IsFile(folder / e.name, e.id)) whole = false;
    for (const JournalEntry& e : j.outgoing)
        if (!IsFile(folder / e.name, e.id)) whole = false;
    return whole && SyncFolder(folder) && (!Exists(old) || SyncFolder(old)) &&
           ::rename((staging / kJournal).c_str(), (staging / kUndone).c_str()) == 0 && SyncFolder(staging);
}

// A folder this user may have made as a staging folder: a real folder
// (not a link), the user's own, that nobody else can write into (so
// nobody else can have put its mark or journal there). Open as `fd` for
// the caller.
int OpenOwnStaging(int dirFd, const char* name) {
    const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True when the staging folder open as `fd` bears the mark of `kind` for
// the set its name is for.
bool MarkedFor(int fd, const FileSetKind& kind, const std::string& setName) {
    std::string text, tag, marked;
    return ReadBounded(fd, kMark, kMarkBound, text) && DecodeMark(text, tag, marked) && tag == kind.tag &&
           marked == setName;
}

// One marked staging folder nobody holds (this process holds its lock
// now). `folderEntries` counts the entries of the folder it stands in.
void RecoverStaging(const fs::path& folder, const fs::path& staging, int fd, const FileSetKind& kind,
                    const std::string& setName, size_t folderEntries) {
    const char* record = nullptr;
    for (const char* name : {kJournal, kDone, kUndone}) {
        struct stat st {};
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // Two records of one commit are none we wrote.
        if (record) return;
        record = name;
    }
    if (record) {
        // Every file a journal names stands in the folder, the staging
        // folder or its folder of earlier files: it can be no longer
        // than a journal of all of them.
        const size_t entries = folderEntries + CountEntries(staging) + CountEntries(staging / kOldFolder);
        std::string text;
        Journal j;
        if (!ReadBounded(fd, record, JournalBound(entries), text) || !DecodeJournal(text, j)) return;
        for (const auto* moves : {&j.incoming, &j.outgoing})
            for (const JournalEntry& e : *moves)
                if (IsOwnEntry(e.name) || !kind.mayHold || !kind.mayHold(setName, e.name)) return;
        // A commit cut short is undone; files that cannot be set right
        // leave the folder as it is, the earlier files may be in it.
        if (record == std::string(kJournal) && !RollBack(folder, staging, j)) return;
    }
    // Completed (the earlier files in it are no longer wanted), undone, or
    // never begun (no move is made before the journal is whole).
    RemoveStaging(staging);
}

// FNV-1a, 64 bits: the same name for the same folder and set in every
// process.
uint64_t Fnv1a(const void* data, size_t size, uint64_t h = 14695981039346656037ull) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}

// The lock file of the set `setName` in `folder`, in the user's lock
// folder (never in the folder itself): named from the folder's device and
// inode and the set's name. Empty when there is no lock folder.
std::string SetLockPath(const fs::path& folder, const std::string& setName) {
    struct stat st {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return {};
    const std::string locks = LockFolder();
    if (locks.empty()) return {};
    const uint64_t device = st.st_dev, inode = st.st_ino;
    uint64_t h = Fnv1a(&device, sizeof device);
    h = Fnv1a(&inode, sizeof inode, h);
    h = Fnv1a(setName.data(), setName.size(), h);
    char name[48];
    std::snprintf(name, sizeof name, "/kdx-set-%016llx.lock", static_cast<unsigned long long>(h));
    return locks + name;
}

}  // namespace

void RecoverFileSets(const fs::path& folder, const FileSetKind& kind) {
    // A writer holds a lock on its staging folder for as long as it lives;
    // this one takes the lock of each left by a writer that died and keeps
    // it while it recovers, so two recoveries never work on one folder.
    struct Left {
        std::string name;
        std::string setName;
        int fd;
    };
    std::vector<Left> left;
    size_t entries = 0;
    ForEachEntry(folder, [&](int dirFd, const char* name) {
        ++entries;
        std::string setName;
        if (!StagingSetName(name, setName)) return;
        const int fd = OpenOwnStaging(dirFd, name);
        if (fd < 0) return;
        if (MarkedFor(fd, kind, setName) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            left.push_back({name, setName, fd});
            return;
        }
        // An empty one nobody holds is what a writer killed as it made its
        // staging folder, or as it removed the last of one, leaves: with
        // nothing in it, removing it can lose nothing.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlinkat(dirFd, name, AT_REMOVEDIR);
        ::close(fd);
    });
    for (const Left& l : left) {
        RecoverStaging(folder, folder / l.name, l.fd, kind, l.setName, entries);
        ::close(l.fd);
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

bool StagingFolder::TakeSetLock(const fs::path& folder, const std::string& setName) {
    const std::string path = SetLockPath(folder, setName);
    if (path.empty()) return false;
    // The holder removes the file as it lets go, so a waiter may get the
    // lock of a file no longer named: it then tries the name again.
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        int locked;
        while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked == 0 && StillNamed(fd, path)) {
            setLockFd_ = fd;
            setLockPath_ = path;
            return true;
        }
        ::close(fd);
        if (locked != 0) return false;
    }
}

bool StagingFolder::Open(const fs::path& folder, const std::string& setName, const FileSetKind& kind) {
    Discard();
    if (!UsableSetName(setName) || !TakeSetLock(folder, setName)) return false;
    kind_ = kind;
    setName_ = setName;
    RecoverFileSets(folder, kind);
    // A recovery of another set may remove the new folder, still empty,
    // before its lock is taken: then another is made.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string pattern = (folder / ("." + setName + kStagingMark + "XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) break;
        const fs::path made(pattern);
        const int fd = ::open(made.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !StillNamed(fd, made)) {
            ::close(fd);
            continue;
        }
        // The mark, on the disk, before anything is written into the
        // folder: what a recovery trusts the folder by.
        if (!WriteFlushed(fd, kMark, EncodeMark(kind.tag, setName)) || !FlushFolder(fd)) {
            ::unlink((made / kMark).c_str());
            ::rmdir(made.c_str());
            ::close(fd);
            break;
        }
        lockFd_ = fd;
        folder_ = folder;
        path_ = made;
        return true;
    }
    Release();
    return false;
}

bool StagingFolder::Commit(const std::function<FileSetRule(int folderFd)>& makeRule) {
    if (path_.empty()) return false;
    if (folderFd_ < 0) folderFd_ = ::open(folder_.empty() ? "." : folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return Commit(makeRule(folderFd_));
}

bool StagingFolder::Commit(const std::string& last) {
    FileSetRule rule;
    rule.isHeader = [last](const std::string& name) { return !last.empty() && name == last; };
    return Commit(rule);
}

bool StagingFolder::Commit(const FileSetRule& rule) {
    if (path_.empty()) return false;
    const auto accepted = [&](const std::string& name) { return kind_.mayHold && kind_.mayHold(setName_, name); };
    std::vector<std::string> incoming, outgoing;
    bool listed = ForEachEntry(path_, [&](int dirFd, const char* name) {
        if (!IsOwnEntry(name) && IsFileEntry(dirFd, name)) incoming.emplace_back(name);
    });
    if (!listed) return false;
    const std::set<std::string> staged(incoming.begin(), incoming.end());
    for (const std::string& name : incoming) {
        // Only files of the set come in ...
        if (!accepted(name)) return false;
        // ... and a folder standing where one goes would stop the set half
        // moved: both are found before anything moves.
        struct stat st {};
        if (::lstat((folder_ / name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
    }
    listed = ForEachEntry(folder_, [&](int dirFd, const char* name) {
        if ((staged.count(name) || (rule.belongs && rule.belongs(name))) && IsFileEntry(dirFd, name))
            outgoing.emplace_back(name);
    });
    if (!listed) return false;
    // Only files of the set leave.
    for (const std::string& name : outgoing)
        if (!accepted(name)) return false;
    const auto header = [&](const std::string& name) { return rule.isHeader && rule.isHeader(name); };
    std::stable_partition(incoming.begin(), incoming.end(), [&](const std::string& n) { return !header(n); });
    std::stable_partition(outgoing.begin(), outgoing.end(), header);

    // Every staged file on the disk before an earlier one moves: one flush
    // of their file system, not one a file.
    if (::syncfs(lockFd_) != 0) return false;
    const fs::path old = path_ / kOldFolder;
    if (::mkdir(old.c_str(), 0700) != 0 && errno != EEXIST) return false;
    Journal j;
    for (const std::string& name : incoming) {
        j.incoming.push_back({name, {}});
        if (!Identity(path_ / name, j.incoming.back().id)) return false;
    }
    for (const std::string& name : outgoing) {
        j.outgoing.push_back({name, {}});
        if (!Identity(folder_ / name, j.outgoing.back().id)) return false;
    }
    // The journal on the disk before the first move: written under another
    // name, flushed, then renamed, so a journal present is a whole one.
    if (!WriteFlushed(lockFd_, kJournalPart, EncodeJournal(j)) ||
        ::rename((path_ / kJournalPart).c_str(), (path_ / kJournal).c_str()) != 0 || !FlushFolder(lockFd_))
        return false;

    bool moved = true;
    for (const std::string& name : outgoing)
        if (moved && ::rename((folder_ / name).c_str(), (old / name).c_str()) != 0) moved = false;
    for (const std::string& name : incoming)
        if (moved && ::rename((path_ / name).c_str(), (folder_ / name).c_str()) != 0) moved = false;
    // The moves on the disk before the journal says the commit is complete,
    // and that on the disk before the commit is answered complete and the
    // earlier files go.
    const fs::path journal = path_ / kJournal, done = path_ / kDone;
    moved = moved && SyncFolder(folder_) && SyncFolder(old) && FlushFolder(lockFd_) &&
            ::rename(journal.c_str(), done.c_str()) == 0;
    if (moved) {
        if (FlushFolder(lockFd_)) {
            Discard();
            return true;
        }
        // Whether the mark reached the disk is not known (a flush that
        // failed once may answer success the next time without having
        // written anything): the commit is taken back, as for a failed
        // move, so the answer and the folder agree.
        if (::rename(done.c_str(), journal.c_str()) != 0) {
            Release();
            return false;
        }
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
    if (folderFd_ >= 0) {
        ::close(folderFd_);
        folderFd_ = -1;
    }
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
    if (setLockFd_ >= 0) {
        // Removed while still held: a waiter that gets the lock of the
        // removed file sees so and takes the name afresh.
        ::unlink(setLockPath_.c_str());
        ::close(setLockFd_);
        setLockFd_ = -1;
        setLockPath_.clear();
    }
}

void StagingFolder::Discard() {
    if (!path_.empty()) RemoveStaging(path_);
    Release();
}

}  // namespace kdx
