// The records a staging folder keeps on the disk: its mark (what kind of
// set it is for, and which set), made with the folder, and the journal of
// a commit's moves, with the identity of every file that moves. Both are
// read back by a recovery that must not trust them: a reader takes no more
// than a bound and a decoder refuses anything it did not write.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/writer_identity.h"

namespace kdx::staging {

// Entries of our own inside a staging folder.
constexpr const char* kOwnPrefix = ".kdx-";
constexpr const char* kMark = ".kdx-mark";
constexpr const char* kOldFolder = ".kdx-old";        // the earlier files while a commit runs
constexpr const char* kJournal = ".kdx-journal";      // a commit under way
constexpr const char* kJournalPart = ".kdx-journal.part";
constexpr const char* kDone = ".kdx-done";            // the commit is complete
constexpr const char* kUndone = ".kdx-undone";        // the commit was undone whole

// Which file a name stood for when the journal was written: a rename keeps
// all three, another file under the name differs in at least one. (The
// device is left out: every file of a commit is on the one file system of
// its folder, and a removable disk may come back under another number.)
// The inode number holds only while the folder keeps the numbers it had
// (a copy of the folder, or a FAT disk mounted again, numbers its files
// afresh): see SameFile.
struct FileIdentity {
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file `name` in the folder open as `dirFd`, without
// following a link; false when there is none.
bool IdentityAt(int dirFd, const std::string& name, FileIdentity& id);

// True when `now` is the file the journal knew as `then`. With
// `inodesKept` (the staging folder's mark still has the inode the journal
// noted) all three must agree; otherwise the name (the caller's), size and
// modification time decide, the time to within the two seconds a FAT disk
// keeps it in.
bool SameFile(const FileIdentity& now, const FileIdentity& then, bool inodesKept);

struct JournalEntry {
    std::string name;
    FileIdentity id;
};

// The moves of one commit: the new files that come in (headers last) and
// the earlier ones that leave (headers first), in the order they move.
struct Journal {
    std::vector<JournalEntry> incoming;
    std::vector<JournalEntry> outgoing;
    // The staging folder's mark as the journal was written: a recovery
    // that finds it under another inode number works in a folder whose
    // numbers changed. Zero in a journal of the earlier form, whose
    // numbers are trusted.
    FileIdentity mark;
};

// The journal's text: its head counts its entries, so a reader bounds
// what it reads by the journal alone, however many of the files it names
// are gone since.
std::string EncodeJournal(const Journal& j);
// False for anything EncodeJournal did not make, or a name that is not a
// plain name of one folder entry (empty, ".", "..", holding '/').
bool DecodeJournal(const std::string& text, Journal& j);
// The most bytes a journal of `entries` files can take.
size_t JournalBound(size_t entries);
// The most bytes any journal is read to: more than the journal of a
// recording of millions of pictures takes.
constexpr size_t kJournalReadLimit = size_t{256} << 20;
// Reads and decodes the journal `name` of the staging folder open as
// `dirFd`. A journal bounds itself by the count at its head (never past
// kJournalReadLimit); one of the earlier form, without a count, by
// `standingEntries`, the files that stand in the folders a journal can
// name.
bool ReadJournal(int dirFd, const char* name, size_t standingEntries, Journal& j);

// The mark names the process that made the staging folder
// (writer_identity.h): where the file system keeps no lock, whether that
// writer still lives is asked of the system.
std::string EncodeMark(const std::string& tag, const std::string& setName, const Writer& writer);
// `writer` is left empty for a mark of the earlier form, without one.
bool DecodeMark(const std::string& text, std::string& tag, std::string& setName, Writer& writer);
// The most bytes a mark can take.
constexpr size_t kMarkBound = 4096;

// Reads the plain file `name` of the folder open as `dirFd` whole, when it
// holds no more than `maxBytes` (told by its size before anything is read,
// and never read past). False for a link, a folder, a device or a pipe.
// `modifiedSeconds`, where given, gets the modification time of the file
// read (seconds since the epoch).
bool ReadBounded(int dirFd, const char* name, size_t maxBytes, std::string& text,
                 int64_t* modifiedSeconds = nullptr);

// Writes `text` as the new file `name` of the folder open as `dirFd` and
// flushes it. False when the name is taken or the write or flush fails.
bool WriteFlushed(int dirFd, const char* name, const std::string& text);

// Flushes a folder's entries. A file system that cannot flush a folder
// (EINVAL) has nothing to flush: that counts as done.
bool FlushFolder(int dirFd);

}  // namespace kdx::staging
