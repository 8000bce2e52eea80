/*
 * Parses a text held as a view, with a single cursor that every reader moves forward and none
 * moves back. The scanner owns no characters, so the string from LoadFile has to outlive it. A
 * number reader that finds no number has still skipped the whitespace but consumes nothing else,
 * so another reader can be tried at the same spot.
 */
#include "viewer/shell/text_scan.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <limits>

namespace kdx::viewer {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> TextScanner::LoadFile(const std::string& path) {
    // Binary mode keeps carriage returns as they are in the file; Line handles them itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TextScanner::SkipSpace() {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
}

std::optional<std::string> TextScanner::Word() {
    SkipSpace();
    // With this check a returned word has at least one character.
    if (AtEnd()) return std::nullopt;
    size_t start = pos_;
    while (pos_ < text_.size() && !IsSpace(text_[pos_])) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
}

std::optional<int32_t> TextScanner::Int(size_t width) {
    SkipSpace();
    // The cursor never passes the end of the text, so the subtraction cannot wrap.
    size_t limit = width == 0 ? text_.size() - pos_ : std::min(width, text_.size() - pos_);
    size_t i = 0;
    bool negative = false;
    if (i < limit && (text_[pos_] == '-' || text_[pos_] == '+')) {
        negative = text_[pos_] == '-';
        ++i;
    }
    size_t firstDigit = i;
    int64_t value = 0;
    // One above the largest int, so that the smallest int stays reachable after negation. Capping
    // at each digit keeps the product within 64 bits however long the number is: "99999999999"
    // stops at 2147483648 and is clamped to 2147483647.
    constexpr int64_t kCap = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    // The cast matters because isdigit is undefined for negative char values.
    while (i < limit && std::isdigit(static_cast<unsigned char>(text_[pos_ + i]))) {
        value = std::min(value * 10 + (text_[pos_ + i] - '0'), kCap);
        ++i;
    }
    // A lone sign ends here with the cursor still on the sign.
    if (i == firstDigit) return std::nullopt;
    pos_ += i;
    if (negative) value = -value;
    value = std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(value);
}

std::optional<uint32_t> TextScanner::Hex() {
    SkipSpace();
    size_t i = pos_;
    // The prefix counts only when a hex digit follows it. "0xg" therefore reads as 0 and leaves
    // the cursor on the x.
    if (i + 1 < text_.size() && text_[i] == '0' && (text_[i + 1] == 'x' || text_[i + 1] == 'X') &&
        i + 2 < text_.size() && HexDigit(text_[i + 2]) >= 0)
        i += 2;
    size_t firstDigit = i;
    uint32_t value = 0;
    while (i < text_.size() && HexDigit(text_[i]) >= 0) {
        // Each shift pushes the top digit out once eight are held: "123456789" gives 0x23456789.
        value = (value << 4) | static_cast<uint32_t>(HexDigit(text_[i]));
        ++i;
    }
    if (i == firstDigit) return std::nullopt;
    pos_ = i;
    return value;
}

bool TextScanner::Literal(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
        ++pos_;
        return true;
    }
    return false;
}

std::string TextScanner::Line(size_t limit) {
    std::string line;
    // Reaching the limit leaves the line end unread: "abc" and a newline with limit 3 gives "abc",
    // and the next call returns an empty line.
    while (pos_ < text_.size() && line.size() < limit) {
        char c = text_[pos_++];
        if (c == '\n') break;
        if (c == '\r') {
            if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
            break;
        }
        line.push_back(c);
    }
    return line;
}

}  // namespace kdx::viewer
