#include "platform/staging_files.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace kdx::staging {

JournalFiles::JournalFiles(int folderFd, int stagingFd, int oldFd, const Journal& j, bool inodesKept)
    : folderFd_(folderFd), stagingFd_(stagingFd), oldFd_(oldFd), journal_(j), inodesKept_(inodesKept) {
    for (const JournalEntry& e : j.outgoing) leaving_.insert(e.name);
    for (const JournalEntry& e : j.incoming) coming_.insert(e.name);
    newHeadersKnown_ = HeadersKnown(true);
    oldHeadersKnown_ = HeadersKnown(false);
}

int JournalFiles::Fd(Where where) const {
    switch (where) {
        case Where::Folder: return folderFd_;
        case Where::Staging: return stagingFd_;
        case Where::Old: return oldFd_;
    }
    return -1;
}

bool JournalFiles::Exists(Where where, const std::string& name) const {
    struct stat st {};
    const int fd = Fd(where);
    return fd >= 0 && ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

Match JournalFiles::Own(Where where, const JournalEntry& e, bool* stamped) const {
    const int fd = Fd(where);
    FileIdentity now;
    if (stamped) *stamped = false;
    if (fd < 0 || !IdentityAt(fd, e.name, now)) return Match::No;
    if (stamped)
        *stamped = inodesKept_ && now.stampKind != FileIdentity::kNoStamp && now.stampKind == e.id.stampKind;
    if (DecidedWithoutBytes(now, e, inodesKept_)) return MatchFile(now, e, inodesKept_, nullptr);
    Digest128 bytes;
    return MatchFile(now, e, inodesKept_, DigestAt(fd, e.name, bytes) ? &bytes : nullptr);
}

bool JournalFiles::HeadersKnown(bool incoming) const {
    bool noted = false;
    for (const JournalEntry& e : incoming ? journal_.incoming : journal_.outgoing) {
        if (!e.bytesNoted) continue;
        noted = true;
        const Where own = incoming ? Where::Staging : Where::Old;
        if (Own(Where::Folder, e) != Match::Yes && Own(own, e) != Match::Yes) return false;
    }
    return noted;
}

bool JournalFiles::PlaceFits(Where where, const JournalEntry& e, bool incoming) const {
    if (where != Where::Folder) return true;
    if (incoming) return !Leaving(e.name) || Exists(Where::Old, e.name);
    return !coming_.count(e.name) || !Exists(Where::Old, e.name);
}

Match JournalFiles::Of(Where where, const JournalEntry& e, bool incoming) const {
    bool stamped = false;
    const Match own = Own(where, e, &stamped);
    // A file told by its inode and stamp is known wherever it stands.
    if (own == Match::No || stamped) return own;
    if (!PlaceFits(where, e, incoming)) return Match::Unsure;
    if (own == Match::Yes) return own;
    return (incoming ? newHeadersKnown_ : oldHeadersKnown_) ? Match::Yes : Match::Unsure;
}

}  // namespace kdx::staging
