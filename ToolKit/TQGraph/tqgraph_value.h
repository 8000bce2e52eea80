// How the sources turn physical values into the toolkit's integers:
// hundredths, truncated toward zero, and the built-in test signals.
#pragma once

#include <cmath>
#include <limits>

#include "ToolKit/TQGraph/tqgraph_types.h"

// The test signals' angle factor, 1 / 3.14.
constexpr double kTQGraphTestSignalFactor = 1.0 / 3.14;

// value = trunc(x x 100) in the value's own precision; 1 for a value that
// is no number. Values beyond the int range are held at its ends.
template <typename Real>
int TQGraphHundredths(Real x, int* value) {
    if (std::isnan(x)) return TQGRAPH_FAILED;
    const Real scaled = x * Real(100);
    if (scaled >= Real(std::numeric_limits<int>::max())) {
        *value = std::numeric_limits<int>::max();
    } else if (scaled <= Real(std::numeric_limits<int>::min())) {
        *value = std::numeric_limits<int>::min();
    } else {
        *value = static_cast<int>(scaled);
    }
    return TQGRAPH_OK;
}

// Truncation toward zero, held inside the int range (0 for no number).
inline int TQGraphTruncToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// A 64-bit intermediate held inside the int range.
inline int TQGraphClampToInt(long long v) {
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}
