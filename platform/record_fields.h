// The fields of the small records the platform keeps on the disk (staging
// marks, journals, lock files): NUL-terminated texts, numbers among them
// written by std::to_chars and read back only when the whole field is such
// a number.
#pragma once

#include <charconv>
#include <string>
#include <vector>

namespace kdx {

template <typename Number>
bool ParseDecimal(const std::string& text, Number& value) {
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && at == end && !text.empty();
}

template <typename Number>
std::string DecimalText(Number value) {
    char digits[32];
    const auto [at, ec] = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, ec == std::errc() ? at : digits);
}

// The NUL-terminated fields of `text`, appended to `fields`; false when it
// does not end in NUL.
inline bool SplitFields(const std::string& text, std::vector<std::string>& fields) {
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\0', at);
        if (end == std::string::npos) return false;
        fields.emplace_back(text, at, end - at);
        at = end + 1;
    }
    return true;
}

}  // namespace kdx
