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

#include "platform/byte_digest.h"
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

// Which file a name stood for when the journal was written. (The device
// is left out: every file of a commit is on the one file system of its
// folder, and a removable disk may come back under another number.)
// Where the file system keeps inode numbers, the inode with its stamp (the
// birth time, or else the inode's generation) tells the file whatever
// happens to its times: a chmod, a touch, a tool that puts times back. A
// reused inode number comes with another stamp. The numbers hold only
// while the folder keeps the numbers it had (a copy of the folder, or a
// FAT disk mounted again, numbers its files afresh): see MatchFile.
struct FileIdentity {
    // What `stamp` holds.
    enum Stamp : uint32_t { kNoStamp = 0, kBirthTime = 1, kGeneration = 2 };
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;
    uint32_t stampKind = kNoStamp;
    uint64_t stamp = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file `name` in the folder open as `dirFd`, without
// following a link; false when there is none.
bool IdentityAt(int dirFd, const std::string& name, FileIdentity& id);

// How a journal's digests were taken: journals of the earlier forms note
// only headers' bytes, by the 128-bit FNV-1a digest; the current form
// notes every new file's bytes, by XXH3-128, which reads a recording of a
// gigabyte in a fraction of the time its save takes.
enum class DigestKind : uint32_t { kFnv1a128 = 0, kXxh3_128 = 1 };

// The identity of the file open as `fd`.
bool IdentityOfOpen(int fd, FileIdentity& id);
// The digest of the plain file open as `fd` (read from where its offset
// stands, the file's length as `before` tells it, no more), with its
// identity before it was read; false for anything else, or a file that
// cannot be read that far. A caller compares `before` with the identity
// after the read (IdentityOfOpen) to know the file did not change.
bool DigestOpenFile(int fd, DigestKind kind, FileIdentity& before, Digest128& digest,
                    std::vector<char>* buffer = nullptr);

struct JournalEntry {
    std::string name;
    FileIdentity id;
    // The file's bytes, noted so that the file is known again where nothing
    // else of it survives (a copy with new numbers and times): every new
    // file's, and the earlier set's headers'.
    bool bytesNoted = false;
    Digest128 bytes{};
    // A header: the file a reader opens first, that names the others.
    bool header = false;
};

// How surely a file found is the one a journal entry names.
enum class Match {
    No,      // another file: another inode or stamp, size or bytes
    Unsure,  // nothing tells it apart, nor tells it the same (its times
             // changed where the file system keeps no stamp, in a copy)
    Yes,
};

// True where the file's inode and stamp decide whether it is the file
// noted: the folder kept its numbers (`inodesKept`: the staging folder's
// mark is still the file the journal noted by its inode and a stamp the
// file system gives, on a disk that keeps its numbers across mounts) and
// both carry a stamp of one kind.
bool Stamped(const FileIdentity& now, const FileIdentity& was, bool inodesKept);
// True where the inode, stamp and size say `now` is the very file noted.
bool SameByIdentity(const FileIdentity& now, const FileIdentity& was, bool inodesKept);

// How `now`, found under the entry's name, stands to the file `then` the
// journal noted. Another size makes it another file. Where the journal
// noted the bytes and they were read (`nowBytes`, null when they could
// not be), they decide, whatever the identity: a file written into in
// place (a copy made over it without removing it first) keeps its inode
// and stamp. Otherwise the same inode, stamp and size (SameByIdentity)
// make it that file; an identity that differs proves nothing by itself
// (an editor's save, a copy put back or a restore gives the same bytes a
// new inode): bytes not read leave it unsure, and a file without noted
// bytes whose inode or stamp differs is unsure, while in a copy or on a
// disk without stamps the modification time tells (exact where the inode
// numbers are kept, else within the two seconds a FAT disk keeps it in).
// An inode number without a stamp decides nothing.
Match MatchFile(const FileIdentity& now, const JournalEntry& then, bool inodesKept, const Digest128* nowBytes);
// True where MatchFile decides without the file's bytes: none were noted,
// or the size differs.
bool DecidedWithoutBytes(const FileIdentity& now, const JournalEntry& then);

// The moves of one commit: the new files that come in (headers last) and
// the earlier ones that leave (headers first), in the order they move.
struct Journal {
    DigestKind digest = DigestKind::kXxh3_128;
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

// Writes `text` as the new file `name` of the folder open as `dirFd`, with
// `mode` whatever the umask (where the disk keeps modes), and flushes it. False when the name is taken
// or the write or flush fails.
bool WriteFlushed(int dirFd, const char* name, const std::string& text, mode_t mode = 0600);

// Flushes a folder's entries. A file system that cannot flush a folder
// (EINVAL) has nothing to flush: that counts as done.
bool FlushFolder(int dirFd);

}  // namespace kdx::staging
