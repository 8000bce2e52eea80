// The process-wide registry store: one tree per root, loaded from its text
// file. A change is made in the tree at once, so every thread of the process
// sees it, and kept as pending; the pending changes of a root are written
// together when a key is closed or flushed, at once when the change went
// through the root handle itself, and at process exit. Writing the whole
// file once per closed key instead of once per value keeps a save of many
// values as fast as one.
//
// A change is kept with the key handle it was made through. A write that
// fails drops the changes of the handle whose close or flush asked for it
// (they are reported lost to that caller); the changes of other handles stay
// pending for their own close or flush.
//
// Keeping up with other processes: the file a tree was loaded from stays open,
// so its inode number cannot be handed to a newer file; a different inode,
// size or modification time at the path means another process wrote it, and
// the tree is read again (with the pending changes put back on top) before
// the next call. A write takes the lock of the file it writes (the folder
// that file stands in, see registry_lock.h: two links to one file share it;
// its wait is bounded once a process, not once a write), reads the file
// again if it changed, puts the pending changes on top and
// replaces the file by rename, so two processes changing the same root never
// lose each other's values, and a crash leaves the old file or the new one.
//
// The file as users keep it: a symbolic link (into a dotfiles folder, say)
// is followed, and the file it names is replaced in its own folder, the
// temporary file beside it, so the link stays; a link to a file not there
// yet makes that file where its folder exists. A file its owner has no
// write permission for is left alone, even by a process that could write
// it (root): the user keeps it fixed. A file that is read in part or not
// at all is kept as "<file>.bad" (a later one as "<file>.bad.1" ...) as
// soon as it is read, so the copy exists while the program tells the user
// about it. A file that is not a regular file (a pipe, a device) is never
// opened in a way that waits, and never written. A process of another user
// (root) keeps the files and folders it writes or makes the user's
// (registry_owner.h). What went
// wrong reading the file last, and each write refused, are kept in plain
// words for the program to tell its user (RegistryReadProblem,
// RegistryRefusedWritesOf).
#include "platform/registry_store.h"

#include "platform/registry_bad_copy.h"
#include "platform/registry_lock.h"
#include "platform/registry_owner.h"
#include "platform/replace_file.h"
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <unordered_map>

namespace kdx::registry {

namespace {

namespace fs = std::filesystem;
using kdx::UniqueFd;

constexpr size_t kMaxFileSize = 64u << 20;

// Answer of a change that found nothing to do: success, nothing written.
constexpr LSTATUS kUnchanged = -1;

// Pending changes of a root that are written without waiting for a close.
constexpr size_t kMostPendingChanges = 4096;

// Links followed from a root's file before the write gives up, as the
// system's own limit for a path.
constexpr int kMostLinks = 40;

// A change of a root's tree, kept until its file holds it, with the key
// handle it was made through (a root handle's value for the roots).
struct PendingChange {
    uintptr_t by = 0;
    uint64_t order = 0;  // the root's changes are numbered as they are made
    std::function<LSTATUS(Key&)> apply;
};

// Whose changes a failed write drops: those of one handle, or with no handle
// every pending change of the root.
using DropOnFailure = std::optional<uintptr_t>;
constexpr DropOnFailure kDropAll = std::nullopt;

struct RootSpec {
    uintptr_t id;
    const char* name;
    bool readOnly;
};
constexpr RootSpec kRoots[] = {
    {0x80000001u, "HKEY_CURRENT_USER", false},
    {0x80000002u, "HKEY_LOCAL_MACHINE", true},
};
constexpr int kRootCount = 2;

struct FileStamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int64_t mtimeNs = 0;

    static FileStamp From(const struct stat& st) {
        FileStamp s;
        s.exists = true;
        s.dev = st.st_dev;
        s.ino = st.st_ino;
        s.size = st.st_size;
        s.mtimeNs = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
        return s;
    }
    bool operator==(const FileStamp&) const = default;
};

struct RootState {
    bool loaded = false;
    fs::path file;             // the file the tree was loaded from
    FileStamp stamp;
    UniqueFd pinned;           // that file, held open (see above)
    std::unique_ptr<Key> tree = std::make_unique<Key>();
    bool keepCopy = false;     // the file had unreadable lines: copy it before replacing it
    bool unreadable = false;   // the file exists but cannot be read: never replace it
    std::string unreadableCause;  // why, in plain words
    // What went wrong when the file was last read; nothing when it read whole.
    std::optional<kdx::RegistryFileProblem> readProblem;
    // The writes refused so far, for as long as the process runs.
    kdx::RegistryRefusedWrites refused;
    // The process that held the lock the last refusal gave up on, where
    // the kernel showed it.
    std::optional<LockHolder> refusedBy;
    // What was told of the file on standard error (its refusals, why it
    // cannot be read): each once.
    std::set<std::string> told;
    // The changes refused that no write has put in the file since (with
    // those written after the first of them), in the order they were made;
    // empty once a write holds them all (see MadeGood).
    std::vector<PendingChange> unsaved;
    uint64_t changesMade = 0;
    // Changes made in the tree that the file does not hold yet, in order;
    // put again on a tree read anew from the file.
    std::vector<PendingChange> pending;
};

struct OpenKeyEntry {
    int root = 0;
    std::vector<std::string> path;  // from the root
    REGSAM access = 0;
};

class Store {
public:
    // Never destroyed: plug-ins save their settings from unload hooks, which
    // may run during process exit after static objects are gone.
    static Store& Instance() {
        static Store* const store = new Store();
        return *store;
    }

    std::mutex mutex;
    RootState roots[kRootCount];
    std::unordered_map<uintptr_t, OpenKeyEntry> handles;
    uintptr_t nextHandle = 0x10000;
    bool flushAtExit = false;  // the exit hook is registered
};

void Warn(const fs::path& file, const std::string& what) {
    std::fprintf(stderr, "kdx registry: %s: %s\n", file.c_str(), what.c_str());
}

// A text of the system's in plain words, for a user.
std::string ErrorText(int error) { return error ? std::strerror(error) : "the settings file cannot be written"; }

// Tells `what` of the root's file on standard error, where it was not told
// before in this run. Mutex held.
void TellOnce(RootState& st, const std::string& what) {
    if (st.told.insert(what).second) Warn(st.file, what);
}

// Notes a write of the root's file refused, why, the changes it leaves out
// of the file and, where a lock's holder refused it, who held it; a cause
// not told before is told on standard error, as the program's box tells
// it. Mutex held.
void Refuse(RootState& st, const std::string& cause, std::vector<PendingChange> lost,
            std::optional<LockHolder> holder = std::nullopt) {
    ++st.refused.count;
    st.refused.last = {st.file, cause, {}};
    st.refusedBy = std::move(holder);
    for (PendingChange& change : lost) st.unsaved.push_back(std::move(change));
    TellOnce(st, "not written (" + cause + ")");
}

// Takes away the keys below `key` that hold no value, however deep; true
// when `key` itself then holds nothing.
bool TakeAwayEmptyKeys(Key& key) {
    std::vector<std::string> empty;
    for (const auto& [folded, child] : key.Children())
        if (TakeAwayEmptyKeys(*child)) empty.push_back(folded);
    for (const std::string& name : empty) key.RemoveChild(name);
    return key.Values().empty() && key.Children().empty();
}

// The settings a tree holds, as text: its values in their keys (a key
// made to be read from, holding nothing, is no setting).
std::string SettingsText(const std::string& text, std::string_view rootName,
                         const std::vector<PendingChange>& changes = {}) {
    ParseResult tree = ParseRegText(text, rootName);
    for (const PendingChange& change : changes) change.apply(*tree.root);
    TakeAwayEmptyKeys(*tree.root);
    return WriteRegText(*tree.root, rootName);
}

// After a write of the root's file that held `written` (the changes just
// written): whether the changes refused before are in the file now, put
// there by a later write, or overwritten by a later change that is. They
// are, where the settings the file holds stay as they are when they and
// the changes written after them are made on it again in their order;
// then nothing refused is unsaved any more. Mutex held.
void MadeGood(int root, RootState& st, const std::vector<PendingChange>& written) {
    if (st.unsaved.empty()) return;
    uint64_t first = st.unsaved.front().order;
    for (const PendingChange& change : st.unsaved) first = std::min(first, change.order);
    for (const PendingChange& change : written)
        if (change.order > first) st.unsaved.push_back(change);
    std::stable_sort(st.unsaved.begin(), st.unsaved.end(),
                     [](const PendingChange& a, const PendingChange& b) { return a.order < b.order; });
    const std::string held = WriteRegText(*st.tree, kRoots[root].name);
    if (SettingsText(held, kRoots[root].name, st.unsaved) == SettingsText(held, kRoots[root].name))
        st.unsaved.clear();
}

// Notes what went wrong reading the root's file. Mutex held.
void NoteReadProblem(RootState& st, const std::string& cause) {
    st.readProblem = kdx::RegistryFileProblem{st.file, cause, {}};
}

// Keeps the bytes of a file that did not read cleanly beside it, whole,
// under a name of its own, before anything writes over it. Mutex held.
void KeepCopyNow(RootState& st, std::string_view bytes) {
    const fs::path copy = KeepBadCopy(st.file, CopySource{bytes, -1, bytes.size()});
    if (copy.empty()) {
        Warn(st.file, "cannot keep a copy of the unreadable file (" + ErrorText(errno) + ")");
        return;  // tried again before the file is replaced
    }
    Warn(st.file, "kept a copy as " + copy.filename().string());
    st.keepCopy = false;
    if (st.readProblem) st.readProblem->keptCopy = copy;
}

int RootIndex(HKEY key) {
    auto id = reinterpret_cast<uintptr_t>(key);
    for (int i = 0; i < kRootCount; ++i) {
        if (kRoots[i].id == id) return i;
    }
    return -1;
}

// The last name that `file` and its links lead to that can be looked at:
// the file a link names, or the name the walk along links stopped at (one
// in a folder that cannot be entered).
fs::path LinkedFile(const fs::path& file) {
    fs::path at = file;
    for (int links = 0; links < kMostLinks; ++links) {
        struct stat sb {};
        if (::lstat(at.c_str(), &sb) != 0 || !S_ISLNK(sb.st_mode)) break;
        std::error_code ec;
        const fs::path next = fs::read_symlink(at, ec);
        if (ec) break;
        // A relative link counts from the folder the link is in.
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return at;
}

// Why the settings file `file` cannot be read, for the system's `error`:
// where it or a folder on its way belongs to another user (a run as root
// made it), who, and how to give it all back; where the folder it stands
// in (the one its link leads into) is the user's but may not be entered,
// that folder, its mode and the chmod it needs.
std::string ReadRefusal(const fs::path& file, int error) {
    const std::string text = "the settings file cannot be read (" + std::string(std::strerror(error)) + ")";
    if (error != EACCES && error != EPERM) return text;
    const fs::path reached = LinkedFile(file);
    if (std::string owner = OtherOwnerText(reached); !owner.empty()) return text + ": " + owner;
    struct stat folder {};
    if (::stat(FolderOf(reached).c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) && (folder.st_mode & S_IXUSR) == 0)
        return FolderRefusal(FolderOf(reached), "cannot be entered", error);
    return text;
}

// Reads the root's file into its tree. Called with the store's mutex held.
void Load(int root, RootState& st, const fs::path& file) {
    st.loaded = true;
    st.file = file;
    st.stamp = FileStamp{};
    st.pinned.Reset();
    st.tree = std::make_unique<Key>();
    st.keepCopy = false;
    st.unreadable = false;
    st.unreadableCause.clear();
    st.readProblem.reset();
    auto unreadable = [&](const std::string& cause) {
        st.unreadable = true;
        st.unreadableCause = cause;
        NoteReadProblem(st, cause);
    };

    // What the name (or its link) names is looked at before it is opened,
    // and opened without waiting: a pipe or a device is never read.
    struct stat sb {};
    const bool named = ::stat(file.c_str(), &sb) == 0;
    UniqueFd fd;
    if (named && S_ISREG(sb.st_mode)) fd = UniqueFd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!named || (S_ISREG(sb.st_mode) && !fd.Valid())) {
        if (errno == ENOENT || errno == ENOTDIR) return;  // no file (yet): empty tree
        const int error = errno;
        TellOnce(st, "cannot be read (" + std::string(std::strerror(error)) + "); using an empty tree");
        if (::stat(file.c_str(), &sb) == 0) st.stamp = FileStamp::From(sb);
        unreadable(ReadRefusal(file, error));
        return;
    }
    if (!fd.Valid() || ::fstat(fd.Get(), &sb) != 0 || !S_ISREG(sb.st_mode)) {
        const bool folder = S_ISDIR(sb.st_mode);
        if (::stat(file.c_str(), &sb) == 0) st.stamp = FileStamp::From(sb);
        TellOnce(st, "is not a regular file; using an empty tree");
        unreadable(folder ? "a folder stands in the settings file's place" : "the settings file is not a regular file");
        return;
    }
    st.stamp = FileStamp::From(sb);
    if (static_cast<uint64_t>(sb.st_size) > kMaxFileSize) {
        Warn(file, "is larger than " + std::to_string(kMaxFileSize) + " bytes; using an empty tree");
        // Copied before the file is first replaced, under the file lock.
        st.keepCopy = true;
        NoteReadProblem(st, "the settings file is larger than " + std::to_string(kMaxFileSize >> 20) + " MB");
        st.pinned = std::move(fd);
        return;
    }
    std::string text(static_cast<size_t>(sb.st_size), '\0');
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::read(fd.Get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    text.resize(done);  // a file cut short while we read is parsed as far as it goes

    ParseResult parsed = ParseRegText(text, kRoots[root].name);
    for (const std::string& w : parsed.warnings) Warn(file, w);
    if (parsed.badHeader || parsed.badLines > 0) {
        if (parsed.badLines > static_cast<int>(parsed.warnings.size())) {
            Warn(file, std::to_string(parsed.badLines) + " lines skipped in all");
        }
        Warn(file, parsed.badHeader ? "using an empty tree" : "keeping the values that could be read");
        st.keepCopy = true;
        if (parsed.badHeader) {
            NoteReadProblem(st, "the settings file does not begin with REGEDIT4");
        } else {
            NoteReadProblem(st, std::to_string(parsed.badLines) +
                                (parsed.badLines == 1 ? " line of the settings file cannot be read"
                                                      : " lines of the settings file cannot be read"));
        }
        // A root the program never writes keeps its file as it is.
        if (!kRoots[root].readOnly) KeepCopyNow(st, text);
    }
    st.tree = std::move(parsed.root);
    st.pinned = std::move(fd);
}

// Puts the pending changes on a tree just read from the file; a change
// that no longer applies (its key was deleted meanwhile) is dropped. Mutex
// held.
void Replay(RootState& st) {
    std::vector<PendingChange> kept;
    for (auto& change : st.pending) {
        const LSTATUS status = change.apply(*st.tree);
        if (status == ERROR_SUCCESS || status == kUnchanged) kept.push_back(std::move(change));
    }
    st.pending = std::move(kept);
}

// Reads the file again when another process has replaced it since, with the
// pending changes on top. Mutex held.
void FollowFile(int root, RootState& st) {
    struct stat sb {};
    FileStamp now;
    if (::stat(st.file.c_str(), &sb) == 0) now = FileStamp::From(sb);
    if (now == st.stamp) return;
    Load(root, st, st.file);
    Replay(st);
}

// Makes the folder the settings file is named in, when it is missing, and
// the folders above it; each is given the owner of the folder it stands in
// (a run as root makes the user's folders the user's). False, with the
// cause in *cause, when it cannot be made.
bool MakeFolderOf(const fs::path& file, std::string* cause) {
    const fs::path folder = file.parent_path();
    if (folder.empty() || MakeFolders(folder)) return true;
    const std::string error = std::strerror(errno);
    *cause = "the settings folder " + folder.string() + " cannot be made (" + error + ")";
    return false;
}

bool WriteTarget(const fs::path& file, fs::path* target, std::string* cause);
bool Save(int root, const fs::path& target, std::string* cause);

// Writes the root's pending changes into its file. On failure the answer
// is ERROR_CANTWRITE and the changes made through `dropped` (every change
// with kDropAll) are dropped: the tree is read again from the file, with
// the changes still pending put back on top. Mutex held.
LSTATUS Flush(int root, DropOnFailure dropped) {
    RootState& st = Store::Instance().roots[root];
    if (st.pending.empty()) return ERROR_SUCCESS;
    auto drop = [&](const std::string& cause, std::optional<LockHolder> holder = std::nullopt) {
        std::vector<PendingChange> lost;
        std::vector<PendingChange> kept;
        for (PendingChange& change : st.pending)
            (!dropped || change.by == *dropped ? lost : kept).push_back(std::move(change));
        st.pending = std::move(kept);
        Refuse(st, cause, std::move(lost), std::move(holder));
        st.loaded = false;
        return ERROR_CANTWRITE;
    };
    std::string cause;
    if (!MakeFolderOf(st.file, &cause)) return drop(cause);
    // The lock of the file the name leads to: after the wait for it the
    // name is followed again, as a link changed meanwhile may lead to
    // another file, whose lock is then taken.
    fs::path target;
    WriteLock lock;
    for (int tries = 0;; ++tries) {
        if (!WriteTarget(st.file, &target, &cause)) {
            // A file that cannot be read says so first.
            FollowFile(root, st);
            return drop(st.unreadable ? st.unreadableCause : cause);
        }
        if (lock.Guards(target)) break;
        if (tries > kMostLinks) return drop("the settings file's link keeps changing");
        lock = WriteLock();  // one lock held at a time
        std::optional<LockHolder> holder;
        lock = WriteLock::Take(target, &cause, &holder);
        if (!lock.Held()) return drop(cause, std::move(holder));
    }
    FollowFile(root, st);
    if (st.unreadable) return drop(st.unreadableCause);
    if (!Save(root, target, &cause)) return drop(cause);
    MadeGood(root, st, st.pending);
    st.pending.clear();
    return ERROR_SUCCESS;
}

// Brings the root's tree up to date with its file. When the registry folder
// has changed, the pending changes go to the file they were made for first.
// Mutex held.
void Refresh(int root) {
    RootState& st = Store::Instance().roots[root];
    fs::path file = kdx::RegistryFile(reinterpret_cast<HKEY>(kRoots[root].id));
    if (st.loaded && st.file != file) {
        Flush(root, kDropAll);
        // What is unsaved, and what was told, was of the file it was
        // refused for: another file is told of anew.
        st.unsaved.clear();
        st.told.clear();
    }
    if (!st.loaded || st.file != file) {
        Load(root, st, file);
        Replay(st);
        return;
    }
    FollowFile(root, st);
}

// Writes what is pending in every root; at process exit, for keys that were
// never closed.
void FlushAll() {
    Store& s = Store::Instance();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (int root = 0; root < kRootCount; ++root) Flush(root, kDropAll);
}

// The file a write of `file` replaces: `file` itself, or the file its link
// (or chain of links) names, which may not be there yet. False, with the
// cause in plain words, when that must not or cannot be written: a file
// without write permission for its owner (looked at in its mode, as a
// process run by root could write it all the same), a folder, a link into
// a folder that is not there.
bool WriteTarget(const fs::path& file, fs::path* target, std::string* cause) {
    fs::path at = file;
    for (int links = 0;; ++links) {
        struct stat sb {};
        if (::lstat(at.c_str(), &sb) != 0) {
            if (errno != ENOENT) {
                *cause = ErrorText(errno);
                return false;
            }
            // Not there yet: made in its folder, when that is there.
            struct stat folder {};
            const fs::path parent = at.has_parent_path() ? at.parent_path() : fs::path(".");
            if (::stat(parent.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
                *cause = "the settings file's link leads into a folder that is not there";
                return false;
            }
            *target = at;
            return true;
        }
        if (S_ISLNK(sb.st_mode)) {
            if (links >= kMostLinks) {
                *cause = ErrorText(ELOOP);
                return false;
            }
            std::error_code ec;
            const fs::path next = fs::read_symlink(at, ec);
            if (ec) {
                *cause = ec.message();
                return false;
            }
            // A relative link counts from the folder the link is in.
            at = next.is_absolute() ? next : at.parent_path() / next;
            continue;
        }
        if (S_ISDIR(sb.st_mode)) {
            *cause = "a folder stands in the settings file's place";
            return false;
        }
        if (!S_ISREG(sb.st_mode)) {
            *cause = "the settings file is not a regular file";
            return false;
        }
        if ((sb.st_mode & S_IWUSR) == 0) {
            *cause = "the settings file is read-only";
            return false;
        }
        *target = at;
        return true;
    }
}

// Why the temporary file beside `target` cannot be made, in plain words. A
// folder that refuses it is named: the file itself may be writable, and the
// folder (which the rename needs) is what the user has to change.
std::string OpenRefusal(const fs::path& target, int error) {
    if (error != EACCES && error != EPERM) return ErrorText(error);
    return FolderRefusal(FolderOf(target), "cannot be written", error);
}

// Replaces the root's file with its tree: `target`, the file a link names,
// in its own folder, the link kept, with the owner, group and mode it had.
// Mutex and file lock held. False, with the cause in *cause, when the
// write failed; the file is then as it was.
bool Save(int root, const fs::path& target, std::string* cause) {
    RootState& st = Store::Instance().roots[root];
    if (st.keepCopy && st.stamp.exists) {
        errno = 0;
        const fs::path copy =
            st.pinned.Valid()
                ? KeepBadCopy(st.file, CopySource{{}, st.pinned.Get(), static_cast<uint64_t>(st.stamp.size)})
                : fs::path();
        if (copy.empty()) {
            const std::string error = ErrorText(errno);
            Warn(st.file, "cannot keep a copy of the unreadable file (" + error + "); not replaced");
            *cause = "a copy of the unreadable settings file cannot be kept (" + error + ")";
            return false;
        }
        Warn(st.file, "kept a copy as " + copy.filename().string());
        if (st.readProblem) st.readProblem->keptCopy = copy;
    }
    std::string text = WriteRegText(*st.tree, kRoots[root].name);
    kdx::ReplaceFileWriter writer;
    // Every writer of the file holds its folder's lock while it writes.
    writer.WritersTakeTurns();
    errno = 0;
    if (!writer.Open(target, 0600)) {
        *cause = OpenRefusal(target, errno);
        return false;
    }
    KeepOwner(writer, target);
    if (!writer.Write(text.data(), text.size())) {
        *cause = ErrorText(errno);
        return false;
    }
    // The new file stays open, pinning its inode for the change check.
    UniqueFd fd(writer.CommitKeepingOpen());
    if (!fd.Valid()) {
        *cause = ErrorText(errno);
        return false;
    }
    struct stat sb {};
    if (::fstat(fd.Get(), &sb) != 0) {
        st.loaded = false;  // read it again next time
        return true;
    }
    st.stamp = FileStamp::From(sb);
    st.pinned = std::move(fd);
    st.keepCopy = false;
    return true;
}

// Runs one change on a root's tree. `change` answers ERROR_SUCCESS when it
// changed the tree, kUnchanged when there was nothing to do; any other answer
// leaves the tree as it was. A change is kept as pending with the handle it
// came through, `by` (it must own what it uses: it runs again on a tree read
// anew), and written at once with `writeNow`. *changed tells whether the
// tree changed.
LSTATUS Mutate(int root, uintptr_t by, std::function<LSTATUS(Key&)> change, bool writeNow,
               bool* changed = nullptr) {
    if (changed) *changed = false;
    if (kRoots[root].readOnly) return ERROR_ACCESS_DENIED;
    Refresh(root);
    RootState& st = Store::Instance().roots[root];
    const uint64_t order = ++st.changesMade;
    if (st.unreadable) {
        Refuse(st, st.unreadableCause, {{by, order, std::move(change)}});
        return ERROR_ACCESS_DENIED;
    }
    // A folder where the file cannot be made refuses the first change of a
    // batch at once, not only when the batch is written.
    std::string cause;
    if (st.pending.empty() && !MakeFolderOf(st.file, &cause)) {
        Refuse(st, cause, {{by, order, std::move(change)}});
        return ERROR_CANTWRITE;
    }
    LSTATUS status = change(*st.tree);
    if (status == kUnchanged) return ERROR_SUCCESS;
    if (status != ERROR_SUCCESS) return status;
    if (changed) *changed = true;
    st.pending.push_back({by, order, std::move(change)});
    Store& s = Store::Instance();
    if (!s.flushAtExit) {
        s.flushAtExit = true;
        std::atexit(FlushAll);
    }
    // A key held open for a long run still reaches the file now and then.
    if (writeNow || st.pending.size() >= kMostPendingChanges) return Flush(root, by);
    return ERROR_SUCCESS;
}

// The entry of an open key (a root or a handle). Mutex held.
LSTATUS Resolve(HKEY key, OpenKeyEntry* out) {
    int root = RootIndex(key);
    if (root >= 0) {
        out->root = root;
        out->path.clear();
        out->access = KEY_ALL_ACCESS;
        return ERROR_SUCCESS;
    }
    auto& handles = Store::Instance().handles;
    auto it = handles.find(reinterpret_cast<uintptr_t>(key));
    if (key == nullptr || it == handles.end()) return ERROR_INVALID_HANDLE;
    *out = it->second;
    return ERROR_SUCCESS;
}

HKEY NewHandle(OpenKeyEntry entry) {
    Store& s = Store::Instance();
    uintptr_t id;
    do {
        id = s.nextHandle;
        s.nextHandle += 0x10;
    } while (id == 0 || RootIndex(reinterpret_cast<HKEY>(id)) >= 0 || s.handles.count(id));
    s.handles.emplace(id, std::move(entry));
    return reinterpret_cast<HKEY>(id);
}

std::vector<std::string> Folded(std::vector<std::string> parts) {
    for (std::string& p : parts) p = FoldName(p);
    return parts;
}

// Resolves an open handle that must have been opened with the rights in
// `need`. Mutex held by caller.
LSTATUS ResolveWithAccess(HKEY key, REGSAM need, OpenKeyEntry* out) {
    LSTATUS status = Resolve(key, out);
    if (status != ERROR_SUCCESS) return status;
    return (out->access & need) == need ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Runs `read` on the key of an open handle, brought up to date. Mutex held by caller.
template <class F>
LSTATUS ReadKey(HKEY key, REGSAM need, F&& read) {
    OpenKeyEntry entry;
    LSTATUS status = ResolveWithAccess(key, need, &entry);
    if (status != ERROR_SUCCESS) return status;
    Refresh(entry.root);
    Key* k = WalkPath(Store::Instance().roots[entry.root].tree.get(), entry.path);
    if (!k) return ERROR_KEY_DELETED;
    return read(*k);
}

// Runs `change` (which owns what it uses) on the key of an open handle; a
// change through a root handle is written at once, as such a key is never
// closed. Mutex held by caller.
template <class F>
LSTATUS ChangeKey(HKEY key, REGSAM need, F change) {
    OpenKeyEntry entry;
    LSTATUS status = ResolveWithAccess(key, need, &entry);
    if (status != ERROR_SUCCESS) return status;
    return Mutate(
        entry.root, reinterpret_cast<uintptr_t>(key),
        [path = entry.path, change](Key& tree) -> LSTATUS {
            Key* k = WalkPath(&tree, path);
            if (!k) return ERROR_KEY_DELETED;
            return change(*k);
        },
        RootIndex(key) >= 0);
}

}  // namespace

LSTATUS CreateKey(HKEY parent, std::string_view subKey, REGSAM access, HKEY* result,
                  DWORD* disposition) {
    std::vector<std::string> parts;
    if (!SplitKeyPath(subKey, &parts)) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(Store::Instance().mutex);
    OpenKeyEntry entry;
    LSTATUS status = Resolve(parent, &entry);
    if (status != ERROR_SUCCESS) return status;

    if (entry.path.size() + parts.size() > KDX_REG_MAX_KEY_DEPTH) return ERROR_INVALID_PARAMETER;
    Refresh(entry.root);
    Key* from = WalkPath(Store::Instance().roots[entry.root].tree.get(), entry.path);
    if (!from) return ERROR_KEY_DELETED;
    bool created = false;
    if (!WalkPath(from, parts)) {
        if ((entry.access & KEY_CREATE_SUB_KEY) == 0) return ERROR_ACCESS_DENIED;
        status = Mutate(
            entry.root, reinterpret_cast<uintptr_t>(parent),
            [path = entry.path, parts](Key& tree) -> LSTATUS {
                Key* k = WalkPath(&tree, path);
                if (!k) return ERROR_KEY_DELETED;
                bool any = false;
                for (const std::string& part : parts) {
                    bool added = false;
                    k = k->AddChild(part, &added);
                    any = any || added;
                }
                // Someone else made it meanwhile: nothing to write.
                return any ? ERROR_SUCCESS : kUnchanged;
            },
            RootIndex(parent) >= 0, &created);
        if (status != ERROR_SUCCESS) return status;
    }
    OpenKeyEntry child{entry.root, entry.path, access};
    for (std::string& p : Folded(parts)) child.path.push_back(std::move(p));
    *result = NewHandle(std::move(child));
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LSTATUS OpenKey(HKEY parent, std::string_view subKey, REGSAM access, HKEY* result) {
    std::vector<std::string> parts;
    if (!SplitKeyPath(subKey, &parts)) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(Store::Instance().mutex);
    OpenKeyEntry entry;
    LSTATUS status = Resolve(parent, &entry);
    if (status != ERROR_SUCCESS) return status;
    Refresh(entry.root);
    Key* from = WalkPath(Store::Instance().roots[entry.root].tree.get(), entry.path);
    if (!from) return ERROR_KEY_DELETED;
    if (!WalkPath(from, parts)) return ERROR_FILE_NOT_FOUND;
    OpenKeyEntry child{entry.root, entry.path, access};
    for (std::string& p : Folded(parts)) child.path.push_back(std::move(p));
    *result = NewHandle(std::move(child));
    return ERROR_SUCCESS;
}

LSTATUS CloseKey(HKEY key) {
    if (RootIndex(key) >= 0) return ERROR_SUCCESS;
    std::lock_guard<std::mutex> lock(Store::Instance().mutex);
    auto& handles = Store::Instance().handles;
    auto it = handles.find(reinterpret_cast<uintptr_t>(key));
    if (key == nullptr || it == handles.end()) return ERROR_INVALID_HANDLE;
    const int root = it->second.root;
    handles.erase(it);
    return Flush(root, reinterpret_cast<uintptr_t>(key));
}

LSTATUS FlushKey(HKEY key) {
    std::lock_guard<std::mutex> lock(Store::Instance().mutex);
    OpenKeyEntry entry;
    LSTATUS status = Resolve(key, &entry);
    if (status != ERROR_SUCCESS) return status;
    return Flush(entry.root, reinterpret_cast<uintptr_t>(key));
}

LSTATUS GetValue(HKEY key, std::string_view name, Value* out) {
    std::lock_guard<std::mutex> lock(Store::Instance().mutex);
    return ReadKey(key, KEY_QUERY_VALUE, [&](Key& k) -> LSTATUS {
        const Value* v = k.FindValue(name);
        if (!v) return ERROR_FILE_NOT_FOUND;
        *out = *v;
        return ERROR_SUCCESS;
    });
}

LSTATUS SetValue(HKEY key, std::string_view name, DWORD type, std::vector<uint8_t> data) {
    if (name.size() > KDX_REG_MAX_VALUE_NAME || data.size() > KDX_REG_MAX_VALUE_SIZE) {
        return ERROR_INVALID_PARAMETER;
    }
    std::lock_guard<std::mutex> lock(Store::Instance().mutex);
    return ChangeKey(key, KEY_SET_VALUE,
                     [name = std::string(name), type, data = std::move(data)](Key& k) -> LSTATUS {
                         const Value* old = k.FindValue(name);
                         if (old && old->type == type && old->data == data) return kUnchanged;
                         k.SetValue(name, type, data);
                         return ERROR_SUCCESS;
                     });
}

LSTATUS DeleteValue(HKEY key, std::string_view name) {
    std::lock_guard<std::mutex> lock(Store::Instance().mutex);
    return ChangeKey(key, KEY_SET_VALUE, [name = std::string(name)](Key& k) -> LSTATUS {
        return k.RemoveValue(name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

LSTATUS DeleteKey(HKEY key, std::string_view subKey, bool tree) {
    std::vector<std::string> parts;
    if (!SplitKeyPath(subKey, &parts)) return ERROR_INVALID_PARAMETER;
    if (parts.empty() && !tree) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(Store::Instance().mutex);
    return ChangeKey(key, 0, [parts, tree](Key& k) -> LSTATUS {
        if (parts.empty()) {  // everything below the key itself
            if (k.Values().empty() && k.Children().empty()) return kUnchanged;
            k.ClearValues();
            k.ClearChildren();
            return ERROR_SUCCESS;
        }
        std::vector<std::string> above(parts.begin(), parts.end() - 1);
        Key* parent = WalkPath(&k, above);
        Key* target = parent ? parent->Child(parts.back()) : nullptr;
        if (!target) return ERROR_FILE_NOT_FOUND;
        if (!tree && !target->Children().empty()) return ERROR_ACCESS_DENIED;
        parent->RemoveChild(parts.back());
        return ERROR_SUCCESS;
    });
}

LSTATUS EnumKey(HKEY key, DWORD index, std::string* name) {
    std::lock_guard<std::mutex> lock(Store::Instance().mutex);
    return ReadKey(key, KEY_ENUMERATE_SUB_KEYS, [&](Key& k) -> LSTATUS {
        if (index >= k.Children().size()) return ERROR_NO_MORE_ITEMS;
        auto it = k.Children().begin();
        std::advance(it, index);
        *name = it->second->Name();
        return ERROR_SUCCESS;
    });
}

LSTATUS EnumValue(HKEY key, DWORD index, Value* out) {
    std::lock_guard<std::mutex> lock(Store::Instance().mutex);
    return ReadKey(key, KEY_QUERY_VALUE, [&](Key& k) -> LSTATUS {
        if (index >= k.Values().size()) return ERROR_NO_MORE_ITEMS;
        *out = k.Values()[index];
        return ERROR_SUCCESS;
    });
}

LSTATUS ListSubKeys(HKEY key, std::vector<std::string>* names) {
    std::lock_guard<std::mutex> lock(Store::Instance().mutex);
    return ReadKey(key, KEY_ENUMERATE_SUB_KEYS, [&](Key& k) -> LSTATUS {
        names->clear();
        for (const auto& [folded, child] : k.Children()) names->push_back(child->Name());
        return ERROR_SUCCESS;
    });
}

LSTATUS ListValues(HKEY key, std::vector<std::string>* names) {
    std::lock_guard<std::mutex> lock(Store::Instance().mutex);
    return ReadKey(key, KEY_QUERY_VALUE, [&](Key& k) -> LSTATUS {
        names->clear();
        for (const Value& v : k.Values()) names->push_back(v.name);
        return ERROR_SUCCESS;
    });
}

std::optional<kdx::RegistryFileProblem> ReadProblem(HKEY key) {
    const int root = RootIndex(key);
    if (root < 0) return std::nullopt;
    std::lock_guard<std::mutex> lock(Store::Instance().mutex);
    Refresh(root);
    return Store::Instance().roots[root].readProblem;
}

kdx::RegistryRefusedWrites RefusedWrites(HKEY key) {
    const int root = RootIndex(key);
    if (root < 0) return {};
    std::lock_guard<std::mutex> lock(Store::Instance().mutex);
    const RootState& st = Store::Instance().roots[root];
    kdx::RegistryRefusedWrites refused = st.refused;
    refused.unsaved = !st.unsaved.empty();
    if (st.refusedBy) refused.last.cause = LockRefusalNow(*st.refusedBy, refused.last.cause);
    return refused;
}

}  // namespace kdx::registry
