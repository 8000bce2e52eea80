// The rules of the viewer window's save that do not need the window: the
// chooser's filter of each format, the check of a typed title and the
// folder the chooser's answer names.
#pragma once

#include <string>

namespace kdx::viewer {

// The file chooser's filter for a save in `format`, with the folder and
// all-files entries; empty for a format that cannot be saved from a viewer.
std::string ViewerSaveFilter(int format);

// False for a title that is empty or blanks only, or that holds any of
// \ / : ; * ? " < > |.
bool ViewerSaveTitleAccepted(const std::string& title);

// The save folder of the chooser's folder, which ends in its separator:
// without it, except for the file system's root, which stays "/".
std::string ViewerSaveFolder(const std::string& chosen);

}  // namespace kdx::viewer
