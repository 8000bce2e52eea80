/*
 * Turns the caption text into two lists of names, one entry per camera, and back again. The parser
 * fills both lists with default names first and only then lets lines of the text replace them, so
 * text that is empty, cut short or wrongly headed still gives a complete result. Names are checked
 * for forbidden characters on the way in, while the formatter writes them as they stand. The two
 * file functions only add loading and replacing the file around this text work.
 */
#include "viewer/camera/camera_caption_file.h"

#include <algorithm>
#include <cstdio>

#include "platform/replace_file.h"
#include "viewer/shell/text_scan.h"

namespace kdx::viewer {

namespace {

constexpr size_t kLineLimit = 255;
constexpr int kMaxSceneNames = 99;

}  // namespace

// Pads to at least three digits: camera 7 gives "cam007".
std::string DefaultCameraName(int camera) {
    char name[32];
    std::snprintf(name, sizeof name, "cam%03d", camera);
    return name;
}

// An empty name passes unchanged, so the parser tests for empty lines before it calls this. "a/b"
// for camera 2 becomes "cam002".
std::string SafeCaptionName(const std::string& name, int camera) {
    if (name == "." || name == ".." || name.find_first_of("\\/:*?\"<>|") != std::string::npos)
        return DefaultCameraName(camera);
    return name;
}

CameraCaptions ParseCameraCaptions(const std::string& text, int cameraCount) {
    CameraCaptions captions;
    cameraCount = std::max(cameraCount, 0);
    for (int camera = 1; camera <= cameraCount; ++camera) {
        captions.sceneNames.push_back(DefaultCameraName(camera));
        captions.subFolders.push_back(DefaultCameraName(camera));
    }

    TextScanner scan(text);
    auto keyword = scan.Word();
    auto count = scan.Int();
    if (keyword != "CameraCaption" || !count || *count <= 0) return captions;
    // The names start on the next line; an empty line is a camera's entry
    // (its default name), not space to skip.
    scan.Line(kLineLimit);
    // The smallest of the three limits keeps the index inside sceneNames: a count of 5 with 2
    // cameras reads 2 lines.
    int scenes = std::min({*count, kMaxSceneNames, cameraCount});
    for (int camera = 1; camera <= scenes; ++camera) {
        std::string line = scan.Line(kLineLimit);
        if (!line.empty()) captions.sceneNames[static_cast<size_t>(camera - 1)] = SafeCaptionName(line, camera);
    }

    auto subKeyword = scan.Word();
    auto subCount = scan.Int();
    if (subKeyword != "SubFolderName" || !subCount || *subCount <= 0) return captions;
    scan.Line(kLineLimit);
    // Each camera's name stays in its own place: a cleared one takes the
    // camera's default name and moves no later name to another camera.
    for (int camera = 1; camera <= cameraCount && camera <= *subCount; ++camera) {
        const std::string name = scan.Line(kLineLimit);
        if (!name.empty()) captions.subFolders[static_cast<size_t>(camera - 1)] = SafeCaptionName(name, camera);
    }
    return captions;
}

CameraCaptions ReadCameraCaptionFile(const std::string& path, int cameraCount) {
    // A file that cannot be loaded is parsed as empty text, which fails the keyword test and
    // leaves the default names.
    auto text = TextScanner::LoadFile(path);
    return ParseCameraCaptions(text ? *text : std::string(), cameraCount);
}

std::string FormatCameraCaptions(const CameraCaptions& captions, int cameraCount) {
    cameraCount = std::max(cameraCount, 0);
    std::string text = "CameraCaption\t" + std::to_string(cameraCount) + "\r\n";
    for (int camera = 1; camera <= cameraCount; ++camera) {
        size_t i = static_cast<size_t>(camera - 1);
        // A list shorter than cameraCount is filled up with default names, so the number of lines
        // matches the count written above them.
        text += (i < captions.sceneNames.size() ? captions.sceneNames[i] : DefaultCameraName(camera)) + "\r\n";
    }
    text += "SubFolderName\t" + std::to_string(cameraCount) + "\r\n";
    for (int camera = 1; camera <= cameraCount; ++camera) {
        size_t i = static_cast<size_t>(camera - 1);
        text += (i < captions.subFolders.size() ? captions.subFolders[i] : DefaultCameraName(camera)) + "\r\n";
    }
    return text;
}

bool WriteCameraCaptionFile(const std::string& path, const CameraCaptions& captions, int cameraCount) {
    std::string text = FormatCameraCaptions(captions, cameraCount);
    return ReplaceFileContents(path, text.data(), text.size());
}

}  // namespace kdx::viewer
