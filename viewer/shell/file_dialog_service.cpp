#include "viewer/shell/file_dialog_service.h"

namespace kdx::viewer {

std::optional<std::string> ScriptedFileDialogs::Choose(const FileDialogRequest& request) {
    requests_.push_back(request);
    if (answers_.empty()) return std::nullopt;
    auto answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

}  // namespace kdx::viewer
