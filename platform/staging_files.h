// The files a commit's journal names, told where they stand after the
// commit was cut short: in the set's folder, in the staging folder (the
// new ones, before they moved in) or in its folder of earlier files.
//
// A file is known by its inode and stamp where the folder kept its inode
// numbers and its file system stamps files (MatchFile), whatever happened
// to its times since. Elsewhere (a copy of the folder, a FAT disk mounted
// again, a touched file on a disk without stamps) what survives tells it:
// its name, its size, where it stands, and the bytes of the headers, which
// the journal notes. A picture or side file whose own record cannot tell
// is its set's where every header of that set is known by its bytes and
// the file stands where that set's files stand at that point of the
// commit; otherwise it stays unsure, and a recovery neither moves nor
// removes it.
#pragma once

#include <set>
#include <string>

#include "platform/staging_journal.h"

namespace kdx::staging {

class JournalFiles {
public:
    // `oldFd` is the staging folder's folder of earlier files, -1 when it
    // has none. The folders stay the caller's.
    JournalFiles(int folderFd, int stagingFd, int oldFd, const Journal& j, bool inodesKept);

    enum class Where { Folder, Staging, Old };
    // How surely the file under `e`'s name in `where` is `e`, where `e`
    // is a new file (`incoming`) or an earlier one.
    Match Of(Where where, const JournalEntry& e, bool incoming) const;
    bool Is(Where where, const JournalEntry& e, bool incoming) const { return Of(where, e, incoming) == Match::Yes; }
    // True for a name the earlier set leaves by.
    bool Leaving(const std::string& name) const { return leaving_.count(name) != 0; }
    // True when something stands under `name` in `where`.
    bool Exists(Where where, const std::string& name) const;
    int Fd(Where where) const;

private:
    // What the file's own record says, before its set and place are asked.
    // `stamped`, where given, tells whether the inode and stamp decided.
    Match Own(Where where, const JournalEntry& e, bool* stamped = nullptr) const;
    // True where every header the journal noted of the set stands known
    // by its bytes, in the folder or in the set's own place.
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
    std::set<std::string> leaving_;
    std::set<std::string> coming_;
    bool newHeadersKnown_ = false;
    bool oldHeadersKnown_ = false;
};

}  // namespace kdx::staging
