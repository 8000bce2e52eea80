/*
 * Holds the state behind the folder and file choosers and reads the file system afresh for each
 * list, check and completion. Once constructed, the model changes its folder only in ChangeFolder,
 * which also resets the path text; Select, Enter, Delete and a typed path ending in '/' all lead
 * there. CheckAndShow puts the questions and creates folders, while TypeChar edits the text and
 * lets Complete add the rest of a name. A folder that cannot be read gives a short or empty list,
 * not an error.
 */
#include "viewer/shell/folder_dialogs.h"

#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "viewer/shell/ui_services.h"

namespace kdx::viewer {
namespace fs = std::filesystem;
namespace {

// The leading line break matters: such a text is put after the path, while the messages without
// one are shown alone.
constexpr const char* kNotExistQuestion = "\nThis folder does not exist.\n\nDo you want to create it?";
constexpr const char* kIsFile = "\nThis is a file not a directory.";
constexpr const char* kWriteProtected = "You cannot create this folder.\nThe medium may be write-protected.";
constexpr const char* kNoPermission = "You do not have permission\nto create this folder.";
constexpr const char* kCannotCreate = "You do not have permission or\notherwise cannot create this folder.";

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// The root keeps its slash, so "/" does not become an empty path.
std::string WithoutSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool IsFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A name all in capitals without spaces reads better with a capital
// initial: "WINDOWS" becomes "Windows".
std::string TitleCaseShouted(std::string name) {
    // A blank or a single lower-case letter returns the name as it is; "DCIM2" has neither and
    // gives "Dcim2".
    bool letters = false;
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        if (c == ' ' || std::islower(u)) return name;
        letters = letters || std::isupper(u);
    }
    if (!letters) return name;
    return name.substr(0, 1) + Lower(name.substr(1));
}

std::error_code CreateAllFolders(const fs::path& path) {
    std::error_code ec;
    // The bool result is also false when the folders already exist, so only the error code tells a
    // failure.
    fs::create_directories(path, ec);
    return ec;
}

}  // namespace

std::vector<FileTypeFilter> ParseFileTypeFilter(const std::string& filter) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t bar = filter.find('|'); bar != std::string::npos; bar = filter.find('|', start)) {
        parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    if (start < filter.size()) parts.push_back(filter.substr(start));
    std::vector<FileTypeFilter> types;
    // Texts and patterns come in pairs. The default filter splits into five parts, the last one
    // empty from its closing "||"; that part has no partner and is dropped.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) break;
        FileTypeFilter type{parts[i], {}};
        size_t from = 0;
        const std::string& patterns = parts[i + 1];
        while (from <= patterns.size()) {
            size_t semi = patterns.find(';', from);
            // With npos left in `semi`, `from = semi + 1` would wrap to 0 and the loop would start
            // over. For "*.tif;*.TIF" `from` runs 0, 6, 12 and stops beyond length 11.
            if (semi == std::string::npos) semi = patterns.size();
            if (semi > from) type.patterns.push_back(patterns.substr(from, semi - from));
            from = semi + 1;
        }
        types.push_back(std::move(type));
    }
    return types;
}

std::string JoinFileNames(const std::vector<std::string>& names) {
    // A single name needs no quotes even with blanks in it, because SplitFileNames takes unquoted
    // text as one name.
    if (names.size() == 1) return names.front();
    std::string text;
    for (const std::string& name : names) {
        if (!text.empty()) text += ' ';
        text += '"' + name + '"';
    }
    return text;
}

std::vector<std::string> SplitFileNames(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(' ');
    if (text[first] != '"') return {text.substr(first, last - first + 1)};
    std::vector<std::string> names;
    for (size_t open = text.find('"', first); open != std::string::npos; open = text.find('"', open)) {
        const size_t close = text.find('"', open + 1);
        // A missing closing quote takes the rest of the text: "a.bmp" "b gives a.bmp and b.
        const std::string name = text.substr(open + 1, close == std::string::npos ? close : close - open - 1);
        if (!name.empty()) names.push_back(name);
        if (close == std::string::npos) break;
        open = close + 1;
    }
    return names;
}

FolderDialogModel::FolderDialogModel(Form form, const std::string& initialFolder, const std::string& filter,
                                     MessageBoxService& boxes)
    : form_(form),
      boxes_(boxes),
      fileTypes_(ParseFileTypeFilter(filter.empty() ? kDefaultFilter : filter)),
      createFolders_(CreateAllFolders) {
    std::error_code ec;
    fs::path start = initialFolder.empty() ? fs::current_path(ec) : fs::path(initialFolder);
    // A starting folder that does not exist, or is a file, gives way to the current folder.
    if (!IsFolder(start)) start = fs::current_path(ec);
    folder_ = WithSlash(start.lexically_normal().string());
    SetPathText(folder_);
}

std::string FolderDialogModel::Title() const {
    switch (form_) {
    case Form::Open: return "Open";
    case Form::Save: return "Save";
    case Form::Folder: break;
    }
    return "Select Folder";
}

std::vector<std::string> FolderDialogModel::Folders() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        if (it->is_directory(typeEc)) names.push_back(it->path().filename().string());
    }
    // The system lists entries in no fixed order. The sort compares bytes, so "B" comes before
    // "a".
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> FolderDialogModel::Files() const {
    std::vector<std::string> names;
    // A filter can yield no types at all, and then there is nothing to index.
    if (fileType_ >= fileTypes_.size()) return names;
    const FileTypeFilter& type = fileTypes_[fileType_];
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc)) continue;
        const std::string name = it->path().filename().string();
        // The pattern "." of "Show Folders Only" matches no entry, so that type lists no files.
        // fnmatch minds the case, which is why a filter can name both *.bmp and *.BMP. The break
        // lists a file once even if several patterns fit.
        for (const std::string& pattern : type.patterns) {
            // "*.*" means every file, as it always has.
            if (pattern == "*.*" || fnmatch(pattern.c_str(), name.c_str(), 0) == 0) {
                names.push_back(name);
                break;
            }
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

void FolderDialogModel::SetFileType(size_t index) {
    if (index < fileTypes_.size()) fileType_ = index;
}

void FolderDialogModel::SetPathText(const std::string& text) {
    text_ = text;
    selStart_ = selEnd_ = text_.size();
}

void FolderDialogModel::SetSelection(size_t start, size_t end) {
    // The start is limited first because std::clamp needs its lower bound to be no greater than
    // the upper one.
    selStart_ = std::min(start, text_.size());
    selEnd_ = std::clamp(end, selStart_, text_.size());
}

bool FolderDialogModel::ChangeFolder(const std::string& path) {
    // Callers pass folder_ or text_ itself, so `path` must not be read once those are assigned
    // below. When the target is not a folder nothing changes.
    const fs::path target = Resolve(path);
    if (!IsFolder(target)) return false;
    // From "/a/b/" the path ".." resolves to "/a/b/.." and is stored as "/a/"; removing and adding
    // the slash leaves exactly one.
    folder_ = WithSlash(WithoutSlash(target.lexically_normal().string()));
    SetPathText(folder_);
    return true;
}

fs::path FolderDialogModel::Resolve(const std::string& text) const {
    fs::path path(text);
    // Relative text counts from the folder shown, not from the process's current folder.
    if (path.is_relative()) path = fs::path(folder_) / path;
    return path;
}

void FolderDialogModel::Refuse(const std::string& shownPath, const std::string& message) {
    // A message that begins with a line break follows the path.
    const std::string text = !message.empty() && message.front() == '\n' ? shownPath + message : message;
    boxes_.Show(text, Title(), MB_OK | MB_ICONEXCLAMATION);
}

bool FolderDialogModel::CheckAndShow(Check check) {
    // An empty box stands for the folder already shown, so Select succeeds with it.
    if (text_.empty()) return ChangeFolder(folder_);
    if (text_ == "/") return ChangeFolder("/");
    // With its closing slash kept, a file typed as "a.txt/" would count as missing and lead to the
    // question about creating it, not to the message that it is a file.
    const std::string shown = WithoutSlash(text_);
    const fs::path path = Resolve(shown);
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) {
        if (boxes_.Show(shown + kNotExistQuestion, Title(), MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
        const std::error_code failed = createFolders_(path);
        if (failed) {
            const int err = failed.value();
            // A failure of another kind, such as a full disk, is worded by the caller: Select
            // shows kNoPermission, Enter shows kCannotCreate.
            if (err == EROFS)
                Refuse(shown, kWriteProtected);
            else if (err == EACCES || err == EPERM || check == Check::Select)
                Refuse(shown, kNoPermission);
            else
                Refuse(shown, kCannotCreate);
            return false;
        }
    } else if (!fs::is_directory(status)) {
        Refuse(shown, kIsFile);
        return false;
    }
    // The folder is tested once more here, so true is returned only if it is really there after
    // the creation.
    return ChangeFolder(path.string());
}

int FolderDialogModel::Select() { return CheckAndShow(Check::Select) ? 1 : 0; }

void FolderDialogModel::Enter() { CheckAndShow(Check::Enter); }

void FolderDialogModel::Delete() {
    if (text_ == "/" || (text_.size() > 1 && text_.back() == '/' && IsFolder(Resolve(text_)))) ChangeFolder(text_);
}

void FolderDialogModel::TypeChar(char c) {
    // Backspace returns without completing; otherwise the letters just removed would come straight
    // back.
    if (c == '\b') {
        if (selStart_ != selEnd_) {
            text_.erase(selStart_, selEnd_ - selStart_);
        } else if (selStart_ > 0) {
            text_.erase(--selStart_, 1);
        }
        selEnd_ = selStart_;
        return;
    }
    text_.replace(selStart_, selEnd_ - selStart_, 1, c);
    // The caret now stands right after the new character with nothing selected, as Complete
    // expects.
    selEnd_ = ++selStart_;
    Complete(c);
}

// Adds the rest of a folder's name when exactly one folder fits. If "/data/" holds "scans" and
// "logs", typing s makes "/data/scans" with the selection from 7 to 11 over "cans"; typing c next
// replaces that and completes again.
void FolderDialogModel::Complete(char typed) {
    // TypeChar has just put a character in, so the text is not empty and back() is valid.
    if (text_ == "/" || (text_.back() == '/' && IsFolder(Resolve(text_)))) {
        ChangeFolder(text_);
        return;
    }
    // With the caret inside the text, an addition at the end would not continue what is being
    // typed.
    if (selEnd_ != text_.size()) return;
    const size_t slash = text_.rfind('/');
    const std::string prefix = slash == std::string::npos ? text_ : text_.substr(slash + 1);
    // An empty prefix would fit every folder, and the index `prefix.size() - 1` further down would
    // wrap.
    if (prefix.empty()) return;
    const fs::path parent = slash == std::string::npos ? fs::path(folder_) : Resolve(text_.substr(0, slash + 1));
    const std::string lowPrefix = Lower(prefix);
    std::string match;
    int matches = 0;
    std::error_code ec;
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        if (!it->is_directory(typeEc)) continue;
        std::string name = it->path().filename().string();
        if (name.size() >= prefix.size() && Lower(name.substr(0, prefix.size())) == lowPrefix) {
            match = std::move(name);
            // A second fit leaves the text as typed, since either name could be meant.
            if (++matches > 1) return;
        }
    }
    if (matches != 1) return;
    std::string name = TitleCaseShouted(match);
    // The name follows the case of the character just typed when its own
    // character there differs.
    const char own = name[prefix.size() - 1];
    if (own != typed && std::tolower(static_cast<unsigned char>(own)) ==
                            std::tolower(static_cast<unsigned char>(typed))) {
        name = std::isupper(static_cast<unsigned char>(typed)) ? Upper(name) : Lower(name);
    }
    const size_t typedEnd = text_.size();
    text_ += name.substr(prefix.size());
    selStart_ = typedEnd;
    selEnd_ = text_.size();
}

std::vector<std::string> FolderDialogModel::GetPathNames() const {
    std::vector<std::string> paths;
    // In "/a/" the name "b.bmp" gives "/a/b.bmp", while a whole path such as "/c/d.bmp" stays as
    // it is.
    for (const std::string& name : fileNames_) paths.push_back((Resolve(name)).lexically_normal().string());
    return paths;
}

}  // namespace kdx::viewer
