/*
 * Converts the caption list between its file text and entries in memory, and holds the rules for
 * IDs, forbidden characters and sort direction. Reading goes from LoadFile through
 * ParseCaptionList, which tolerates short or damaged text by returning what it could use. Writing
 * formats the full text first and then replaces the file in one call. The sort state is the one
 * thing kept between calls.
 */
#include "viewer/shell/caption_list_file.h"

#include <algorithm>
#include <cstdio>

#include "platform/replace_file.h"
#include "viewer/shell/text_scan.h"

namespace kdx::viewer {

namespace {

std::string Cut(std::string_view field) {
    return std::string(field.substr(0, std::min(field.size(), kMaxCaptionFieldLength)));
}

std::string WithoutChars(const std::string& text, std::string_view chars) {
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (chars.find(c) == std::string_view::npos) kept.push_back(c);
    return kept;
}

}  // namespace

bool HasForbiddenCaptionChar(std::string_view text) {
    return text.find_first_of(kForbiddenCaptionChars) != std::string_view::npos;
}

std::string ForbiddenCaptionMessage() {
    return "A caption can't contain any of the following characters:\n       " + std::string(kForbiddenCaptionChars);
}

std::vector<CaptionEntry> ParseCaptionList(std::string_view text) {
    std::vector<CaptionEntry> entries;
    // "CaptionList<TAB>n<NEWLINE>", read as words: the line end also takes
    // blank lines and the indentation of the first entry.
    TextScanner scan(text);
    const std::optional<std::string> keyword = scan.Word();
    if (!keyword || *keyword != kCaptionListKeyword) return entries;
    // The count is only an upper limit: 200 is treated as 99, and 5 with three lines left gives at
    // most three entries.
    const std::optional<int32_t> count = scan.Int();
    if (!count || *count <= 0) return entries;
    scan.SkipSpace();
    for (int i = 0; i < std::min<int>(*count, kMaxCaptions) && !scan.AtEnd(); ++i) {
        // The ID ends at the tab, the caption at the line end.
        const std::string line = scan.Line(std::string::npos);
        // Only the first tab separates, so later tabs stay in the caption. "07<TAB>Door" gives ID
        // "07" and caption "Door"; a line without a tab becomes an ID with an empty caption.
        const size_t tab = line.find('\t');
        const std::string_view whole(line);
        CaptionEntry entry{Cut(whole.substr(0, tab)),
                           tab == std::string::npos ? std::string() : Cut(whole.substr(tab + 1))};
        // A line left out still uses up one of the n: a count of 3 with one bad caption gives two
        // entries.
        if (HasForbiddenCaptionChar(entry.caption)) continue;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<CaptionEntry> ReadCaptionList(const std::string& path) {
    const std::optional<std::string> text = TextScanner::LoadFile(path);
    return text ? ParseCaptionList(*text) : std::vector<CaptionEntry>();
}

// The size is written uncut, though reading takes no more than 99 lines. Tabs may stay in a
// caption because the parser splits at the first one.
std::string FormatCaptionList(const std::vector<CaptionEntry>& entries) {
    std::string text = std::string(kCaptionListKeyword) + "\t" + std::to_string(entries.size()) + "\n";
    for (const CaptionEntry& entry : entries)
        text += WithoutChars(entry.id, "\t\r\n") + "\t" + WithoutChars(entry.caption, "\r\n") + "\n";
    return text;
}

bool WriteCaptionList(const std::string& path, const std::vector<CaptionEntry>& entries) {
    const std::string text = FormatCaptionList(entries);
    return kdx::ReplaceFileContents(path.c_str(), text.data(), text.size());
}

std::string NextCaptionId(const std::vector<std::string>& ids) {
    for (int n = 1; n <= kMaxCaptions; ++n) {
        // Room for two digits and the terminator, enough up to 99. IDs are compared as text, so an
        // existing "1" does not occupy "01".
        char id[4];
        std::snprintf(id, sizeof id, "%02d", n);
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) return id;
    }
    return {};
}

bool CaptionSortState::Click(int column) {
    if (column < 0 || column > 1) return true;
    const size_t c = static_cast<size_t>(column);
    // Clicks on columns 0, 0, 1, 0 give ascending, descending, ascending, ascending: returning to
    // a column starts afresh. A column outside 0..1 changes nothing and reports ascending.
    ascending[c] = column == lastColumn ? !ascending[c] : true;
    lastColumn = column;
    return ascending[c];
}

CaptionSortState& CaptionListSortState() {
    static CaptionSortState state;
    return state;
}

}  // namespace kdx::viewer
