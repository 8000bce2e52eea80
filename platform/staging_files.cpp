#include "platform/staging_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/staging_digests.h"

namespace kdx::staging {

JournalFiles::JournalFiles(int folderFd, int stagingFd, int oldFd, const Journal& j, bool inodesKept)
    : folderFd_(folderFd), stagingFd_(stagingFd), oldFd_(oldFd), journal_(j), inodesKept_(inodesKept) {
    for (const JournalEntry& e : j.outgoing) leaving_.emplace(e.name, &e);
    for (const JournalEntry& e : j.incoming) coming_.emplace(e.name, &e);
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

const JournalEntry* JournalFiles::Named(const std::string& name, bool incoming) const {
    const auto& entries = incoming ? coming_ : leaving_;
    const auto found = entries.find(name);
    return found == entries.end() ? nullptr : found->second;
}

std::optional<Digest128> JournalFiles::DigestOf(Where where, const std::string& name, const FileIdentity& now) const {
    std::vector<Read>& reads = digests_[name];
    for (const Read& read : reads)
        if (read.id == now) return read.digest;
    // Read once: a file the recovery moves keeps its identity, and with it
    // the digest read where it stood before.
    Read read;
    read.id = now;
    const FileBytes bytes = DigestFile(Fd(where), name, journal_.digest);
    if (bytes.read && bytes.id == now) read.digest = bytes.bytes;
    reads.push_back(read);
    return read.digest;
}

bool JournalFiles::SameBytes(Where a, Where b, const std::string& name) const {
    FileIdentity idA, idB;
    if (Fd(a) < 0 || Fd(b) < 0 || !IdentityAt(Fd(a), name, idA) || !IdentityAt(Fd(b), name, idB) ||
        idA.size != idB.size)
        return false;
    const std::optional<Digest128> bytesA = DigestOf(a, name, idA);
    const std::optional<Digest128> bytesB = bytesA ? DigestOf(b, name, idB) : std::nullopt;
    return bytesA && bytesB && *bytesA == *bytesB;
}

Match JournalFiles::Own(Where where, const JournalEntry& e, const FileIdentity& now) const {
    if (DecidedWithoutBytes(now, e)) return MatchFile(now, e, inodesKept_, nullptr);
    const std::optional<Digest128> bytes = DigestOf(where, e.name, now);
    return MatchFile(now, e, inodesKept_, bytes ? &*bytes : nullptr);
}

Match JournalFiles::Own(Where where, const JournalEntry& e) const {
    FileIdentity now;
    const int fd = Fd(where);
    if (fd < 0 || !IdentityAt(fd, e.name, now)) return Match::No;
    return Own(where, e, now);
}

bool JournalFiles::KnownCopy(const JournalEntry& e, bool incoming, Where besides, Where& at) const {
    const Where own = incoming ? Where::Staging : Where::Old;
    for (const Where where : {own, Where::Folder}) {
        FileIdentity now;
        if (where == besides || Fd(where) < 0 || !IdentityAt(Fd(where), e.name, now)) continue;
        // What stands in the staging folder under a name of the set is the
        // save's by place: only a commit moves files into it.
        if (where == own || SameByIdentity(now, e.id, inodesKept_)) {
            at = where;
            return true;
        }
    }
    return false;
}

bool JournalFiles::HeadersKnown(bool incoming) const {
    std::optional<bool>& known = headersKnown_[incoming ? 1 : 0];
    if (known) return *known;
    bool noted = false, all = true;
    for (const JournalEntry& e : incoming ? journal_.incoming : journal_.outgoing) {
        if (!e.header || !e.bytesNoted) continue;
        noted = true;
        const Where own = incoming ? Where::Staging : Where::Old;
        if (Own(Where::Folder, e) != Match::Yes && Own(own, e) != Match::Yes) {
            all = false;
            break;
        }
    }
    known = noted && all;
    return *known;
}

bool JournalFiles::PlaceFits(Where where, const JournalEntry& e, bool incoming) const {
    if (where != Where::Folder) return true;
    if (incoming) return !Leaving(e.name) || Exists(Where::Old, e.name);
    return !coming_.count(e.name) || !Exists(Where::Old, e.name);
}

Match JournalFiles::Of(Where where, const JournalEntry& e, bool incoming) const {
    FileIdentity now;
    const int fd = Fd(where);
    if (fd < 0 || !IdentityAt(fd, e.name, now)) return Match::No;
    // A new file or a header: the bytes the journal noted decide, also for
    // the file of the very inode noted (it may have been written into).
    if (e.bytesNoted) return Own(where, e, now);
    // An earlier picture or side file told by its inode and stamp is known
    // wherever it stands: the same file (Proven asks its bytes).
    if (SameByIdentity(now, e.id, inodesKept_)) return Match::Yes;
    // So is the other set's file of the name, where it still holds that
    // file's bytes (or none were noted): it is not this set's.
    const JournalEntry* other = Counterpart(e, incoming);
    if (other && SameByIdentity(now, other->id, inodesKept_) &&
        (!other->bytesNoted || Own(where, *other, now) == Match::Yes))
        return Match::No;
    const Match own = Own(where, e, now);
    // Another size: another file.
    if (own == Match::No) return own;
    // The bytes of the set's own file of the name, where one still stands
    // known by its identity or its place, decide; a copy of the other
    // set's file of the name is the other's.
    Where at = where;
    if (KnownCopy(e, incoming, where, at)) return SameBytes(where, at, e.name) ? Match::Yes : Match::No;
    if (other && KnownCopy(*other, !incoming, where, at) && SameBytes(where, at, e.name)) return Match::No;
    if (!PlaceFits(where, e, incoming)) return Match::Unsure;
    if (own == Match::Yes) return own;
    return HeadersKnown(incoming) ? Match::Yes : Match::Unsure;
}

bool JournalFiles::Proven(Where where, const JournalEntry& e, bool incoming) const {
    FileIdentity now;
    const int fd = Fd(where);
    if (fd < 0 || !IdentityAt(fd, e.name, now) || now.size != e.id.size) return false;
    if (e.bytesNoted) {
        const std::optional<Digest128> bytes = DigestOf(where, e.name, now);
        return bytes && *bytes == e.bytes;
    }
    Where at = where;
    return KnownCopy(e, incoming, where, at) && SameBytes(where, at, e.name);
}

bool JournalFiles::Untouched(Where where, const JournalEntry& e) const {
    FileIdentity now;
    const int fd = Fd(where);
    return fd >= 0 && IdentityAt(fd, e.name, now) && SameByIdentity(now, e.id, inodesKept_) &&
           now.modifiedNs == e.id.modifiedNs;
}

bool JournalFiles::NewOnlyInFolder(const JournalEntry& e) const {
    if (!Proven(Where::Folder, e, true)) return false;
    const JournalEntry* earlier = Counterpart(e, true);
    return !earlier || !Is(Where::Folder, *earlier, false);
}

}  // namespace kdx::staging
