// CameraCaption.dat in the application directory: each camera's scene name
// and the name of its save sub-folder.
//   CameraCaption<TAB>count
//   count scene names, one a line
//   SubFolderName<TAB>count
//   count sub-folder names, one a line
// Both kinds of name end up in the names of saved files and folders, so a
// name read from the file that holds \ / : * ? " < > | or is "." or ".." is
// replaced by the camera's default name "cam%03d".
#pragma once

#include <string>
#include <vector>

namespace kdx::viewer {

struct CameraCaptions {
    std::vector<std::string> sceneNames;  // one per camera, 1..count
    std::vector<std::string> subFolders;  // the sub-folder names; written files may hold fewer
};

// "cam%03d" of the camera number.
std::string DefaultCameraName(int camera);
// The name itself, or the camera's default name when it cannot name a file.
std::string SafeCaptionName(const std::string& name, int camera);

// Every camera gets its default scene and sub-folder name, then the file
// (when it opens and starts with the keyword "CameraCaption") replaces them:
// up to min(count, 99, cameras) scene names, a non-empty line replacing the
// default; then, after "SubFolderName" with a count above 0, one line per
// camera within the count, an empty line (or none) leaving that camera its
// default name.
CameraCaptions ReadCameraCaptionFile(const std::string& path, int cameraCount);
CameraCaptions ParseCameraCaptions(const std::string& text, int cameraCount);

// The file's text for `cameraCount` cameras (CR LF line ends); a camera
// beyond the sub-folder list gets its default name.
std::string FormatCameraCaptions(const CameraCaptions& captions, int cameraCount);
// Writes the file; false when it cannot be written (callers ignore it).
bool WriteCameraCaptionFile(const std::string& path, const CameraCaptions& captions, int cameraCount);

}  // namespace kdx::viewer
