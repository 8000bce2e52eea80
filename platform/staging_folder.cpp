#include "platform/staging_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/folder_lock.h"
#include "platform/staging_digests.h"
#include "platform/staging_files.h"
#include "platform/staging_journal.h"
#include "platform/unique_fd.h"

namespace kdx {

namespace fs = std::filesystem;
using namespace staging;

namespace {

// Staging folders: ".kdx-save." + 6 characters, a name of the system's
// own (no set's name starts with ".kdx-"), so no folder of the user's is
// ever taken for one. Earlier versions named them "." + the set's name +
// ".save." + 6 characters: such a folder is still recovered when it bears
// the mark of its set, and otherwise left alone.
constexpr const char* kStagingPrefix = ".kdx-save.";
// A staging folder is the writer's alone to list and write, while every
// user who may reach it reads its mark and sees its records by name: which
// set it is for, and whether it holds a commit cut short. The files it
// stages and the earlier ones aside (its folder of earlier files stays
// 0700) are never shown by it.
constexpr mode_t kStagingMode = 0711;
constexpr mode_t kMarkMode = 0644;
constexpr const char* kEarlierStagingMark = ".save.";
constexpr size_t kStagingSuffix = 6;
// A staging folder holds files and its folder of earlier files; anything
// deeper is none of ours and is left where it is.
constexpr int kRemoveDepth = 2;

bool IsOwnEntry(const std::string& name) { return name.rfind(kOwnPrefix, 0) == 0; }

enum class StagingForm {
    None,     // no staging folder's name
    Own,      // ".kdx-save." + 6 characters
    Earlier,  // an earlier version's, its set's name in it
};

// What `name` is as a staging folder's name; `setName` the set an earlier
// form's name is for.
StagingForm StagingFormOf(const std::string& name, std::string& setName) {
    const size_t own = std::strlen(kStagingPrefix);
    if (name.size() == own + kStagingSuffix && name.compare(0, own, kStagingPrefix) == 0) return StagingForm::Own;
    const size_t m = std::strlen(kEarlierStagingMark);
    if (name.size() < 1 + m + kStagingSuffix || name[0] != '.' || IsOwnEntry(name) ||
        name.compare(name.size() - kStagingSuffix - m, m, kEarlierStagingMark) != 0)
        return StagingForm::None;
    setName = name.substr(1, name.size() - 1 - m - kStagingSuffix);
    return StagingForm::Earlier;
}

// The folder `name` inside the folder open as `dirFd`, never through a link.
UniqueFd OpenSubfolder(int dirFd, const char* name) {
    return UniqueFd(::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool ExistsAt(int dirFd, const std::string& name) {
    struct stat st {};
    return dirFd >= 0 && ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The names of the entries of the folder open as `dirFd`.
template <typename Visit>
bool ForEachEntry(int dirFd, Visit visit) {
    return ForEachFolderEntry(dirFd, [&](const dirent& entry) { visit(entry.d_name); });
}

size_t CountEntries(int dirFd) {
    size_t n = 0;
    if (dirFd >= 0) ForEachEntry(dirFd, [&](const char*) { ++n; });
    return n;
}

// What a listed entry is, from the listing where the file system tells it
// there, else asked of the entry itself (without following a link).
enum class EntryKind { Regular, Folder, Other, Gone };
EntryKind KindOf(int dirFd, const dirent& entry) {
    switch (entry.d_type) {
        case DT_REG: return EntryKind::Regular;
        case DT_DIR: return EntryKind::Folder;
        case DT_UNKNOWN: break;
        default: return EntryKind::Other;
    }
    struct stat st {};
    if (::fstatat(dirFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::Gone;
    return S_ISREG(st.st_mode) ? EntryKind::Regular : S_ISDIR(st.st_mode) ? EntryKind::Folder : EntryKind::Other;
}

// A plain file: what a new set is made of.
bool IsRegularEntry(int dirFd, const char* name) {
    struct stat st {};
    return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

// Moves `name` from one folder to another only while nothing has the name
// there; a file system that cannot tell so in the move itself is asked
// first.
bool MoveIntoFreeName(int fromDir, const std::string& name, int toDir) {
    if (::renameat2(fromDir, name.c_str(), toDir, name.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    return !ExistsAt(toDir, name) && ::renameat(fromDir, name.c_str(), toDir, name.c_str()) == 0;
}

// Removes the entry `name` of the folder open as `dirFd`: a file or link
// itself, a folder with what it holds (never through a link). True once it
// is gone.
bool RemoveEntry(int dirFd, const char* name, int depth) {
    if (::unlinkat(dirFd, name, 0) == 0 || errno == ENOENT) return true;
    if (errno != EISDIR && errno != EPERM) return false;
    if (depth <= 0) return false;
    UniqueFd sub = OpenSubfolder(dirFd, name);
    if (!sub) return false;
    bool emptied = true;
    if (!ForEachEntry(sub.Get(), [&](const char* inner) { emptied = RemoveEntry(sub.Get(), inner, depth - 1) && emptied; }))
        return false;
    return emptied && (::unlinkat(dirFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT);
}

// Removes a staging folder: what it holds first, the records of its commit
// next and its mark last, then the folder. A step that fails stops it
// there: what is left is still a marked staging folder, with the record
// that tells a recovery what the rest was for, and the next recovery
// removes it the same way; so does a listing that fails, which may not
// have shown every entry. True once the folder is gone.
bool RemoveStaging(int folderFd, const std::string& name, int stagingFd) {
    const char* const records[] = {kJournalPart, kJournal, kDone, kUndone};
    bool emptied = true;
    const bool listed = ForEachEntry(stagingFd, [&](const char* entry) {
        if (std::strcmp(entry, kMark) == 0) return;
        for (const char* record : records)
            if (std::strcmp(entry, record) == 0) return;
        emptied = RemoveEntry(stagingFd, entry, kRemoveDepth) && emptied;
    });
    if (!listed || !emptied) return false;
    for (const char* record : records)
        if (::unlinkat(stagingFd, record, 0) != 0 && errno != ENOENT) return false;
    if (::unlinkat(stagingFd, kMark, 0) != 0 && errno != ENOENT) return false;
    return ::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

// True when a name the earlier set left is taken by a file known to be
// neither that set's own nor one this commit brought in: another commit
// replaced the set after this one was cut short (or a file of the set's
// name was put there since). The earlier set then has a newer one over it
// and nothing of it may go back beside that. A file that cannot be told
// (JournalFiles) is no proof of it.
bool EarlierSetReplaced(const JournalFiles& files, const Journal& j) {
    using W = JournalFiles::Where;
    for (const JournalEntry& e : j.outgoing) {
        if (!files.Exists(W::Folder, e.name) || files.Of(W::Folder, e, false) != Match::No) continue;
        const JournalEntry* in = files.Named(e.name, true);
        if (!in || files.Of(W::Folder, *in, true) == Match::No) return true;
    }
    return false;
}

// What the mark of the staging folder open as `fd` says, and when it was
// made (its modification time: a mark is written once).
struct Mark {
    std::string tag;
    std::string setName;
    Writer writer;
    int64_t madeSeconds = 0;
};
bool ReadMark(int fd, Mark& mark) {
    std::string text;
    return ReadBounded(fd, kMark, kMarkBound, text, &mark.madeSeconds) &&
           DecodeMark(text, mark.tag, mark.setName, mark.writer);
}

// Another user's staging folder that held up a recovery: its name in the
// folder and its owner.
struct HeldBy {
    std::string staging;
    uid_t owner = 0;
};

// True where a staging folder of the folder other than `self`, of any
// user, may hold a commit of the set `setName` cut short: one marked for
// the set whose journal stands without a done or undone record, or one
// whose mark or records this user cannot read. A staging folder lets
// every user who may reach it read its mark and see its records by name
// (0711, its mark 0644), never list it: so another user's save of another
// set holds up nothing of this one, while one made 0700 (by an earlier
// version, or a writer killed before it opened its folder to others) may
// be of any set. A listing that fails may have hidden one. Where another
// user's folder is what holds it up, it goes into `heldBy` (where given).
bool CommitCutShortElsewhere(int folderFd, const FileSetKind& kind, const std::string& setName,
                             const std::string& self, std::optional<HeldBy>* heldBy) {
    bool found = false;
    const auto present = [&](int fd, const char* name) {
        struct stat st {};
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) return true;
        // Anything but "not there" cannot be told apart from a record.
        if (errno != ENOENT) found = true;
        return false;
    };
    const bool listed = ForEachEntry(folderFd, [&](const char* name) {
        std::string namedSet;
        const StagingForm form = StagingFormOf(name, namedSet);
        if (found || self == name || form == StagingForm::None) return;
        if (form == StagingForm::Earlier && namedSet != setName) return;
        UniqueFd fd = OpenSubfolder(folderFd, name);
        // Another user's: reached by name only, never listed.
        if (!fd && errno == EACCES)
            fd = UniqueFd(::openat(folderFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const auto tell = [&] {
            struct stat st {};
            if (found && heldBy && fd && ::fstat(fd.Get(), &st) == 0 && st.st_uid != ::geteuid())
                *heldBy = HeldBy{name, st.st_uid};
        };
        if (!fd) {
            // A link or a plain file of the name holds no commit.
            if (errno == EACCES) found = true;
            return;
        }
        // A folder without a mark holds no commit: the mark is made first.
        if (!present(fd.Get(), kMark)) return tell();
        Mark mark;
        if (!ReadMark(fd.Get(), mark)) {
            found = true;
            return tell();
        }
        if (mark.tag != kind.tag || mark.setName != setName) return;
        if (present(fd.Get(), kJournal) && !present(fd.Get(), kDone) && !present(fd.Get(), kUndone)) found = true;
        tell();
    });
    return found || !listed;
}

// Which sets of a commit a newer recording must be told apart from.
enum class Apart {
    Both,      // a commit cut short: either set may stand
    New,       // a completed commit: the new set stood last
    Earlier,   // an undone commit: the earlier set stood last
};

// The files of a newer recording of the set standing whole in the folder
// over the one a commit cut short replaced: a third recording, saved or
// put there after the cut, which the recovery keeps whole while the cut
// commit's files go. It is a set kind.wholeSet finds (a header and every
// file it names) of which no file is proven a file of either set of the
// commit alone (by its bytes, or, for a file whose bytes the journal does
// not note, as the very file noted, untouched since: a header beside the
// earlier pictures still in their places is no third recording), but for
// headers (a header holding the bytes of one of
// theirs holds the same camera data, whichever it is) and files both sets
// hold alike, and at least one file is
// known as none of the sets `apart` names (by its identity, size or
// bytes); and no staging folder of the folder, of any user, may hold a
// commit of the set cut short (that commit's own recovery undoes it
// first; another user's that holds it up goes into `heldBy`, where
// given). None otherwise.
std::optional<std::set<std::string>> NewerSet(const JournalFiles& files, int folderFd, const FileSetKind& kind,
                                              const std::string& setName, const std::string& self, Apart apart,
                                              std::optional<HeldBy>* heldBy) {
    using W = JournalFiles::Where;
    if (!kind.wholeSet) return std::nullopt;
    const std::optional<std::vector<std::string>> names = kind.wholeSet(folderFd, setName);
    if (!names || names->empty()) return std::nullopt;
    bool neither = false;
    for (const std::string& name : *names) {
        bool noted = false, known = true, header = false;
        int entries = 0, proven = 0;
        for (const bool incoming : {true, false}) {
            const JournalEntry* e = files.Named(name, incoming);
            if (!e) continue;
            ++entries;
            header = header || e->header;
            if (files.Proven(W::Folder, *e, incoming) || (!e->bytesNoted && files.Untouched(W::Folder, *e)))
                ++proven;
            if (apart == (incoming ? Apart::Earlier : Apart::New)) continue;
            noted = true;
            if (files.Of(W::Folder, *e, incoming) != Match::No) known = false;
        }
        // A file proven one set's and not the other's makes the set a
        // part of that one; one both sets hold alike (a palette, say)
        // tells neither, as a header of the same camera data does.
        const bool shared = entries == 2 && proven == 2;
        if (proven > 0 && !header && !shared) return std::nullopt;
        if (noted && known) neither = true;
    }
    if (!neither || CommitCutShortElsewhere(folderFd, kind, setName, self, heldBy)) return std::nullopt;
    return std::set<std::string>(names->begin(), names->end());
}

// True where a commit completed (`done`) or undone left its set standing,
// so the staging folder may go with the other set's files: no file of
// that set is known to be gone or replaced (a header deleted or edited by
// hand since), or a newer set stands whole over it (NewerSet).
bool LeftSetStands(int folderFd, int stagingFd, int oldFd, const Journal& j, bool inodesKept, bool done,
                   const FileSetKind& kind, const std::string& setName, const std::string& self,
                   std::optional<HeldBy>* heldBy) {
    const JournalFiles files(folderFd, stagingFd, oldFd, j, inodesKept);
    bool stands = true;
    for (const JournalEntry& e : done ? j.incoming : j.outgoing)
        if (files.Of(JournalFiles::Where::Folder, e, done) == Match::No) stands = false;
    return stands ||
           NewerSet(files, folderFd, kind, setName, self, done ? Apart::New : Apart::Earlier, heldBy).has_value();
}

// Undoes the moves of a commit, whichever of them were made, and marks
// the commit undone: each new file that went in goes back into the
// staging folder, then each earlier file returns to its place, the
// headers last. A file leaves the folder only where it is proven the one
// the journal names, by its identity or its bytes (JournalFiles::Proven),
// and a file returns only where it is known for the one (JournalFiles),
// each only into a free name, so the undoing can run again over a folder
// it already set right, at any point; an earlier file that stands in its
// place as a copy (put back by hand) stays, and the one aside goes with
// the staging folder. Where a newer set has taken names of the earlier one
// since (EarlierSetReplaced) and stands whole (NewerSet), nothing goes
// back and nothing of the newer set moves: the new files that went in
// come out again, what still stands of the earlier set leaves as well
// where the folder kept its numbers, and the commit is marked done, the
// staging folder's files no longer wanted. True once that is whole and on
// the disk, with `record` renamed to the undone (or done) one: the staging
// folder may then go. False, where no whole set would stand after it (a
// file that cannot be told in the way of the earlier set, a newer set not
// known whole): the staging folder and the earlier files in it are kept.
// `self` is the staging folder's name in the folder; another user's
// staging folder that held up a newer set goes into `heldBy` (NewerSet).
bool RollBack(int folderFd, int stagingFd, const Journal& j, const char* record, bool inodesKept,
              const FileSetKind& kind, const std::string& setName, const std::string& self,
              std::optional<HeldBy>* heldBy) {
    using W = JournalFiles::Where;
    UniqueFd old = OpenSubfolder(stagingFd, kOldFolder);
    const JournalFiles files(folderFd, stagingFd, old.Get(), j, inodesKept);
    const bool replaced = EarlierSetReplaced(files, j);
    std::optional<std::set<std::string>> newer;
    if (replaced) {
        if (old) newer = NewerSet(files, folderFd, kind, setName, self, Apart::Both, heldBy);
        if (!newer) return false;
    }
    const auto leaves = [&](const std::string& name) { return !newer || newer->count(name) == 0; };
    for (auto e = j.incoming.rbegin(); e != j.incoming.rend(); ++e)
        if (leaves(e->name) && files.NewOnlyInFolder(*e)) MoveIntoFreeName(folderFd, e->name, stagingFd);
    bool whole = true;
    if (replaced) {
        // Files of the earlier set still in their places leave with the
        // staging folder; only where the folder kept its inode numbers,
        // else left where they are.
        for (const JournalEntry& e : j.outgoing)
            if (inodesKept && leaves(e.name) && files.Proven(W::Folder, e, false))
                MoveIntoFreeName(folderFd, e.name, old.Get());
        for (const JournalEntry& e : j.outgoing)
            if (inodesKept && leaves(e.name) && files.Proven(W::Folder, e, false)) whole = false;
    } else if (old) {
        for (auto e = j.outgoing.rbegin(); e != j.outgoing.rend(); ++e)
            if (files.Is(W::Old, *e, false)) MoveIntoFreeName(old.Get(), e->name, folderFd);
    }
    for (const JournalEntry& e : j.incoming)
        if (leaves(e.name) && files.NewOnlyInFolder(e)) whole = false;
    // The earlier set stands again: each of its files in its place, known
    // by its identity or bytes; one still aside only where the file in its
    // place is a copy of it. Or this commit left nothing in the folder nor
    // aside (another's save or recovery moved the files it noted since) and
    // a whole set of the name stands: the staging folder holds only new
    // files that never went in.
    if (!replaced) {
        bool earlierStands = true, noneAside = true;
        for (const JournalEntry& e : j.outgoing) {
            if (files.Exists(W::Old, e.name)) noneAside = false;
            if (!files.Is(W::Folder, e, false) || (files.Exists(W::Old, e.name) && !files.Is(W::Old, e, false)))
                earlierStands = false;
        }
        if (!earlierStands && !(noneAside && kind.wholeSet && kind.wholeSet(folderFd, setName))) whole = false;
    }
    return whole && FlushFolder(folderFd) && (!old || FlushFolder(old.Get())) &&
           ::renameat(stagingFd, record, stagingFd, replaced ? kDone : kUndone) == 0 && FlushFolder(stagingFd);
}

// True for a folder on a disk that numbers its files afresh at each mount
// (FAT, exFAT, NTFS, and user-space drivers, whose numbers are the
// driver's own): there an inode number equal to one noted before the disk
// went out may stand for another file, whatever stamp it shows.
bool NumbersMadeAfresh(const struct statfs& fs) {
    constexpr unsigned long kExfat = 0x2011BAB0, kNtfs = 0x5346544E, kNtfs3 = 0x7366746E, kFuse = 0x65735546;
    const auto type = static_cast<unsigned long>(fs.f_type);
    return type == MSDOS_SUPER_MAGIC || type == kExfat || type == kNtfs || type == kNtfs3 || type == kFuse;
}

bool NumbersMadeAfresh(int folderFd) {
    struct statfs fs {};
    return ::fstatfs(folderFd, &fs) == 0 && NumbersMadeAfresh(fs);
}

// The folder a staging folder stands in, as the rule of whose it is needs
// it.
struct FolderRule {
    struct stat folder {};
    // A disk whose owners and modes the mount makes up (FAT, exFAT, NTFS,
    // and user-space drivers of such disks): there anybody who can write
    // can remove any file, so a staging folder's owner and mode tell
    // nothing. A sticky folder keeps its rule.
    bool modesMadeUp = false;
    bool known = false;
};

FolderRule RuleOfFolder(int folderFd) {
    FolderRule rule;
    struct statfs fs {};
    rule.known = ::fstat(folderFd, &rule.folder) == 0;
    rule.modesMadeUp = rule.known && !(rule.folder.st_mode & S_ISVTX) && ::fstatfs(folderFd, &fs) == 0 &&
                       NumbersMadeAfresh(fs);
    return rule;
}

// True where nobody may write into the staging folder `st` who may not
// already change the folder it stands in (and so remove or replace the
// staging folder anyway): no group or other write, or, in a folder that is
// not sticky, other write only where the folder has it and group write
// only where the folder gives the same group write, or everybody. A copy
// of a folder brought back with its modes (cp -a from a disk that shows
// every folder 0777, cp -r under umask 002) keeps its staging folders the
// user's own this way; in a sticky folder (/tmp) the users of the folder
// are apart, and a staging folder anyone else may write into is never
// trusted.
bool NoWiderThanFolder(const struct stat& st, const struct stat& folder) {
    const mode_t w = st.st_mode & 022;
    if (w == 0) return true;
    if (folder.st_mode & S_ISVTX) return false;
    const bool othersMayChangeFolder = (folder.st_mode & S_IWOTH) != 0;
    if ((w & S_IWOTH) && !othersMayChangeFolder) return false;
    if ((w & S_IWGRP) && !othersMayChangeFolder && !((folder.st_mode & S_IWGRP) && folder.st_gid == st.st_gid))
        return false;
    return true;
}

// Whose a folder of a staging folder's name is.
enum class Whose {
    None,     // no real folder, or another user's: none of this user's business
    Own,      // one this user may have made as a staging folder
    TooWide,  // this user's, but others may write into it (NoWiderThanFolder)
};

// Opens the folder `name` and tells whose it is: this user's own staging
// folder is a real folder (not a link), the user's, that nobody can write
// into who may not already change the folder it stands in
// (NoWiderThanFolder), so nobody else can have put its mark or journal
// there; on a disk whose modes are made up, any real folder.
UniqueFd OpenStaging(int folderFd, const char* name, const FolderRule& rule, Whose& whose) {
    whose = Whose::None;
    UniqueFd fd = OpenSubfolder(folderFd, name);
    struct stat st {};
    if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISDIR(st.st_mode)) return UniqueFd();
    if (rule.modesMadeUp) {
        whose = Whose::Own;
    } else if (rule.known && st.st_uid == ::geteuid()) {
        whose = NoWiderThanFolder(st, rule.folder) ? Whose::Own : Whose::TooWide;
    }
    return whose == Whose::None ? UniqueFd() : std::move(fd);
}

// True when no living writer holds the staging folder open as `fd`: its
// lock is free (and held by this process from here on, with `fd`), or,
// where the file system keeps no lock, the writer its mark names is known
// to be gone.
bool NobodyHolds(int fd, const Mark& mark) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    return FlockNotKept(errno) && !WriterMayLive(mark.writer, mark.madeSeconds);
}

// The same for an own-form folder without a whole mark, under the folder's
// lock held exclusive. Where the file system keeps no lock, no writer can
// be making one then (a writer makes its staging folder and mark under
// that lock), and one that is removing its own wants it gone: nobody
// holds it.
bool NobodyHoldsUnmarked(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || FlockNotKept(errno); }

// A staging folder of the kind in the folder, that no living writer holds.
struct Left {
    std::string name;
    std::string setName;
    UniqueFd fd;
    bool marked = false;  // false: an own-form folder without a whole mark
    // A marked one of this user's that others may write into (OpenStaging)
    // that holds a commit cut short: only told, never acted on.
    bool untouchable = false;
    bool holdsEarlier = false;  // for one untouchable: files stand aside in it
    bool someAside = false;     // ... only some of those its journal moved
};

// The set of a staging folder others may write into that holds a commit
// cut short, as the user is told of it.
UnsettledSet Untouchable(const Left& l) {
    UnsettledSet set;
    set.setName = l.setName;
    set.stagingName = l.name;
    set.untouchable = true;
    set.holdsEarlier = l.holdsEarlier;
    set.someAside = l.someAside;
    return set;
}

// True where the journal `j` of the staging folder whose folder of earlier
// files is open as `oldFd` moved more earlier files than stand aside in
// it, one at least standing there.
bool OnlySomeAside(const Journal& j, int oldFd) {
    size_t aside = 0;
    for (const JournalEntry& e : j.outgoing)
        if (ExistsAt(oldFd, e.name)) ++aside;
    return aside > 0 && aside < j.outgoing.size();
}

// True when the staging folder open as `fd` holds anything in its folder
// of earlier files.
bool HoldsEarlierFiles(int fd) {
    UniqueFd old = OpenSubfolder(fd, kOldFolder);
    return old && CountEntries(old.Get()) > 0;
}

// The folder open as `folderFd` by its path, for a text to the user.
fs::path PathOf(int folderFd) {
    std::error_code ec;
    fs::path path = fs::read_symlink("/proc/self/fd/" + std::to_string(folderFd), ec);
    return ec ? fs::path("(the recording's folder)") : path;
}

// A staging folder of this user's that others may write into, whose
// commit completed or never began: the recovery leaves it alone, and it
// stays until the user removes it. Named on standard error once a
// process, as an unsettled title is: the folder and what to do.
void TellLeftAlone(int folderFd, const std::string& name, const std::string& setName, int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return;
    static std::mutex toldMutex;
    static std::set<std::pair<dev_t, ino_t>> told;
    {
        std::lock_guard<std::mutex> hold(toldMutex);
        if (!told.emplace(st.st_dev, st.st_ino).second) return;
    }
    const fs::path hidden = PathOf(folderFd) / name;
    std::fprintf(stderr,
                 "KDX: the hidden folder %s of a save of \"%s\" is left alone, as others may write into it: check "
                 "what it holds, then remove it, or make it writable by you alone (chmod 700) to have it removed.\n",
                 hidden.c_str(), setName.c_str());
}

// True when the staging folder open as `fd` holds the journal of a commit
// cut short: one neither completed nor undone, the earlier files perhaps
// aside in it.
bool HoldsCommitCutShort(int fd) {
    return ExistsAt(fd, kJournal) && !ExistsAt(fd, kDone) && !ExistsAt(fd, kUndone);
}

// Calls `found` with each staging folder of `kind` in the folder open as
// `folderFd` that a recovery may act on: a folder this user may have made
// (OpenStaging), that no living writer holds, bearing the mark of the
// kind for a set (its name's set in the earlier form), or of the own form
// without a whole mark (what a writer killed as it made or removed one
// leaves). Also, marked `untouchable`, each folder of this user's bearing
// the kind's mark that others may write into (Whose::TooWide), that no
// living writer holds and that holds a commit cut short: its set's
// earlier files may be aside in it, and only the user can set that right.
// Another user's are none of this user's business. False when the
// listing failed: what it did not reach is left for the next recovery.
template <typename Found>
bool ForEachLeft(int folderFd, const FileSetKind& kind, Found found) {
    const FolderRule rule = RuleOfFolder(folderFd);
    return ForEachEntry(folderFd, [&](const char* name) {
        std::string namedSet;
        const StagingForm form = StagingFormOf(name, namedSet);
        if (form == StagingForm::None) return;
        Whose whose = Whose::None;
        UniqueFd fd = OpenStaging(folderFd, name, rule, whose);
        if (!fd) return;
        const bool own = whose == Whose::Own;
        Mark mark;
        if (!ReadMark(fd.Get(), mark)) {
            if (own && form == StagingForm::Own && NobodyHoldsUnmarked(fd.Get()))
                found(Left{name, {}, std::move(fd), false});
            return;
        }
        const bool forThisSet = form == StagingForm::Own ? UsableSetName(mark.setName) : mark.setName == namedSet;
        if (mark.tag != kind.tag || !forThisSet) return;
        if (!own) {
            // Read only: its lock is tried (a living writer holds it), its
            // records looked at, nothing moved.
            if (!NobodyHolds(fd.Get(), mark)) return;
            if (HoldsCommitCutShort(fd.Get())) {
                Left l{name, mark.setName, std::move(fd), true, true};
                l.holdsEarlier = HoldsEarlierFiles(l.fd.Get());
                // Told only: a journal that does not read (of the earlier
                // form, which bounds itself by the folder) tells nothing.
                Journal j;
                UniqueFd old = OpenSubfolder(l.fd.Get(), kOldFolder);
                l.someAside = l.holdsEarlier && old && ReadJournal(l.fd.Get(), kJournal, 0, j) &&
                              OnlySomeAside(j, old.Get());
                found(std::move(l));
            } else {
                TellLeftAlone(folderFd, name, mark.setName, fd.Get());
            }
            return;
        }
        if (NobodyHolds(fd.Get(), mark)) found(Left{name, mark.setName, std::move(fd), true});
    });
}

// True for an own-form staging folder without a whole mark that holds no
// more than the mark begun: what a writer killed as it made or removed one
// leaves. Anything else in it is none of ours.
bool OnlyMarkBegun(const Left& l) {
    bool ours = true;
    return ForEachEntry(l.fd.Get(), [&](const char* entry) { ours = ours && std::strcmp(entry, kMark) == 0; }) &&
           ours;
}

// Removes such a folder; one that holds anything else stays.
void RemoveUnmarked(int folderFd, const Left& l) {
    if (!OnlyMarkBegun(l)) return;
    if (::unlinkat(l.fd.Get(), kMark, 0) == 0 || errno == ENOENT) ::unlinkat(folderFd, l.name.c_str(), AT_REMOVEDIR);
}

// What the user is told of a staging folder that was left as it stands.
struct LeftAsItStands {
    // A commit that completed, whose removal of the earlier files was cut
    // short: only some of them stand aside.
    bool partlyAside = false;
    // A commit cut short or undone that holds only some of the earlier
    // files aside, the others in their places or gone.
    bool someAside = false;
    // Another user's staging folder that held its recovery up.
    std::optional<HeldBy> heldBy;
};

// One marked staging folder nobody holds (this process holds its lock
// now). `folderEntries` counts the entries of the folder it stands in.
// False where the commit could not be undone and every file was kept
// (RollBack): the set is left as it stands until the user looks, and
// `told` says what it holds and why.
bool RecoverStaging(int folderFd, const std::string& name, int stagingFd, const FileSetKind& kind,
                    const std::string& setName, size_t folderEntries, LeftAsItStands& told) {
    told = LeftAsItStands{};
    const char* record = nullptr;
    for (const char* candidate : {kJournal, kDone, kUndone}) {
        if (!ExistsAt(stagingFd, candidate)) continue;
        // Two records of one commit are none we wrote.
        if (record) return true;
        record = candidate;
    }
    // Earlier files stand only in a real folder of the staging folder's
    // own: one that is anything else was not made by a commit.
    UniqueFd old = OpenSubfolder(stagingFd, kOldFolder);
    if (!old && ExistsAt(stagingFd, kOldFolder)) return true;
    if (record) {
        // A journal of the earlier form names only files that stand in the
        // folder, the staging folder or its folder of earlier files: it can
        // be no longer than a journal of all of them. One of this form
        // says itself how long it is.
        const size_t entries = folderEntries + CountEntries(stagingFd) + CountEntries(old.Get());
        Journal j;
        if (!ReadJournal(stagingFd, record, entries, j)) return true;
        for (const auto* moves : {&j.incoming, &j.outgoing})
            for (const JournalEntry& e : *moves)
                if (IsOwnEntry(e.name) || !kind.mayHold || !kind.mayHold(setName, e.name)) return true;
        // A commit cut short is undone; files that cannot be set right
        // leave the folder as it is, the earlier files may be in it.
        // (A staging folder the recovery cannot read as its own is none
        // of its business and calls for nothing: true.)
        // The folder kept its inode numbers only where the mark is still
        // the file the journal noted by a stamp the file system gives (its
        // birth time or generation), on a disk that keeps its numbers
        // across mounts. An equal number alone proves nothing: a disk
        // that numbers its files afresh at each mount gives them in the
        // order they are looked up, and a save and a recovery both look
        // up the mark first. Where it is not kept, every file is told as
        // in a copy (staging_files.h).
        FileIdentity mark;
        const bool inodesKept = j.mark.stampKind != FileIdentity::kNoStamp && !NumbersMadeAfresh(folderFd) &&
                                IdentityAt(stagingFd, kMark, mark) && mark.inode == j.mark.inode &&
                                mark.stampKind == j.mark.stampKind && mark.stamp == j.mark.stamp;
        const bool done = record == std::string(kDone);
        // How many of the earlier files stand aside, once the set is left
        // as it stands.
        const auto tellAside = [&] {
            if (done) {
                for (const JournalEntry& e : j.outgoing)
                    if (!ExistsAt(old.Get(), e.name)) told.partlyAside = true;
            } else {
                told.someAside = OnlySomeAside(j, old.Get());
            }
            return false;
        };
        if (record == std::string(kJournal)) {
            if (!RollBack(folderFd, stagingFd, j, kJournal, inodesKept, kind, setName, name, &told.heldBy))
                return tellAside();
        } else if (!LeftSetStands(folderFd, stagingFd, old.Get(), j, inodesKept, done, kind, setName, name,
                                  &told.heldBy)) {
            return tellAside();
        }
    }
    // Completed (the earlier files in it are no longer wanted), undone, or
    // never begun (no move is made before the journal is whole).
    RemoveStaging(folderFd, name, stagingFd);
    return true;
}

// Recovers the folder open as `folderFd`; its lock is held.
void RecoverLocked(int folderFd, const FileSetKind& kind, std::vector<UnsettledSet>* unsettled) {
    // A writer holds a lock on its staging folder for as long as it lives;
    // this one takes the lock of each left by a writer that died and keeps
    // it while it recovers, so a living writer's folder is never touched.
    std::vector<Left> left;
    ForEachLeft(folderFd, kind, [&](Left&& l) { left.push_back(std::move(l)); });
    // The folder's entries bound a journal of the earlier form: counted
    // only when there is a staging folder to recover, so a save into a
    // folder with nothing left lists it once.
    const size_t entries = left.empty() ? 0 : CountEntries(folderFd);
    std::vector<const Left*> marked;
    for (const Left& l : left) {
        if (l.untouchable) {
            if (unsettled) unsettled->push_back(Untouchable(l));
        } else if (l.marked) {
            marked.push_back(&l);
        } else {
            RemoveUnmarked(folderFd, l);
        }
    }
    // A staging folder whose set waits on another's commit cut short
    // (NewerSet) is looked at again once that one is recovered.
    std::map<const Left*, LeftAsItStands> told;
    for (bool settledOne = true; settledOne && !marked.empty();) {
        settledOne = false;
        std::erase_if(marked, [&](const Left* l) {
            const bool settled = RecoverStaging(folderFd, l->name, l->fd.Get(), kind, l->setName, entries, told[l]);
            settledOne = settledOne || settled;
            return settled;
        });
    }
    if (unsettled)
        for (const Left* l : marked) {
            const LeftAsItStands& why = told[l];
            UnsettledSet set;
            set.setName = l->setName;
            set.stagingName = l->name;
            set.holdsEarlier = HoldsEarlierFiles(l->fd.Get());
            set.partlyAside = set.holdsEarlier && why.partlyAside;
            set.someAside = set.holdsEarlier && why.someAside;
            if (why.heldBy) {
                set.heldByStaging = why.heldBy->staging;
                set.heldByOwner = why.heldBy->owner;
            }
            unsettled->push_back(set);
        }
}

// Six characters for a staging folder's name.
std::string RandomSuffix() {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[kStagingSuffix] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        const uint64_t mix = static_cast<uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^
                             reinterpret_cast<uintptr_t>(&bytes);
        std::memcpy(bytes, &mix, sizeof bytes);
    }
    std::string suffix;
    for (unsigned char b : bytes) suffix += kLetters[b % (sizeof kLetters - 1)];
    return suffix;
}

// A path by which a writer that opens files by name reaches the folder
// open as `fd` itself: the process's own name for the descriptor, when the
// system resolves it to that folder.
fs::path PathThrough(int fd, const fs::path& fallback) {
    const fs::path through = "/proc/self/fd/" + std::to_string(fd);
    struct stat named {}, opened {};
    if (::stat(through.c_str(), &named) == 0 && ::fstat(fd, &opened) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino)
        return through;
    return fallback;
}

// A user by name and number, for a text to the user; by number alone
// where the system knows no name.
std::string UserName(uid_t uid) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    const std::string number = "uid " + std::to_string(uid);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return number;
    return std::string(found->pw_name) + " (" + number + ")";
}

}  // namespace

std::string UnsettledText(const fs::path& folder, const UnsettledSet& set) {
    const fs::path hidden = folder / set.stagingName;
    std::string text = "a save of \"" + set.setName + "\" in " + folder.string() + " was cut short; the hidden folder " +
                       hidden.string();
    const std::string old = kOldFolder;
    if (set.partlyAside) {
        text += " holds only some of the earlier files aside (in its " + old +
                "): the later save completed and is in place";
    } else if (set.someAside) {
        text += " holds only some of the earlier files aside (in its " + old +
                "), the rest of them in their places or replaced since";
    } else {
        text += set.holdsEarlier ? " holds the earlier files aside (in its " + old + ")"
                                 : " holds none of the earlier files aside";
    }
    // Another user's save of the title may be cut short beside it: only
    // that user's next save or opening, or the folder's removal, lets the
    // recovery know which recording stands.
    if (!set.heldByStaging.empty()) {
        const std::string owner = UserName(set.heldByOwner);
        return text + ", and it is not set right while another user's hidden folder " +
               (folder / set.heldByStaging).string() + " (of " + owner +
               "), which you cannot look into, may hold a save of \"" + set.setName +
               "\" cut short: the title is set right when " + owner +
               " next saves or opens a recording in this folder, or once that hidden folder is removed";
    }
    // The later save completed, and its removal of the earlier files was
    // cut short: what stands aside is no whole recording, so the advice
    // keeps the one in place.
    if (set.partlyAside)
        return text + ", changed since, so it could not be set right without a doubt: keep the files in place as "
                      "they are, then remove the hidden folder";
    if (set.untouchable)
        return text + ", but others may write into it, so it is left alone: check what it holds, then make it "
                      "writable by you alone (chmod 700) to have it set right, or set the files as you want them "
                      "and remove the hidden folder";
    return text + " and it could not be set right without a doubt: set the files as you want them, then remove the "
                  "hidden folder";
}

const UnsettledSet* UnsettledHolding(const std::vector<UnsettledSet>& list, const FileSetKind& kind,
                                     const std::string& name, bool isSetName) {
    for (const UnsettledSet& set : list)
        if (isSetName ? set.setName == name : (kind.mayHold && kind.mayHold(set.setName, name))) return &set;
    return nullptr;
}

// A set's name becomes part of file names in the folder: it stays inside
// the folder and clear of the entries of our own.
bool UsableSetName(const std::string& name) {
    return name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos && !IsOwnEntry(name);
}

void RecoverFileSets(const fs::path& folder, const FileSetKind& kind, std::vector<UnsettledSet>* unsettled) {
    UniqueFd fd = OpenFolder(folder);
    if (fd) RecoverFileSets(fd.Get(), kind, unsettled);
}

void RecoverFileSets(int folderFd, const FileSetKind& kind, std::vector<UnsettledSet>* unsettled) {
    FolderLock lock;
    const FolderLock::Result taken = lock.Take(folderFd, FolderLock::Mode::Exclusive);
    if (taken == FolderLock::Result::Busy || taken == FolderLock::Result::Failed) return;
    RecoverLocked(folderFd, kind, unsettled);
}

bool FileSetsLeft(int folderFd, const FileSetKind& kind, std::vector<UnsettledSet>* untouchable) {
    bool left = false;
    // A listing that fails hides what it did not reach: a recovery looks.
    // The lock of a staging folder found is only tried: it goes again with
    // the descriptor.
    // An unmarked folder of the system's name only when it holds no more
    // than a mark begun: one that holds anything else is the user's and
    // stays, and loads beside it never wait for each other.
    const bool listed = ForEachLeft(folderFd, kind, [&](Left&& l) {
        if (l.untouchable) {
            if (untouchable) untouchable->push_back(Untouchable(l));
            return;
        }
        left = left || l.marked || OnlyMarkBegun(l);
    });
    return left || !listed;
}

StagingFolder::~StagingFolder() { Discard(); }

bool StagingFolder::Open(const fs::path& folder, const std::string& setName, const FileSetKind& kind) {
    Discard();
    failure_ = Failure::Other;
    failureText_.clear();
    if (!UsableSetName(setName)) return false;
    UniqueFd folderFd = OpenFolder(folder);
    if (!folderFd) return false;
    FolderLock lock;
    const FolderLock::Result taken = lock.Take(folderFd.Get(), FolderLock::Mode::Exclusive);
    if (taken == FolderLock::Result::Busy) TellBusy(lock);
    if (taken == FolderLock::Result::Busy || taken == FolderLock::Result::Failed) return false;
    // A set whose cut-short commit could not be undone without a doubt
    // keeps every file as it stands: no save goes over it until the user
    // has looked.
    std::vector<UnsettledSet> unsettled;
    RecoverLocked(folderFd.Get(), kind, &unsettled);
    if (const UnsettledSet* held = UnsettledHolding(unsettled, kind, setName, true)) {
        Tell(Failure::Unsettled, UnsettledText(folder, *held));
        return false;
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string name = kStagingPrefix + RandomSuffix();
        if (::mkdirat(folderFd.Get(), name.c_str(), kStagingMode) != 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        UniqueFd fd = OpenSubfolder(folderFd.Get(), name.c_str());
        // Others reach its mark and records by name whatever the umask
        // (CommitCutShortElsewhere); a disk whose modes the mount makes up
        // may refuse the change, and shows the folder as it will.
        if (fd) (void)::fchmod(fd.Get(), kStagingMode);
        // The mark, on the disk, before anything is written into the
        // folder: what a recovery trusts the folder by. The folder's own
        // lock says a living writer holds it; where the file system keeps
        // no lock, the writer the mark names does.
        const bool locked = fd && (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 || FlockNotKept(errno));
        if (!locked || !WriteFlushed(fd.Get(), kMark, EncodeMark(kind.tag, setName, ThisWriter()), kMarkMode) ||
            !FlushFolder(fd.Get())) {
            // The cause (a full disk, say) is the caller's to tell, not
            // that of the clean-up's own removals.
            const int cause = errno;
            if (fd) ::unlinkat(fd.Get(), kMark, 0);
            ::unlinkat(folderFd.Get(), name.c_str(), AT_REMOVEDIR);
            errno = cause;
            return false;
        }
        kind_ = kind;
        setName_ = setName;
        stagingName_ = name;
        path_ = PathThrough(fd.Get(), folder / name);
        // Handed over: the members own them from here on.
        folderFd_ = folderFd.Release();
        stagingFd_ = fd.Release();
        failure_ = Failure::None;
        return true;
    }
    return false;
}

bool StagingFolder::Commit(const std::string& last) {
    FileSetRule rule;
    rule.isHeader = [last](const std::string& name) { return !last.empty() && name == last; };
    return Commit(rule);
}

bool StagingFolder::Commit(const FileSetRule& rule) {
    return Commit([&rule](int) { return rule; });
}

bool StagingFolder::Commit(const std::function<FileSetRule(int folderFd)>& makeRule) {
    failure_ = Failure::Other;
    failureText_.clear();
    if (stagingFd_ < 0) return false;
    FolderLock lock;
    const FolderLock::Result taken = lock.Take(folderFd_, FolderLock::Mode::Exclusive);
    if (taken == FolderLock::Result::Busy) TellBusy(lock);
    if (taken == FolderLock::Result::Busy || taken == FolderLock::Result::Failed) return false;
    if (!CommitLocked(makeRule(folderFd_), lock)) return false;
    failure_ = Failure::None;
    return true;
}

void StagingFolder::TellBusy(const FolderLock& lock) { Tell(Failure::Busy, lock.BusyText()); }

void StagingFolder::Tell(Failure failure, const std::string& text) {
    failure_ = failure;
    failureText_ = text;
    // As version control tools do for their index lock: the user at the
    // terminal learns which file stands in the way and what to do.
    if (!failureText_.empty()) std::fprintf(stderr, "KDX: %s.\n", failureText_.c_str());
}

bool StagingFolder::CommitLocked(const FileSetRule& rule, const FolderLock& lock) {
    if (!rule.known) return false;
    const auto accepted = [&](const std::string& name) { return kind_.mayHold && kind_.mayHold(setName_, name); };
    std::vector<std::string> incoming, outgoing;
    bool listed = true;
    if (!ForEachFolderEntry(stagingFd_, [&](const dirent& entry) {
            if (IsOwnEntry(entry.d_name)) return;
            // A new set is made of plain files: anything else put into the
            // staging folder (a link to elsewhere, a pipe) stops the commit.
            if (KindOf(stagingFd_, entry) != EntryKind::Regular) listed = false;
            incoming.emplace_back(entry.d_name);
        }) ||
        !listed)
        return false;
    // Only files of the set come in.
    for (const std::string& name : incoming)
        if (!accepted(name)) return false;
    const std::set<std::string> staged(incoming.begin(), incoming.end());
    bool folderInTheWay = false;
    if (!ForEachFolderEntry(folderFd_, [&](const dirent& entry) {
            // The system's own entries (staging folders, the lock file) are
            // no set's.
            const char* name = entry.d_name;
            if (IsOwnEntry(name)) return;
            const bool comesIn = staged.count(name) != 0;
            if (!comesIn && !(rule.belongs && rule.belongs(name))) return;
            // A folder standing where a new file goes would stop the set
            // half moved: it is found before anything moves. A folder is
            // never moved out either.
            const EntryKind kind = KindOf(folderFd_, entry);
            if (kind == EntryKind::Folder) folderInTheWay = folderInTheWay || comesIn;
            if (kind == EntryKind::Folder || kind == EntryKind::Gone) return;
            outgoing.emplace_back(name);
        }) ||
        folderInTheWay)
        return false;
    // Only files of the set leave, and none where nothing may.
    if (rule.replacesNothing && !outgoing.empty()) {
        failure_ = Failure::Replaces;
        return false;
    }
    for (const std::string& name : outgoing)
        if (!accepted(name)) return false;
    const auto header = [&](const std::string& name) { return rule.isHeader && rule.isHeader(name); };
    std::stable_partition(incoming.begin(), incoming.end(), [&](const std::string& n) { return !header(n); });
    std::stable_partition(outgoing.begin(), outgoing.end(), header);

    // Every staged file on the disk before an earlier one moves: one flush
    // of their file system, not one a file. The new files' bytes are read
    // back for the journal while it runs.
    int flushError = 0;
    const std::vector<FileBytes> digests = DigestFilesWhile(stagingFd_, incoming, Journal{}.digest, [&] {
        if (::syncfs(stagingFd_) != 0) flushError = errno ? errno : EIO;
    });
    if (flushError != 0) {
        errno = flushError;
        return false;
    }
    if (::mkdirat(stagingFd_, kOldFolder, 0700) != 0 && errno != EEXIST) return false;
    UniqueFd old = OpenSubfolder(stagingFd_, kOldFolder);
    if (!old) return false;
    Journal j;
    if (!IdentityAt(stagingFd_, kMark, j.mark)) return false;
    // Each file as it stands, and the bytes of every new file and of each
    // earlier header: what tells them wherever their identity changed (a
    // copy of the folder, a file put back by hand), and what alone lets a
    // recovery take a new file out of the folder again. The new files were
    // just written, so their bytes are read back from the page cache.
    // (The earlier files aside are the save's by their place.)
    // A file that changed since it was read is no file the journal can
    // vouch for: the commit fails.
    const auto note = [&](int dirFd, const std::string& name, const FileBytes* read, std::vector<JournalEntry>& moves) {
        JournalEntry e;
        e.name = name;
        e.header = header(name);
        if (read) {
            // A new file of the save's own staging folder, its identity
            // taken as its bytes were read, before and after.
            if (!read->read) return false;
            e.id = read->id;
            e.bytesNoted = true;
            e.bytes = read->bytes;
        } else if (!IdentityAt(dirFd, name, e.id)) {
            return false;
        } else if (e.header && IsRegularEntry(dirFd, name.c_str())) {
            const FileBytes bytes = DigestFile(dirFd, name, j.digest);
            if (!bytes.read || bytes.id != e.id) return false;
            e.bytesNoted = true;
            e.bytes = bytes.bytes;
        }
        moves.push_back(std::move(e));
        return true;
    };
    for (size_t i = 0; i < incoming.size(); ++i)
        if (!note(stagingFd_, incoming[i], &digests[i], j.incoming)) return false;
    for (const std::string& name : outgoing)
        if (!note(folderFd_, name, nullptr, j.outgoing)) return false;
    // The journal on the disk before the first move: written under another
    // name, flushed, then renamed, so a journal present is a whole one.
    if (!WriteFlushed(stagingFd_, kJournalPart, EncodeJournal(j)) ||
        ::renameat(stagingFd_, kJournalPart, stagingFd_, kJournal) != 0 || !FlushFolder(stagingFd_))
        return false;

    // Each move is made only while the folder's lock is still this
    // commit's (a lock file another took for a dead holder's and broke is
    // not): otherwise the commit is undone.
    bool moved = true;
    for (const std::string& name : outgoing)
        if (moved && (!lock.StillHeld() || !MoveIntoFreeName(folderFd_, name, old.Get()))) moved = false;
    for (const std::string& name : incoming)
        if (moved && (!lock.StillHeld() || !MoveIntoFreeName(stagingFd_, name, folderFd_))) moved = false;
    // The moves on the disk before the journal says the commit is complete,
    // and that on the disk before the commit is answered complete and the
    // earlier files go.
    moved = moved && FlushFolder(folderFd_) && FlushFolder(old.Get()) && FlushFolder(stagingFd_) &&
            lock.StillHeld() && ::renameat(stagingFd_, kJournal, stagingFd_, kDone) == 0;
    if (moved) {
        bool complete = FlushFolder(stagingFd_);
        // Whether the record reached the disk is not known (a flush that
        // failed once may answer success the next time without having
        // written anything): the commit is taken back, as for a failed
        // move. When even the record cannot be taken back, the commit
        // stands as the record says, and is answered so: a recovery
        // completes it the same way.
        if (!complete && ::renameat(stagingFd_, kDone, stagingFd_, kJournal) != 0) complete = true;
        if (complete) {
            // The earlier files go; a clean-up cut short leaves the folder
            // marked, with its record, for the next recovery to finish. So
            // does a lock that is no longer this commit's.
            old.Reset();
            if (lock.StillHeld()) {
                Discard();
            } else {
                Release();
            }
            return true;
        }
    }
    old.Reset();
    if (RollBack(folderFd_, stagingFd_, j, kJournal, true, kind_, setName_, stagingName_, nullptr)) {
        Discard();
    } else {
        Release();
    }
    return false;
}

void StagingFolder::Release() {
    path_.clear();
    stagingName_.clear();
    if (stagingFd_ >= 0) {
        ::close(stagingFd_);
        stagingFd_ = -1;
    }
    if (folderFd_ >= 0) {
        ::close(folderFd_);
        folderFd_ = -1;
    }
}

void StagingFolder::Discard() {
    if (stagingFd_ >= 0 && folderFd_ >= 0) RemoveStaging(folderFd_, stagingName_, stagingFd_);
    Release();
}

}  // namespace kdx
