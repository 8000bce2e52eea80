// The folder picker and the open and save forms made from it: the folder
// shown, the path box (181) with its checks, folder creation and name
// completion, the file-type list and the save form's title. Qt-free; the
// forms in folder_dialog_form.h show it and feed it the user's keys.
//
// Paths are this system's paths: '/' separates folders and is the only
// root. A folder that cannot be created is reported by the reason the
// system gives (a read-only file system, no permission, anything else).
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace kdx::viewer {

class MessageBoxService;

// Control ids of the forms.
constexpr int kIdFolderPathBox = 181;
constexpr int kIdFolderSelect = 182;
constexpr int kIdFolderCancel = 183;
constexpr int kIdSaveTitleBox = 184;
constexpr int kIdLookInCombo = 1137;
constexpr int kIdFileTypeCombo = 1136;
constexpr int kIdFolderList = 1120;
constexpr int kIdFileNameBox = 1152;

// The file types the save folder picker offers (the save pages and the
// automatic-download check).
inline constexpr const char* kSaveFolderFilter =
    "Show Folders Only|.|All Image Files|*.cih;*.CIH;*.bmp;*.BMP;*.tif;*.TIF;*.jpg;*.JPG;*.raw;*.RAW;"
    "*.avi;*.AVI|All Files (*.*)|*.*|";

// One entry of a file-type list "text|patterns|text|patterns|...|".
struct FileTypeFilter {
    std::string text;
    std::vector<std::string> patterns;  // split at ';'
};
std::vector<FileTypeFilter> ParseFileTypeFilter(const std::string& filter);

// The open form's file name box: one name as it stands, several each in
// double quotes, separated by a blank ("a.bmp" "b.bmp").
std::string JoinFileNames(const std::vector<std::string>& names);
// The names in the box: each quoted name, or else the whole text as one
// name; blanks around them are dropped and an empty box gives none.
std::vector<std::string> SplitFileNames(const std::string& text);

class FolderDialogModel {
public:
    enum class Form { Folder, Open, Save };
    static constexpr const char* kDefaultFilter = "Show Folders Only|.|All Files (*.*)|*.*||";

    // Creates every missing folder of a path; the system's error otherwise.
    using FolderCreator = std::function<std::error_code(const std::filesystem::path&)>;

    FolderDialogModel(Form form, const std::string& initialFolder, const std::string& filter,
                      MessageBoxService& boxes);

    Form GetForm() const { return form_; }
    // "Select Folder", "Open" or "Save".
    std::string Title() const;
    // The folder shown, always ending in '/'.
    const std::string& GetFolderPath() const { return folder_; }
    // Its subfolders, by name.
    std::vector<std::string> Folders() const;
    // Its files that match the chosen file type (the open form).
    std::vector<std::string> Files() const;
    const std::vector<FileTypeFilter>& FileTypes() const { return fileTypes_; }
    void SetFileType(size_t index);
    size_t FileType() const { return fileType_; }

    // The path box: its text and its selection [start, end).
    const std::string& PathText() const { return text_; }
    size_t SelectionStart() const { return selStart_; }
    size_t SelectionEnd() const { return selEnd_; }
    void SetPathText(const std::string& text);  // caret at the end
    void SetSelection(size_t start, size_t end);

    // The folder shown changes (a double click in the list, "Look in"):
    // the path box shows it with the caret at its end. False when it is not
    // a folder.
    bool ChangeFolder(const std::string& path);

    // Select (182): 1 when the path box names a folder (created on request)
    // and the dialog ends; 0 when a message refused it and it stays open.
    int Select();
    // Enter in the path box: the same checks, without ending the dialog.
    void Enter();
    // Delete in the path box: the root or an existing folder ending in '/'
    // is shown.
    void Delete();
    // A character typed into the path box ('\b' for backspace): inserted at
    // the caret (over the selection), then the path completed.
    void TypeChar(char c);

    // The save form's title box (184); the title is kept however the
    // dialog ends.
    const std::string& GetTitle() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }

    // The open form's chosen file names (in the folder shown).
    void SetFileNames(std::vector<std::string> names) { fileNames_ = std::move(names); }
    std::vector<std::string> GetPathNames() const;

    void SetFolderCreator(FolderCreator creator) { createFolders_ = std::move(creator); }

private:
    enum class Check { Select, Enter };
    // The checks of Select and Enter; true when the folder is shown.
    bool CheckAndShow(Check check);
    std::filesystem::path Resolve(const std::string& text) const;
    void Complete(char typed);
    void Refuse(const std::string& shownPath, const std::string& message);

    Form form_;
    MessageBoxService& boxes_;
    std::string folder_;
    std::vector<FileTypeFilter> fileTypes_;
    size_t fileType_ = 0;
    std::string text_;
    size_t selStart_ = 0;
    size_t selEnd_ = 0;
    std::string title_;
    std::vector<std::string> fileNames_;
    FolderCreator createFolders_;
};

}  // namespace kdx::viewer
