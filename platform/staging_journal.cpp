#include "platform/staging_journal.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>

#include "platform/record_fields.h"

namespace kdx::staging {

namespace {

constexpr char kJournalHead[] = "kdx file set 4";
// The earlier forms, without the count of entries, and the earliest also
// without the mark's identity: still read, so a commit cut short before an
// update is recovered after it.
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

// "<inode> <size> <modified>/<name>": the numbers hold no '/', a name none.
std::string EncodeEntry(char kind, const JournalEntry& e) {
    return kind + DecimalText(e.id.inode) + ' ' + DecimalText(e.id.size) + ' ' + DecimalText(e.id.modifiedNs) + '/' + e.name + '\0';
}

bool DecodeEntry(const std::string& field, JournalEntry& e) {
    const size_t slash = field.find('/');
    if (slash == std::string::npos) return false;
    const std::string numbers = field.substr(1, slash - 1);
    const size_t a = numbers.find(' ');
    const size_t b = a == std::string::npos ? a : numbers.find(' ', a + 1);
    if (b == std::string::npos) return false;
    e.name = field.substr(slash + 1);
    return ParseDecimal(numbers.substr(0, a), e.id.inode) && ParseDecimal(numbers.substr(a + 1, b - a - 1), e.id.size) &&
           ParseDecimal(numbers.substr(b + 1), e.id.modifiedNs) && PlainName(e.name);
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

bool IdentityAt(int dirFd, const std::string& name, FileIdentity& id) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

bool SameFile(const FileIdentity& now, const FileIdentity& then, bool inodesKept) {
    if (inodesKept) return now == then;
    constexpr int64_t kFatTimeStepNs = 2000000000;
    const int64_t apart = now.modifiedNs > then.modifiedNs ? now.modifiedNs - then.modifiedNs
                                                           : then.modifiedNs - now.modifiedNs;
    return now.size == then.size && apart < kFatTimeStepNs;
}

std::string EncodeJournal(const Journal& j) {
    std::string text(kJournalHead, sizeof kJournalHead);
    text += DecimalText(j.incoming.size() + j.outgoing.size()) + '\0';
    text += EncodeEntry('m', {kMark, j.mark});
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
    if (fields.front() == kJournalHead) {
        if (fields.size() < 3 || !ParseDecimal(fields[1], count)) return false;
        counted = true;
        first = 2;
    }
    if (counted || fields.front() == kJournalHeadWithoutCount) {
        JournalEntry mark;
        if (fields.size() < first + 2 || fields[first].empty() || fields[first][0] != 'm' ||
            !DecodeEntry(fields[first], mark) || mark.name != kMark)
            return false;
        j.mark = mark.id;
        ++first;
    } else if (fields.front() != kJournalHeadWithoutMark) {
        return false;
    }
    for (size_t i = first; i + 1 < fields.size(); ++i) {
        JournalEntry e;
        const std::string& field = fields[i];
        if (field.empty() || (field[0] != 'n' && field[0] != 'o') || !DecodeEntry(field, e)) return false;
        (field[0] == 'n' ? j.incoming : j.outgoing).push_back(std::move(e));
    }
    return !counted || count == j.incoming.size() + j.outgoing.size();
}

size_t JournalBound(size_t entries) {
    // The kind, three numbers of at most 20 digits and a sign, their
    // separators, the longest name and its end.
    constexpr size_t kLongestEntry = 1 + 3 * 21 + 3 + NAME_MAX + 1;
    constexpr size_t kHead = sizeof kJournalHead + kLongestCount + 1 + sizeof kEnd;
    if (entries > (SIZE_MAX - kHead) / kLongestEntry - 1) return SIZE_MAX;
    return kHead + (entries + 1) * kLongestEntry;
}

bool ReadJournal(int dirFd, const char* name, size_t standingEntries, Journal& j) {
    // The head and count, read first: they say how long the journal can be.
    std::string head;
    size_t bound = JournalBound(standingEntries);
    if (ReadPrefix(dirFd, name, sizeof kJournalHead + kLongestCount + 1, head) &&
        head.compare(0, sizeof kJournalHead, kJournalHead, sizeof kJournalHead) == 0) {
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

bool WriteFlushed(int dirFd, const char* name, const std::string& text) {
    const int fd = ::openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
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
