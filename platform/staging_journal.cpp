#include "platform/staging_journal.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/file_digest.h"
#include "platform/record_fields.h"

namespace kdx::staging {

namespace {

constexpr char kJournalHead[] = "kdx file set 6";
// The earlier forms: with only the headers' bytes (FNV-1a), without stamps
// and header bytes, without the count of entries, and the earliest also
// without the mark's identity: still read, so a commit cut short before an
// update is recovered after it.
constexpr char kJournalHeadHeadersOnly[] = "kdx file set 5";
constexpr char kJournalHeadWithoutStamps[] = "kdx file set 4";
constexpr char kJournalHeadWithoutCount[] = "kdx file set 3";
constexpr char kJournalHeadWithoutMark[] = "kdx file set 2";
constexpr char kMarkHead[] = "kdx staging folder 3";
// The earlier marks: with a writer known by its host name and without its
// PID namespace, and without a writer.
constexpr char kMarkHeadWithHost[] = "kdx staging folder 2";
constexpr char kMarkHeadWithoutWriter[] = "kdx staging folder 1";
// A count: at most 20 digits.
constexpr size_t kLongestCount = 20;
constexpr char kEnd[] = "end";

using kdx::DecimalText;
using kdx::ParseDecimal;
using kdx::SplitFields;

bool PlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos && name.size() <= NAME_MAX;
}

// The numbers of an entry: the identity, then the stamp and the bytes,
// then (in the current form) whether it is a header.
constexpr size_t kEarlierNumbers = 3;
constexpr size_t kHeadersOnlyNumbers = 8;
constexpr size_t kNumbers = 9;

// "<inode> <size> <modified> <stamp kind> <stamp> <bytes noted> <digest
// high> <digest low> <header>/<name>": the numbers hold no '/', a name
// none.
std::string EncodeEntry(char kind, const JournalEntry& e) {
    std::string text(1, kind);
    text += DecimalText(e.id.inode) + ' ' + DecimalText(e.id.size) + ' ' + DecimalText(e.id.modifiedNs) + ' ' +
            DecimalText(e.id.stampKind) + ' ' + DecimalText(e.id.stamp) + ' ' + (e.bytesNoted ? '1' : '0') + ' ' +
            DecimalText(e.bytes.high) + ' ' + DecimalText(e.bytes.low) + ' ' + (e.header ? '1' : '0');
    return text + '/' + e.name + '\0';
}

// `numbers`: how many the entry's form has.
bool DecodeEntry(const std::string& field, size_t numbers, JournalEntry& e) {
    const size_t slash = field.find('/');
    if (slash == std::string::npos) return false;
    std::vector<std::string> parts;
    size_t from = 1;
    for (;;) {
        const size_t space = field.find(' ', from);
        if (space == std::string::npos || space > slash) {
            parts.push_back(field.substr(from, slash - from));
            break;
        }
        parts.push_back(field.substr(from, space - from));
        from = space + 1;
    }
    if (parts.size() != numbers) return false;
    e.name = field.substr(slash + 1);
    if (!ParseDecimal(parts[0], e.id.inode) || !ParseDecimal(parts[1], e.id.size) ||
        !ParseDecimal(parts[2], e.id.modifiedNs) || !PlainName(e.name))
        return false;
    if (numbers == kEarlierNumbers) return true;
    uint32_t noted = 0;
    if (!ParseDecimal(parts[3], e.id.stampKind) || e.id.stampKind > FileIdentity::kGeneration ||
        !ParseDecimal(parts[4], e.id.stamp) || !ParseDecimal(parts[5], noted) || noted > 1)
        return false;
    e.bytesNoted = noted == 1;
    if (!ParseDecimal(parts[6], e.bytes.high) || !ParseDecimal(parts[7], e.bytes.low)) return false;
    // The earlier form noted the bytes of headers alone.
    if (numbers == kHeadersOnlyNumbers) {
        e.header = e.bytesNoted;
        return true;
    }
    uint32_t header = 0;
    if (!ParseDecimal(parts[8], header) || header > 1) return false;
    e.header = header == 1;
    return true;
}

// Up to `most` bytes from the start of the plain file `name` of the folder
// open as `dirFd`.
bool ReadPrefix(int dirFd, const char* name, size_t most, std::string& text) {
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    text.assign(most, '\0');
    ssize_t n = -1;
    while (read && (n = ::pread(fd, text.data(), most, 0)) < 0 && errno == EINTR) {
    }
    ::close(fd);
    if (!read || n < 0) return false;
    text.resize(static_cast<size_t>(n));
    return true;
}

}  // namespace

namespace {

// A file's identity from what statx told of it; `open` gives the file's
// descriptor where the caller holds one, for the generation asked below.
void IdentityFrom(const struct statx& st, int dirFd, const char* name, int open, FileIdentity& id) {
    id = FileIdentity{};
    id.inode = st.stx_ino;
    id.size = static_cast<int64_t>(st.stx_size);
    id.modifiedNs = static_cast<int64_t>(st.stx_mtime.tv_sec) * 1000000000 + st.stx_mtime.tv_nsec;
    if (st.stx_mask & STATX_BTIME) {
        id.stampKind = FileIdentity::kBirthTime;
        id.stamp = static_cast<uint64_t>(st.stx_btime.tv_sec) * 1000000000 + st.stx_btime.tv_nsec;
    } else if (S_ISREG(st.stx_mode)) {
        // Without a birth time (ext2, ext3), the inode's generation, which
        // a reused inode number does not keep. Asked of plain files only:
        // opening a device may act on it.
        const int fd =
            open >= 0 ? open : ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        unsigned int generation = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0) {
            id.stampKind = FileIdentity::kGeneration;
            id.stamp = generation;
        }
        if (fd >= 0 && fd != open) ::close(fd);
    }
}

constexpr unsigned kIdentityMask = STATX_BASIC_STATS | STATX_BTIME;

}  // namespace

bool IdentityAt(int dirFd, const std::string& name, FileIdentity& id) {
    struct statx st {};
    if (::statx(dirFd, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kIdentityMask, &st) != 0) return false;
    IdentityFrom(st, dirFd, name.c_str(), -1, id);
    return true;
}

bool DigestOpenFile(int fd, DigestKind kind, FileIdentity& before, Digest128& digest, std::vector<char>* buffer) {
    struct statx st {};
    if (::statx(fd, "", AT_EMPTY_PATH, kIdentityMask, &st) != 0 || !S_ISREG(st.stx_mode)) return false;
    IdentityFrom(st, -1, nullptr, fd, before);
    FileBytesDigest d(kind == DigestKind::kXxh3_128 ? FileBytesDigest::Kind::kXxh3 : FileBytesDigest::Kind::kFnv1a);
    char small[64 * 1024];
    char* chunk = buffer && !buffer->empty() ? buffer->data() : small;
    const size_t size = buffer && !buffer->empty() ? buffer->size() : sizeof small;
    // The file's length as it was seen is read, no more: a file that
    // changes meanwhile shows it in its identity afterwards, which the
    // caller compares.
    uint64_t left = st.stx_size;
    while (left > 0) {
        const ssize_t n = ::read(fd, chunk, static_cast<size_t>(std::min<uint64_t>(left, size)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        d.Add(chunk, static_cast<size_t>(n));
        left -= static_cast<uint64_t>(n);
    }
    digest = d.Value();
    return true;
}

bool IdentityOfOpen(int fd, FileIdentity& id) {
    struct statx st {};
    if (::statx(fd, "", AT_EMPTY_PATH, kIdentityMask, &st) != 0) return false;
    IdentityFrom(st, -1, nullptr, fd, id);
    return true;
}

bool Stamped(const FileIdentity& now, const FileIdentity& was, bool inodesKept) {
    return inodesKept && now.stampKind != FileIdentity::kNoStamp && now.stampKind == was.stampKind;
}

bool SameByIdentity(const FileIdentity& now, const FileIdentity& was, bool inodesKept) {
    return Stamped(now, was, inodesKept) && now.inode == was.inode && now.stamp == was.stamp && now.size == was.size;
}

bool DecidedWithoutBytes(const FileIdentity& now, const JournalEntry& then) {
    return !then.bytesNoted || now.size != then.id.size;
}

Match MatchFile(const FileIdentity& now, const JournalEntry& then, bool inodesKept, const Digest128* nowBytes) {
    const FileIdentity& was = then.id;
    if (now.size != was.size) return Match::No;
    // Bytes noted and read decide, whatever the identity: a file written
    // into in place keeps its inode and stamp.
    if (then.bytesNoted && nowBytes) return *nowBytes == then.bytes ? Match::Yes : Match::No;
    if (SameByIdentity(now, was, inodesKept)) return Match::Yes;
    if (then.bytesNoted) return Match::Unsure;
    // Another inode or stamp where the numbers are kept: the name now holds
    // another file (an editor's save, a copy put back), whose times tell
    // nothing of whose bytes it holds.
    if (Stamped(now, was, inodesKept)) return Match::Unsure;
    // A journal of the earlier form notes no bytes: the time, exact where
    // the numbers are kept, else within the two seconds a FAT disk keeps
    // it in.
    constexpr int64_t kFatTimeStepNs = 2000000000;
    const int64_t apart = now.modifiedNs > was.modifiedNs ? now.modifiedNs - was.modifiedNs : was.modifiedNs - now.modifiedNs;
    return (inodesKept ? apart == 0 : apart < kFatTimeStepNs) ? Match::Yes : Match::Unsure;
}

std::string EncodeJournal(const Journal& j) {
    std::string text(kJournalHead, sizeof kJournalHead);
    text += DecimalText(j.incoming.size() + j.outgoing.size()) + '\0';
    JournalEntry mark;
    mark.name = kMark;
    mark.id = j.mark;
    text += EncodeEntry('m', mark);
    for (const JournalEntry& e : j.incoming) text += EncodeEntry('n', e);
    for (const JournalEntry& e : j.outgoing) text += EncodeEntry('o', e);
    text.append(kEnd, sizeof kEnd);
    return text;
}

bool DecodeJournal(const std::string& text, Journal& j) {
    std::vector<std::string> fields;
    if (!SplitFields(text, fields) || fields.size() < 2 || fields.back() != kEnd) return false;
    size_t first = 1;
    j = Journal{};
    bool counted = false;
    size_t count = 0;
    size_t numbers = kEarlierNumbers;
    j.digest = DigestKind::kFnv1a128;
    if (fields.front() == kJournalHead || fields.front() == kJournalHeadHeadersOnly ||
        fields.front() == kJournalHeadWithoutStamps) {
        if (fields.size() < 3 || !ParseDecimal(fields[1], count)) return false;
        counted = true;
        first = 2;
        if (fields.front() == kJournalHead) {
            numbers = kNumbers;
            j.digest = DigestKind::kXxh3_128;
        } else if (fields.front() == kJournalHeadHeadersOnly) {
            numbers = kHeadersOnlyNumbers;
        }
    }
    if (counted || fields.front() == kJournalHeadWithoutCount) {
        JournalEntry mark;
        if (fields.size() < first + 2 || fields[first].empty() || fields[first][0] != 'm' ||
            !DecodeEntry(fields[first], numbers, mark) || mark.name != kMark)
            return false;
        j.mark = mark.id;
        ++first;
    } else if (fields.front() != kJournalHeadWithoutMark) {
        return false;
    }
    for (size_t i = first; i + 1 < fields.size(); ++i) {
        JournalEntry e;
        const std::string& field = fields[i];
        if (field.empty() || (field[0] != 'n' && field[0] != 'o') || !DecodeEntry(field, numbers, e)) return false;
        (field[0] == 'n' ? j.incoming : j.outgoing).push_back(std::move(e));
    }
    return !counted || count == j.incoming.size() + j.outgoing.size();
}

size_t JournalBound(size_t entries) {
    // The kind, the numbers of at most 20 digits and a sign, their
    // separators, the longest name and its end.
    constexpr size_t kLongestEntry = 1 + kNumbers * 21 + kNumbers + NAME_MAX + 1;
    constexpr size_t kHead = sizeof kJournalHead + kLongestCount + 1 + sizeof kEnd;
    if (entries > (SIZE_MAX - kHead) / kLongestEntry - 1) return SIZE_MAX;
    return kHead + (entries + 1) * kLongestEntry;
}

bool ReadJournal(int dirFd, const char* name, size_t standingEntries, Journal& j) {
    // The head and count, read first: they say how long the journal can be.
    std::string head;
    size_t bound = JournalBound(standingEntries);
    static_assert(sizeof kJournalHead == sizeof kJournalHeadWithoutStamps);
    static_assert(sizeof kJournalHead == sizeof kJournalHeadHeadersOnly);
    if (ReadPrefix(dirFd, name, sizeof kJournalHead + kLongestCount + 1, head) &&
        (head.compare(0, sizeof kJournalHead, kJournalHead, sizeof kJournalHead) == 0 ||
         head.compare(0, sizeof kJournalHead, kJournalHeadHeadersOnly, sizeof kJournalHead) == 0 ||
         head.compare(0, sizeof kJournalHead, kJournalHeadWithoutStamps, sizeof kJournalHead) == 0)) {
        const size_t end = head.find('\0', sizeof kJournalHead);
        size_t count = 0;
        if (end == std::string::npos ||
            !ParseDecimal(head.substr(sizeof kJournalHead, end - sizeof kJournalHead), count))
            return false;
        bound = std::min(JournalBound(count), kJournalReadLimit);
    }
    std::string text;
    return ReadBounded(dirFd, name, bound, text) && DecodeJournal(text, j);
}

std::string EncodeMark(const std::string& tag, const std::string& setName, const Writer& writer) {
    std::string text(kMarkHead, sizeof kMarkHead);
    text += tag + '\0' + setName + '\0';
    AppendWriterFields(writer, text);
    return text;
}

bool DecodeMark(const std::string& text, std::string& tag, std::string& setName, Writer& writer) {
    std::vector<std::string> fields;
    writer = Writer{};
    if (!SplitFields(text, fields) || fields.size() < 3) return false;
    bool read;
    if (fields[0] == kMarkHeadWithoutWriter)
        read = fields.size() == 3;
    else if (fields[0] == kMarkHeadWithHost)
        read = fields.size() == 7 && WriterFromFields(fields, 3, false, writer);
    else
        read = fields[0] == kMarkHead && fields.size() == 8 && WriterFromFields(fields, 3, true, writer);
    if (!read) {
        writer = Writer{};
        return false;
    }
    tag = fields[1];
    setName = fields[2];
    return true;
}

bool ReadBounded(int dirFd, const char* name, size_t maxBytes, std::string& text, int64_t* modifiedSeconds) {
    // Not blocking on a pipe planted under the name; not following a link.
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
                static_cast<uint64_t>(st.st_size) <= maxBytes;
    if (read && modifiedSeconds) *modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    if (read) {
        text.assign(static_cast<size_t>(st.st_size), '\0');
        size_t done = 0;
        // A file that grew since is read no further than its size was.
        while (done < text.size()) {
            const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        read = done == text.size();
    }
    ::close(fd);
    return read;
}

bool WriteFlushed(int dirFd, const char* name, const std::string& text, mode_t mode) {
    const int fd = ::openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // Wider than the owner's only as asked, whatever the umask. A disk
    // whose modes the mount makes up (FAT, exFAT) may refuse it: the file
    // is written all the same, as readable as that disk makes it.
    if (mode != 0600) (void)::fchmod(fd, mode);
    size_t done = 0;
    bool written = true;
    while (written && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += static_cast<size_t>(n);
    }
    written = written && ::fdatasync(fd) == 0;
    if (::close(fd) != 0) written = false;
    if (!written) ::unlinkat(dirFd, name, 0);
    return written;
}

bool FlushFolder(int dirFd) { return ::fsync(dirFd) == 0 || errno == EINVAL; }

}  // namespace kdx::staging
