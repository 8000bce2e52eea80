#include "recording_container/recording_file_set.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <limits.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_set>

#include "camera_control/files/cih.h"
#include "platform/unique_fd.h"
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

// The names in the folder open as `folderFd` that begin with `title`,
// folders left out: one pass over the folder, so every later count is
// bounded by what it holds. False when the listing failed: the names are
// then only some of them.
bool NamesOfTitle(int folderFd, const std::string& title, NameSet& names) {
    return kdx::ForEachFolderEntry(folderFd, [&](const dirent& entry) {
        const std::string_view name(entry.d_name);
        if (name.size() <= title.size() || name.compare(0, title.size(), title) != 0) return;
        bool folderEntry = entry.d_type == DT_DIR;
        if (entry.d_type == DT_UNKNOWN) {
            struct stat st {};
            folderEntry = ::fstatat(folderFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode);
        }
        if (!folderEntry) names.emplace(name);
    });
}

// A recording's frames in the numbers its header counts them by: the
// displayed numbers with the 0 they skip taken back out, so the frame
// after -1 is one on from it.
int64_t FrameOrdinal(int32_t displayed) { return displayed >= 1 ? int64_t{displayed} - 1 : int64_t{displayed}; }

// True when `next` is the part of a divided AVI that follows `part`: the
// same recording (date, time and camera) and its first frame one save
// step after `part`'s last.
bool PartFollows(const CAMERAINFOHEADER& part, const CAMERAINFOHEADER& next) {
    const bool sameRecording = part.dateYear == next.dateYear && part.dateMonth == next.dateMonth &&
                               part.dateDay == next.dateDay && part.timeHour == next.timeHour &&
                               part.timeMinute == next.timeMinute && part.cameraId == next.cameraId &&
                               std::strncmp(part.cameraType, next.cameraType, kCihTextLength) == 0;
    if (!sameRecording || part.saveStep < 1 || part.saveStep != next.saveStep || part.totalFrame < 1 ||
        next.totalFrame < 1)
        return false;
    return FrameOrdinal(next.startFrame) ==
           FrameOrdinal(part.startFrame) + int64_t{part.totalFrame} * int64_t{part.saveStep};
}

// The files of the earlier recording of a title, as its headers name them.
class EarlierRecording {
public:
    EarlierRecording(int folderFd, const NameSet& listed) : folderFd_(folderFd), listed_(listed) {}

    // The header `base`.cih when it is there and reads as one.
    bool Header(const std::string& base, CAMERAINFOHEADER& h) const {
        const std::string header = base + ".cih";
        return listed_.count(header) && CihFileLoadAt(folderFd_, header.c_str(), &h);
    }

    // The recording whose header `h` is `base`.cih, with the files it names.
    void Add(const std::string& base, const CAMERAINFOHEADER& h) {
        names_.insert(base + ".cih");
        if (h.fileFormat == CIH_FORMAT_AVI) {
            Listed(base + ".avi");
        } else if (const char* extension = CihPictureExtension(h)) {
            AddPictures(h, base, std::string(".") + extension);
        }
        if (h.trvaMode == CIH_TRVA_FILE) Side(h.trvaFileName, base + ".trv");
        if (h.irigMode == CIH_IRIG_FILE) Side(h.irigFileName, base + ".irg");
        if (h.paletteMode != CIH_PALETTE_NONE) Side(h.paletteFileName, base + ".pal");
    }

    NameSet Take() { return std::move(names_); }
    // True while every file a header added names stands in the folder.
    bool Whole() const { return whole_; }

private:
    // The pictures the header numbers that are there: the folder's names
    // are matched against the numbering, so a header's frame count never
    // decides how many names are made.
    void AddPictures(const CAMERAINFOHEADER& h, const std::string& base, const std::string& suffix) {
        int first = 0;
        if (h.totalFrame <= 0 || !CihFirstPictureNumber(h, &first)) {
            whole_ = false;
            return;
        }
        int64_t found = 0;
        for (const std::string& name : listed_) {
            int64_t number = 0;
            if (!PictureNumberOf(name, base, suffix, &number)) continue;
            const int64_t index = PictureIndexOfNumber(number, first);
            if (index >= 0 && index < h.totalFrame && names_.insert(name).second) ++found;
        }
        if (found != h.totalFrame) whole_ = false;
    }

    // A side file the header names: by its file name only, as a load reads
    // it, and only under the recording's own name.
    void Side(const char* text, const std::string& expected) {
        const std::string named(text, ::strnlen(text, kCihTextLength));
        if (fs::path(named).filename().string() == expected) Listed(expected);
    }

    void Listed(const std::string& name) {
        if (listed_.count(name)) {
            names_.insert(name);
        } else {
            whole_ = false;
        }
    }

    int folderFd_;
    const NameSet& listed_;
    NameSet names_;
    bool whole_ = true;
};

// The earlier recording of `title`: the one its header title.cih names,
// or, where no title.cih stands, a divided AVI: parts title-00, title-01,
// ... of one recording, each part's frames following on from the last.
// A lone title-00, or a title-NN of another recording, is a recording of
// its own and none of the title's. Every file the header names goes,
// whatever format the new recording is saved in.
NameSet EarlierRecordingNames(int folderFd, const std::string& title, const NameSet& listed, bool* whole = nullptr) {
    EarlierRecording earlier(folderFd, listed);
    if (whole) *whole = false;
    CAMERAINFOHEADER h;
    if (listed.count(title + ".cih")) {
        if (earlier.Header(title, h)) earlier.Add(title, h);
    } else {
        std::vector<CAMERAINFOHEADER> parts;
        for (int part = 0; part <= kLastAviPart; ++part) {
            if (!earlier.Header(AviPartBase(title, part), h) || h.fileFormat != CIH_FORMAT_AVI) break;
            if (!parts.empty() && !PartFollows(parts.back(), h)) break;
            parts.push_back(h);
        }
        if (parts.size() < 2) return {};
        for (size_t part = 0; part < parts.size(); ++part)
            earlier.Add(AviPartBase(title, static_cast<int>(part)), parts[part]);
    }
    // A header that reads, and every file it names there.
    if (whole) *whole = earlier.Whole() && !listed.empty();
    return earlier.Take();
}

// Every name of `listed` a save writing `targets` into the folder writes
// over.
void AddTargetsListed(const std::string& title, const SaveTargets& targets, const NameSet& listed, NameSet& out) {
    for (const std::string& name : targets.names)
        if (listed.count(name)) out.insert(name);
    // The save numbers its pictures on from its first number, 1 after -1.
    const int first = targets.firstNumber == 0 ? 1 : targets.firstNumber;
    for (const std::string& name : listed) {
        int64_t number = 0;
        if (targets.pictures > 0 && !targets.extension.empty() &&
            PictureNumberOf(name, title, targets.extension, &number)) {
            const int64_t index = PictureIndexOfNumber(number, first);
            if (index >= 0 && index < targets.pictures) out.insert(name);
        }
        if (targets.parts) {
            const std::string_view rest = std::string_view(name).substr(title.size());
            const size_t dot = rest.rfind('.');
            if (dot != std::string_view::npos && IsAviPartNumber(rest.substr(0, dot)) &&
                (rest.substr(dot) == ".avi" || rest.substr(dot) == ".cih" || rest.substr(dot) == ".trv" ||
                 rest.substr(dot) == ".irg"))
                out.insert(name);
        }
    }
}

// The recording of `title` whose header stands whole in the folder: the
// header and every file it names; none when a file it names is missing.
std::optional<std::vector<std::string>> WholeRecording(int folderFd, const std::string& title) {
    NameSet listed;
    if (!NamesOfTitle(folderFd, title, listed)) return std::nullopt;
    bool whole = false;
    NameSet names = EarlierRecordingNames(folderFd, title, listed, &whole);
    if (!whole || names.empty()) return std::nullopt;
    return std::vector<std::string>(names.begin(), names.end());
}

}  // namespace

const kdx::FileSetKind& RecordingSetKind() {
    static const kdx::FileSetKind kind{"recording", RecordingMayHold, WholeRecording};
    return kind;
}

kdx::FileSetRule RecordingFileSet(int folderFd, const std::string& title) {
    NameSet listed;
    kdx::FileSetRule rule;
    rule.known = NamesOfTitle(folderFd, title, listed);
    auto names = std::make_shared<const NameSet>(EarlierRecordingNames(folderFd, title, listed));
    rule.belongs = [names](const std::string& name) { return names->count(name) != 0; };
    rule.isHeader = [](const std::string& name) {
        return name.size() > 4 && name.compare(name.size() - 4, 4, ".cih") == 0;
    };
    return rule;
}

std::optional<std::vector<std::string>> FilesASaveReplaces(int folderFd, const std::string& title,
                                                           const SaveTargets& targets) {
    NameSet listed;
    if (!NamesOfTitle(folderFd, title, listed)) return std::nullopt;
    NameSet going = EarlierRecordingNames(folderFd, title, listed);
    AddTargetsListed(title, targets, listed, going);
    std::vector<std::string> names(going.begin(), going.end());
    std::sort(names.begin(), names.end());
    return names;
}

bool SaveNamesFit(const std::string& title, const SaveTargets& targets) {
    size_t longest = 0;
    for (const std::string& name : targets.names) longest = std::max(longest, name.size());
    // Header, side files and palette beside the pictures or parts.
    const size_t side = title.size() + 4;
    if (targets.pictures > 0) {
        // The widest numbers of the run, 0 skipped: its first and last.
        const int64_t first = targets.firstNumber == 0 ? 1 : targets.firstNumber;
        int64_t last = first + targets.pictures - 1;
        if (first < 0 && last >= 0) ++last;
        for (const int64_t number : {first, last}) {
            char digits[32];
            std::snprintf(digits, sizeof digits, "%06lld", static_cast<long long>(number));
            longest = std::max(longest, title.size() + std::strlen(digits) + targets.extension.size());
        }
        longest = std::max(longest, side);
    }
    // The parts of a divided AVI: title-00 up to title-100, each with its
    // header and side files; part 100 only for a save that fills parts
    // 00 to 99 (where that is not known, one of more frames than parts 00
    // to 99 can take one each).
    if (targets.parts) {
        int64_t parts = DividedAviParts(targets.frames, targets.frameBytes, targets.border);
        if (parts == 0) parts = targets.frames > 0 ? targets.frames : kLastAviPart + 1;
        longest = std::max(longest, title.size() + std::strlen(parts > kLastAviPart ? "-100.avi" : "-00.avi"));
    }
    return longest <= NAME_MAX;
}

int64_t DividedAviParts(int64_t frames, int64_t frameBytes, int64_t border) {
    if (frames <= 0 || frameBytes <= 0 || border <= 0) return 0;
    // A part holds n frames when it is not full after n - 1 of them and is
    // after n: AviPartFull(room + n x bytes, bytes, border) first holds at
    // n = (border - room) / bytes, one frame at least.
    const int64_t perPart = std::max<int64_t>(1, (border - kAviPartHeaderRoom) / frameBytes);
    return (frames + perPart - 1) / perPart;
}
