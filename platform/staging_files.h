// The files a commit's journal names, told where they stand after the
// commit was cut short: in the set's folder, in the staging folder (the
// new ones, before they moved in) or in its folder of earlier files.
//
// Every new file, and every header, is told by the bytes the journal
// noted, whatever its identity: an identity that matches says the same
// file, not the same bytes (a copy made over a file without removing it
// first writes into it in place, and it keeps its inode and stamp), and
// one that differs proves nothing by itself (an editor's save, a copy put
// back from the staging folder, a restore from a backup give the same
// bytes a new inode). An earlier picture or side file, whose bytes the
// journal does not note, is known by its inode and stamp where the folder
// kept its inode numbers and its file system stamps files
// (SameByIdentity), whatever happened to its times since; otherwise by the
// bytes of the set's own file of that name where one still stands: aside
// in the staging folder (which is the save's by place) or in the folder
// known by its identity. A file holding the other set's bytes of that
// name is the other's.
// Where no such file stands (a copy of the folder, a FAT disk mounted
// again, a journal of an earlier form), what survives tells it: its name,
// its size, where it stands, and the headers' bytes: a picture is its
// set's where every header of that set is known by its bytes and the file
// stands where that set's files stand at that point of the commit;
// otherwise it stays unsure, and a recovery neither moves nor removes it.
//
// Name, size, place and identity may keep a file, never remove one: a
// file leaves the folder only where its bytes are Proven to be those of
// the file noted. Each file's bytes are read at most once a recovery,
// where a decision needs them, and kept with the identity they were read
// under (a move of the recovery keeps it).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/staging_journal.h"

namespace kdx::staging {

class JournalFiles {
public:
    // `oldFd` is the staging folder's folder of earlier files, -1 when it
    // has none. The folders stay the caller's.
    JournalFiles(int folderFd, int stagingFd, int oldFd, const Journal& j, bool inodesKept);

    enum class Where { Folder, Staging, Old };
    // How surely the file under `e`'s name in `where` is `e`, or a copy of
    // it, where `e` is a new file (`incoming`) or an earlier one.
    Match Of(Where where, const JournalEntry& e, bool incoming) const;
    bool Is(Where where, const JournalEntry& e, bool incoming) const { return Of(where, e, incoming) == Match::Yes; }
    // True only where the file under `e`'s name in `where` is shown to hold
    // `e`'s bytes: against the digest the journal noted, or against the
    // set's own file of the name still standing elsewhere (aside in the
    // staging folder, or in the folder known by its identity). Its inode
    // and stamp alone never do: a file written into in place keeps them.
    // What a recovery needs before it takes a file out of the folder.
    bool Proven(Where where, const JournalEntry& e, bool incoming) const;
    // True where the file under `e`'s name in `where` is the very file
    // noted (SameByIdentity) and its modification time is the one noted:
    // no write into it in place shows. What keeps a file (never what
    // removes one) where its bytes cannot be compared.
    bool Untouched(Where where, const JournalEntry& e) const;
    // The entry of the other set under `e`'s name (an earlier file the new
    // one replaces, or the new one that replaces it); null when none.
    const JournalEntry* Counterpart(const JournalEntry& e, bool incoming) const { return Named(e.name, !incoming); }
    // The new (`incoming`) or earlier entry called `name`; null when none.
    const JournalEntry* Named(const std::string& name, bool incoming) const;
    // True where the file in the folder under `e`'s name is proven the new
    // file `e` and is not also the earlier one of its name: a file holding
    // the bytes of both stands as well for the earlier set.
    bool NewOnlyInFolder(const JournalEntry& e) const;
    // True for a name the earlier set leaves by.
    bool Leaving(const std::string& name) const { return leaving_.count(name) != 0; }
    // True when something stands under `name` in `where`.
    bool Exists(Where where, const std::string& name) const;
    int Fd(Where where) const;

private:
    // The digest of the file `name` in `where` as it stands now (`now`),
    // read once a recovery: kept with the identity it was read under, so a
    // file the recovery moved keeps it; none where it cannot be read whole.
    std::optional<Digest128> DigestOf(Where where, const std::string& name, const FileIdentity& now) const;
    // True where the files `name` in `a` and `b` hold the same bytes, by
    // their digests; false where they differ or either cannot be read.
    bool SameBytes(Where a, Where b, const std::string& name) const;
    // What the file's own record says (MatchFile), with the bytes read
    // where they decide; `now` its identity.
    Match Own(Where where, const JournalEntry& e, const FileIdentity& now) const;
    // Own, for the file standing under `e`'s name in `where`.
    Match Own(Where where, const JournalEntry& e) const;
    // Where the set's own file of `e`'s name stands, other than
    // `besides`: in the set's own place (the staging folder or its folder
    // of earlier files, the save's by place), or in the folder known by its
    // identity; false when none.
    bool KnownCopy(const JournalEntry& e, bool incoming, Where besides, Where& at) const;
    // True where every header the journal noted of the set stands known
    // by its bytes, in the folder or in the set's own place; asked once.
    bool HeadersKnown(bool incoming) const;
    // True where the file in `where` stands as its set's files stand: a
    // name that both leaves and comes in holds the new file in the folder
    // only while the earlier one is aside, and the earlier one only while
    // it is not.
    bool PlaceFits(Where where, const JournalEntry& e, bool incoming) const;

    int folderFd_;
    int stagingFd_;
    int oldFd_;
    const Journal& journal_;
    bool inodesKept_;
    std::map<std::string, const JournalEntry*> leaving_;
    std::map<std::string, const JournalEntry*> coming_;
    mutable std::optional<bool> headersKnown_[2];  // earlier set, new set
    // The digests read, by name, each with the identity of the file read:
    // at most one for each place a name stands in.
    struct Read {
        FileIdentity id;
        std::optional<Digest128> digest;
    };
    mutable std::map<std::string, std::vector<Read>> digests_;
};

}  // namespace kdx::staging
