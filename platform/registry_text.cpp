// The REGEDIT4 text form of a registry root:
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Talvern\KDX\General]
//   "Name"=dword:00000001
//   "Text"="a \"quoted\" C:\\path"
//   "Blob"=hex:01,02,03
//   "Other"=hex(7):41,00,00
//   @="the key's default value"
//
// Long hex lists continue on the next line after ",\". Strings escape
// backslash and double quote as regedit does, and control characters as
// \n, \r, \t or \xHH so that every value survives the round trip.
#include <cstdio>

#include "platform/registry.h"
#include "platform/registry_tree.h"

namespace kdx::registry {

namespace {

// Bytes on one text line of a hex list; the reader joins lines of any length, so it doesn't depend
// on this number.
constexpr size_t kHexBytesPerLine = 25;
// Caps only the stored messages. Bad() goes on counting in badLines, so the count can exceed the
// number of warnings.
constexpr size_t kMaxWarnings = 10;

// The byte is tested as unsigned, so values from 0x80 up pass through unchanged even where char is
// signed. The text should hold no zero byte: it would come out as \x00, which ParseQuoted refuses.
void AppendEscaped(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (u < 0x20 || u == 0x7F) {
                    // Four characters such as \x1f plus the terminating zero.
                    char buf[5];
                    std::snprintf(buf, sizeof buf, "\\x%02x", u);
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void AppendHex(std::string& out, const std::vector<uint8_t>& data) {
    static const char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < data.size(); ++i) {
        if (i > 0) {
            out += ',';
            // The break falls after the comma and before bytes 25, 50 and so on, counted from 0. A
            // list of 26 bytes therefore puts its last byte alone on a second line, and one of
            // exactly 25 has no break.
            if (i % kHexBytesPerLine == 0) out += "\\\n  ";
        }
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 0x0F];
    }
}

void AppendValue(std::string& out, const Value& v) {
    if (v.name.empty()) {
        out += '@';
    } else {
        AppendEscaped(out, v.name);
    }
    out += '=';
    if (v.type == REG_SZ) {
        AppendEscaped(out, std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size()));
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
        // The bytes are stored lowest first, so 01 00 00 00 prints as dword:00000001. Each is
        // widened before its shift, since shifting a promoted int by 24 could reach the sign bit.
        uint32_t value = uint32_t{v.data[0]} | uint32_t{v.data[1]} << 8 | uint32_t{v.data[2]} << 16 |
                         uint32_t{v.data[3]} << 24;
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(value));
        out += buf;
    } else if (v.type == REG_BINARY) {
        out += "hex:";
        AppendHex(out, v.data);
    } else {
        char buf[20];
        std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.type));
        out += buf;
        // The zero goes on a copy because the tree is const and holds the text without it. A
        // REG_EXPAND_SZ "A" is written as hex(2):41,00, and ValueLine cuts the zero off again on
        // reading.
        std::vector<uint8_t> bytes = v.data;
        if (v.type == REG_EXPAND_SZ) bytes.push_back(0);  // stored with its zero, as regedit does
        AppendHex(out, bytes);
    }
    out += '\n';
}

// Writes a key, then its sub-keys depth first. The root passes always as false and so gets no
// heading when it has no values; sub-keys pass true, because an empty key exists in the text only
// through its heading.
void AppendKey(std::string& out, const Key& key, const std::string& path, bool always) {
    if (always || !key.Values().empty()) {
        out += "\n[";
        out += path;
        out += "]\n";
        for (const Value& v : key.Values()) AppendValue(out, v);
    }
    for (const auto& [folded, child] : key.Children()) {
        AppendKey(out, *child, path + "\\" + child->Name(), true);
    }
}

// Returns a narrower view of the same characters, so the result lives only as long as the text
// passed in.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && FoldName(s.substr(0, prefix.size())) == FoldName(prefix);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Parses a quoted, escaped text starting at s[*pos] == '"'; leaves *pos after
// the closing quote.
bool ParseQuoted(std::string_view s, size_t* pos, std::string* text) {
    // Works on a copy of the position, so *pos changes only on success. After a failure *text may
    // hold the part read so far.
    size_t i = *pos;
    if (i >= s.size() || s[i] != '"') return false;
    ++i;
    text->clear();
    while (i < s.size()) {
        char c = s[i++];
        // Only an unescaped quote gets here; the escape branch below consumes the character after
        // a backslash itself.
        if (c == '"') {
            *pos = i;
            return true;
        }
        if (c == '\0') return false;  // names and texts end at a zero; none lies inside
        if (c != '\\') {
            *text += c;
            continue;
        }
        if (i >= s.size()) return false;
        char e = s[i++];
        switch (e) {
            case '\\': *text += '\\'; break;
            case '"': *text += '"'; break;
            case 'n': *text += '\n'; break;
            case 'r': *text += '\r'; break;
            case 't': *text += '\t'; break;
            case 'x': {
                // Here i is already past the x, and two digits must follow. \x00 is refused for
                // the same reason as a raw zero byte above.
                if (i + 2 > s.size()) return false;
                int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
                if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return false;
                *text += static_cast<char>(hi << 4 | lo);
                i += 2;
                break;
            }
            default: return false;
        }
    }
    return false;  // no closing quote
}

// Parses a hex number of 1 to 8 digits spanning all of s.
bool ParseHex32(std::string_view s, uint32_t* value) {
    // Eight digits of four bits fill the 32 bits exactly, so the shifts below can't lose any.
    if (s.empty() || s.size() > 8) return false;
    uint32_t v = 0;
    for (char c : s) {
        int d = HexDigit(c);
        if (d < 0) return false;
        v = v << 4 | static_cast<uint32_t>(d);
    }
    *value = v;
    return true;
}

// Parses "01,02,ff" (spaces allowed around the bytes), at most maxBytes.
bool ParseHexList(std::string_view s, size_t maxBytes, std::vector<uint8_t>* data) {
    data->clear();
    s = Trim(s);
    // An empty list is valid: AppendHex writes nothing after the colon for a value without data.
    if (s.empty()) return true;
    size_t start = 0;
    while (true) {
        size_t comma = s.find(',', start);
        std::string_view item = Trim(s.substr(start, comma == std::string_view::npos ? s.npos : comma - start));
        uint32_t byte = 0;
        // An empty item fails in ParseHex32, so "01,,02" and a trailing comma are errors, while a
        // single digit such as "1" is accepted.
        if (item.size() > 2 || !ParseHex32(item, &byte)) return false;
        // Tested before the byte is added, so a list of exactly maxBytes passes and the next byte
        // fails.
        if (data->size() >= maxBytes) return false;
        data->push_back(static_cast<uint8_t>(byte));
        if (comma == std::string_view::npos) return true;
        start = comma + 1;
    }
}

// The lines are views into text and lose a trailing carriage return, so both line-ending styles
// read alike. A final newline adds no empty line after it.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Reads the text line by line into a new tree. Headings select the current key and value lines
// fill it; a bad line is counted and skipped, and reading goes on. The text and root name must
// outlive the parser, which keeps views of them. Run() moves the result out, so a parser serves
// for one run.
class Parser {
public:
    Parser(std::string_view text, std::string_view rootName)
        : lines_(SplitLines(text)), rootName_(rootName) {
        result_.root = std::make_unique<Key>();
    }

    ParseResult Run() {
        size_t i = 0;
        while (i < lines_.size() && Trim(lines_[i]).empty()) ++i;
        if (i == lines_.size()) return std::move(result_);  // an empty file is an empty tree
        std::string_view header = Trim(lines_[i]);
        // Drops a UTF-8 byte order mark, which would otherwise make the header comparison fail.
        if (header.substr(0, 3) == "\xEF\xBB\xBF") header.remove_prefix(3);
        if (header != "REGEDIT4") {
            result_.badHeader = true;
            result_.warnings.push_back("no REGEDIT4 header; nothing read");
            return std::move(result_);
        }
        for (++i; i < lines_.size(); ++i) {
            // Set before ValueLine can advance i, so a warning about a continued hex list names
            // the line where the value starts.
            lineNo_ = i + 1;
            std::string_view line = Trim(lines_[i]);
            if (line.empty() || line.front() == ';') continue;
            if (line.front() == '[') {
                Section(line);
            } else {
                // ValueLine moves i on to the last continuation line it consumed, and the loop
                // resumes after it.
                ValueLine(line, &i);
            }
        }
        return std::move(result_);
    }

private:
    void Bad(const std::string& why) {
        ++result_.badLines;
        if (result_.warnings.size() < kMaxWarnings) {
            result_.warnings.push_back("line " + std::to_string(lineNo_) + ": " + why);
        }
    }

    void Section(std::string_view line) {
        // Cleared before any check, so values under an unreadable heading are reported and dropped
        // instead of landing in the previous key.
        current_ = nullptr;
        if (line.size() < 2 || line.back() != ']') return Bad("unterminated key name");
        std::string_view path = line.substr(1, line.size() - 2);
        // The root name must be the whole first component. With the root HKEY_CURRENT_USER, a path
        // starting HKEY_CURRENT_USERS is refused because an S follows the prefix, not a backslash.
        if (!StartsWithNoCase(path, rootName_) ||
            (path.size() > rootName_.size() && path[rootName_.size()] != '\\')) {
            return Bad("key outside " + std::string(rootName_));
        }
        std::vector<std::string> parts;
        if (!SplitKeyPath(path.substr(rootName_.size()), &parts)) return Bad("bad key name");
        Key* key = result_.root.get();
        // Walks down one level per part. With no parts the loop does nothing and the heading
        // stands for the root itself.
        for (const std::string& part : parts) key = key->AddChild(part);
        current_ = key;
    }

    void ValueLine(std::string_view line, size_t* index) {
        if (!current_) return Bad("value outside a readable key");
        std::string name;
        size_t pos = 0;
        // The name stays empty, which is how AppendValue recognises the default value.
        if (line.front() == '@') {
            pos = 1;
        } else if (!ParseQuoted(line, &pos, &name)) {
            return Bad("bad value name");
        }
        std::string_view rest = Trim(line.substr(pos));
        if (rest.empty() || rest.front() != '=') return Bad("missing '='");
        rest = Trim(rest.substr(1));

        if (!rest.empty() && rest.front() == '"') {
            std::string text;
            size_t p = 0;
            // Only blanks may follow the closing quote; anything else rejects the whole line.
            if (!ParseQuoted(rest, &p, &text) || !Trim(rest.substr(p)).empty()) {
                return Bad("bad string");
            }
            if (text.size() > KDX_REG_MAX_VALUE_SIZE) return Bad("string too long");
            current_->SetValue(name, REG_SZ, std::vector<uint8_t>(text.begin(), text.end()));
            return;
        }
        if (StartsWithNoCase(rest, "dword:")) {
            uint32_t v = 0;
            if (!ParseHex32(rest.substr(6), &v)) return Bad("bad dword");
            // Splits the number lowest byte first, the reverse of AppendValue: dword:00000102 is
            // stored as 02 01 00 00.
            current_->SetValue(name, REG_DWORD,
                               {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                                static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)});
            return;
        }
        if (StartsWithNoCase(rest, "hex")) {
            rest.remove_prefix(3);
            // A bare "hex:" means binary. A number in parentheses replaces the type and is itself
            // read as hex, matching the %x used in writing.
            uint32_t type = REG_BINARY;
            if (!rest.empty() && rest.front() == '(') {
                size_t close = rest.find(')');
                // The count close - 1 leaves out both parentheses: for "(7)" close is 2 and one
                // character is parsed. "()" gives an empty text, which ParseHex32 refuses.
                if (close == std::string_view::npos || !ParseHex32(rest.substr(1, close - 1), &type)) {
                    return Bad("bad hex type");
                }
                rest.remove_prefix(close + 1);
            }
            if (rest.empty() || rest.front() != ':') return Bad("missing ':' after hex");
            rest.remove_prefix(1);
            // Join the continuation lines of a long list.
            std::string list(rest);
            // Each round drops the trailing backslash and appends the next line trimmed, so "01,\"
            // followed by "  02" becomes "01,02". The following line is taken whatever it holds,
            // even a heading.
            while (!Trim(list).empty() && Trim(list).back() == '\\') {
                // The temporary string is needed because Trim returns a view into list, the very
                // string being assigned.
                list = std::string(Trim(list));
                list.pop_back();
                if (*index + 1 >= lines_.size()) return Bad("hex list ends with '\\'");
                ++*index;
                list += Trim(lines_[*index]);
            }
            std::vector<uint8_t> data;
            if (!ParseHexList(list, KDX_REG_MAX_VALUE_SIZE, &data)) return Bad("bad hex list");
            if (type == REG_DWORD && data.size() != 4) return Bad("dword of other than 4 bytes");
            // Text types end at their first zero, so hex(2):41,00,42 keeps only 41. Other types,
            // such as hex(7), keep their zeros. The size limit was already applied to the uncut
            // bytes.
            if (type == REG_SZ || type == REG_EXPAND_SZ) {
                for (size_t k = 0; k < data.size(); ++k) {
                    if (data[k] == 0) {
                        data.resize(k);
                        break;
                    }
                }
            }
            current_->SetValue(name, type, std::move(data));
            return;
        }
        Bad("unknown value type");
    }

    std::vector<std::string_view> lines_;
    std::string_view rootName_;
    ParseResult result_;
    // Points into the tree owned by result_.root; null before the first heading and after a bad
    // one.
    Key* current_ = nullptr;
    size_t lineNo_ = 0;
};

}  // namespace

// The root name starts each heading, so ParseRegText must be given the same name, in any case, to
// accept the text.
std::string WriteRegText(const Key& root, std::string_view rootName) {
    std::string out = "REGEDIT4\n";
    AppendKey(out, root, std::string(rootName), false);
    return out;
}

ParseResult ParseRegText(std::string_view text, std::string_view rootName) {
    return Parser(text, rootName).Run();
}

}  // namespace kdx::registry
