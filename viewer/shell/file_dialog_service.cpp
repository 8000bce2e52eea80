#include "viewer/shell/file_dialog_service.h"

namespace kdx::viewer {

std::optional<std::vector<std::string>> ScriptedFileDialogs::ChooseFiles(const FileDialogRequest& request) {
    requests_.push_back(request);
    if (answers_.empty()) return std::nullopt;
    // The answer is taken over whole, a cancel (no files) as well.
    std::optional<std::vector<std::string>> answer;
    answer.swap(answers_.front());
    answers_.pop_front();
    return answer;
}

std::optional<std::string> ScriptedFileDialogs::Choose(const FileDialogRequest& request) {
    const std::optional<std::vector<std::string>> answer = ChooseFiles(request);
    if (!answer || answer->empty()) return std::nullopt;
    return answer->front();
}

}  // namespace kdx::viewer
