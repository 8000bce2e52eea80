#include "platform/staging_journal.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace kdx::staging {

namespace {

constexpr char kJournalHead[] = "kdx file set 3";
// The earlier form, without the mark's identity: still read, so a commit
// cut short before an update is recovered after it.
constexpr char kJournalHeadWithoutMark[] = "kdx file set 2";
constexpr char kMarkHead[] = "kdx staging folder 1";
constexpr char kEnd[] = "end";

// A decimal number as std::to_chars writes it, the whole of `text`.
template <typename Number>
bool ParseNumber(const std::string& text, Number& value) {
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && at == end && !text.empty();
}

template <typename Number>
std::string Text(Number value) {
    char digits[32];
    const auto [at, ec] = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, ec == std::errc() ? at : digits);
}

bool PlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos && name.size() <= NAME_MAX;
}

// The NUL-terminated fields of `text`; false when it does not end in NUL.
bool Fields(const std::string& text, std::vector<std::string>& fields) {
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\0', at);
        if (end == std::string::npos) return false;
        fields.emplace_back(text, at, end - at);
        at = end + 1;
    }
    return true;
}

// "<inode> <size> <modified>/<name>": the numbers hold no '/', a name none.
std::string EncodeEntry(char kind, const JournalEntry& e) {
    return kind + Text(e.id.inode) + ' ' + Text(e.id.size) + ' ' + Text(e.id.modifiedNs) + '/' + e.name + '\0';
}

bool DecodeEntry(const std::string& field, JournalEntry& e) {
    const size_t slash = field.find('/');
    if (slash == std::string::npos) return false;
    const std::string numbers = field.substr(1, slash - 1);
    const size_t a = numbers.find(' ');
    const size_t b = a == std::string::npos ? a : numbers.find(' ', a + 1);
    if (b == std::string::npos) return false;
    e.name = field.substr(slash + 1);
    return ParseNumber(numbers.substr(0, a), e.id.inode) && ParseNumber(numbers.substr(a + 1, b - a - 1), e.id.size) &&
           ParseNumber(numbers.substr(b + 1), e.id.modifiedNs) && PlainName(e.name);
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
    text += EncodeEntry('m', {kMark, j.mark});
    for (const JournalEntry& e : j.incoming) text += EncodeEntry('n', e);
    for (const JournalEntry& e : j.outgoing) text += EncodeEntry('o', e);
    text.append(kEnd, sizeof kEnd);
    return text;
}

bool DecodeJournal(const std::string& text, Journal& j) {
    std::vector<std::string> fields;
    if (!Fields(text, fields) || fields.size() < 2 || fields.back() != kEnd) return false;
    size_t first = 1;
    j.mark = {};
    if (fields.front() == kJournalHead) {
        JournalEntry mark;
        if (fields.size() < 3 || fields[1].empty() || fields[1][0] != 'm' || !DecodeEntry(fields[1], mark) ||
            mark.name != kMark)
            return false;
        j.mark = mark.id;
        first = 2;
    } else if (fields.front() != kJournalHeadWithoutMark) {
        return false;
    }
    for (size_t i = first; i + 1 < fields.size(); ++i) {
        JournalEntry e;
        const std::string& field = fields[i];
        if (field.empty() || (field[0] != 'n' && field[0] != 'o') || !DecodeEntry(field, e)) return false;
        (field[0] == 'n' ? j.incoming : j.outgoing).push_back(std::move(e));
    }
    return true;
}

size_t JournalBound(size_t entries) {
    // The kind, three numbers of at most 20 digits and a sign, their
    // separators, the longest name and its end.
    constexpr size_t kLongestEntry = 1 + 3 * 21 + 3 + NAME_MAX + 1;
    return sizeof kJournalHead + sizeof kEnd + (entries + 1) * kLongestEntry;
}

std::string EncodeMark(const std::string& tag, const std::string& setName) {
    std::string text(kMarkHead, sizeof kMarkHead);
    text += tag + '\0' + setName + '\0';
    return text;
}

bool DecodeMark(const std::string& text, std::string& tag, std::string& setName) {
    std::vector<std::string> fields;
    if (!Fields(text, fields) || fields.size() != 3 || fields[0] != kMarkHead) return false;
    tag = fields[1];
    setName = fields[2];
    return true;
}

bool ReadBounded(int dirFd, const char* name, size_t maxBytes, std::string& text) {
    // Not blocking on a pipe planted under the name; not following a link.
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
                static_cast<uint64_t>(st.st_size) <= maxBytes;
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
