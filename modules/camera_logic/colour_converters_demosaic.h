// Demosaic of the corrected Bayer mosaic of a colour sensor: every pixel
// keeps its own colour's value and takes the two missing components from
// the means of its neighbours; the three values then select the entries of
// the red, green and blue tone tables. Output pixels are three components
// in memory order blue, green, red.
#pragma once

#include <cstdint>

// The two mosaic layouts of the new-generation colour sensors, named by the
// colour of the first pixel of the first row.
enum class BayerLayout {
    GreenFirst,  // kinds 22, 23: G R / B G
    RedFirst,    // kinds 20, 21, 33, 34: R G / G B
};

constexpr BayerLayout BayerLayoutOf(uint32_t kind) {
    return (kind == 22 || kind == 23) ? BayerLayout::GreenFirst : BayerLayout::RedFirst;
}

enum class BayerColour { Red, Green, Blue };

constexpr BayerColour BayerColourAt(BayerLayout layout, uint32_t x, uint32_t y) {
    const bool xOdd = (x & 1) != 0, yOdd = (y & 1) != 0;
    const bool green = layout == BayerLayout::GreenFirst ? xOdd == yOdd : xOdd != yOdd;
    if (green) return BayerColour::Green;
    return yOdd ? BayerColour::Blue : BayerColour::Red;
}

// The colour-contrast factor the demosaic uses: 0 (plain demosaic) for 0
// and for 1 and 2, whose contrast formulas would divide by zero.
constexpr uint32_t EffectiveChroma(uint32_t chromaMode) { return chromaMode < 3 ? 0 : chromaMode; }

// Tone-table index of a value: limited to -1024 .. 2047, offset by 1024.
constexpr int32_t ToneIndex(int64_t v) {
    return static_cast<int32_t>(v < -1024 ? -1024 : (v > 2047 ? 2047 : v)) + 1024;
}

// Tone tables R, G, B of one output depth, each kToneEntries entries,
// entry v + 1024 holding the output for v (-1024 <= v <= 2047).
template <class Pixel>
struct ColourToneTables {
    const Pixel* red = nullptr;
    const Pixel* green = nullptr;
    const Pixel* blue = nullptr;
};

// How the interior rows run: pixel by pixel (the reference), or a row of
// interpolated values at a time before the lookups, portable or with the
// SIMD steps the processor offers. All give the same image.
enum class DemosaicRowPath { PerPixel, Rows, RowsSimd };

// Demosaics the W x rows mosaic into dst (W x rows pixels of three
// components). `chroma` is the effective colour-contrast factor (0 or 3
// and above); it changes the interior pixels only.
template <class Pixel>
void DemosaicToTones(const uint16_t* mosaic, uint32_t width, uint32_t rows, BayerLayout layout, uint32_t chroma,
                     const ColourToneTables<Pixel>& tones, Pixel* dst,
                     DemosaicRowPath path = DemosaicRowPath::RowsSimd);

// The red, green and blue values (before the tone tables) the demosaic
// gives pixel (x, y) of the W x rows mosaic, for one pixel alone: the
// border rules at the edges, the interior rules (with `chroma`) elsewhere.
// (x, y) must lie inside the mosaic.
struct DemosaicRgb {
    int32_t red, green, blue;
};

// Colour contrast with factor C (>= 3) of an interior pixel: each component
// pushed away from the others; the same three formulas serve red, green and
// blue pixels. Truncating division, 64-bit products.
inline DemosaicRgb ColourContrast(int32_t r, int32_t g, int32_t b, int64_t C) {
    return DemosaicRgb{static_cast<int32_t>((C * r - g) / (C - 1)), static_cast<int32_t>((C * g - r - b) / (C - 2)),
                       static_cast<int32_t>((C * b - g) / (C - 1))};
}
DemosaicRgb DemosaicPixel(const uint16_t* mosaic, uint32_t width, uint32_t rows, BayerLayout layout, uint32_t chroma,
                          uint32_t x, uint32_t y);
