// Value patterns of the .cih reader, in the C locale.
#include "camera_control/files/cih_scan.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace kdx::cih {

namespace {

// Turns text at a cursor into numbers by walking a scanf-like pattern. ScanValue handles literals
// and blanks itself and hands each conversion to ScanDecimal, ScanHex or ScanReal, which share one
// contract: skip blanks, move the cursor past what was consumed, and write the target only on
// success. The cursor is the sole shared state, so a failed conversion can still have moved it.
// ScanValue then drops the rest of the line, leaving the next call at a predictable place.
bool IsBlank(int c) { return c == ' ' || c == '\t'; }
bool IsWhiteSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(int c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// "%d" / "%Nd": optional sign and decimal digits, at most `width`
// characters when a width is given.
bool ScanDecimal(CihCursor& in, int width, int32_t& out) {
    in.SkipBlanks();
    size_t limit = width > 0 ? static_cast<size_t>(width) : std::numeric_limits<size_t>::max();
    // Capping by the bytes left keeps every start[used] below inside the buffer. The sign counts
    // towards the width, so "%2d" on "-123" reads -1.
    limit = std::min(limit, in.Remaining());
    const char* start = in.Here();
    size_t used = 0;
    bool negative = false;
    if (used < limit && (start[used] == '+' || start[used] == '-')) {
        negative = start[used] == '-';
        ++used;
    }
    size_t digitsStart = used;
    while (used < limit && IsDigit(static_cast<unsigned char>(start[used])))
        ++used;
    size_t digits = used - digitsStart;
    // Consumed even when the checks below fail, so a lone sign or an overlong number is not read
    // again.
    in.Advance(used);
    if (digits == 0)
        return false;
    uint64_t magnitude = 0;
    auto result = std::from_chars(start + digitsStart, start + used, magnitude);
    if (result.ec != std::errc())
        return false;
    // 2^31 passes here because it is valid when negative: "-2147483648" is accepted, while
    // "2147483648" is refused by the check on the signed value. Bounding first also keeps the cast
    // to int64_t exact.
    if (magnitude > 0x80000000u)
        return false;
    int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (value > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

// "%x": optional sign, optional 0x prefix, hexadecimal digits; the 32 bits
// are taken as they are (so "ffffffff" reads -1).
bool ScanHex(CihCursor& in, int32_t& out) {
    in.SkipBlanks();
    const char* start = in.Here();
    size_t limit = in.Remaining();
    size_t used = 0;
    bool negative = false;
    if (used < limit && (start[used] == '+' || start[used] == '-')) {
        negative = start[used] == '-';
        ++used;
    }
    // The prefix counts only with a hex digit behind it. "0x1F" skips two characters and reads 31;
    // "0xg" reads the 0 and leaves the cursor on the x.
    if (used + 2 < limit && start[used] == '0' && (start[used + 1] == 'x' || start[used + 1] == 'X') &&
        IsHexDigit(static_cast<unsigned char>(start[used + 2])))
        used += 2;
    size_t digitsStart = used;
    while (used < limit && IsHexDigit(static_cast<unsigned char>(start[used])))
        ++used;
    in.Advance(used);
    if (used == digitsStart)
        return false;
    uint32_t bits = 0;
    auto result = std::from_chars(start + digitsStart, start + used, bits, 16);
    if (result.ec != std::errc())
        return false;
    // Unsigned negation wraps modulo 2^32, so "-1" becomes 0xffffffff and is stored as -1. More
    // than 32 significant bits already failed in from_chars.
    out = static_cast<int32_t>(negative ? 0u - bits : bits);
    return true;
}

// "%lf": the longest prefix that reads as a floating-point number.
bool ScanReal(CihCursor& in, double& out) {
    in.SkipBlanks();
    const char* start = in.Here();
    const char* end = start + in.Remaining();
    const char* number = start;
    // std::from_chars accepts a leading minus but not a plus, so the plus is stepped over here.
    if (number < end && *number == '+')
        ++number;
    double value = 0.0;
    auto result = std::from_chars(number, end, value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument) {
        in.Advance(static_cast<size_t>(number - start));
        return false;
    }
    // For an out-of-range number ptr still points past its text, so the cursor moves over it
    // before the failure is returned.
    in.Advance(static_cast<size_t>(result.ptr - start));
    if (result.ec != std::errc())
        return false;  // out of range
    out = value;
    return true;
}

}  // namespace

void CihCursor::SkipBlanks() {
    // Peek gives -1 at the end, which is no blank, so the loop needs no separate end check.
    while (IsBlank(Peek()))
        ++pos_;
}

void CihCursor::SkipWhiteSpace() {
    while (IsWhiteSpace(Peek()))
        ++pos_;
}

void CihCursor::SkipToLineEnd() {
    while (!AtEnd() && Peek() != '\r' && Peek() != '\n')
        ++pos_;
}

// With "%d:%d", "12:30" returns 2, but "12 :30" returns 1: a literal does not skip blanks, so the
// space fails against the colon and the second target keeps its old value.
int ScanValue(CihCursor& in, std::string_view pattern, std::initializer_list<ScanTarget> targets) {
    const ScanTarget* target = targets.begin();
    int assigned = 0;
    bool matching = true;
    for (size_t i = 0; matching && i < pattern.size(); ++i) {
        char p = pattern[i];
        if (p == '\n') {
            continue;  // the line end is taken below
        }
        if (p == ' ') {
            in.SkipBlanks();
            continue;
        }
        if (p != '%') {
            if (in.Peek() == static_cast<unsigned char>(p))
                in.Get();
            else
                matching = false;
            continue;
        }
        int width = 0;
        // Leading zeros do not matter: "%06d" gives 0, then 0 * 10 + 6 = 6. A width of 0 means no
        // limit.
        while (i + 1 < pattern.size() && IsDigit(static_cast<unsigned char>(pattern[i + 1])))
            width = width * 10 + (pattern[++i] - '0');
        // The length modifier is dropped; the target's own pointer decides the type stored.
        if (i + 1 < pattern.size() && pattern[i + 1] == 'l')
            ++i;
        char conversion = i + 1 < pattern.size() ? pattern[++i] : '\0';
        if (target == targets.end())
            break;
        // Stays false for an unknown conversion or a target of the other type, which ends the scan
        // like mismatched text.
        bool ok = false;
        if (conversion == 'd' && target->integer)
            ok = ScanDecimal(in, width, *target->integer);
        else if (conversion == 'x' && target->integer)
            ok = ScanHex(in, *target->integer);
        else if (conversion == 'f' && target->real)
            ok = ScanReal(in, *target->real);
        ++target;
        if (ok)
            ++assigned;
        else
            matching = false;
    }
    // Whatever the pattern left of the line is not part of the next entry.
    in.SkipToLineEnd();
    // This also swallows empty lines and the indentation of the next line with text, so the cursor
    // lands on its first visible character or at the end.
    if (!pattern.empty() && pattern.back() == '\n')
        in.SkipWhiteSpace();
    return assigned;
}

// Bytes outside A to Z are copied unchanged, so multi-byte UTF-8 characters survive and the length
// stays the same.
std::string ToLowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

}  // namespace kdx::cih
