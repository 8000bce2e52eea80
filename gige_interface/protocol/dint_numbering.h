// Sequence and block numbers are 16-bit and never 0: advancing 65535 gives
// 1, and a window bound that wraps past 65535 skips 0 as well.
#pragma once

#include <cstdint>

namespace kdx::dint {

inline uint16_t NextNumber(uint16_t n) { return n == 0xFFFF ? 1 : static_cast<uint16_t>(n + 1); }

// The number before n: before 1 comes 65535.
inline uint16_t PreviousNumber(uint16_t n) { return n <= 1 ? 0xFFFF : static_cast<uint16_t>(n - 1); }

// True when n lies behind `expected` on the ring of numbers 1..65535 (at
// most half the ring back), so a late datagram is told from one after the
// wrap.
inline bool BehindNumber(uint16_t n, uint16_t expected) {
    if (n == 0 || n == expected) return false;
    const int ring = 0xFFFF;
    const int back = ((expected - 1) - (n - 1) + ring) % ring;
    return back > 0 && back < ring / 2;
}

// True when n lies in low..high; a range with low > high has wrapped past
// 65535 and holds low..65535 and 1..high.
inline bool InRange(uint16_t n, uint16_t low, uint16_t high) {
    if (low <= high) return n >= low && n <= high;
    return n >= low || (n >= 1 && n <= high);
}

// The bound plus `amount`; one more when the 16-bit sum wrapped.
inline uint16_t AddToBound(uint16_t bound, uint16_t amount) {
    uint16_t sum = static_cast<uint16_t>(bound + amount);
    if (sum < amount) ++sum;
    return sum;
}

}  // namespace kdx::dint
