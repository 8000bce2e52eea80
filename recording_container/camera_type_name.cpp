// The camera kind that a camera type text (such as a recording header's
// camera type) names: the first model name found anywhere in the text
// decides, then its colour mark must follow.
#include <cstring>
#include <string_view>

#include "recording_container/zvc_data.h"

namespace {

// Where the colour mark is searched from.
enum class MarkFrom { kEndOfName, kLastCharOfName, kPosition11, kNone };

struct ModelRow {
    const char* names[2];
    const char* mark;
    MarkFrom from;
    uint32_t code;
};

// Longer names come before the names they start with.
constexpr ModelRow kModels[] = {
    {{"QUILLOX-ORX VT", nullptr}, "KC", MarkFrom::kEndOfName, 34},
    {{"QUILLOX-RUR", "QUILLOX-ORX"}, "KC", MarkFrom::kEndOfName, 20},
    {{"QUILLOX-LYN", "QUILLOX-Brenta512"}, "KC", MarkFrom::kPosition11, 22},
    {{"QUILLOX-brenta1024", nullptr}, "C", MarkFrom::kLastCharOfName, 0x100000B},
    {{"QUILLOX-NET", nullptr}, nullptr, MarkFrom::kNone, 0x100464E},
    {{"QUILLOX-brentaSE", nullptr}, "C", MarkFrom::kEndOfName, 0x100000A},
    {{"QUILLOX-PCI R2", nullptr}, "C", MarkFrom::kLastCharOfName, 17},
    {{"QUILLOX-PCI", nullptr}, "C", MarkFrom::kLastCharOfName, 0x1FF000A},
    {{"QUILLOX-X TauPCI", nullptr}, "C", MarkFrom::kLastCharOfName, 0x1FF000B},
    {{"QUILLOX-RhoPCI", nullptr}, "C", MarkFrom::kLastCharOfName, 18},
    {{"QUILLOX-SigPCI", nullptr}, "C", MarkFrom::kLastCharOfName, 42},
};

}  // namespace

uint32_t CZvcData::ConvertCameraNameToCameraType(const char* name) {
    if (!name) return 0;
    const std::string_view text(name);
    for (const ModelRow& row : kModels) {
        for (const char* model : row.names) {
            if (!model) continue;
            const size_t at = text.find(model);
            if (at == std::string_view::npos) continue;
            if (row.from == MarkFrom::kNone) return row.code;
            const size_t length = std::strlen(model);
            size_t from = at + length;
            if (row.from == MarkFrom::kLastCharOfName) from = at + length - 1;
            if (row.from == MarkFrom::kPosition11) from = 11;
            if (from > text.size()) return 0;
            return text.find(row.mark, from) != std::string_view::npos ? row.code : 0;
        }
    }
    return 0;
}
