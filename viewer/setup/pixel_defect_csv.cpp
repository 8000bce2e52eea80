/*
 * Converts a list of packed defect pixel positions to and from two CSV layouts: a plain list with
 * a stated count and numbered rows, and an inspection sheet with Shift_JIS headings. Saving builds
 * the whole text in memory and hands it to a replacing file writer. Loading reads the whole file,
 * walks it with a forward-only scanner and collects the points in a local list. The caller's list
 * is replaced only after the parse has succeeded, so a false result leaves it as it was.
 */
#include "viewer/setup/pixel_defect_csv.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/replace_file.h"

namespace kdx::viewer {

namespace {

// The inspection CSV's fixed header texts, as their Shift_JIS bytes.
constexpr std::string_view kSjisFileName = "\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC";  // file name
// These are matched and written as raw bytes, so the source file's encoding and the system code
// page play no part.
constexpr std::string_view kSjisInspectDate = "\x8C\x9F\x8D\xB8\x93\xFA\x95\x74";
constexpr std::string_view kSjisCreateDate = "\x83\x74\x83\x40\x83\x43\x83\x8B\x8D\xEC\x90\xAC\x93\xFA\x95\x74";
constexpr std::string_view kSjisParams = "\x8C\x9F\x8D\xB8\x83\x70\x83\x89\x83\x81\x81\x5B\x83\x5E";
constexpr std::string_view kSjisColourMode = "\x83\x4A\x83\x89\x81\x5B\x83\x82\x81\x5B\x83\x68";
constexpr std::string_view kSjisThreshold = "\xE8\x87\x92\x6C";
constexpr std::string_view kSjisAverageCount =
    "\x95\xBD\x8B\xCF\x92\x6C\x8E\xE6\x93\xBE\x8E\xFC\x88\xCD\x89\xE6\x91\x66\x90\x94";
constexpr std::string_view kSjisX = "X\x8D\xC0\x95\x57";
constexpr std::string_view kSjisY = "Y\x8D\xC0\x95\x57";
constexpr std::string_view kSjisPixelValue = "\x89\xE6\x91\x66\x92\x6C";
constexpr std::string_view kSjisAverage = "\x95\xBD\x8B\xCF\x92\x6C";
constexpr std::string_view kSjisColourClass = "\x83\x4A\x83\x89\x81\x5B\x8B\xE6\x95\xAA";

// Files larger than this are no point lists of ours.
constexpr std::uintmax_t kMaxCsvBytes = 16u << 20;

// The size is checked before anything is read, so an oversized file costs no memory; exactly 16
// MiB still passes. Binary mode keeps the bytes and line ends as stored.
bool ReadWholeFile(const std::filesystem::path& path, std::string& text) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxCsvBytes) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Commit is reached only after the open and the complete write succeeded.
bool WriteWholeFile(const std::filesystem::path& path, const std::string& text) {
    ReplaceFileWriter writer;
    if (!writer.Open(path)) return false;
    if (!writer.Write(text.data(), text.size())) return false;
    return writer.Commit();
}

// Shift_JIS trail bytes start at 0x40, above all of these characters, so a bytewise search cannot
// split a two-byte character.
bool IsSeparator(char c) { return c == ',' || c == ' ' || c == '\t'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A reading position over the file's text.
class Scanner {
public:
    // Only a view is kept: the text must outlive the scanner and every token or field taken from
    // it.
    explicit Scanner(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ >= text_.size(); }
    void SkipSpace() {
        while (!AtEnd() && IsSpace(text_[pos_])) ++pos_;
    }
    // The next whitespace-delimited token.
    std::string_view Token() {
        SkipSpace();
        const size_t start = pos_;
        while (!AtEnd() && !IsSpace(text_[pos_])) ++pos_;
        return text_.substr(start, pos_ - start);
    }
    // The next field, ended by a separator or the line's end; leading
    // whitespace (and line ends) before it are skipped, the separator after
    // it is consumed.
    std::string_view Field() {
        // Because line ends are skipped here, a row's last field may leave its line end unread and
        // the next call still starts on the following row.
        SkipSpace();
        const size_t start = pos_;
        while (!AtEnd() && !IsSeparator(text_[pos_]) && text_[pos_] != '\r' && text_[pos_] != '\n') ++pos_;
        const std::string_view field = text_.substr(start, pos_ - start);
        // Just one separator is consumed, so empty columns survive: "12,,34" gives "12", an empty
        // field and "34".
        if (!AtEnd() && IsSeparator(text_[pos_])) ++pos_;
        return field;
    }
    void SkipLine() {
        while (!AtEnd() && text_[pos_] != '\n') ++pos_;
        if (!AtEnd()) ++pos_;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

// A whole field as a decimal integer that fits an int.
bool ParseInt(std::string_view field, int& value) {
    // The length limit bounds the copy, which is needed because strtol wants a terminated string
    // and a view has none.
    if (field.empty() || field.size() > 15) return false;
    const std::string s(field);
    char* end = nullptr;
    // strtol reports overflow through errno but never clears it, so an older error would otherwise
    // reject a good number.
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 10);
    // The end check refuses trailing characters such as "12a". The range check matters where long
    // is wider than 32 bits; elsewhere errno catches the overflow.
    if (errno != 0 || end != s.c_str() + s.size() || v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

// A whole field as a decimal number, with or without fraction.
bool ParseDecimal(std::string_view field) {
    // The number itself is dropped; callers only learn whether the column is well formed.
    if (field.empty() || field.size() > 64) return false;
    const std::string s(field);
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size();
}

std::string Format(const char* format, auto... values) {
    char line[128];
    // snprintf returns the length it wanted, not what it stored, so the result is clamped to the
    // 127 characters that fit; an error gives an empty string.
    const int n = std::snprintf(line, sizeof line, format, values...);
    return std::string(line, n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof line - 1));
}

// Points past the limit are left out of both layouts, which keeps the stated count within what
// LoadDefectCsv accepts.
size_t WrittenCount(const std::vector<uint32_t>& points) {
    return std::min<size_t>(points.size(), static_cast<size_t>(kMaxDefectPoints));
}

}  // namespace

bool SaveDefectCsv(const std::filesystem::path& path, const std::vector<uint32_t>& points) {
    const size_t n = WrittenCount(points);
    std::string text = "PixelDefectFile,,\r\n";
    text += Format("number,%d,\r\n", static_cast<int>(n));
    for (size_t i = 0; i < n; ++i)
        text += Format("%d,%d,%d\r\n", static_cast<int>(i + 1), DefectPointX(points[i]), DefectPointY(points[i]));
    return WriteWholeFile(path, text);
}

bool LoadDefectCsv(const std::filesystem::path& path, std::vector<uint32_t>& points) {
    std::string text;
    if (!ReadWholeFile(path, text)) return false;
    Scanner in(text);
    // A token runs to whitespace and so includes the commas after the title, hence the prefix
    // comparison.
    if (!in.Token().starts_with("PixelDefectFile")) return false;
    if (!in.Field().starts_with("number")) return false;
    int n = 0;
    // Checking the count first bounds the reserve below. A count of zero is refused, so an empty
    // list does not load.
    if (!ParseInt(in.Field(), n) || n < 1 || n > kMaxDefectPoints) return false;
    in.SkipLine();
    std::vector<uint32_t> read;
    read.reserve(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) {
        int index = 0, x = 0, y = 0;
        // Row numbers must run 1, 2, 3 without gaps; this also stops the parse when columns have
        // slipped out of step.
        if (!ParseInt(in.Field(), index) || index != i) return false;
        if (!ParseInt(in.Field(), x) || !ParseInt(in.Field(), y)) return false;
        read.push_back(PackDefectPoint(x, y));
    }
    points = std::move(read);
    return true;
}

bool SaveInspectionCsv(const std::filesystem::path& path, const std::vector<uint32_t>& points, const std::tm& now) {
    // tm counts years from 1900 and months from 0, so tm_mon 0 is written as 01.
    const int year = now.tm_year + 1900, month = now.tm_mon + 1;
    std::string text;
    const auto line = [&text](std::string_view head, std::string_view rest) {
        text += head;
        text += rest;
        text += "\r\n";
    };
    // A slash rather than a space joins date and time, so the line stays a single token for the
    // loader.
    const std::string stamp = Format(",%04d/%02d/%02d/%02d:%02d:%02d,,,", year, month, now.tm_mday, now.tm_hour,
                                     now.tm_min, now.tm_sec);
    line(kSjisFileName, ",PixelDefectFile,,,");
    line(kSjisInspectDate, stamp);
    line(kSjisCreateDate, stamp);
    line(kSjisParams, ",,,,");
    line(kSjisColourMode, ",Dummy,,,");
    line(kSjisThreshold, ",0%,,,");
    line(kSjisAverageCount, ",0,,,");
    text += kSjisX;
    text += ',';
    text += kSjisY;
    text += ',';
    text += kSjisPixelValue;
    text += ',';
    text += kSjisAverage;
    text += ',';
    line(kSjisColourClass, "");
    const size_t n = WrittenCount(points);
    // The list holds positions only; the fixed 0, 0 and D fill the remaining columns with values
    // LoadInspectionCsv accepts.
    for (size_t i = 0; i < n; ++i)
        text += Format("%d,%d,0,0,D\r\n", DefectPointX(points[i]), DefectPointY(points[i]));
    return WriteWholeFile(path, text);
}

bool LoadInspectionCsv(const std::filesystem::path& path, std::vector<uint32_t>& points) {
    std::string text;
    if (!ReadWholeFile(path, text)) return false;
    Scanner in(text);
    if (!in.Token().starts_with(kSjisFileName)) return false;
    // Lines between the title and the column headings are passed over unchecked, so their number
    // and content may vary.
    for (;;) {
        const std::string_view token = in.Token();
        if (token.empty()) return false;  // no column header line
        if (token.starts_with(kSjisX)) break;
    }
    in.SkipLine();
    std::vector<uint32_t> read;
    // Reading stops quietly at the limit; later rows are neither checked nor reported.
    while (read.size() < static_cast<size_t>(kMaxDefectPoints)) {
        // Skipping whitespace before the end test lets trailing blank lines finish the list
        // instead of failing as a broken row.
        in.SkipSpace();
        if (in.AtEnd()) break;
        int x = 0, y = 0, value = 0;
        if (!ParseInt(in.Field(), x)) return false;
        if (!ParseInt(in.Field(), y) || y < 0 || y > kMaxDefectPoints) return false;
        // A row such as "12,34,200,180.5,R" passes: the pixel value must be 0 to 255, the average
        // may have a fraction, and only 12 and 34 are kept.
        if (!ParseInt(in.Field(), value) || value < 0 || value > 255) return false;
        if (!ParseDecimal(in.Field())) return false;
        if (in.Field().empty()) return false;  // colour class
        in.SkipLine();
        read.push_back(PackDefectPoint(x, y));
    }
    // Headings without a single row count as a failed load.
    if (read.empty()) return false;
    points = std::move(read);
    return true;
}

}  // namespace kdx::viewer
