// The viewer's file choosers as a narrow service: the logic asks for a file
// to open or a name to save under and gets a path or a cancel. The viewer
// installs its own Qt forms; tests install the scripted one below.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace kdx::viewer {

// What a chooser is opened with. `filter` is the "text|patterns|...|" list
// of the file-type combo; `defaultExtension` is added to a typed name that
// has none.
struct FileDialogRequest {
    bool save = false;
    std::string defaultExtension;
    std::string initialName;
    std::string filter;
};

class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<std::string> Choose(const FileDialogRequest& request) = 0;
};

// Answers from a script in order and records every request; without a
// scripted answer the chooser is cancelled.
class ScriptedFileDialogs : public FileDialogService {
public:
    std::optional<std::string> Choose(const FileDialogRequest& request) override;
    void Answer(std::string path) { answers_.emplace_back(std::move(path)); }
    void Cancel() { answers_.emplace_back(std::nullopt); }
    const std::vector<FileDialogRequest>& Requests() const { return requests_; }

private:
    std::deque<std::optional<std::string>> answers_;
    std::vector<FileDialogRequest> requests_;
};

}  // namespace kdx::viewer
