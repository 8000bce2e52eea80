// CameraCaption.dat. The first input byte gives the number of cameras (0 to
// 64), the rest is the file. Every camera gets a scene name; every name read
// (scene or sub-folder) is not empty, at most 255 characters, and can name a
// file: no \ / : * ? " < > |, not "." or "..". Names written out read back
// the same, unless one starts with white space (which the reader skips after
// a keyword line) or fills the whole 255 characters of a line (the reader
// then stops before the line end and takes it as the next, empty, line), as
// the file has always been read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "viewer/camera/camera_caption_file.h"

namespace {

void CheckName(const std::string& name) {
    KDX_FUZZ_CHECK(!name.empty());
    KDX_FUZZ_CHECK(name.size() <= 255);
    KDX_FUZZ_CHECK(name.find_first_of("\\/:*?\"<>|") == std::string::npos);
    KDX_FUZZ_CHECK(name != "." && name != "..");
    KDX_FUZZ_CHECK(name.find_first_of("\r\n") == std::string::npos);
}

// Names whose line does not read back as itself.
bool ChangesOnReading(const std::vector<std::string>& names) {
    for (const std::string& n : names) {
        if (n.size() >= 255) return true;
        if (!n.empty() && (n[0] == ' ' || n[0] == '\t' || n[0] == '\v' || n[0] == '\f')) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    int cameras = data[0] % 65;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    kdx::viewer::CameraCaptions captions = kdx::viewer::ParseCameraCaptions(text, cameras);
    KDX_FUZZ_CHECK(captions.sceneNames.size() == static_cast<size_t>(cameras));
    KDX_FUZZ_CHECK(captions.subFolders.size() <= static_cast<size_t>(cameras));
    for (const std::string& name : captions.sceneNames) CheckName(name);
    for (const std::string& name : captions.subFolders) CheckName(name);

    if (cameras > 0 && !ChangesOnReading(captions.sceneNames) && !ChangesOnReading(captions.subFolders)) {
        kdx::viewer::CameraCaptions back =
            kdx::viewer::ParseCameraCaptions(kdx::viewer::FormatCameraCaptions(captions, cameras), cameras);
        KDX_FUZZ_CHECK(back.sceneNames == captions.sceneNames);
        for (size_t i = 0; i < captions.subFolders.size(); ++i) KDX_FUZZ_CHECK(back.subFolders[i] == captions.subFolders[i]);
        KDX_FUZZ_CHECK(back.subFolders.size() == static_cast<size_t>(cameras));
    }
    return 0;
}
