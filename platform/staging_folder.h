// Replacing a set of files as a whole (a recording's pictures, header and
// side files, say). The new files are written into a hidden staging folder
// beside the set (".kdx-save." and six characters: a name of the system's
// own, which no set may take), marked when it is made with the kind and
// name of its set and the process that made it; Commit flushes them to the disk once, writes a journal of the moves
// (each file with its identity) into the staging folder, moves the earlier
// files of the set aside into it, the new ones into place (the headers
// last), marks the commit complete on the disk and only then drops the
// earlier files. A reader of a header therefore finds the earlier set
// whole, the new one whole, or (while the moves run) no header at all,
// never one set's header over the other's files. A commit cut short by a
// kill or a power loss is finished or undone by RecoverFileSets, which the
// next staging folder of the folder, and the next load, run first.
//
// Every step works from the folder's handle, opened once and checked: files
// are listed, moved and removed relative to it and to the staging folder's
// own handle, never by a path that a folder or link swapped in after the
// check could redirect. Commits, recoveries and loads of one folder take
// turns through the folder's one lock (folder_lock.h), held only while
// files move: frames are written beside other saves.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/folder_lock.h"
#include "platform/platform_api.h"

KDX_PLATFORM_API_BEGIN

namespace kdx {

// What a set of one kind may hold, by name: the rule a recovery trusts
// before it moves or removes anything a journal names.
struct FileSetKind {
    // Written into the mark of each staging folder of the kind; a recovery
    // acts only on staging folders whose mark names its own kind.
    std::string tag;
    // True for a file name that a set called `setName` of this kind can
    // hold (a recording's header, pictures, parts and side files ...).
    std::function<bool(const std::string& setName, const std::string& fileName)> mayHold;
    // The files of a whole set called `setName` in the folder open as
    // `folderFd`: its header and every file the header names, each
    // standing there; none where no header stands, it cannot be read, or a
    // file it names is missing. What tells that a newer save of the set
    // stands over one a commit cut short replaced, before the recovery
    // lets the cut commit's files go. Empty: never told, and such files
    // are kept.
    std::function<std::optional<std::vector<std::string>>(int folderFd, const std::string& setName)> wholeSet;
};

// A set whose save was cut short and that stays as it stands until the
// user has looked: the recovery could not undo the commit without a doubt
// (a file it cannot tell stands in the way), or the staging folder that
// holds the earlier files aside is one the recovery may not touch (another
// user's, or one others may write into who may not change the folder).
struct UnsettledSet {
    std::string setName;
    std::string stagingName;  // the hidden folder's name in the set's folder
    bool untouchable = false;  // the recovery may not touch the hidden folder
    bool holdsEarlier = true;  // files stand aside in its folder of earlier files
    // The later save completed and stands in place, and only some of the
    // earlier files stand aside: its removal of them was cut short.
    bool partlyAside = false;
    // The later save was cut short, and only some of the earlier files
    // stand aside: the others are in their places or gone.
    bool someAside = false;
    // Another user's hidden folder, which this user cannot look into, that
    // may hold a save of the set cut short and so held its recovery up:
    // its name in the set's folder and its owner. Empty where none did.
    std::string heldByStaging{};
    unsigned heldByOwner = 0;
};

// What the user is told of such a set in `folder`: the title, the hidden
// folder, whether it holds earlier files aside, and what to do.
std::string UnsettledText(const std::filesystem::path& folder, const UnsettledSet& set);

// The files of a folder that a commit replaces.
struct FileSetRule {
    // True for a file of the earlier set that the commit replaces: every
    // such file in the folder leaves when the new set goes in (besides the
    // files the new set writes over), so a smaller set leaves none of a
    // larger one's behind. Empty: only the files the new set writes over
    // leave. A name the kind does not accept never leaves.
    std::function<bool(const std::string&)> belongs;
    // True for a header, the file a reader opens first and that names the
    // others: headers leave first and come in last. Empty: none.
    std::function<bool(const std::string&)> isHeader;
    // False when the files of the earlier set could not all be told (a
    // listing of the folder that failed): the commit fails before anything
    // moves, the earlier set as it was.
    bool known = true;
    // True for a commit that may replace nothing: one that would remove or
    // write over any file fails before anything moves (Failure::Replaces).
    bool replacesNothing = false;
};

class StagingFolder {
public:
    StagingFolder() = default;
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // Why the last Open or Commit failed.
    enum class Failure {
        None,
        Busy,   // another save, recovery or load held the folder's lock for
                // the whole wait
        Replaces,  // the rule let nothing be replaced, and something
                   // would have been
        Unsettled,  // a save of the set cut short earlier stands as it was
                    // left (UnsettledSet): no save goes over it
        Other,      // refused, or the file system failed
    };

    // Opens `folder` and keeps its handle for every later step, finishes or
    // undoes what earlier commits of the kind left there (RecoverFileSets,
    // under the folder's lock), then makes the staging folder there with
    // its mark. `setName` is a save's title and may be empty; a name holding
    // a path separator, "." or "..", or starting with the system's own
    // ".kdx-" is refused. False when refused, when the folder's lock stays
    // taken, when a commit of the set cut short earlier could not be undone
    // without a doubt (RecoverFileSets), or when the staging folder cannot
    // be made.
    bool Open(const std::filesystem::path& folder, const std::string& setName, const FileSetKind& kind);
    // Where the new files are written: a path through the staging folder's
    // own handle, so a writer that opens files by name writes into the
    // folder that was made and checked, whatever stands under its name
    // since. Empty when not open.
    const std::filesystem::path& Path() const { return path_; }
    // The handle of the folder the set is replaced in; -1 when not open.
    int FolderFd() const { return folderFd_; }
    Failure LastFailure() const { return failure_; }
    // For Busy where a lock file stood in the way (a folder whose file
    // system keeps no flock): the file, its holder and what to do; for
    // Unsettled, the set's hidden folder and what to do (UnsettledText);
    // each as also written to standard error. Empty otherwise.
    const std::string& FailureText() const { return failureText_; }
    // Replaces the set in the folder by the files written into the staging
    // folder, as told above, and removes the staging folder. True only once
    // the commit is on the disk. False when a name is not one the kind
    // accepts for the set, or the flush, the journal or a move failed: the moves made are then undone
    // at once and the earlier set is left as it was. A folder standing
    // where a new file goes fails the commit before anything moves.
    bool Commit(const FileSetRule& rule);
    // The same with the rule made once the folder's lock is held, from the
    // folder's handle: what the rule finds of the earlier set is what moves.
    bool Commit(const std::function<FileSetRule(int folderFd)>& makeRule);
    // Commit of a set made of the staged files alone, `last` its header.
    bool Commit(const std::string& last);
    // Removes the staging folder and what it holds.
    void Discard();

private:
    // Lets go of the staging folder without removing it (a commit that
    // could not be undone whole, left for the next recovery).
    void Release();
    // Commit with the folder's lock `lock` held.
    bool CommitLocked(const FileSetRule& rule, const FolderLock& lock);
    // A Busy answer, told.
    void TellBusy(const FolderLock& lock);
    // A failure told to the user: kept as FailureText and written to
    // standard error.
    void Tell(Failure failure, const std::string& text);

    int folderFd_ = -1;   // the folder of the set, opened once
    int stagingFd_ = -1;  // the staging folder, locked while this lives
    std::string stagingName_;
    Failure failure_ = Failure::None;
    std::string failureText_;
    std::string setName_;
    FileSetKind kind_;
    std::filesystem::path path_;
};

// Finishes every commit of sets of `kind` in `folder` whose journal says it
// completed, undoes every one that did not (the earlier files back in their
// places), and removes the staging folders of the kind that no living
// writer holds. Only staging folders this user made, marked with the kind
// and named for a set, with a journal whose every name the kind accepts for
// that set, are touched (and an empty one of this user's, which a writer
// killed as it made or removed it leaves); anything else is left as it
// is, and a journal larger than the folder's files could need is not
// read. A staging folder is this user's own where the user owns it and
// nobody may write into it who may not already change the folder it
// stands in: group and other write no wider than the folder's own, in a
// folder that is not sticky (a copy brought back with wider modes stays
// the user's); in a sticky folder only one nobody else may write into.
// (On a disk whose owners and modes the mount makes up, FAT, exFAT and
// NTFS, anybody who can write there could remove the files anyway, so
// the owner and mode are not asked there.) A file moves only when it is
// known for the one the journal names (staging_files.h: by the bytes the
// journal noted, by inode and stamp where the folder kept its numbers, else
// by name, size, place and the headers' bytes), and only into a free name;
// a file leaves the folder only where its bytes are proven the ones noted,
// never on its inode alone, and a recovery removes a file only with its
// staging folder, once a whole recording stands in the folder. Where a file that cannot be told stands in the way of the
// earlier set, every file stays as it is, the staging folder with it, and
// the set goes into `unsettled` (where given): a save of that set or a
// load of it then fails. So does a set whose cut-short commit a staging
// folder the recovery may not touch holds aside (untouchable). A kill at
// any point of a recovery is recovered the same way by the next call.
// Runs under the folder's lock, exclusive; when another holds it past the
// wait, nothing is done.
void RecoverFileSets(const std::filesystem::path& folder, const FileSetKind& kind,
                     std::vector<UnsettledSet>* unsettled = nullptr);
// The same in the folder open as `folderFd`.
void RecoverFileSets(int folderFd, const FileSetKind& kind, std::vector<UnsettledSet>* unsettled = nullptr);

// True when the folder open as `folderFd` holds a staging folder of
// `kind` that no living writer holds and that RecoverFileSets would
// finish, undo or remove: a marked one, or one a writer killed as it made
// or removed it left (a folder of the system's name that holds anything
// but a mark begun is the user's, and calls for nothing). Changes nothing and needs the folder's lock only shared, so a
// load takes the lock exclusive only when there is something to recover.
// Ask it under that shared lock: it tries the lock of each staging folder
// it finds, and a writer takes the lock of the one it makes while it holds
// the folder's lock exclusive, so the two never meet. Staging folders the
// recovery may not touch call for nothing; those holding a cut-short
// commit go into `untouchable` (where given).
bool FileSetsLeft(int folderFd, const FileSetKind& kind, std::vector<UnsettledSet>* untouchable = nullptr);

// The unsettled set of `list` named `name` (`isSetName`) or that may hold
// the file `name`; null when none.
const UnsettledSet* UnsettledHolding(const std::vector<UnsettledSet>& list, const FileSetKind& kind,
                                     const std::string& name, bool isSetName = false);

// False for a set name that names no file of its own in its folder: one
// holding a path separator or NUL, "." or "..", or starting with the
// system's own ".kdx-".
bool UsableSetName(const std::string& name);

}  // namespace kdx

KDX_PLATFORM_API_END
