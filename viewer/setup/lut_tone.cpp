/*
 * Converts a tone between its stored value, its slider position and its text, and takes edits back
 * into the LUT parameters. Reads use channel 0 and every write goes through Store to all three
 * channels, so a tone set here is the same in each. A separate step reduces a camera table to the
 * points of the drawn curve.
 */
#include "viewer/setup/lut_tone.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kdx::viewer {

namespace {

// The rows follow the order of Tone, because ScaleOf uses the enum value as the index.
constexpr ToneScale kScales[] = {
    {1.0, 8.0, 100, 799, 100, 100.0, true},
    {0.0, 2.0, 0, 20, 2, 10.0, true},
    {-512, 511, -512, 511, 128, 1.0, false},
    {-512, 511, -512, 511, 128, 1.0, false},
};

// Positions are truncated; the small bias keeps a float such as 0.7f
// (0.6999...) from landing one step low.
constexpr double kTruncationBias = 1e-4;

// The integer tones drop their fraction here: a typed contrast of 12.7 is held as 12.
void Store(LutParams& lut, Tone tone, double value) {
    for (int c = 0; c < 3; ++c) {
        switch (tone) {
            case Tone::kGain: lut.gain[c] = static_cast<float>(value); break;
            case Tone::kGamma: lut.gamma[c] = static_cast<float>(value); break;
            case Tone::kContrast: lut.contrast[c] = static_cast<int32_t>(value); break;
            case Tone::kBrightness: lut.brightness[c] = static_cast<int32_t>(value); break;
        }
    }
}

}  // namespace

const ToneScale& ScaleOf(Tone tone) { return kScales[static_cast<int>(tone)]; }

double ToneValue(const LutParams& lut, Tone tone) {
    switch (tone) {
        case Tone::kGain: return lut.gain[0];
        case Tone::kGamma: return lut.gamma[0];
        case Tone::kContrast: return lut.contrast[0];
        case Tone::kBrightness: return lut.brightness[0];
    }
    return 0;
}

// The clamp comes before the cast to int, so a huge value ends at the slider's limit instead of
// overflowing. A gain of 9.0 scales to 900 and stops at 799.
int SliderPosition(Tone tone, double value) {
    const ToneScale& s = ScaleOf(tone);
    const double scaled = value * s.sliderUnit;
    if (!std::isfinite(scaled)) return s.sliderMin;
    const double biased = scaled + (scaled >= 0 ? kTruncationBias : -kTruncationBias);
    return static_cast<int>(std::clamp(std::trunc(biased), static_cast<double>(s.sliderMin), static_cast<double>(s.sliderMax)));
}

std::string ToneText(Tone tone, double value) {
    char text[32];
    if (ScaleOf(tone).fraction) std::snprintf(text, sizeof(text), "%1.1f", value);
    else std::snprintf(text, sizeof(text), "%d", static_cast<int>(value));
    return text;
}

bool TakeToneFromEdit(LutParams& lut, Tone tone, double typed) {
    if (!std::isfinite(typed) || typed == ToneValue(lut, tone)) return false;
    const ToneScale& s = ScaleOf(tone);
    Store(lut, tone, std::clamp(typed, s.min, s.max));
    return true;
}

// Comparing positions rather than values protects a finer typed value: gain 1.234 sits at 123, so
// a slider reporting 123 leaves it alone, while 124 stores 1.24.
bool TakeToneFromSlider(LutParams& lut, Tone tone, int position) {
    if (position == SliderPosition(tone, ToneValue(lut, tone))) return false;
    Store(lut, tone, position / ScaleOf(tone).sliderUnit);
    return true;
}

void ResetTones(LutParams& lut) {
    Store(lut, Tone::kGain, 1.0);
    Store(lut, Tone::kGamma, 1.0);
    Store(lut, Tone::kContrast, 0);
    Store(lut, Tone::kBrightness, 0);
}

// The last point, 255, reads word 1020; the shift brings each 16-bit word to 0..255.
LutCurve CurveOf(const std::array<uint16_t, kLutWords>& words) {
    LutCurve curve{};
    for (size_t i = 0; i < curve.size(); ++i) curve[i] = words[i * 4] >> 8;
    return curve;
}

}  // namespace kdx::viewer
