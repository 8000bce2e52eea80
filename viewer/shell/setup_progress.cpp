/*
 * Turns a position within a range into a percentage text and remembers the last one, so a caller
 * can redraw only on a change.
 */
#include "viewer/shell/setup_progress.h"

#include <cstdint>
#include <cstdio>

namespace kdx::viewer {

std::string ProgressPercentText(int pos, int lower, int upper) {
    // 64 bits keep the differences and the product by 100 from overflowing for any int arguments.
    int64_t percent = 0;
    if (upper != lower)
        percent = (int64_t{pos} - lower) * 100 / (int64_t{upper} - lower);
    if (percent != 100) percent %= 100;
    char text[32];
    std::snprintf(text, sizeof text, "%lld%c", static_cast<long long>(percent), '%');
    return text;
}

int SetupProgressState::SetPos(int pos, bool* textChanged) {
    int previous = pos_;
    pos_ = pos;
    std::string text = ProgressPercentText(pos, lower_, upper_);
    // The first call always reports a change, since the initial " 0 %" has spaces that the built
    // text lacks.
    bool changed = text != percentText_;
    if (changed) percentText_ = std::move(text);
    if (textChanged) *textChanged = changed;
    return previous;
}

}  // namespace kdx::viewer
