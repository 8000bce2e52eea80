/*
 * Rebuilds the two missing colours of each mosaic pixel from the mean of its nearest neighbours
 * and writes the result through the tone tables. DemosaicToTones sends the outline of the image
 * through Mosaic, which tests each neighbour against the bounds, and the interior through a row
 * kernel or, failing that, InteriorRow. Chroma contrast applies to interior pixels only.
 * DemosaicPixel gives the components of one pixel by the same rules, before the tone tables. The
 * mosaic is read while dst is written, so the two must not overlap.
 */
#include "modules/camera_logic/colour_converters_demosaic.h"

#include <cstddef>

#include "modules/camera_logic/colour_demosaic_rows.h"

namespace {

struct Rgb {
    int32_t r, g, b;
};

template <class Pixel>
inline void Put(const ColourToneTables<Pixel>& t, Pixel* out, const Rgb& c) {
    // Rgb holds red first, but the output order is blue, green, red.
    out[0] = t.blue[ToneIndex(c.b)];
    out[1] = t.green[ToneIndex(c.g)];
    out[2] = t.red[ToneIndex(c.r)];
}

// Mean of n values (n = 0 only in a one-pixel-wide or one-row image).
constexpr int32_t Mean(uint32_t sum, uint32_t n) {
    // Results are cut off, not rounded: 10, 10 and 11 give 31 / 3 = 10.
    switch (n) {
        case 1: return static_cast<int32_t>(sum);
        case 2: return static_cast<int32_t>(sum >> 1);
        case 3: return static_cast<int32_t>(sum / 3);
        case 4: return static_cast<int32_t>(sum >> 2);
        default: return 0;
    }
}

inline Rgb Contrast(const Rgb& c, int64_t C) {
    const DemosaicRgb k = ColourContrast(c.r, c.g, c.b, C);
    return Rgb{k.red, k.green, k.blue};
}

// The mosaic with bounds: the border pixels keep only the neighbours inside
// the image.
struct Mosaic {
    const uint16_t* p;
    int32_t width, rows;
    BayerLayout layout;

    uint32_t At(int32_t x, int32_t y) const { return p[size_t(y) * width + x]; }
    // The coordinates are signed, so the left neighbour of column 0 is -1 and fails here instead
    // of wrapping round.
    bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < rows; }
    // Averages only the neighbours inside the image: a corner pixel has two direct neighbours and
    // one diagonal one.
    template <size_t N>
    int32_t MeanOf(int32_t x, int32_t y, const int32_t (&offsets)[N][2]) const {
        uint32_t sum = 0, n = 0;
        for (const auto& o : offsets)
            if (Inside(x + o[0], y + o[1])) {
                sum += At(x + o[0], y + o[1]);
                ++n;
            }
        return Mean(sum, n);
    }

    // A red or blue pixel takes green from its direct neighbours and the opposite colour from its
    // diagonals.
    Rgb Plain(int32_t x, int32_t y) const {
        static constexpr int32_t kDirect[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        static constexpr int32_t kDiagonal[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        static constexpr int32_t kHorizontal[2][2] = {{-1, 0}, {1, 0}};
        static constexpr int32_t kVertical[2][2] = {{0, -1}, {0, 1}};
        const int32_t own = static_cast<int32_t>(At(x, y));
        switch (BayerColourAt(layout, static_cast<uint32_t>(x), static_cast<uint32_t>(y))) {
            case BayerColour::Red: return Rgb{own, MeanOf(x, y, kDirect), MeanOf(x, y, kDiagonal)};
            case BayerColour::Blue: return Rgb{MeanOf(x, y, kDiagonal), MeanOf(x, y, kDirect), own};
            case BayerColour::Green: break;
        }
        // Beside a green pixel one colour lies along the row and the other along the column, so
        // the two means are kept apart.
        const int32_t h = MeanOf(x, y, kHorizontal), v = MeanOf(x, y, kVertical);
        // Even rows hold the red pixels in both layouts.
        return (y & 1) == 0 ? Rgb{h, own, v} : Rgb{v, own, h};
    }

    // A pixel of the first or last row or column, with the layouts' own
    // rules for the green value at the side columns.
    Rgb Border(int32_t x, int32_t y) const {
        Rgb c = Plain(x, y);
        // The rules below read the column next to the edge and an adjacent row, which a
        // one-pixel-wide or one-row image does not have.
        if (width < 2 || rows < 2) return c;
        const BayerColour colour = BayerColourAt(layout, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        const int32_t last = width - 1;
        if (layout == BayerLayout::GreenFirst) {
            if (y == 0 || y == rows - 1) return c;
            // At the side columns a blue or red pixel copies the green beside it instead of
            // averaging three neighbours. A green pixel averages itself with the two diagonal
            // greens of the next column: 90, 100 and 110 give 100.
            if (x == 0 && colour == BayerColour::Blue)
                c.g = static_cast<int32_t>(At(1, y));
            else if (x == last && colour == BayerColour::Red)
                c.g = static_cast<int32_t>(At(last - 1, y));
            else if (x == 0 && colour == BayerColour::Green)
                c.g = static_cast<int32_t>((At(0, y) + At(1, y - 1) + At(1, y + 1)) / 3);
            else if (x == last && colour == BayerColour::Green)
                c.g = static_cast<int32_t>((At(last, y) + At(last - 1, y - 1) + At(last - 1, y + 1)) / 3);
        } else if (x == last && y == 0 && colour == BayerColour::Green) {
            // In the other layout only a green top right corner differs: it is averaged with the
            // green diagonally below it.
            c.g = static_cast<int32_t>((At(last, 0) + At(last - 1, 1)) >> 1);
        }
        return c;
    }
};

// Interior pixels, which need no position test: a red or blue pixel and a
// green pixel of the row, by pointer into the mosaic.
inline Rgb InteriorRedBlue(const uint16_t* p, ptrdiff_t w, bool red) {
    const int32_t own = p[0];
    // An interior pixel has all four neighbours, so the shift by 2 gives the same mean as Plain
    // without any bounds test.
    const int32_t gm = (uint32_t{p[-1]} + p[1] + p[-w] + p[w]) >> 2;
    const int32_t other = (uint32_t{p[-w - 1]} + p[-w + 1] + p[w - 1] + p[w + 1]) >> 2;
    return red ? Rgb{own, gm, other} : Rgb{other, gm, own};
}

inline Rgb InteriorGreen(const uint16_t* p, ptrdiff_t w, bool redRow) {
    const int32_t h = (uint32_t{p[-1]} + p[1]) >> 1;
    const int32_t v = (uint32_t{p[-w]} + p[w]) >> 1;
    return redRow ? Rgb{h, p[0], v} : Rgb{v, p[0], h};
}

// Columns 1 .. W-2 of an interior row, walked in pairs of pixels: the row
// alternates between green and one of red or blue.
template <class Pixel, bool kContrast>
void InteriorRow(const uint16_t* row, uint32_t width, uint32_t y, BayerLayout layout, int64_t chroma,
                 const ColourToneTables<Pixel>& tones, Pixel* out) {
    // A signed width is needed for the offset -w to the row above; negating the unsigned value
    // would wrap.
    const ptrdiff_t w = width;
    const bool redRow = (y & 1) == 0;
    // Colours alternate along the row, so the colour of column 1 settles which pixel of each pair
    // is green.
    const bool greenAtOdd = BayerColourAt(layout, 1, y) == BayerColour::Green;
    auto emit = [&](uint32_t x, const Rgb& c) {
        if constexpr (kContrast)
            Put(tones, out + size_t{x} * 3, Contrast(c, chroma));
        else
            Put(tones, out + size_t{x} * 3, c);
    };
    auto pixel = [&](uint32_t x, bool green) {
        return green ? InteriorGreen(row + x, w, redRow) : InteriorRedBlue(row + x, w, redRow);
    };
    uint32_t x = 1;
    // A width of 8 is covered by the pairs at 1, 3 and 5. A width of 7 has pairs at 1 and 3, and
    // column 5 is left for the single step after the loop.
    for (; x + 2 < width; x += 2) {
        emit(x, pixel(x, greenAtOdd));
        emit(x + 1, pixel(x + 1, !greenAtOdd));
    }
    if (x + 1 < width) emit(x, pixel(x, greenAtOdd));
}

}  // namespace

template <class Pixel>
void DemosaicToTones(const uint16_t* mosaic, uint32_t width, uint32_t rows, BayerLayout layout, uint32_t chroma,
                     const ColourToneTables<Pixel>& tones, Pixel* dst, DemosaicRowPath path) {
    if (!mosaic || !dst || !tones.red || !tones.green || !tones.blue || width == 0 || rows == 0) return;
    const Mosaic m{mosaic, static_cast<int32_t>(width), static_cast<int32_t>(rows), layout};
    auto border = [&](uint32_t x, uint32_t y) {
        Put(tones, dst + (size_t{y} * width + x) * 3, m.Border(static_cast<int32_t>(x), static_cast<int32_t>(y)));
    };
    for (uint32_t x = 0; x < width; ++x) border(x, 0);
    for (uint32_t y = 1; y + 1 < rows; ++y) {
        border(0, y);
        // In a one-pixel-wide image the left border is the whole row.
        if (width < 2) continue;
        const uint16_t* row = mosaic + size_t{y} * width;
        Pixel* out = dst + size_t{y} * width * 3;
        // The per-pixel path never calls the kernel. When the kernel answers false, the row goes
        // to InteriorRow instead.
        const bool rowsDone =
            path != DemosaicRowPath::PerPixel &&
            DemosaicInteriorRow(row, width, y, layout, chroma, tones, out, path == DemosaicRowPath::RowsSimd);
        if (!rowsDone && chroma)
            InteriorRow<Pixel, true>(row, width, y, layout, chroma, tones, out);
        else if (!rowsDone)
            InteriorRow<Pixel, false>(row, width, y, layout, 0, tones, out);
        border(width - 1, y);
    }
    // A one-row image was completed by the first loop, so its only row is not written again.
    if (rows > 1)
        for (uint32_t x = 0; x < width; ++x) border(x, rows - 1);
}

DemosaicRgb DemosaicPixel(const uint16_t* mosaic, uint32_t width, uint32_t rows, BayerLayout layout, uint32_t chroma,
                          uint32_t x, uint32_t y) {
    const Mosaic m{mosaic, static_cast<int32_t>(width), static_cast<int32_t>(rows), layout};
    const int32_t px = static_cast<int32_t>(x), py = static_cast<int32_t>(y);
    // The position must lie inside the image, since the pixel's own value is read without a bounds
    // test.
    const bool interior = x > 0 && y > 0 && x + 1 < width && y + 1 < rows;
    Rgb c = interior ? m.Plain(px, py) : m.Border(px, py);
    if (interior && chroma) c = Contrast(c, chroma);
    return DemosaicRgb{c.r, c.g, c.b};
}

// The template body is visible only in this source file, so both component types are instantiated
// here for callers elsewhere to link against.
template void DemosaicToTones<uint8_t>(const uint16_t*, uint32_t, uint32_t, BayerLayout, uint32_t,
                                       const ColourToneTables<uint8_t>&, uint8_t*, DemosaicRowPath);
template void DemosaicToTones<uint16_t>(const uint16_t*, uint32_t, uint32_t, BayerLayout, uint32_t,
                                        const ColourToneTables<uint16_t>&, uint16_t*, DemosaicRowPath);
