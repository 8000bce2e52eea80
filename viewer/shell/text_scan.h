// Reading the viewer's small text files (address list, camera captions) the
// way they were always read: whitespace-separated words and numbers taken as
// a formatted C read takes them, then whole lines up to a length limit.
//
// A whitespace character in a read pattern skips any run of whitespace,
// line ends included, so a pattern ending in a newline also eats blank lines
// and the indentation of the next line; the line reader then starts there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kdx::viewer {

class TextScanner {
public:
    explicit TextScanner(std::string_view text) : text_(text) {}

    // Loads a whole file; nullopt when it cannot be opened.
    static std::optional<std::string> LoadFile(const std::string& path);

    bool AtEnd() const { return pos_ >= text_.size(); }

    // Skips spaces, tabs and line ends.
    void SkipSpace();
    // A word: skips whitespace, then takes every character up to the next
    // whitespace. nullopt at the end of the text.
    std::optional<std::string> Word();
    // A signed decimal number after whitespace, of at most `width`
    // characters (sign included; 0 = no limit). A value beyond the int range
    // is cut to it. nullopt when no digit follows.
    std::optional<int32_t> Int(size_t width = 0);
    // An unsigned hexadecimal number after whitespace (an optional 0x is
    // taken); the low 32 bits of a longer number.
    std::optional<uint32_t> Hex();
    // Takes `c` when it is the next character.
    bool Literal(char c);
    // A line: characters up to a line end ('\n', '\r' or "\r\n", taken and
    // not returned), the end of the text or `limit` characters, whichever
    // comes first. Empty at the end of the text.
    std::string Line(size_t limit);

private:
    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace kdx::viewer
