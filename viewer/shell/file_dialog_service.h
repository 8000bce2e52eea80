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
// has none. With `overwritePrompt` a save chooser asks before it gives the
// name of a file that exists.
struct FileDialogRequest {
    bool save = false;
    std::string defaultExtension;
    std::string initialName;
    std::string filter;
    bool overwritePrompt = false;
};

class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<std::string> Choose(const FileDialogRequest& request) = 0;
    // Several files to open from one folder, in the order chosen; nothing
    // when the user cancelled. A chooser of single files gives one.
    virtual std::optional<std::vector<std::string>> ChooseFiles(const FileDialogRequest& request) {
        std::optional<std::string> one = Choose(request);
        if (!one) return std::nullopt;
        return std::vector<std::string>{*one};
    }
};

// Answers from a script in order and records every request; without a
// scripted answer the chooser is cancelled.
class ScriptedFileDialogs : public FileDialogService {
public:
    std::optional<std::string> Choose(const FileDialogRequest& request) override;
    std::optional<std::vector<std::string>> ChooseFiles(const FileDialogRequest& request) override;
    void Answer(std::string path) { answers_.emplace_back(std::vector<std::string>{std::move(path)}); }
    void AnswerFiles(std::vector<std::string> paths) { answers_.emplace_back(std::move(paths)); }
    void Cancel() { answers_.emplace_back(std::nullopt); }
    const std::vector<FileDialogRequest>& Requests() const { return requests_; }

private:
    // A single-file chooser takes the first path of an answer.
    std::deque<std::optional<std::vector<std::string>>> answers_;
    std::vector<FileDialogRequest> requests_;
};

}  // namespace kdx::viewer
