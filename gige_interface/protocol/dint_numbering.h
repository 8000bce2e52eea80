// Sequence and block numbers are 16-bit and never 0: advancing 65535 gives
// 1, and a window bound that wraps past 65535 skips 0 as well.
#pragma once

#include <cstdint>

namespace kdx::dint {

inline uint16_t NextNumber(uint16_t n) { return n == 0xFFFF ? 1 : static_cast<uint16_t>(n + 1); }

// The bound plus `amount`; one more when the 16-bit sum wrapped.
inline uint16_t AddToBound(uint16_t bound, uint16_t amount) {
    uint16_t sum = static_cast<uint16_t>(bound + amount);
    if (sum < amount) ++sum;
    return sum;
}

}  // namespace kdx::dint
