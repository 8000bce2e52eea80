#include "modules/camera_logic/colour_demosaic_rows.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KDX_DEMOSAIC_ROWS_AVX2 1
#endif

namespace {

constexpr uint32_t kMaxRow = 1024;

// The interpolated values of one interior row, per column: `same` the
// component of the row's own colour (red in even rows, blue in odd rows),
// `green`, and `other` the component of the other rows' colour. A green
// pixel takes the horizontal mean as `same` and the vertical mean as
// `other`; a red or blue pixel keeps its own value as `same`, the mean of
// its four direct neighbours as green and the mean of its diagonals as
// `other`. When `indices` is set the values are stored as tone-table
// indices (the values are never negative, so only the top limit applies).
struct RowPlanes {
    int32_t same[kMaxRow];
    int32_t green[kMaxRow];
    int32_t other[kMaxRow];
};

constexpr int32_t kTopValue = 2047;
constexpr int32_t kIndexOffset = 1024;

// Columns from .. to - 1, one at a time.
void PlanesPortable(const uint16_t* p, ptrdiff_t w, uint32_t from, uint32_t to, bool greenAtOdd, bool indices,
                    RowPlanes& planes) {
    const uint16_t* up = p - w;
    const uint16_t* dn = p + w;
    for (uint32_t x = from; x < to; ++x) {
        const uint32_t sh = uint32_t{p[x - 1]} + p[x + 1];
        const uint32_t sv = uint32_t{up[x]} + dn[x];
        int32_t same, green, other;
        if (((x & 1) != 0) == greenAtOdd) {
            same = static_cast<int32_t>(sh >> 1);
            green = p[x];
            other = static_cast<int32_t>(sv >> 1);
        } else {
            same = p[x];
            green = static_cast<int32_t>((sh + sv) >> 2);
            other = static_cast<int32_t>((uint32_t{up[x - 1]} + up[x + 1] + dn[x - 1] + dn[x + 1]) >> 2);
        }
        if (indices) {
            same = std::min(same, kTopValue) + kIndexOffset;
            green = std::min(green, kTopValue) + kIndexOffset;
            other = std::min(other, kTopValue) + kIndexOffset;
        }
        planes.same[x] = same;
        planes.green[x] = green;
        planes.other[x] = other;
    }
}

#ifdef KDX_DEMOSAIC_ROWS_AVX2
__attribute__((target("avx2"))) inline __m256i Load8(const uint16_t* p) {
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Columns 1 .. until eight at a time (the sums fit 32 bits whatever the
// mosaic holds); returns the first column not done.
__attribute__((target("avx2"))) uint32_t PlanesAvx2(const uint16_t* p, ptrdiff_t w, uint32_t to, bool greenAtOdd,
                                                    bool indices, RowPlanes& planes) {
    const uint16_t* up = p - w;
    const uint16_t* dn = p + w;
    // Lane i holds column x + i with x odd: green in the odd lanes' columns
    // when green sits at even columns, and the other way round.
    const __m256i greenLanes = greenAtOdd ? _mm256_setr_epi32(-1, 0, -1, 0, -1, 0, -1, 0)
                                          : _mm256_setr_epi32(0, -1, 0, -1, 0, -1, 0, -1);
    const __m256i top = _mm256_set1_epi32(kTopValue), offset = _mm256_set1_epi32(kIndexOffset);
    uint32_t x = 1;
    for (; x + 8 <= to; x += 8) {
        const __m256i own = Load8(p + x);
        const __m256i sh = _mm256_add_epi32(Load8(p + x - 1), Load8(p + x + 1));
        const __m256i sv = _mm256_add_epi32(Load8(up + x), Load8(dn + x));
        const __m256i diag = _mm256_add_epi32(_mm256_add_epi32(Load8(up + x - 1), Load8(up + x + 1)),
                                              _mm256_add_epi32(Load8(dn + x - 1), Load8(dn + x + 1)));
        __m256i same = _mm256_blendv_epi8(own, _mm256_srli_epi32(sh, 1), greenLanes);
        __m256i green = _mm256_blendv_epi8(_mm256_srli_epi32(_mm256_add_epi32(sh, sv), 2), own, greenLanes);
        __m256i other = _mm256_blendv_epi8(_mm256_srli_epi32(diag, 2), _mm256_srli_epi32(sv, 1), greenLanes);
        if (indices) {
            same = _mm256_add_epi32(_mm256_min_epi32(same, top), offset);
            green = _mm256_add_epi32(_mm256_min_epi32(green, top), offset);
            other = _mm256_add_epi32(_mm256_min_epi32(other, top), offset);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(planes.same + x), same);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(planes.green + x), green);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(planes.other + x), other);
    }
    return x;
}
#endif

// The lookups of columns 1 .. W-2 from index planes: red, green, blue
// planes in, pixels stored blue, green, red.
template <class Pixel>
void LookUp(const int32_t* __restrict red, const int32_t* __restrict green, const int32_t* __restrict blue,
            uint32_t to, const ColourToneTables<Pixel>& t, Pixel* __restrict out) {
    const Pixel* __restrict tr = t.red;
    const Pixel* __restrict tg = t.green;
    const Pixel* __restrict tb = t.blue;
    uint32_t x = 1;
    if constexpr (sizeof(Pixel) == 1) {
        // One four-byte store a pixel; its fourth byte, the next pixel's
        // blue, is written again with that pixel.
        for (; x + 1 < to; ++x) {
            const uint32_t v = uint32_t{tb[blue[x]]} | uint32_t{tg[green[x]]} << 8 | uint32_t{tr[red[x]]} << 16;
            std::memcpy(out + size_t{x} * 3, &v, sizeof v);
        }
    }
    for (; x < to; ++x) {
        Pixel* o = out + size_t{x} * 3;
        o[0] = tb[blue[x]];
        o[1] = tg[green[x]];
        o[2] = tr[red[x]];
    }
}

}  // namespace

template <class Pixel>
bool DemosaicInteriorRow(const uint16_t* row, uint32_t width, uint32_t y, BayerLayout layout, uint32_t chroma,
                         const ColourToneTables<Pixel>& tones, Pixel* out, bool simd) {
    if (width < 3 || width > kMaxRow) return false;
    const uint32_t to = width - 1;
    const bool greenAtOdd = BayerColourAt(layout, 1, y) == BayerColour::Green;
    const bool indices = chroma == 0;
    RowPlanes planes;
    uint32_t x = 1;
#ifdef KDX_DEMOSAIC_ROWS_AVX2
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (simd && hasAvx2) x = PlanesAvx2(row, width, to, greenAtOdd, indices, planes);
#else
    (void)simd;
#endif
    PlanesPortable(row, width, x, to, greenAtOdd, indices, planes);
    // Even rows hold the red pixels in both layouts.
    const bool redRow = (y & 1) == 0;
    const int32_t* red = redRow ? planes.same : planes.other;
    const int32_t* blue = redRow ? planes.other : planes.same;
    if (indices) {
        LookUp(red, planes.green, blue, to, tones, out);
        return true;
    }
    for (uint32_t c = 1; c < to; ++c) {
        const DemosaicRgb k = ColourContrast(red[c], planes.green[c], blue[c], chroma);
        Pixel* o = out + size_t{c} * 3;
        o[0] = tones.blue[ToneIndex(k.blue)];
        o[1] = tones.green[ToneIndex(k.green)];
        o[2] = tones.red[ToneIndex(k.red)];
    }
    return true;
}

template bool DemosaicInteriorRow<uint8_t>(const uint16_t*, uint32_t, uint32_t, BayerLayout, uint32_t,
                                           const ColourToneTables<uint8_t>&, uint8_t*, bool);
template bool DemosaicInteriorRow<uint16_t>(const uint16_t*, uint32_t, uint32_t, BayerLayout, uint32_t,
                                            const ColourToneTables<uint16_t>&, uint16_t*, bool);
