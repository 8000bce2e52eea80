/*
 * Turns contrast, brightness, gain, gamma and white balance into per-channel lookup tables from
 * pixel value to tone value. A caller's mode number is translated first, then used to pick a
 * parameter set, and ComputeToneTables runs every table index through ToneEntry. Nothing is kept
 * between calls; results go into tables the caller has already sized.
 */
#include "modules/camera_logic/tone_lut.h"

#include <algorithm>
#include <cmath>

namespace {

// One table entry from the mapped input x: gain, then the linear rule
// (gamma exactly 1.0) or the power rule, then the negative image.
int ToneEntry(double x, double fullScale, float gain, float gamma, bool invert) {
    if (!(x > 0.0)) x = 0.0;  // a negative (or undefined) input counts as 0
    x *= gain;
    // Checked again because a negative gain can push the product below zero.
    if (!(x > 0.0)) x = 0.0;
    if (gamma == 1.0f) {
        const double y = std::min(x, fullScale);
        return static_cast<int>(invert ? fullScale - y : y);
    }
    double y = fullScale * std::pow(x / fullScale, static_cast<double>(gamma));
    // A negative gamma makes pow infinite at x = 0; that entry becomes 0, while an overflow above
    // zero becomes full scale.
    if (!std::isfinite(y)) y = x > 0.0 ? fullScale : 0.0;
    if (invert) return static_cast<int>(fullScale - std::min(y, fullScale));
    // Rounded to the nearest integer, halves up: the first decimal digit
    // decides.
    y = std::min(y, fullScale);
    int whole = static_cast<int>(y);
    // For y = 63.75, whole is 63 and tenths is 637 - 630 = 7, giving 64. The linear and inverted
    // paths truncate instead.
    const int tenths = static_cast<int>(y * 10.0) - whole * 10;
    if (tenths >= 5) ++whole;
    return std::min(whole, static_cast<int>(fullScale));
}

}  // namespace

// On false, params is left untouched.
bool ToneParamsForMode(const CameraSettings& settings, int32_t mode, LutParams& params) {
    if (mode == -1) {
        params = NeutralLutParams();
        return true;
    }
    if (mode >= 0 && mode < kPresetLutCount) {
        params = settings.PresetLutParams[mode];
        return true;
    }
    if (mode == 5) {
        params = settings.LutParams;
        return true;
    }
    return false;
}

int32_t LutModeFromExternal(int32_t value) {
    if (value >= 0 && value <= 4) return value;
    // The caller's 9 selects the user parameters; a caller's 5 falls through to -1, the neutral
    // set.
    if (value == 9) return 5;
    return -1;
}

double ToneContrastFactor(int32_t contrast) {
    // The clamp keeps the divisor at least 1 and the factor above 0. Contrast 256 gives 2.0 and
    // -256 gives 0.5.
    const int32_t c = std::clamp(contrast, -511, 511);
    return c >= 0 ? 512.0 / (512 - c) : (512.0 + c) / 512.0;
}

void ComputeToneTables(const LutParams& p, const uint32_t (&whiteBalance)[3], uint32_t sensorBitshift,
                       const ToneTableTargets& t) {
    const double shift = static_cast<double>(1u << std::min<uint32_t>(sensorBitshift, 2));
    for (int ch = 0; ch < 3; ++ch) {
        // One short table skips the whole channel before anything is written, and the caller is
        // not told.
        if (t.camera[ch].size() < kToneEntries || t.tone8[ch].size() < kToneEntries ||
            t.tone10[ch].size() < kToneEntries)
            continue;
        const double k = ToneContrastFactor(p.contrast[ch]);
        const double b = p.brightness[ch];
        // A white balance of 16 is a factor of 1.0.
        const double w = whiteBalance[ch] / 16.0;
        const float gain = p.gain[ch];
        const float gamma = p.gamma[ch];
        const bool invert = p.extra[ch] == 1;
        for (int idx = 0; idx < static_cast<int>(kToneEntries); ++idx) {
            // Indices below the offset stand for negative inputs.
            const double i = idx - kToneInputOffset;
            // Contrast pivots on mid-scale: with shift 1 and brightness 0, i = 512 gives 128
            // whatever k is. White balance is left out of this table.
            const double xCamera = ((i * shift) / 4.0 + b / 4.0 - 128.0) * k + 128.0;
            const double x8 = ((i * shift) * w / 4.0 + b / 4.0 - 128.0) * k + 128.0;
            const double x10 = (i * w + b - 512.0) * k + 512.0;
            t.camera[ch][idx] = static_cast<uint8_t>(ToneEntry(xCamera, 255.0, gain, gamma, invert));
            t.tone8[ch][idx] = static_cast<uint8_t>(ToneEntry(x8, 255.0, gain, gamma, invert));
            // The ten-bit result moves to the top of the 16-bit word, so 1023 becomes 65472.
            t.tone10[ch][idx] = static_cast<uint16_t>(ToneEntry(x10, 1023.0, gain, gamma, invert) << 6);
        }
    }
}
