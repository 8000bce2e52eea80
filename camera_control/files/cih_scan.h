// Character-level reading of .cih text: a cursor over the file's bytes and
// the scanf-style value patterns of the header keys ("%d\n", "%d/%d/%d\n",
// "%02d:%02d:%02d.%06d\n", "%x\n", "%lf\n" ...). Numbers are read in the C
// locale whatever the process locale is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kdx::cih {

class CihCursor {
public:
    explicit CihCursor(std::vector<char> bytes) : bytes_(std::move(bytes)) {}

    bool AtEnd() const { return pos_ >= bytes_.size(); }
    size_t Position() const { return pos_; }
    void Seek(size_t pos) { pos_ = pos < bytes_.size() ? pos : bytes_.size(); }
    size_t Remaining() const { return bytes_.size() - pos_; }
    // The next byte (as unsigned char), or -1 at the end.
    int Peek() const { return AtEnd() ? -1 : static_cast<unsigned char>(bytes_[pos_]); }
    int Get() { return AtEnd() ? -1 : static_cast<unsigned char>(bytes_[pos_++]); }
    const char* Here() const { return bytes_.data() + pos_; }
    void Advance(size_t count) { Seek(pos_ + count); }

    // Skips spaces and tabs; then skips every white-space character.
    void SkipBlanks();
    void SkipWhiteSpace();
    // Skips up to (not over) the next CR or LF.
    void SkipToLineEnd();

private:
    std::vector<char> bytes_;
    size_t pos_ = 0;
};

// A numeric target of a pattern: "%d"/"%x" fill an int, "%lf" a double.
struct ScanTarget {
    ScanTarget(int32_t* value) : integer(value) {}
    ScanTarget(double* value) : real(value) {}
    int32_t* integer = nullptr;
    double* real = nullptr;
};

// Reads the pattern at the cursor as scanf would: conversions %d, %Nd, %x
// and %lf (targets in order), literal characters, and blanks matching any
// run of spaces and tabs. A value stays within its line. Targets are set as
// they match; the first mismatch ends the scan. Then the rest of the line is
// skipped, and a pattern ending in "\n" also swallows the line end and any
// white space after it. Returns the number of targets set.
int ScanValue(CihCursor& in, std::string_view pattern, std::initializer_list<ScanTarget> targets);

// ASCII lower case, independent of the process locale.
std::string ToLowerAscii(std::string_view text);

inline bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace kdx::cih
