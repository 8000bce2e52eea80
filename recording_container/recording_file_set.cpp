#include "recording_container/recording_file_set.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_set>

#include "camera_control/files/cih.h"
#include "recording_container/cih_picture_names.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSequenceExtensions[] = {".bmp", ".tif", ".jpg",  ".raw", ".pbm",
                                               ".pgm", ".ppm", ".raww", ".png", ".qtif"};
// Header, side files and palette of a recording or of a part.
constexpr const char* kHeaderAndSideExtensions[] = {".cih", ".trv", ".irg", ".pal"};
// The last part number of a divided AVI.
constexpr int kLastAviPart = 100;

using NameSet = std::unordered_set<std::string>;

bool AnyOf(std::string_view text, const char* const* list, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (text == list[i]) return true;
    return false;
}

// "-" and the part number as a divided save writes it: two digits, "100"
// for the last part.
bool IsAviPartNumber(std::string_view number) {
    if (number == "-100") return true;
    return number.size() == 3 && number[0] == '-' && number[1] >= '0' && number[1] <= '9' && number[2] >= '0' &&
           number[2] <= '9';
}

std::string AviPartBase(const std::string& title, int part) {
    char number[16];
    std::snprintf(number, sizeof number, "-%02d", part);
    return title + number;
}

// A name a recording of `title` can have.
bool RecordingMayHold(const std::string& title, const std::string& name) {
    if (name.size() <= title.size() || name.compare(0, title.size(), title) != 0) return false;
    const std::string_view rest = std::string_view(name).substr(title.size());
    const size_t dot = rest.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view number = rest.substr(0, dot);
    const std::string_view extension = rest.substr(dot);
    const bool headerOrSide = AnyOf(extension, kHeaderAndSideExtensions, std::size(kHeaderAndSideExtensions));
    if (number.empty() || IsAviPartNumber(number)) return headerOrSide || extension == ".avi";
    int64_t picture = 0;
    return AnyOf(extension, kSequenceExtensions, std::size(kSequenceExtensions)) &&
           PictureNumberOf(rest, "", extension, &picture);
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// The names in `folder` that begin with `title`, folders left out: one
// pass over the folder, so every later count is bounded by what it holds.
NameSet NamesOfTitle(const fs::path& folder, const std::string& title) {
    NameSet names;
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name(entry->d_name);
        if (name.size() <= title.size() || name.compare(0, title.size(), title) != 0) continue;
        bool folderEntry = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            folderEntry = ::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                          S_ISDIR(st.st_mode);
        }
        if (!folderEntry) names.emplace(name);
    }
    return names;
}

// The names of `reading` that are files of `folder` itself.
NameSet NamesReadIn(const fs::path& folder, const std::vector<std::string>& reading) {
    NameSet names;
    struct stat here {};
    if (reading.empty() || ::stat(folder.c_str(), &here) != 0) return names;
    std::map<std::string, bool> sameFolder;
    for (const std::string& file : reading) {
        const fs::path path(file);
        const std::string parent = path.has_parent_path() ? path.parent_path().string() : std::string(".");
        auto [at, added] = sameFolder.emplace(parent, false);
        if (added) {
            struct stat st {};
            at->second = ::stat(parent.c_str(), &st) == 0 && st.st_dev == here.st_dev && st.st_ino == here.st_ino;
        }
        if (at->second) names.insert(path.filename().string());
    }
    return names;
}

// The files of the earlier recording of a title, as its headers name them.
class EarlierRecording {
public:
    EarlierRecording(const fs::path& folder, const NameSet& listed) : folder_(folder), listed_(listed) {}

    // The recording whose header is `base`.cih, with the files it names;
    // false when there is no such header or (for a part of a divided AVI)
    // it describes no AVI.
    bool Add(const std::string& base, bool part) {
        const std::string header = base + ".cih";
        if (!listed_.count(header)) return false;
        CAMERAINFOHEADER h;
        if (!CihFileLoad((folder_ / header).c_str(), &h)) return false;
        if (part && h.fileFormat != CIH_FORMAT_AVI) return false;
        names_.insert(header);
        if (h.fileFormat == CIH_FORMAT_AVI) {
            Listed(base + ".avi");
        } else if (const char* extension = CihPictureExtension(h)) {
            AddPictures(h, base, std::string(".") + extension);
        }
        if (h.trvaMode == CIH_TRVA_FILE) Side(h.trvaFileName, base + ".trv");
        if (h.irigMode == CIH_IRIG_FILE) Side(h.irigFileName, base + ".irg");
        if (h.paletteMode != CIH_PALETTE_NONE) Side(h.paletteFileName, base + ".pal");
        return true;
    }

    NameSet Take() { return std::move(names_); }

private:
    // The pictures the header numbers that are there: the folder's names
    // are matched against the numbering, so a header's frame count never
    // decides how many names are made.
    void AddPictures(const CAMERAINFOHEADER& h, const std::string& base, const std::string& suffix) {
        int first = 0;
        if (h.totalFrame <= 0 || !CihFirstPictureNumber(h, &first)) return;
        for (const std::string& name : listed_) {
            int64_t number = 0;
            if (!PictureNumberOf(name, base, suffix, &number)) continue;
            const int64_t index = PictureIndexOfNumber(number, first);
            if (index >= 0 && index < h.totalFrame) names_.insert(name);
        }
    }

    // A side file the header names: by its file name only, as a load reads
    // it, and only under the recording's own name.
    void Side(const char* text, const std::string& expected) {
        const std::string named(text, ::strnlen(text, kCihTextLength));
        if (fs::path(named).filename().string() == expected) Listed(expected);
    }

    void Listed(const std::string& name) {
        if (listed_.count(name)) names_.insert(name);
    }

    fs::path folder_;
    const NameSet& listed_;
    NameSet names_;
};

NameSet EarlierRecordingNames(const fs::path& folder, const std::string& title,
                              const std::vector<std::string>& reading, const NameSet& listed) {
    EarlierRecording earlier(folder, listed);
    earlier.Add(title, false);
    for (int part = 0; part <= kLastAviPart && earlier.Add(AviPartBase(title, part), true); ++part) {
    }
    NameSet names = earlier.Take();
    for (const std::string& read : NamesReadIn(folder, reading)) names.erase(read);
    return names;
}

}  // namespace

const kdx::FileSetKind& RecordingSetKind() {
    static const kdx::FileSetKind kind{"recording", RecordingMayHold};
    return kind;
}

kdx::FileSetRule RecordingFileSet(const fs::path& folder, const std::string& title,
                                  const std::vector<std::string>& reading) {
    auto names = std::make_shared<const NameSet>(
        EarlierRecordingNames(folder, title, reading, NamesOfTitle(folder, title)));
    kdx::FileSetRule rule;
    rule.belongs = [names](const std::string& name) { return names->count(name) != 0; };
    rule.isHeader = [](const std::string& name) {
        return name.size() > 4 && name.compare(name.size() - 4, 4, ".cih") == 0;
    };
    return rule;
}

bool SaveReplacesFiles(const fs::path& folder, const std::string& title, const std::vector<std::string>& reading,
                       const SaveTargets& targets) {
    const NameSet listed = NamesOfTitle(folder, title);
    if (listed.empty()) return false;
    if (!EarlierRecordingNames(folder, title, reading, listed).empty()) return true;
    for (const std::string& name : targets.names)
        if (listed.count(name)) return true;
    // The save numbers its pictures on from its first number, 1 after -1.
    const int first = targets.firstNumber == 0 ? 1 : targets.firstNumber;
    for (const std::string& name : listed) {
        int64_t number = 0;
        if (targets.pictures > 0 && !targets.extension.empty() &&
            PictureNumberOf(name, title, targets.extension, &number)) {
            const int64_t index = PictureIndexOfNumber(number, first);
            if (index >= 0 && index < targets.pictures) return true;
        }
        if (targets.parts) {
            const std::string_view rest = std::string_view(name).substr(title.size());
            const size_t dot = rest.rfind('.');
            if (dot != std::string_view::npos && IsAviPartNumber(rest.substr(0, dot)) &&
                (rest.substr(dot) == ".avi" || rest.substr(dot) == ".cih" || rest.substr(dot) == ".trv" ||
                 rest.substr(dot) == ".irg"))
                return true;
        }
    }
    return false;
}

bool IsSaveTitle(const std::string& title) {
    return title.find('/') == std::string::npos && title != "." && title != ".." && title.rfind(".kdx-", 0) != 0;
}
