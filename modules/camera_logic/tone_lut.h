// Tone tables of a camera: brightness, contrast, gain, gamma and negative
// image per colour channel, the white-balance gains of the colour
// temperature and the sensor bit shift of the 8-bit output, turned into
// look-up tables of 3072 entries, entry i + 1024 holding the output for
// input i (-1024 <= i <= 2047), so that corrected values below 0 and above
// 1023 still find an entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "modules/camera_logic/camera_settings.h"

constexpr size_t kToneEntries = 3072;
constexpr int kToneInputOffset = 1024;

// The nine tables of one camera, channels R, G, B. Each must hold
// kToneEntries entries; a channel whose tables are shorter is left alone.
struct ToneTableTargets {
    std::span<uint8_t> camera[3];   // 8-bit, without white balance: what the camera is sent
    std::span<uint8_t> tone8[3];    // 8-bit output
    std::span<uint16_t> tone10[3];  // 16-bit output: the 10-bit value shifted left by 6
};

// The parameter set of a LUT mode: -1 identity, 0-4 the camera's presets,
// 5 its user parameters. False for any other mode (nothing is written).
bool ToneParamsForMode(const CameraSettings& settings, int32_t mode, LutParams& params);

// The external numbering of the LUT modes (0-4, and 9 for the user set) to
// the table's own (0-5); -1 when the value names no mode.
int32_t LutModeFromExternal(int32_t value);

// Contrast factor of a channel. Contrast is taken within -511 .. 511, so
// the factor stays finite and positive.
double ToneContrastFactor(int32_t contrast);

// Rebuilds all nine tables from the parameters, the white-balance gains in
// units of 1/16 (16 = unity) and the sensor bit shift (0-2).
void ComputeToneTables(const LutParams& params, const uint32_t (&whiteBalance)[3], uint32_t sensorBitshift,
                       const ToneTableTargets& targets);
