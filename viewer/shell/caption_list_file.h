// The user's list of reusable captions, CaptionList.dat in the program's
// folder:
//   CaptionList<TAB>n
//   n lines "ID<TAB>caption"
// and the rules the caption editor applies to captions: captions become
// scene names and parts of file names, so nine characters are kept out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kdx::viewer {

inline constexpr const char* kCaptionListFileName = "CaptionList.dat";
inline constexpr const char* kCaptionListKeyword = "CaptionList";
// The list holds at most 99 captions (IDs "01" to "99").
constexpr int kMaxCaptions = 99;
// IDs and captions read from the file are cut to this many characters.
constexpr size_t kMaxCaptionFieldLength = 255;
// The editor's edits take at most this many characters.
constexpr int kMaxCaptionEditLength = 64;

struct CaptionEntry {
    std::string id;
    std::string caption;
    bool operator==(const CaptionEntry&) const = default;
};

// The characters a caption may not contain: \ / : * ? " < > |
inline constexpr std::string_view kForbiddenCaptionChars = "\\/:*?\"<>|";
bool HasForbiddenCaptionChar(std::string_view text);
// The message shown when a caption would take one of them.
std::string ForbiddenCaptionMessage();

// The list in a file's text. Another keyword, or a count of 0 or less,
// gives an empty list; the count is cut to 99 and reading stops at the end
// of the text. A caption holding a forbidden character is left out.
std::vector<CaptionEntry> ParseCaptionList(std::string_view text);
// The file at `path`; a missing or unreadable file gives an empty list.
std::vector<CaptionEntry> ReadCaptionList(const std::string& path);
// The file's text for a list. Tabs and line ends inside an ID, and line
// ends inside a caption, are left out so that each entry stays one line.
std::string FormatCaptionList(const std::vector<CaptionEntry>& entries);
// Replaces the file through a temporary name: on failure the old list
// stays. False when it could not be written.
bool WriteCaptionList(const std::string& path, const std::vector<CaptionEntry>& entries);

// The first of "01" ... "99" that none of `ids` is; empty when all are.
std::string NextCaptionId(const std::vector<std::string>& ids);

// How the caption list is sorted: one direction per column and the column
// sorted last, kept for the whole program run.
struct CaptionSortState {
    bool ascending[2] = {true, true};
    int lastColumn = -1;
    // A click on `column`'s header: the same column again reverses its
    // direction, another column sorts ascending. Gives whether ascending.
    bool Click(int column);
};
CaptionSortState& CaptionListSortState();

}  // namespace kdx::viewer
