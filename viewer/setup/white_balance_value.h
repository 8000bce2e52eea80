// The user white balance as the colour page sends it to the camera window:
// one 32-bit value of colour temperature index and three gains, and the rule
// by which a typed or dragged gain is taken. No Qt here.
#pragma once

#include <algorithm>
#include <cstdint>

namespace kdx::viewer {

constexpr int kUserColourTemperature = 2;
constexpr int kGainMin = 0;
constexpr int kGainMax = 63;

// Bits 24-31 the index, 16-23 red, 8-15 green, 0-7 blue.
constexpr int WhiteBalanceValue(int index, int red, int green, int blue) {
    return static_cast<int>((static_cast<uint32_t>(index & 0xFF) << 24) | (static_cast<uint32_t>(red & 0xFF) << 16) |
                            (static_cast<uint32_t>(green & 0xFF) << 8) | static_cast<uint32_t>(blue & 0xFF));
}

// Takes `entered` as the new gain held in `gain`: false (nothing to apply)
// when it equals the gain held; else the gain becomes `entered` limited to
// 0..63. The comparison is made before the limit, so 70 over a held 63 is
// applied again as 63.
inline bool TakeGain(int entered, int& gain) {
    if (entered == gain) return false;
    gain = std::clamp(entered, kGainMin, kGainMax);
    return true;
}

}  // namespace kdx::viewer
