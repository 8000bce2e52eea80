#include "viewer/setup/ii_config_file.h"

#include <array>
#include <fstream>
#include <string_view>
#include <system_error>

#include "platform/replace_file.h"

namespace kdx::viewer {

namespace {

using Member = int32_t CKDXIIConfigFile::*;

enum class Kind { Text, Number, Gate, OnOff, SelectLine };

struct KeyEntry {
    std::string_view key;
    Kind kind;
    Member member;   // null for the camera type
    int32_t low;     // accepted range of a number read from a file
    int32_t high;
};

constexpr int32_t kAnyLow = INT32_MIN;
constexpr int32_t kAnyHigh = INT32_MAX;

// The keys in the order a read compares them: each matches a key buffer that
// begins with it, and the first match wins, so the longer "I.I. Safety Area
// ..." keys come before the bare "I.I. Safety Area".
const std::array<KeyEntry, 28> kKeys = {{
    {"Camera Type", Kind::Text, nullptr, 0, 0},
    {"Record Rate(fps)", Kind::Number, &CKDXIIConfigFile::recordRate, kAnyLow, kAnyHigh},
    {"I.I. GATE", Kind::Gate, &CKDXIIConfigFile::gateMode, 0, 0},
    {"I.I. GAIN(x0.1V)", Kind::Number, &CKDXIIConfigFile::gain, 0, 460},
    {"I.I. WIDTH(ns)", Kind::Number, &CKDXIIConfigFile::width, kAnyLow, kAnyHigh},
    {"I.I. CYCLE(ns)", Kind::Number, &CKDXIIConfigFile::cycle, kAnyLow, kAnyHigh},
    {"I.I. TIMES", Kind::Number, &CKDXIIConfigFile::times, kAnyLow, kAnyHigh},
    {"I.I. DELAY(ns)", Kind::Number, &CKDXIIConfigFile::delay, kAnyLow, kAnyHigh},
    {"I.I. Safety Enable", Kind::OnOff, &CKDXIIConfigFile::safetyEnable, 0, 0},
    {"I.I. Safety Base", Kind::Number, &CKDXIIConfigFile::safetyBase, -64, 64},
    // 0 is what a line without a value gives, so the file may hold it.
    {"I.I. Safety AreaRate", Kind::Number, &CKDXIIConfigFile::areaRate, 0, 100},
    {"I.I. Safety Lock", Kind::OnOff, &CKDXIIConfigFile::safetyLock, 0, 0},
    {"I.I. Safety1", Kind::Number, &CKDXIIConfigFile::safetyValue1, kAnyLow, kAnyHigh},
    {"I.I. Safety2", Kind::Number, &CKDXIIConfigFile::safetyValue2, kAnyLow, kAnyHigh},
    {"I.I. Safety3", Kind::Number, &CKDXIIConfigFile::safetyValue3, kAnyLow, kAnyHigh},
    {"I.I. Safety4", Kind::Number, &CKDXIIConfigFile::safetyValue4, kAnyLow, kAnyHigh},
    {"I.I. Safety Area Display", Kind::OnOff, &CKDXIIConfigFile::areaDisplay, 0, 0},
    {"I.I. Safety Select Line", Kind::SelectLine, &CKDXIIConfigFile::selectLine, 0, 0},
    {"I.I. Safety Line Width", Kind::Number, &CKDXIIConfigFile::lineWidth, kAnyLow, kAnyHigh},
    {"I.I. Safety Area Left", Kind::Number, &CKDXIIConfigFile::areaLeft, kAnyLow, kAnyHigh},
    {"I.I. Safety Area Right", Kind::Number, &CKDXIIConfigFile::areaRight, kAnyLow, kAnyHigh},
    {"I.I. Safety Area Top", Kind::Number, &CKDXIIConfigFile::areaTop, kAnyLow, kAnyHigh},
    {"I.I. Safety Area Bottom", Kind::Number, &CKDXIIConfigFile::areaBottom, kAnyLow, kAnyHigh},
    {"I.I. Safety Area OffsetX", Kind::Number, &CKDXIIConfigFile::areaOffsetX, kAnyLow, kAnyHigh},
    {"I.I. Safety Area OffsetY", Kind::Number, &CKDXIIConfigFile::areaOffsetY, kAnyLow, kAnyHigh},
    {"I.I. Safety Area", Kind::OnOff, &CKDXIIConfigFile::safetyArea, 0, 0},
    {"I.I. Protection", Kind::Number, &CKDXIIConfigFile::protection, 0, 5},
    {"I.I. Focus Mode Time Out", Kind::OnOff, &CKDXIIConfigFile::focusTimeOut, 0, 0},
}};

constexpr std::array<std::string_view, 4> kHeaderWords = {"#Talvern", "I.I.", "Config", "Data"};

// Blanks and tabs skipped after a key's colon, at most.
constexpr size_t kMaxValueBlanks = 254;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsWordEnd(char c) { return c == ' ' || c == '\t' || IsLineEnd(c); }

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    IIConfigReadResult Run(CKDXIIConfigFile& out) {
        if (!Header()) return IIConfigReadResult::WrongHeader;
        std::string key;
        for (;;) {
            key.clear();
            if (!ScanKey(key)) return EndsInsideALine(key) ? IIConfigReadResult::Truncated : IIConfigReadResult::Ok;
            const KeyEntry* entry = Find(key);
            if (!entry) continue;  // unknown key: the scan goes on after its colon
            IIConfigReadResult r = Value(*entry, out);
            if (r != IIConfigReadResult::Ok) return r;
        }
    }

private:
    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return text_[pos_]; }

    bool Header() {
        for (std::string_view expected : kHeaderWords) {
            while (!AtEnd() && IsSpace(Peek())) ++pos_;
            size_t start = pos_;
            while (!AtEnd() && !IsSpace(Peek())) ++pos_;
            if (!text_.substr(start, pos_ - start).starts_with(expected)) return false;
        }
        return true;
    }

    // Characters up to and including the next ':' (line ends before the
    // first character skipped), at most kIIConfigMaxText; false at the end.
    bool ScanKey(std::string& key) {
        while (!AtEnd()) {
            char c = text_[pos_++];
            if (key.empty() && IsLineEnd(c)) continue;
            key += c;
            if (c == ':' || key.size() >= kIIConfigMaxText) return true;
        }
        return false;
    }

    // The text left at the end of the file: what a value did not take (the
    // value behind an unknown key, the rest of an over-long one) may start
    // it, but after its last line end there must be nothing but blanks, or
    // the file was cut inside a line.
    static bool EndsInsideALine(const std::string& rest) {
        size_t lineEnd = rest.find_last_of("\r\n");
        size_t from = lineEnd == std::string::npos ? 0 : lineEnd + 1;
        for (size_t i = from; i < rest.size(); ++i)
            if (!IsSpace(rest[i])) return true;
        return false;
    }

    static const KeyEntry* Find(const std::string& key) {
        for (const KeyEntry& e : kKeys)
            if (std::string_view(key).starts_with(e.key)) return &e;
        return nullptr;
    }

    // Characters up to one of `stop` or kIIConfigMaxText.
    template <typename Stop>
    std::string_view Take(Stop stop) {
        size_t start = pos_;
        while (!AtEnd() && !stop(Peek()) && pos_ - start < kIIConfigMaxText) ++pos_;
        return text_.substr(start, pos_ - start);
    }

    IIConfigReadResult Value(const KeyEntry& e, CKDXIIConfigFile& out) {
        for (size_t n = 0; n < kMaxValueBlanks && !AtEnd() && (Peek() == ' ' || Peek() == '\t'); ++n) ++pos_;
        if (AtEnd()) return IIConfigReadResult::Truncated;
        if (IsLineEnd(Peek())) {
            // Nothing behind the colon: numbers take their empty value, the
            // others stay as they were.
            if (e.kind == Kind::Number) out.*e.member = e.member == &CKDXIIConfigFile::recordRate ? -1 : 0;
            return IIConfigReadResult::Ok;
        }
        if (e.kind == Kind::Number) return Number(e, out);
        if (e.kind == Kind::Text) {
            std::string_view text = Take(IsLineEnd);
            if (AtEnd()) return IIConfigReadResult::Truncated;
            out.cameraType = std::string(text);
            return IIConfigReadResult::Ok;
        }
        std::string_view word = Take(IsWordEnd);
        if (AtEnd()) return IIConfigReadResult::Truncated;
        int32_t v = 0;
        switch (e.kind) {
        case Kind::Gate:
            v = word.starts_with("OFF")          ? 1
                : word.starts_with("CONTINUOUS") ? 2
                : word.starts_with("GATING")     ? 4
                : word.starts_with("DELAY")      ? 5
                : word.starts_with("EXTERNAL")   ? 3
                                                 : 1;
            break;
        case Kind::OnOff: v = word.starts_with("On") ? 1 : 0; break;
        case Kind::SelectLine:
            v = word.starts_with("Vertical") ? 1 : word.starts_with("Horizontal") ? 2 : 0;
            break;
        default: break;
        }
        out.*e.member = v;
        return IIConfigReadResult::Ok;
    }

    // A signed decimal number that must fit 32 bits and the key's range,
    // then the whitespace behind it, line end included.
    IIConfigReadResult Number(const KeyEntry& e, CKDXIIConfigFile& out) {
        bool negative = false;
        if (Peek() == '+' || Peek() == '-') {
            negative = Peek() == '-';
            ++pos_;
        }
        int64_t v = 0;
        size_t digits = 0;
        for (; !AtEnd() && Peek() >= '0' && Peek() <= '9'; ++pos_, ++digits) {
            v = v * 10 + (Peek() - '0');
            if (v > int64_t{INT32_MAX} + 1) return IIConfigReadResult::BadNumber;
        }
        if (digits == 0) return IIConfigReadResult::BadNumber;
        if (negative) v = -v;
        if (v < INT32_MIN || v > INT32_MAX) return IIConfigReadResult::BadNumber;
        if (AtEnd()) return IIConfigReadResult::Truncated;
        if (v < e.low || v > e.high) return IIConfigReadResult::OutOfRange;
        while (!AtEnd() && IsSpace(Peek())) ++pos_;
        out.*e.member = static_cast<int32_t>(v);
        return IIConfigReadResult::Ok;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

const char* GateWord(int32_t mode) {
    switch (mode) {
    case 2: return "CONTINUOUS";
    case 3: return "EXTERNAL";
    case 4: return "GATING";
    case 5: return "DELAY";
    default: return "OFF";
    }
}

const char* OnOff(int32_t v) { return v ? "On" : "Off"; }

}  // namespace

std::string CKDXIIConfigFile::Format() const {
    std::string s;
    auto line = [&s](std::string_view key, std::string_view value) {
        s.append(key).append(" : ").append(value).append("\r\n");
    };
    auto num = [&line](std::string_view key, int32_t v) { line(key, std::to_string(v)); };
    s = "#Talvern I.I. Config Data\r\n";
    line("Camera Type", cameraType);
    num("Record Rate(fps)", recordRate);
    line("I.I. GATE", GateWord(gateMode));
    num("I.I. GAIN(x0.1V)", gain);
    num("I.I. WIDTH(ns)", width);
    num("I.I. CYCLE(ns)", cycle);
    num("I.I. TIMES", times);
    num("I.I. DELAY(ns)", delay);
    line("I.I. Safety Enable", OnOff(safetyEnable));
    num("I.I. Safety Base", safetyBase);
    num("I.I. Safety AreaRate", areaRate);
    line("I.I. Safety Lock", OnOff(safetyLock));
    num("I.I. Safety1", safetyValue1);
    num("I.I. Safety2", safetyValue2);
    num("I.I. Safety3", safetyValue3);
    num("I.I. Safety4", safetyValue4);
    line("I.I. Safety Area", OnOff(safetyArea));
    line("I.I. Safety Area Display", OnOff(areaDisplay));
    // A select-line value outside 0..2 has no word and no line.
    if (selectLine >= 0 && selectLine <= 2) {
        static constexpr std::array<const char*, 3> kWords = {"No", "Vertical", "Horizontal"};
        line("I.I. Safety Select Line", kWords[static_cast<size_t>(selectLine)]);
    }
    num("I.I. Safety Line Width", lineWidth);
    num("I.I. Safety Area Left", areaLeft);
    num("I.I. Safety Area Right", areaRight);
    num("I.I. Safety Area Top", areaTop);
    num("I.I. Safety Area Bottom", areaBottom);
    num("I.I. Safety Area OffsetX", areaOffsetX);
    num("I.I. Safety Area OffsetY", areaOffsetY);
    num("I.I. Protection", protection);
    line("I.I. Focus Mode Time Out", OnOff(focusTimeOut));
    return s;
}

bool CKDXIIConfigFile::Write(const std::filesystem::path& path) const {
    std::string text = Format();
    return kdx::ReplaceFileContents(path, text.data(), text.size());
}

IIConfigReadResult CKDXIIConfigFile::Parse(const std::string& text) {
    if (text.size() > kIIConfigMaxFileBytes) return IIConfigReadResult::TooLarge;
    CKDXIIConfigFile copy = *this;
    IIConfigReadResult r = Reader(text).Run(copy);
    if (r == IIConfigReadResult::Ok) *this = std::move(copy);
    return r;
}

IIConfigReadResult CKDXIIConfigFile::Read(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return IIConfigReadResult::CannotOpen;
    std::ifstream in(path, std::ios::binary);
    if (!in) return IIConfigReadResult::CannotOpen;
    // One byte more than the limit tells a file that is too large.
    std::string text(kIIConfigMaxFileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) return IIConfigReadResult::CannotOpen;
    text.resize(static_cast<size_t>(in.gcount()));
    return Parse(text);
}

}  // namespace kdx::viewer
