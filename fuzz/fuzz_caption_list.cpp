// CaptionList.dat, read from a file as the caption editor reads it. Whatever
// the file holds: at most 99 captions, no ID or caption over 255
// characters, no caption holding a character that cannot be part of a file
// name; the list written back reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "viewer/shell/caption_list_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kdx::fuzz::TempFile file(data, size);
    const auto list = kdx::viewer::ReadCaptionList(file.Path());
    KDX_FUZZ_CHECK(list.size() <= static_cast<size_t>(kdx::viewer::kMaxCaptions));
    for (const auto& entry : list) {
        KDX_FUZZ_CHECK(entry.id.size() <= kdx::viewer::kMaxCaptionFieldLength);
        KDX_FUZZ_CHECK(entry.caption.size() <= kdx::viewer::kMaxCaptionFieldLength);
        KDX_FUZZ_CHECK(!kdx::viewer::HasForbiddenCaptionChar(entry.caption));
        KDX_FUZZ_CHECK(entry.caption.find_first_of("\r\n") == std::string::npos);
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    KDX_FUZZ_CHECK(kdx::viewer::ParseCaptionList(text) == list);
    // Written and read again, the list is the same, unless the first ID is
    // empty or starts with a blank: the header's line end takes those.
    const auto again = kdx::viewer::ParseCaptionList(kdx::viewer::FormatCaptionList(list));
    const bool firstIdKept = list.empty() || (!list[0].id.empty() && list[0].id.find_first_of(" \t\v\f") != 0);
    if (firstIdKept) KDX_FUZZ_CHECK(again == list);
    KDX_FUZZ_CHECK(again.size() <= list.size());
    return 0;
}
