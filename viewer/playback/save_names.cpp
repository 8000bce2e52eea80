// The folder and file names of a saved recording: the base name from the
// camera number, the scene name and the first free sequence number, and the
// optional sub-folder, found by probing the disk.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "viewer/playback/save_engine.h"

namespace kdx::viewer {
namespace {

namespace fs = std::filesystem;

std::string Printf(const char* format, auto... args) {
    const int n = std::snprintf(nullptr, 0, format, args...);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, args...);
    out.resize(static_cast<size_t>(n));
    return out;
}

// Scene and sub-folder names come from recordings, files and the camera
// window: they name one entry of the save folder, never a path, so a
// separator in them becomes '_'.
std::string NameComponent(const std::string& text) {
    std::string out = text;
    for (char& ch : out)
        if (ch == '/') ch = '_';
    return out;
}

// A sub-folder that would leave the save folder.
bool LeavesFolder(const std::string& subfolder) { return subfolder == "." || subfolder == ".."; }

enum class Probe { Created, Exists, Denied, Failed };

// Makes the folder and removes it again at once when that worked.
Probe ProbeFolder(const fs::path& path) {
    std::error_code ec;
    if (fs::create_directory(path, ec)) {
        fs::remove(path, ec);
        return Probe::Created;
    }
    if (!ec || ec == std::errc::file_exists) return Probe::Exists;
    if (ec == std::errc::permission_denied) return Probe::Denied;
    return Probe::Failed;
}

bool Readable(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return in.is_open();
}

std::string BaseName(bool withScene, const std::string& scene, int camera, int sequence) {
    return withScene ? Printf("%s_C%03dS%04d", scene.c_str(), camera, sequence)
                     : Printf("C%03dS%04d", camera, sequence);
}

// The first sequence number whose first image (for AVI the AVI file) and
// header are both missing from `dir`; the base name, or false past 9999.
bool SearchFreeName(const fs::path& dir, bool withScene, const std::string& scene, int camera, int format,
                    const std::string& extension, std::string& base) {
    for (int s = 1; s <= kMaxSaveSequence; ++s) {
        const std::string candidate = BaseName(withScene, scene, camera, s);
        const std::string first =
            format == kFormatAvi ? candidate + extension : candidate + Printf("%06d", 1) + extension;
        if (!Readable(dir / first) && !Readable(dir / (candidate + ".cih"))) {
            base = candidate;
            return true;
        }
    }
    return false;
}

// The base name inside `dir`: the scene name alone, or "C%03dS%04d" /
// "%s_C%03dS%04d" with the first free number.
void BaseInFolder(const SaveNameRules& rules, const fs::path& dir, const std::string& scene, int camera,
                  int format, const std::string& extension, SaveNames& names) {
    if (rules.captionAddOnFilename && !rules.filenameAddSequence) {
        names.base = scene;
        return;
    }
    if (!SearchFreeName(dir, rules.captionAddOnFilename, scene, camera, format, extension, names.base))
        names.error = true;
}

// Tries candidate sub-folders with s = 1, 2, ...: the first one that can be
// made is taken; an existing or denied one moves s on.
bool SearchFreeSubfolder(const fs::path& folder, auto candidateOf, std::string& subfolder, int& sequence) {
    for (int s = 1; s <= kMaxSaveSequence; ++s) {
        const std::string candidate = candidateOf(s);
        if (LeavesFolder(candidate)) return false;
        switch (ProbeFolder(folder / candidate)) {
            case Probe::Created:
                subfolder = candidate;
                sequence = s;
                return true;
            case Probe::Exists:
            case Probe::Denied: break;
            case Probe::Failed: return false;
        }
    }
    return false;
}

}  // namespace

SaveNameRules SaveNameRules::FromSettings(const KdxSettings& settings) {
    SaveNameRules r;
    r.createSubfolder = settings.CreateSubfolder != 0;
    r.subfolderSameAsFilename = settings.SubfolderSameAsFilename != 0;
    r.subfolderAddSequence = settings.SubfolderAddSequenceNumber != 0;
    r.filenameAddSequence = settings.FilenameAddSequenceNumber != 0;
    r.captionAddOnFilename = settings.CaptionAddOnFilename != 0;
    return r;
}

std::string WaveDataFileName(const std::string& base) { return base + ".wvd"; }

SaveNames ComposeSaveNames(const SaveNameRules& rules, const std::string& folderText, const std::string& sceneName,
                           const std::string& cameraCaption, int camera, int format, const std::string& extension) {
    SaveNames names;
    const fs::path folder(folderText);
    const std::string scene = NameComponent(sceneName);
    const std::string caption = NameComponent(cameraCaption);

    if (!rules.createSubfolder) {
        BaseInFolder(rules, folder, scene, camera, format, extension, names);
        return names;
    }

    if (rules.subfolderSameAsFilename) {
        // The sub-folder is named like the files.
        if (rules.captionAddOnFilename && !rules.filenameAddSequence) {
            names.subfolder = names.base = scene;
            const Probe p = LeavesFolder(scene) ? Probe::Failed : ProbeFolder(folder / scene);
            names.error = p == Probe::Failed;
            return names;
        }
        int s = 0;
        if (!SearchFreeSubfolder(
                folder, [&](int n) { return BaseName(rules.captionAddOnFilename, scene, camera, n); },
                names.subfolder, s)) {
            names.error = true;
            return names;
        }
        names.base = names.subfolder;
        return names;
    }

    if (!rules.subfolderAddSequence && !caption.empty()) {
        // The camera's own sub-folder, shared by its saves.
        names.subfolder = caption;
        if (LeavesFolder(caption) || ProbeFolder(folder / caption) == Probe::Failed) names.error = true;
        BaseInFolder(rules, folder / caption, scene, camera, format, extension, names);
        return names;
    }

    // A new numbered sub-folder; the files in it need no search.
    int s = 0;
    if (!SearchFreeSubfolder(
            folder,
            [&](int n) { return caption.empty() ? Printf("S%04d", n) : Printf("%s_S%04d", caption.c_str(), n); },
            names.subfolder, s)) {
        names.error = true;
        return names;
    }
    if (rules.captionAddOnFilename && !rules.filenameAddSequence)
        names.base = scene;
    else
        names.base = BaseName(rules.captionAddOnFilename, scene, camera, 1);
    return names;
}

}  // namespace kdx::viewer
