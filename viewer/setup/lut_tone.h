// The four tone parameters of a camera's user look-up table (gain, gamma,
// contrast, brightness) as the Adjust page edits them: their scales, the
// rule by which a typed or dragged value is taken into all three channels
// of the LUT parameters, and the curve the page draws from the camera's
// table. No widgets.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "driver_api/lut_params.h"

namespace kdx::viewer {

enum class Tone : int { kGain, kGamma, kContrast, kBrightness };
inline constexpr std::array<Tone, 4> kTones{Tone::kGain, Tone::kGamma, Tone::kContrast, Tone::kBrightness};

struct ToneScale {
    double min, max;  // the value's range
    int sliderMin, sliderMax, page;
    double sliderUnit;  // slider position = value x unit
    bool fraction;      // shown as "%1.1f", else as an integer
};
const ToneScale& ScaleOf(Tone tone);

// The value the page shows: the red channel's.
double ToneValue(const LutParams& lut, Tone tone);
// Slider position of a value (truncated, within the slider's range).
int SliderPosition(Tone tone, double value);
std::string ToneText(Tone tone, double value);

// A value typed into the tone's edit: false when it equals the value held;
// else limited to the tone's range and written into all three channels.
bool TakeToneFromEdit(LutParams& lut, Tone tone, double typed);
// A slider position: false when it is the held value's position; else the
// value (position / unit) goes into all three channels.
bool TakeToneFromSlider(LutParams& lut, Tone tone, int position);
// Gain 1.0, gamma 1.0, contrast 0, brightness 0 in every channel.
void ResetTones(LutParams& lut);

// The LUT size the camera hands out per channel, and the drawn curve.
inline constexpr int kLutWords = 1024;
using LutCurve = std::array<int, 256>;
// The curve of a channel's table: the high byte of the words, one point per
// fourth input level.
LutCurve CurveOf(const std::array<uint16_t, kLutWords>& words);

}  // namespace kdx::viewer
