#include "platform/folder_lock_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/folder_lock.h"
#include "platform/record_fields.h"
#include "platform/writer_identity.h"

namespace kdx::lockfile {

namespace {

// A lock file's record: its head, the holder, when it was made (seconds
// since the epoch) and a number of its own, so no two lock files are ever
// alike. Break tokens and files being made carry the same record.
constexpr char kHead[] = "kdx folder lock 2";
// The earlier form, written straight under the lock's name: head and holder.
constexpr char kEarlierHead[] = "kdx folder lock 1";
// The most a record of ours can take.
constexpr size_t kRecordBound = 4096;
// A file of ours that names no holder is one whose maker was stopped while
// it wrote it (an earlier version wrote the lock file under its name), or
// one of a file system that gives no links: past this age, its maker is
// taken as gone.
constexpr int64_t kUnnamedStaleNs = int64_t{10} * 1000000000;
// Files being made: this prefix and 6 characters of the maker's own.
constexpr char kMakingPrefix[] = ".kdx-lock-new.";
constexpr size_t kMakingSuffix = 6;
// Break tokens: this prefix, the broken lock file's key, "." and the
// generation.
constexpr char kBreakPrefix[] = ".kdx-lock-break.";
// Generations of break tokens of one lock file: each one's breaker died
// while it held it. Past this many, the lock file is left to the user.
constexpr int kGenerations = 32;

int64_t NowNs() {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t ChangedNs(const struct stat& st) {
    return static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

std::string Hex(uint64_t value, int digits) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) text[static_cast<size_t>(i)] = kDigits[value & 0xF];
    return text;
}

uint64_t RandomNumber() {
    uint64_t value = 0;
    if (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value))
        value = static_cast<uint64_t>(NowNs()) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(::getpid());
    return value;
}

std::string RecordText() {
    std::string text(kHead, sizeof kHead);
    staging::AppendWriterFields(staging::ThisWriter(), text);
    text += DecimalText(NowNs() / 1000000000) + '\0' + Hex(RandomNumber(), 16) + '\0';
    return text;
}

struct Record {
    bool named = false;  // a holder's record, whole
    staging::Writer writer;
    int64_t madeSeconds = 0;  // 0: not told (the earlier form)
};

Record RecordOf(const std::string& text) {
    Record r;
    std::vector<std::string> fields;
    if (!SplitFields(text, fields) || fields.empty()) return r;
    if (fields[0] == kHead && fields.size() == 8) {
        r.named = staging::WriterFromFields(fields, 1, true, r.writer) && ParseDecimal(fields[6], r.madeSeconds);
    } else if (fields[0] == kEarlierHead && fields.size() == 6) {
        r.named = staging::WriterFromFields(fields, 1, true, r.writer);
    }
    return r;
}

// A file of ours as it was looked at: what it is and what it says.
struct Seen {
    struct stat st {};
    std::string text;
};

// Looks at the plain file `name` of the folder open as `dirFd` (never
// through a link); false with errno set when there is none, or it is not a
// plain file (ELOOP for a link, EISDIR for anything else).
bool Look(int dirFd, const char* name, Seen& seen) {
    UniqueFd fd(::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return false;
    if (::fstat(fd.Get(), &seen.st) != 0) return false;
    if (!S_ISREG(seen.st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    const size_t size = static_cast<size_t>(std::clamp<off_t>(seen.st.st_size, 0, kRecordBound));
    seen.text.assign(size, '\0');
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd.Get(), seen.text.data() + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    seen.text.resize(done);
    return true;
}

// When the file seen was made, in seconds since the epoch: as its record
// says, or (the earlier form) as its modification time does.
int64_t MadeSeconds(const Record& r, const Seen& seen) {
    return r.madeSeconds != 0 ? r.madeSeconds : static_cast<int64_t>(seen.st.st_mtim.tv_sec);
}

// True when the maker or holder of the file seen is known to be gone.
bool MakerGone(const Seen& seen) {
    const Record r = RecordOf(seen.text);
    if (r.named) return !staging::WriterMayLive(r.writer, MadeSeconds(r, seen));
    return NowNs() - ChangedNs(seen.st) > kUnnamedStaleNs;
}

// The same file, as it was: a lock file is never written again, and its
// record is one of its own.
bool SameSeen(const Seen& a, const Seen& b) {
    return a.st.st_dev == b.st.st_dev && a.st.st_ino == b.st.st_ino && ChangedNs(a.st) == ChangedNs(b.st) &&
           a.st.st_size == b.st.st_size && a.text == b.text;
}

// The name of break tokens of the lock file seen: its identity and record.
std::string KeyOf(const Seen& seen) {
    uint64_t hash = 0xCBF29CE484222325ull;
    const auto mix = [&](const void* bytes, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            hash ^= static_cast<const unsigned char*>(bytes)[i];
            hash *= 0x100000001B3ull;
        }
    };
    const uint64_t numbers[] = {static_cast<uint64_t>(seen.st.st_dev), static_cast<uint64_t>(seen.st.st_ino),
                                static_cast<uint64_t>(ChangedNs(seen.st))};
    mix(numbers, sizeof numbers);
    mix(seen.text.data(), seen.text.size());
    return Hex(hash, 16);
}

std::string TokenName(const std::string& key, int generation) {
    return kBreakPrefix + key + "." + DecimalText(generation);
}

bool IsMakingName(const std::string& name) {
    return name.size() == std::strlen(kMakingPrefix) + kMakingSuffix &&
           name.compare(0, std::strlen(kMakingPrefix), kMakingPrefix) == 0;
}

// The names of the files being made in the folder open as `dirFd`.
std::vector<std::string> MakingNames(int dirFd) {
    std::vector<std::string> names;
    ForEachFolderEntry(dirFd, [&](const dirent& entry) {
        if (IsMakingName(entry.d_name)) names.emplace_back(entry.d_name);
    });
    return names;
}

// Removes the maker's name of the lock file `broken`, which a maker
// killed between naming the lock file and removing its own name leaves as
// a second link of it. Called by its breaker once the lock's name is gone.
void RemoveMakingLinks(int dirFd, const struct stat& broken) {
    if (broken.st_nlink < 2) return;
    for (const std::string& name : MakingNames(dirFd)) {
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == broken.st_dev &&
            st.st_ino == broken.st_ino)
            ::unlinkat(dirFd, name.c_str(), 0);
    }
}

bool SameFile(int fd, int dirFd, const char* name) {
    struct stat own {}, named {};
    return ::fstat(fd, &own) == 0 && ::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           own.st_dev == named.st_dev && own.st_ino == named.st_ino;
}

// True for an answer of link() that says the file system makes no links.
bool LinksNotKept(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOSYS; }

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Makes the file `name` in the folder open as `dirFd`, whole, with this
// process's record: written under a name of its own, then linked to
// `name`. EEXIST in errno when `name` stands.
UniqueFd MakeNamed(int dirFd, const char* name) {
    const std::string text = RecordText();
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string making = kMakingPrefix + Hex(RandomNumber(), 16).substr(0, kMakingSuffix);
        UniqueFd fd(::openat(dirFd, making.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!fd) {
            if (errno == EEXIST) continue;
            return fd;
        }
        if (!WriteAll(fd.Get(), text)) {
            const int error = errno;
            ::unlinkat(dirFd, making.c_str(), 0);
            errno = error;
            return UniqueFd();
        }
        const int linked = ::linkat(dirFd, making.c_str(), dirFd, name, 0);
        const int error = errno;
        ::unlinkat(dirFd, making.c_str(), 0);
        if (linked == 0) return fd;
        // Taken for a stopped maker's and removed while this one waited.
        if (error == ENOENT) continue;
        if (LinksNotKept(error)) break;
        errno = error;
        return UniqueFd();
    }
    // A file system without links: made under its name and written at
    // once, a record begun taken as its maker's until it is old.
    UniqueFd fd(::openat(dirFd, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd) return fd;
    if (WriteAll(fd.Get(), text)) return fd;
    const int error = errno == EEXIST ? EIO : errno;
    if (SameFile(fd.Get(), dirFd, name)) ::unlinkat(dirFd, name, 0);
    errno = error;
    return UniqueFd();
}

// Removes the break token `name` while it is one whose breaker is gone.
void RemoveGoneToken(int dirFd, const std::string& name) {
    Seen token;
    if (Look(dirFd, name.c_str(), token) && MakerGone(token)) ::unlinkat(dirFd, name.c_str(), 0);
}

// The folder open as `dirFd`, by a path a user can follow.
std::string FolderPath(int dirFd) {
    char path[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(dirFd);
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string(".");
}

std::string UserName(uid_t uid) {
    passwd entry {};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return std::string(found->pw_name) + " (uid " + std::to_string(uid) + ")";
    return "uid " + std::to_string(uid);
}

std::string LocalTime(int64_t seconds) {
    const time_t t = static_cast<time_t>(seconds);
    tm local {};
    char text[64] = {};
    if (!::localtime_r(&t, &local) || ::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local) == 0) return "?";
    return text;
}

// The machine of the writer `w` whose record was made at `made`.
std::string MachineText(const staging::Writer& w, int64_t made) {
    switch (staging::PlaceOf(w, made)) {
        case staging::WriterPlace::ThisBoot:
            return "this machine";
        case staging::WriterPlace::EarlierBoot:
            return "this machine in an earlier boot";
        case staging::WriterPlace::CopyOfThisMachine:
            return "a copy of this machine (the same machine id, another boot, which made it after this "
                   "machine's boot began at " +
                   LocalTime(staging::BootBeganSeconds()) + ")";
        default:
            break;
    }
    if (w.machine.empty()) return "an unknown machine";
    return w.machine == staging::ThisWriter().machine ? "this machine" : "machine " + w.machine;
}

}  // namespace

UniqueFd Make(int dirFd) { return MakeNamed(dirFd, kFolderLockFile); }

bool StillOwn(int dirFd, int ownFd) { return ownFd >= 0 && SameFile(ownFd, dirFd, kFolderLockFile); }

void Let(int dirFd, int ownFd) {
    // Only a breaker that took this holder for gone removes its file, and
    // it lives: the name is still its own between the look and the removal.
    if (StillOwn(dirFd, ownFd)) ::unlinkat(dirFd, kFolderLockFile, 0);
}

Judged BreakStale(int dirFd) {
    Seen judged;
    if (!Look(dirFd, kFolderLockFile, judged)) return errno == ENOENT ? Judged::Gone : Judged::Stands;
    if (!MakerGone(judged)) return Judged::Stands;
    const std::string key = KeyOf(judged);
    for (int generation = 1, looks = 0; generation <= kGenerations && looks < 4 * kGenerations; ++looks) {
        const std::string token = TokenName(key, generation);
        UniqueFd mine = MakeNamed(dirFd, token.c_str());
        if (!mine) {
            if (errno != EEXIST) return Judged::Stands;
            Seen other;
            if (!Look(dirFd, token.c_str(), other)) {
                // Its breaker let it go: the same generation again.
                if (errno == ENOENT) continue;
                return Judged::Stands;
            }
            // A living breaker is at work on this lock file.
            if (!MakerGone(other)) return Judged::Stands;
            ++generation;
            continue;
        }
        // The one breaker of the lock file judged: no other removes it, and
        // no other lock file can be made while it stands, so the one found
        // now is the one removed.
        Judged result = Judged::Stands;
        Seen now;
        if (!Look(dirFd, kFolderLockFile, now)) {
            if (errno == ENOENT) result = Judged::Gone;
        } else if (!SameSeen(now, judged)) {
            result = Judged::Gone;  // another since: judged afresh by the caller
        } else if (::unlinkat(dirFd, kFolderLockFile, 0) == 0 || errno == ENOENT) {
            result = Judged::Broken;
            RemoveMakingLinks(dirFd, judged.st);
        }
        for (int earlier = 1; earlier < generation; ++earlier) RemoveGoneToken(dirFd, TokenName(key, earlier));
        if (SameFile(mine.Get(), dirFd, token.c_str())) ::unlinkat(dirFd, token.c_str(), 0);
        return result;
    }
    return Judged::Stands;
}

void RemoveLeftovers(int dirFd) {
    std::vector<std::string> making, tokens;
    ForEachFolderEntry(dirFd, [&](const dirent& entry) {
        const std::string name = entry.d_name;
        if (IsMakingName(name)) making.push_back(name);
        if (name.compare(0, std::strlen(kBreakPrefix), kBreakPrefix) == 0) tokens.push_back(name);
    });
    // A file being made that names no holder yet (a maker killed before or
    // while it wrote it leaves one) goes at once: a living maker whose file
    // went makes another, its link finding none.
    for (const std::string& name : making) {
        Seen seen;
        if (Look(dirFd, name.c_str(), seen) && (!RecordOf(seen.text).named || MakerGone(seen)))
            ::unlinkat(dirFd, name.c_str(), 0);
    }
    for (const std::string& name : tokens) RemoveGoneToken(dirFd, name);
}

std::string DescribeHolder(int dirFd) {
    const std::string folder = FolderPath(dirFd);
    const std::string path = folder + "/" + kFolderLockFile;
    Seen seen;
    if (!Look(dirFd, kFolderLockFile, seen)) {
        if (errno == ENOENT) return "the lock of the folder \"" + folder + "\" is held by another save";
        return "\"" + path +
               "\" stands where the folder's lock file goes and is not a lock file of this system: saves into "
               "the folder wait for it. Remove it, then save again";
    }
    const Record r = RecordOf(seen.text);
    const std::string user = UserName(seen.st.st_uid);
    const int64_t made = MadeSeconds(r, seen);
    if (!r.named) {
        return "the lock file \"" + path + "\" of " + user + ", made " + LocalTime(made) +
               ", names no holder; it is taken as left by a save that stopped once it is 10 seconds old" +
               (MakerGone(seen) ? ", but it could not be removed. Ask " + user +
                                      " or the folder's owner to remove it, then save again"
                                : ". If no save into the folder is running, remove it and save again");
    }
    std::string holder = user + " on " + MachineText(r.writer, made) + ", process " + DecimalText(r.writer.pid);
    if (!r.writer.pidNamespace.empty() && r.writer.pidNamespace != staging::ThisWriter().pidNamespace)
        holder += " of PID namespace " + r.writer.pidNamespace;
    holder += ", since " + LocalTime(made);
    if (!staging::WriterMayLive(r.writer, made)) {
        return "the lock file \"" + path + "\" is left by a save that is gone (" + holder +
               "), and this user may not remove it. Ask " + user + " or the folder's owner to remove it, then "
               "save again";
    }
    std::string text = "the folder \"" + folder + "\" is locked by a save of " + holder + ": \"" + path +
                       "\". If no save of that holder is running any more, remove that file and save again";
    if (staging::PlaceOf(r.writer, made) == staging::WriterPlace::CopyOfThisMachine)
        text += ". Where copies of one machine (virtual machines made from one image) share this folder, give "
                "each a machine id of its own (/etc/machine-id)";
    return text;
}

}  // namespace kdx::lockfile
