#include "recording_container/recording_file_set.h"

#include <sys/stat.h>

#include <cctype>
#include <cstddef>
#include <iterator>
#include <string_view>

namespace {

constexpr const char* kSequenceExtensions[] = {".bmp", ".tif", ".jpg",  ".raw", ".pbm",
                                               ".pgm", ".ppm", ".raww", ".png", ".qtif"};
constexpr const char* kSideExtensions[] = {".cih", ".trv", ".irg"};

bool OneOf(std::string_view text, const char* const* list, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (text == list[i]) return true;
    return false;
}

// Leading digits of `text`.
size_t Digits(std::string_view text) {
    size_t n = 0;
    while (n < text.size() && std::isdigit(static_cast<unsigned char>(text[n]))) ++n;
    return n;
}

// A sequence number as "%06d" writes it: six places with the sign, more
// only for a number that needs them (then without a leading zero).
bool IsPictureNumber(std::string_view number) {
    const bool negative = !number.empty() && number[0] == '-';
    if (negative) number.remove_prefix(1);
    const size_t places = negative ? 5 : 6;
    return !number.empty() && Digits(number) == number.size() &&
           (number.size() == places || (number.size() > places && number[0] != '0'));
}

// A part number of a divided AVI: "-" and two digits, three from part 100.
bool IsPartNumber(std::string_view number) {
    return (number.size() == 3 || number.size() == 4) && number[0] == '-' && Digits(number.substr(1)) == number.size() - 1;
}

bool Exists(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A name a recording of `title` can have, part numbers included.
bool MayHold(const std::string& title, const std::string& name, bool divided) {
    if (name.size() <= title.size() || name.compare(0, title.size(), title) != 0) return false;
    const std::string_view rest = std::string_view(name).substr(title.size());
    const size_t dot = rest.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view number = rest.substr(0, dot);
    const std::string_view extension = rest.substr(dot);
    if (number.empty())
        return OneOf(extension, kSideExtensions, std::size(kSideExtensions)) || extension == ".pal" ||
               extension == ".avi";
    if (divided && IsPartNumber(number))
        return OneOf(extension, kSideExtensions, std::size(kSideExtensions)) || extension == ".avi";
    return IsPictureNumber(number) && OneOf(extension, kSequenceExtensions, std::size(kSequenceExtensions));
}

}  // namespace

const kdx::FileSetKind& RecordingSetKind() {
    static const kdx::FileSetKind kind{
        "recording", [](const std::string& title, const std::string& name) { return MayHold(title, name, true); }};
    return kind;
}

kdx::FileSetRule RecordingFileSet(const std::filesystem::path& folder, const std::string& title) {
    // Parts only count when the folder holds part 00 of the title: a
    // recording of its own called title-01 stays.
    const bool divided = Exists(folder / (title + "-00.avi")) || Exists(folder / (title + "-00.cih"));
    kdx::FileSetRule rule;
    rule.belongs = [title, divided](const std::string& name) { return MayHold(title, name, divided); };
    rule.isHeader = [](const std::string& name) {
        return name.size() > 4 && name.compare(name.size() - 4, 4, ".cih") == 0;
    };
    return rule;
}
