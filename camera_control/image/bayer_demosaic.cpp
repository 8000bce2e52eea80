#include "camera_control/image/bayer_demosaic.h"

#include "camera_control/image/row_bands.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

BayerPattern BayerPatternOf(int cameraType) {
    switch (cameraType) {
        case 20:
        case 34:
        case 42: return BayerPattern::RGGB;
        case 18:
        case 22: return BayerPattern::GRBG;
        default: return BayerPattern::None;
    }
}

namespace {

// The colour of a pixel's filter site. A G site lies in a row with R sites
// or in a row with B sites.
enum Site { kSiteR, kSiteGinR, kSiteGinB, kSiteB };

Site SiteOf(BayerPattern pattern, uint32_t x, uint32_t y) {
    const bool oddX = x & 1, oddY = y & 1;
    if (pattern == BayerPattern::RGGB)
        return !oddY ? (!oddX ? kSiteR : kSiteGinR) : (!oddX ? kSiteGinB : kSiteB);
    return !oddY ? (!oddX ? kSiteGinR : kSiteR) : (!oddX ? kSiteB : kSiteGinB);
}

#define KDX_BAYER_INLINE inline __attribute__((always_inline))

// The colours of an inner pixel of site S from its eight neighbours, read
// through at(rowPointer, column).
template <Site S, class T, class At>
KDX_BAYER_INLINE void SiteColours(At at, const T* row, const T* up, const T* down, uint32_t x, int& r, int& g, int& b) {
    if constexpr (S == kSiteR) {
        r = at(row, x);
        g = (at(up, x) + at(down, x) + at(row, x - 1) + at(row, x + 1)) >> 2;
        b = (at(up, x - 1) + at(up, x + 1) + at(down, x - 1) + at(down, x + 1)) >> 2;
    } else if constexpr (S == kSiteB) {
        b = at(row, x);
        g = (at(up, x) + at(down, x) + at(row, x - 1) + at(row, x + 1)) >> 2;
        r = (at(up, x - 1) + at(up, x + 1) + at(down, x - 1) + at(down, x + 1)) >> 2;
    } else if constexpr (S == kSiteGinR) {
        r = (at(row, x - 1) + at(row, x + 1)) >> 1;
        g = at(row, x);
        b = (at(up, x) + at(down, x)) >> 1;
    } else {
        r = (at(up, x) + at(down, x)) >> 1;
        g = at(row, x);
        b = (at(row, x - 1) + at(row, x + 1)) >> 1;
    }
}

// Each channel is pushed away from the others by 1 / (a - 1) of the
// difference; a flat area stays as it is.
KDX_BAYER_INLINE void Sharpen(int a, int maxValue, int& r, int& g, int& b) {
    const int rs = (a * r - g) / (a - 1);
    const int bs = (a * b - g) / (a - 1);
    const int gs = (a * g - r - b) / (a - 2);
    r = std::clamp(rs, 0, maxValue);
    b = std::clamp(bs, 0, maxValue);
    g = std::clamp(gs, 0, maxValue);
}

// Mean of n samples with the fraction dropped.
inline int Mean(int sum, int n) {
    switch (n) {
        case 1: return sum;
        case 2: return sum >> 1;
        case 3: return sum / 3;
        case 4: return sum >> 2;
        default: return 0;
    }
}

template <class T>
struct Job {
    BayerPattern pattern;
    uint32_t w, h;
    const T* mosaic;
    T* out;
    const T* red;
    const T* green;
    const T* blue;
    int tableMax;   // last valid table index
    int maxValue;   // clamp of the sharpening, edge and matrix steps
    int sharpness;  // 3 ... 10, or 0 for none
    int inShift = 0;  // right shift of every mosaic sample as it is read
};

template <class T>
inline T Look(const T* table, int v, int tableMax) {
    return table[v < tableMax ? v : tableMax];
}

template <class T>
inline void Emit(const Job<T>& job, T* o, int r, int g, int b, bool inner) {
    if (inner && job.sharpness) Sharpen(job.sharpness, job.maxValue, r, g, b);
    o[0] = Look(job.blue, b, job.tableMax);
    o[1] = Look(job.green, g, job.tableMax);
    o[2] = Look(job.red, r, job.tableMax);
}

// Estimates of a border pixel: the neighbours of the inner rule as far as
// they lie inside the image, with the border exceptions of each pattern.
template <class T>
void EmitBorder(const Job<T>& job, uint32_t x, uint32_t y) {
    const int64_t w = job.w, h = job.h;
    const T* m = job.mosaic;
    auto sample = [&](int64_t xx, int64_t yy) { return int{m[yy * w + xx]} >> job.inShift; };
    auto add = [&](int64_t xx, int64_t yy, int& sum, int& n) {
        if (xx >= 0 && yy >= 0 && xx < w && yy < h) {
            sum += sample(xx, yy);
            ++n;
        }
    };
    const int own = sample(x, y);
    int hs = 0, hn = 0, vs = 0, vn = 0, ds = 0, dn = 0;
    add(int64_t{x} - 1, y, hs, hn);
    add(int64_t{x} + 1, y, hs, hn);
    add(x, int64_t{y} - 1, vs, vn);
    add(x, int64_t{y} + 1, vs, vn);
    add(int64_t{x} - 1, int64_t{y} - 1, ds, dn);
    add(int64_t{x} + 1, int64_t{y} - 1, ds, dn);
    add(int64_t{x} - 1, int64_t{y} + 1, ds, dn);
    add(int64_t{x} + 1, int64_t{y} + 1, ds, dn);

    const Site site = SiteOf(job.pattern, x, y);
    int r = 0, g = 0, b = 0;
    switch (site) {
        case kSiteR:
            r = own;
            g = Mean(hs + vs, hn + vn);
            b = Mean(ds, dn);
            break;
        case kSiteB:
            b = own;
            g = Mean(hs + vs, hn + vn);
            r = Mean(ds, dn);
            break;
        case kSiteGinR:
            r = Mean(hs, hn);
            g = own;
            b = Mean(vs, vn);
            break;
        case kSiteGinB:
            r = Mean(vs, vn);
            g = own;
            b = Mean(hs, hn);
            break;
    }

    if (w >= 2 && h >= 2) {
        if (job.pattern == BayerPattern::RGGB) {
            if (x == w - 1 && y == 0 && site == kSiteGinR) g = (own + sample(w - 2, 1)) >> 1;
            if (x == w - 1 && y == h - 1 && site == kSiteB) g = (own + sample(w - 2, h - 2)) >> 1;
        } else if ((x == 0 || x == w - 1) && y >= 1 && y <= h - 2) {
            const int64_t xi = x == 0 ? 1 : w - 2;  // the inner side
            if (site == kSiteGinR || site == kSiteGinB)
                g = (own + sample(xi, int64_t{y} - 1) + sample(xi, int64_t{y} + 1)) / 3;
            else
                g = sample(xi, y);
        }
    }
    Emit(job, job.out + (size_t{y} * job.w + x) * 3, r, g, b, false);
}

// One inner pixel of a known site: all eight neighbours exist.
template <class T, Site S>
inline void EmitInner(const Job<T>& job, const T* row, const T* up, const T* down, uint32_t x,
                      T* o) {
    int r, g, b;
    SiteColours<S>([](const T* q, uint32_t i) { return int{q[i]}; }, row, up, down, x, r, g, b);
    Emit(job, o, r, g, b, true);
}

// Inner columns 1 ... w - 2 of row y, two at a time: column 1 has site A,
// column 2 site B, and so on.
template <class T, Site A, Site B>
void InnerRow(const Job<T>& job, uint32_t y) {
    const T* row = job.mosaic + size_t{y} * job.w;
    const T* up = row - job.w;
    const T* down = row + job.w;
    T* o = job.out + size_t{y} * job.w * 3;
    const uint32_t last = job.w - 2;
    uint32_t x = 1;
    for (; x + 1 <= last; x += 2) {
        EmitInner<T, A>(job, row, up, down, x, o + size_t{x} * 3);
        EmitInner<T, B>(job, row, up, down, x + 1, o + size_t{x + 1} * 3);
    }
    if (x <= last) EmitInner<T, A>(job, row, up, down, x, o + size_t{x} * 3);
}

template <class T>
void Interpolate(const Job<T>& job) {
    const uint32_t w = job.w, h = job.h;
    // Inner rows: the site of every pixel follows from its place in the walk.
    if (w >= 3 && h >= 3) {
        for (uint32_t y = 1; y + 1 < h; ++y) {
            const bool odd = y & 1;
            if (job.pattern == BayerPattern::RGGB) {
                if (odd)
                    InnerRow<T, kSiteB, kSiteGinB>(job, y);
                else
                    InnerRow<T, kSiteGinR, kSiteR>(job, y);
            } else {
                if (odd)
                    InnerRow<T, kSiteGinB, kSiteB>(job, y);
                else
                    InnerRow<T, kSiteR, kSiteGinR>(job, y);
            }
        }
    }
    // First and last rows, then first and last columns.
    for (uint32_t x = 0; x < w; ++x) {
        EmitBorder(job, x, 0);
        if (h > 1) EmitBorder(job, x, h - 1);
    }
    for (uint32_t y = 1; y + 1 < h; ++y) {
        EmitBorder(job, 0, y);
        if (w > 1) EmitBorder(job, w - 1, y);
    }
}

template <class T>
void EnhanceEdges(T* out, uint32_t w, uint32_t h, int edgeLevel, int maxValue,
                  BayerWorkPlanes& planes) {
    const size_t n = size_t{w} * h;
    if (planes.luma.size() < n) planes.luma.resize(n);
    if (planes.edge.size() < n) planes.edge.resize(n);
    int32_t* y = planes.luma.data();
    int32_t* e = planes.edge.data();
    for (size_t i = 0; i < n; ++i) {
        const T* p = out + i * 3;
        y[i] = (151 * int{p[1]} + 77 * int{p[2]} + 28 * int{p[0]}) >> 8;
    }
    const int shift = edgeLevel == 1 ? 2 : edgeLevel == 2 ? 1 : 0;
    std::fill(e, e + n, 0);
    for (uint32_t yy = 1; yy + 1 < h; ++yy) {
        for (uint32_t x = 1; x + 1 < w; ++x) {
            const size_t i = size_t{yy} * w + x;
            e[i] = (4 * y[i] - y[i - w] - y[i + 1] - y[i + w] - y[i - 1]) >> shift;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        T* p = out + i * 3;
        for (int k = 0; k < 3; ++k)
            p[k] = static_cast<T>(std::clamp(int{p[k]} + e[i], 0, maxValue));
    }
}

#if defined(__x86_64__)
// The edge enhancement's row steps on 8-bit pixels, sixteen pixels a step.
// Shuffles that take the blue, green or red bytes of sixteen pixels out of
// three 16-byte chunks: [channel][chunk][lane].
struct BgrSplitMasks {
    alignas(16) uint8_t m[3][3][16];
};
constexpr BgrSplitMasks MakeBgrSplitMasks() {
    BgrSplitMasks masks{};
    for (int ch = 0; ch < 3; ++ch)
        for (int chunk = 0; chunk < 3; ++chunk)
            for (int i = 0; i < 16; ++i) {
                const int at = 3 * i + ch;
                masks.m[ch][chunk][i] = static_cast<uint8_t>(at / 16 == chunk ? at % 16 : 0x80);
            }
    return masks;
}
constexpr BgrSplitMasks kBgrSplit = MakeBgrSplitMasks();

// Shuffles that repeat each of eight 16-bit values three times: 24 values
// in three vectors [vector][byte].
struct TripleMasks {
    alignas(16) uint8_t m[3][16];
};
constexpr TripleMasks MakeTripleMasks() {
    TripleMasks masks{};
    for (int v = 0; v < 3; ++v)
        for (int lane = 0; lane < 8; ++lane) {
            const int pixel = (8 * v + lane) / 3;
            masks.m[v][2 * lane] = static_cast<uint8_t>(2 * pixel);
            masks.m[v][2 * lane + 1] = static_cast<uint8_t>(2 * pixel + 1);
        }
    return masks;
}
constexpr TripleMasks kTriple = MakeTripleMasks();

__attribute__((target("ssse3"))) inline __m128i SplitChannel(const __m128i (&chunks)[3], int ch) {
    const __m128i* mk = reinterpret_cast<const __m128i*>(&kBgrSplit.m[ch][0][0]);
    return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(chunks[0], mk[0]), _mm_shuffle_epi8(chunks[1], mk[1])),
                        _mm_shuffle_epi8(chunks[2], mk[2]));
}

// Luminance of columns 0 ... of a row of w pixels; returns the first column
// left. The weighted sum of 8-bit values stays below 2^16.
__attribute__((target("ssse3"))) uint32_t LumaRow8Ssse3(const uint8_t* p, uint32_t w, int32_t* l) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i wb = _mm_set1_epi16(28), wg = _mm_set1_epi16(151), wr = _mm_set1_epi16(77);
    uint32_t x = 0;
    for (; x + 16 <= w; x += 16) {
        const uint8_t* q = p + size_t{x} * 3;
        const __m128i chunks[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16)),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 32))};
        const __m128i b = SplitChannel(chunks, 0), g = SplitChannel(chunks, 1), r = SplitChannel(chunks, 2);
        for (int half = 0; half < 2; ++half) {
            auto widen = [&](__m128i v) { return half ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero); };
            const __m128i y = _mm_srli_epi16(
                _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(widen(g), wg), _mm_mullo_epi16(widen(r), wr)),
                              _mm_mullo_epi16(widen(b), wb)),
                8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(l + x + 8 * half), _mm_unpacklo_epi16(y, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(l + x + 8 * half + 4), _mm_unpackhi_epi16(y, zero));
        }
    }
    return x;
}

// The edge step on columns 1 ... w - 2 of an inner row: every component of
// a pixel moves by its luminance difference to its four neighbours, limited
// to 0 ... 255 by the saturating pack. Returns the first column left.
__attribute__((target("ssse3"))) uint32_t EdgeRow8Ssse3(uint8_t* p, const int32_t* above, const int32_t* here,
                                                       const int32_t* below, uint32_t w, int shift) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i count = _mm_cvtsi32_si128(shift);
    const __m128i* triple = reinterpret_cast<const __m128i*>(&kTriple);
    auto load = [](const int32_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
    uint32_t x = 1;
    for (; x + 17 <= w; x += 16) {
        __m128i e32[4];
        for (int k = 0; k < 4; ++k) {
            const uint32_t i = x + 4 * k;
            const __m128i d = _mm_sub_epi32(
                _mm_slli_epi32(load(here + i), 2),
                _mm_add_epi32(_mm_add_epi32(load(above + i), load(below + i)),
                              _mm_add_epi32(load(here + i - 1), load(here + i + 1))));
            e32[k] = _mm_sra_epi32(d, count);
        }
        const __m128i e[2] = {_mm_packs_epi32(e32[0], e32[1]), _mm_packs_epi32(e32[2], e32[3])};
        uint8_t* q = p + size_t{x} * 3;
        for (int chunk = 0; chunk < 3; ++chunk) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * chunk));
            // Bytes 16 chunk ... 16 chunk + 15: samples 16 chunk + 8 half + lane,
            // of pixel (16 chunk + 8 half + lane) / 3.
            __m128i sums[2];
            for (int half = 0; half < 2; ++half) {
                const int first = 2 * chunk + half;  // 8-sample group of the 48
                const __m128i ev = _mm_shuffle_epi8(e[first / 3], triple[first % 3]);
                const __m128i samples = half ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero);
                sums[half] = _mm_add_epi16(samples, ev);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 16 * chunk), _mm_packus_epi16(sums[0], sums[1]));
        }
    }
    return x;
}
#endif

// The same enhancement in one pass over the picture: the luminance of
// three rows at a time, each row's taken before the row is changed. `simd`:
// 8-bit rows take the SSSE3 steps where the processor has them.
template <class T>
void EnhanceEdgesRolling(T* out, uint32_t w, uint32_t h, int edgeLevel, int maxValue, BayerWorkPlanes& planes,
                         bool simd) {
#if defined(__x86_64__)
    simd = simd && sizeof(T) == 1 && maxValue == 255;
#else
    simd = false;
#endif
    const size_t rowSamples = size_t{w} * 3;
    if (planes.luma.size() < 3 * size_t{w}) planes.luma.resize(3 * size_t{w});
    auto lumaRow = [&](uint32_t y) { return planes.luma.data() + size_t{y % 3} * w; };
    auto makeLuma = [&](uint32_t y) {
        const T* __restrict p = out + y * rowSamples;
        int32_t* __restrict l = lumaRow(y);
        uint32_t x = 0;
#if defined(__x86_64__)
        if constexpr (sizeof(T) == 1)
            if (simd) x = LumaRow8Ssse3(p, w, l);
#endif
        for (p += size_t{x} * 3; x < w; ++x, p += 3)
            l[x] = (151 * int{p[1]} + 77 * int{p[2]} + 28 * int{p[0]}) >> 8;
    };
    const int shift = edgeLevel == 1 ? 2 : edgeLevel == 2 ? 1 : 0;
    auto limit = [maxValue](int v) { return static_cast<T>(std::clamp(v, 0, maxValue)); };
    makeLuma(0);
    for (uint32_t y = 0; y < h; ++y) {
        if (y + 1 < h) makeLuma(y + 1);
        T* __restrict p = out + y * rowSamples;
        if (y == 0 || y + 1 == h || w < 3) {
            for (size_t i = 0; i < rowSamples; ++i) p[i] = limit(p[i]);
            continue;
        }
        const int32_t* __restrict above = lumaRow(y - 1);
        const int32_t* __restrict here = lumaRow(y);
        const int32_t* __restrict below = lumaRow(y + 1);
        for (int k = 0; k < 3; ++k) p[k] = limit(p[k]);
        uint32_t x = 1;
#if defined(__x86_64__)
        if constexpr (sizeof(T) == 1)
            if (simd) x = EdgeRow8Ssse3(p, above, here, below, w, shift);
#endif
        for (; x + 1 < w; ++x) {
            const int e = (4 * here[x] - above[x] - here[x + 1] - below[x] - here[x - 1]) >> shift;
            T* q = p + size_t{x} * 3;
            q[0] = limit(q[0] + e);
            q[1] = limit(q[1] + e);
            q[2] = limit(q[2] + e);
        }
        for (size_t i = rowSamples - 3; i < rowSamples; ++i) p[i] = limit(p[i]);
    }
}

// Matrix in units of 1/256; the off-diagonal terms are magnitudes to
// subtract.
template <class T>
void ApplyMatrix(T* out, size_t pixels, const int* m, int maxValue, int64_t limit) {
    auto f = [&](int64_t v) -> T {
        if (v < 0) return 0;
        if (v < limit) return static_cast<T>(v >> 8);
        return static_cast<T>(maxValue);
    };
    for (size_t i = 0; i < pixels; ++i) {
        T* p = out + i * 3;
        const int64_t b = p[0], g = p[1], r = p[2];
        const T r2 = f(int64_t{m[0]} * r - int64_t{m[1]} * g - int64_t{m[2]} * b);
        const T g2 = f(int64_t{m[4]} * g - int64_t{m[3]} * r - int64_t{m[5]} * b);
        const T b2 = f(int64_t{m[8]} * b - int64_t{m[6]} * r - int64_t{m[7]} * g);
        p[0] = b2;
        p[1] = g2;
        p[2] = r2;
    }
}

template <class T>
void Run(int cameraType, int sharpness, int edgeLevel, uint32_t w, uint32_t h, const T* mosaic,
         T* output, const T* red, const T* green, const T* blue, int tableEntries, int maxValue,
         int64_t matrixLimit, const int* matrix, BayerWorkPlanes& planes) {
    const BayerPattern pattern = BayerPatternOf(cameraType);
    if (pattern != BayerPattern::None) {
        // A missing table reads as the identity.
        std::vector<T> identity;
        if (!red || !green || !blue) {
            identity.resize(static_cast<size_t>(tableEntries));
            for (int i = 0; i < tableEntries; ++i) identity[i] = static_cast<T>(i);
        }
        Job<T> job{pattern,
                   w,
                   h,
                   mosaic,
                   output,
                   red ? red : identity.data(),
                   green ? green : identity.data(),
                   blue ? blue : identity.data(),
                   tableEntries - 1,
                   maxValue,
                   (sharpness >= 3 && sharpness <= 10) ? sharpness : 0};
        Interpolate(job);
    }
    if (edgeLevel > 0) EnhanceEdges(output, w, h, edgeLevel, maxValue, planes);
    if (pattern == BayerPattern::RGGB && matrix && matrix[0] != -1)
        ApplyMatrix(output, size_t{w} * h, matrix, maxValue, matrixLimit);
}


// --- The fast path: the per-frame switches resolved once ---
//
// Tables that are missing or the identity are not looked up (the value is
// only limited to the last entry); the sharpening divides by constants; a
// colour matrix whose terms keep every sum in 32 bits is applied to each
// pixel as it is made, and so is the shift of deep samples (read shifted,
// written shifted back), when no edge enhancement comes in between.

template <class T>
bool IsIdentity(const T* table, int entries) {
    if (!table) return true;
    for (int i = 0; i < entries; ++i)
        if (table[i] != static_cast<T>(i)) return false;
    return true;
}

// A term larger than this could carry a sum of three products of 16-bit
// values past 32 bits.
constexpr int kMatrixTerm32 = 10000;

bool MatrixFits32(const int* m) {
    for (int i = 0; i < 9; ++i)
        if (m[i] < -kMatrixTerm32 || m[i] > kMatrixTerm32) return false;
    return true;
}

// The SIMD rows a frame may use; each level also uses those below it.
enum class SimdLevel { None, Ssse3, Avx2 };

template <class T>
struct FastJob {
    Job<T> base;
    int m[9] = {};
    int matrixLimit = 0;
    int outShift = 0;
    SimdLevel simd = SimdLevel::None;  // the widest SIMD rows to use
    unsigned bands = 1;                // row bands the inner rows are split into
};

// What a pixel of the fast path reads besides the mosaic: copied into the
// row loop so that the output stores cannot be taken to change it.
template <class T>
struct PixelParams {
    const T* red;
    const T* green;
    const T* blue;
    int inShift, tableMax, maxValue, outShift, matrixLimit;
    int m[9];
};

template <class T>
PixelParams<T> ParamsOf(const FastJob<T>& j) {
    PixelParams<T> p{j.base.red,     j.base.green,     j.base.blue, j.base.inShift, j.base.tableMax,
                     j.base.maxValue, j.outShift, j.matrixLimit, {}};
    std::copy(j.m, j.m + 9, p.m);
    return p;
}

template <class T>
KDX_BAYER_INLINE T MatrixOut(int v, const PixelParams<T>& p) {
    if (v < 0) return 0;
    if (v < p.matrixLimit) return static_cast<T>(v >> 8);
    return static_cast<T>(p.maxValue);
}

// Matrix and output shift of one pixel whose tables are applied, written
// blue, green, red.
template <class T, bool kMatrix>
KDX_BAYER_INLINE void Store(const PixelParams<T>& p, T* __restrict o, int ob, int og, int orr) {
    if constexpr (kMatrix) {
        const int* m = p.m;
        const T r2 = MatrixOut(m[0] * orr - m[1] * og - m[2] * ob, p);
        const T g2 = MatrixOut(m[4] * og - m[3] * orr - m[5] * ob, p);
        const T b2 = MatrixOut(m[8] * ob - m[6] * orr - m[7] * og, p);
        ob = b2;
        og = g2;
        orr = r2;
    }
    if constexpr (sizeof(T) == 1) {
        o[0] = static_cast<T>(ob);
        o[1] = static_cast<T>(og);
        o[2] = static_cast<T>(orr);
    } else {
        o[0] = static_cast<T>(ob << p.outShift);
        o[1] = static_cast<T>(og << p.outShift);
        o[2] = static_cast<T>(orr << p.outShift);
    }
}

// Tables (or, for identity tables, the limit to the last entry), then Store.
template <class T, bool kTables, bool kMatrix>
KDX_BAYER_INLINE void Finish(const PixelParams<T>& p, T* __restrict o, int r, int g, int b) {
    if constexpr (kTables)
        Store<T, kMatrix>(p, o, Look(p.blue, b, p.tableMax), Look(p.green, g, p.tableMax), Look(p.red, r, p.tableMax));
    else if constexpr (sizeof(T) == 1)  // every 8-bit value is inside the 256 entries
        Store<T, kMatrix>(p, o, b, g, r);
    else
        Store<T, kMatrix>(p, o, std::min(b, p.tableMax), std::min(g, p.tableMax), std::min(r, p.tableMax));
}

template <class T, Site S, int kSharp, bool kTables, bool kMatrix>
KDX_BAYER_INLINE void EmitInnerFast(const PixelParams<T>& p, const T* __restrict row, const T* __restrict up,
                                    const T* __restrict down, uint32_t x, T* __restrict o) {
    const int sh = p.inShift;
    // 8-bit samples take no shift: the shift is captured only where used.
    auto at = [=](const T* q, uint32_t i) {
        if constexpr (sizeof(T) == 1)
            return int{q[i]};
        else
            return int{q[i]} >> sh;
    };
    int r, g, b;
    SiteColours<S>(at, row, up, down, x, r, g, b);
    if constexpr (kSharp != 0) Sharpen(kSharp, p.maxValue, r, g, b);
    Finish<T, kTables, kMatrix>(p, o, r, g, b);
}

#if defined(__x86_64__)
#define KDX_BAYER_SSSE3 1
// The inner columns of an 8-bit row without sharpening, tables or fused
// matrix, sixteen pixels a step in 16-bit lanes: lane k has site A for
// even k (column x + k is odd). A non-green site keeps its own colour and
// takes the means of its four direct and four diagonal neighbours; a green
// site takes the means of its horizontal and vertical pairs. Returns the
// first column left to the scalar loop.
// Shuffles that interleave three vectors of blue, green and red samples of
// `bytes` bytes each into 48 bytes of pixels.
struct Bgr48Masks {
    alignas(16) uint8_t m[3][3][16];  // [output chunk][channel b, g, r][byte]
};
constexpr Bgr48Masks MakeBgr48Masks(int bytes) {
    Bgr48Masks masks{};
    for (int chunk = 0; chunk < 3; ++chunk)
        for (int ch = 0; ch < 3; ++ch)
            for (int j = 0; j < 16; ++j) {
                const int i = (16 * chunk + j) / bytes, k = (16 * chunk + j) % bytes;
                masks.m[chunk][ch][j] = static_cast<uint8_t>(i % 3 == ch ? (i / 3) * bytes + k : 0x80);
            }
    return masks;
}
constexpr Bgr48Masks kBgr48Bytes = MakeBgr48Masks(1);
constexpr Bgr48Masks kBgr48Words = MakeBgr48Masks(2);

__attribute__((target("ssse3"))) inline void StoreBgr48(const Bgr48Masks& masks, __m128i b, __m128i g, __m128i r,
                                                        void* dst) {
    const __m128i* mk = reinterpret_cast<const __m128i*>(&masks);
    for (int chunk = 0; chunk < 3; ++chunk) {
        const __m128i v = _mm_or_si128(
            _mm_or_si128(_mm_shuffle_epi8(b, mk[chunk * 3 + 0]), _mm_shuffle_epi8(g, mk[chunk * 3 + 1])),
            _mm_shuffle_epi8(r, mk[chunk * 3 + 2]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(static_cast<uint8_t*>(dst) + 16 * chunk), v);
    }
}

// The colours of eight pixels in 16-bit lanes from the centre samples and
// the sums of their horizontal, vertical and diagonal neighbours.
template <Site A, Site B>
__attribute__((target("ssse3"))) inline void Colours8(__m128i c, __m128i hs, __m128i vs, __m128i ds, __m128i& b,
                                                      __m128i& g, __m128i& r) {
    constexpr bool greenEven = A == kSiteGinR || A == kSiteGinB;
    constexpr bool redRow = A == kSiteR || B == kSiteR || A == kSiteGinR || B == kSiteGinR;
    const __m128i greenLanes = greenEven ? _mm_set1_epi32(0x0000FFFF) : _mm_set1_epi32(static_cast<int>(0xFFFF0000u));
    auto blend = [greenLanes](__m128i green, __m128i other) {
        return _mm_or_si128(_mm_and_si128(greenLanes, green), _mm_andnot_si128(greenLanes, other));
    };
    const __m128i own = blend(_mm_srli_epi16(hs, 1), c);
    g = blend(c, _mm_srli_epi16(_mm_add_epi16(hs, vs), 2));
    const __m128i other = blend(_mm_srli_epi16(vs, 1), _mm_srli_epi16(ds, 2));
    r = redRow ? own : other;
    b = redRow ? other : own;
}

// A colour matrix whose terms fit 16 bits, as the multipliers of pairs of
// 16-bit lanes: each new colour is the sum of (red, green) and (blue, 0)
// pairs times their terms, in 32 bits, then taken to 1/256 and limited to
// 0 ... maxValue, as MatrixOut does.
struct MatrixLanes {
    __m128i rg[3], b0[3];  // new red, green, blue
    __m128i maxValue;
};

inline int PairOf(int low, int high) {
    return static_cast<int>((static_cast<uint32_t>(high) << 16) | (static_cast<uint32_t>(low) & 0xFFFF));
}

inline MatrixLanes MatrixLanesOf(const int* m, int maxValue) {
    MatrixLanes lanes;
    const int terms[3][3] = {{m[0], -m[1], -m[2]}, {-m[3], m[4], -m[5]}, {-m[6], -m[7], m[8]}};
    for (int k = 0; k < 3; ++k) {
        lanes.rg[k] = _mm_set1_epi32(PairOf(terms[k][0], terms[k][1]));
        lanes.b0[k] = _mm_set1_epi32(PairOf(terms[k][2], 0));
    }
    lanes.maxValue = _mm_set1_epi16(static_cast<short>(maxValue));
    return lanes;
}

__attribute__((target("ssse3"))) inline __m128i MatrixColour(const MatrixLanes& mx, int k, __m128i rgLow,
                                                             __m128i rgHigh, __m128i b0Low, __m128i b0High) {
    const __m128i low = _mm_add_epi32(_mm_madd_epi16(rgLow, mx.rg[k]), _mm_madd_epi16(b0Low, mx.b0[k]));
    const __m128i high = _mm_add_epi32(_mm_madd_epi16(rgHigh, mx.rg[k]), _mm_madd_epi16(b0High, mx.b0[k]));
    const __m128i v = _mm_packs_epi32(_mm_srai_epi32(low, 8), _mm_srai_epi32(high, 8));
    return _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), mx.maxValue);
}

// The matrix on eight pixels of blue, green and red in 16-bit lanes.
__attribute__((target("ssse3"))) inline void ApplyMatrix8(const MatrixLanes& mx, __m128i& b, __m128i& g, __m128i& r) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i rgLow = _mm_unpacklo_epi16(r, g), rgHigh = _mm_unpackhi_epi16(r, g);
    const __m128i b0Low = _mm_unpacklo_epi16(b, zero), b0High = _mm_unpackhi_epi16(b, zero);
    const __m128i r2 = MatrixColour(mx, 0, rgLow, rgHigh, b0Low, b0High);
    const __m128i g2 = MatrixColour(mx, 1, rgLow, rgHigh, b0Low, b0High);
    b = MatrixColour(mx, 2, rgLow, rgHigh, b0Low, b0High);
    g = g2;
    r = r2;
}

// The sharpening of 8-bit colours in 16-bit lanes. The truncating
// divisions by a - 1 and a - 2 are products with the divisor's reciprocal
// raised by 2^-20 in single precision, then truncated: for numerators of
// at most 2^14 in size the raised product of a multiple of d stays at or
// above its quotient, and that of any other numerator stays more than
// 1/d - 2^-6 short of the next whole number, so the quotient is exact.
struct SharpenLanes {
    __m128i a, maxValue;
    __m128 inv1, inv2;  // raised reciprocals of a - 1 and a - 2
};

inline SharpenLanes SharpenLanesOf(int a, int maxValue) {
    const double raise = 1.0 + 1.0 / (1 << 20);
    return SharpenLanes{_mm_set1_epi16(static_cast<short>(a)), _mm_set1_epi16(static_cast<short>(maxValue)),
                        _mm_set1_ps(static_cast<float>(raise / (a - 1))),
                        _mm_set1_ps(static_cast<float>(raise / (a - 2)))};
}

// n / d truncated for eight signed 16-bit lanes, `inv` the raised reciprocal.
__attribute__((target("ssse3"))) inline __m128i DivideLanes(__m128i n, __m128 inv) {
    const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(n, n), 16);
    const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(n, n), 16);
    const __m128i ql = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(low), inv));
    const __m128i qh = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(high), inv));
    return _mm_packs_epi32(ql, qh);
}

// Sharpen on eight pixels of blue, green and red in 16-bit lanes (values
// 0 ... 1023, so every numerator fits 16 bits and stays below 2^14).
__attribute__((target("ssse3"))) inline void SharpenColours8(const SharpenLanes& sp, __m128i& b, __m128i& g,
                                                             __m128i& r) {
    const __m128i zero = _mm_setzero_si128();
    auto limit = [&](__m128i v) { return _mm_min_epi16(_mm_max_epi16(v, zero), sp.maxValue); };
    const __m128i rs = DivideLanes(_mm_sub_epi16(_mm_mullo_epi16(r, sp.a), g), sp.inv1);
    const __m128i bs = DivideLanes(_mm_sub_epi16(_mm_mullo_epi16(b, sp.a), g), sp.inv1);
    const __m128i gs = DivideLanes(_mm_sub_epi16(_mm_sub_epi16(_mm_mullo_epi16(g, sp.a), r), b), sp.inv2);
    r = limit(rs);
    b = limit(bs);
    g = limit(gs);
}

// The colour matrix on `pixels` 8-bit pixels, sixteen a step; returns the
// pixels done.
__attribute__((target("ssse3"))) size_t MatrixPixels8Ssse3(uint8_t* p, size_t pixels, const MatrixLanes& mx) {
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 16 <= pixels; i += 16) {
        uint8_t* q = p + i * 3;
        const __m128i chunks[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16)),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 32))};
        const __m128i b = SplitChannel(chunks, 0), g = SplitChannel(chunks, 1), r = SplitChannel(chunks, 2);
        __m128i outB[2], outG[2], outR[2];
        for (int half = 0; half < 2; ++half) {
            auto widen = [&](__m128i v) { return half ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero); };
            outB[half] = widen(b);
            outG[half] = widen(g);
            outR[half] = widen(r);
            ApplyMatrix8(mx, outB[half], outG[half], outR[half]);
        }
        StoreBgr48(kBgr48Bytes, _mm_packus_epi16(outB[0], outB[1]), _mm_packus_epi16(outG[0], outG[1]),
                   _mm_packus_epi16(outR[0], outR[1]), q);
    }
    return i;
}

// With `sp` set, the colours are sharpened, and with `mx` set, the colour
// matrix is applied to each pixel as it is made.
template <Site A, Site B>
__attribute__((target("ssse3"))) uint32_t InnerRowSsse3(const uint8_t* row, const uint8_t* up, const uint8_t* down,
                                                       uint8_t* o, uint32_t w, uint32_t x,
                                                       const MatrixLanes* mx = nullptr,
                                                       const SharpenLanes* sp = nullptr) {
    const __m128i zero = _mm_setzero_si128();
    auto load = [](const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
    for (; x + 17 <= w; x += 16) {
        const __m128i c8 = load(row + x), l8 = load(row + x - 1), r8 = load(row + x + 1);
        const __m128i u8 = load(up + x), ul8 = load(up + x - 1), ur8 = load(up + x + 1);
        const __m128i d8 = load(down + x), dl8 = load(down + x - 1), dr8 = load(down + x + 1);
        __m128i outB[2], outG[2], outR[2];
        for (int half = 0; half < 2; ++half) {
            auto widen = [&](__m128i v) { return half ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero); };
            const __m128i hs = _mm_add_epi16(widen(l8), widen(r8));
            const __m128i vs = _mm_add_epi16(widen(u8), widen(d8));
            const __m128i ds =
                _mm_add_epi16(_mm_add_epi16(widen(ul8), widen(ur8)), _mm_add_epi16(widen(dl8), widen(dr8)));
            Colours8<A, B>(widen(c8), hs, vs, ds, outB[half], outG[half], outR[half]);
            if (sp) SharpenColours8(*sp, outB[half], outG[half], outR[half]);
            if (mx) ApplyMatrix8(*mx, outB[half], outG[half], outR[half]);
        }
        StoreBgr48(kBgr48Bytes, _mm_packus_epi16(outB[0], outB[1]), _mm_packus_epi16(outG[0], outG[1]),
                   _mm_packus_epi16(outR[0], outR[1]), o + size_t{x} * 3);
    }
    return x;
}

// The inner columns of an 8-bit row as above, thirty-two pixels a step in
// byte lanes (lane k has site A for even k). The means are taken without
// widening: floor((a + b) / 2) is the rounded-up average less the odd bit
// of a + b, and the mean of four is the mean of the two pair means, rounded
// up only when both pair sums were odd. Starts at column x (odd); returns
// the first column left.
#define KDX_BAYER_AVX2 __attribute__((target("avx2"), always_inline)) inline
KDX_BAYER_AVX2 __m256i Load32(const uint8_t* q) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)); }

// Mean of a pair; `odd` receives the odd bit of the pair's sum.
KDX_BAYER_AVX2 __m256i Mean2(__m256i a, __m256i b, __m256i& odd) {
    odd = _mm256_and_si256(_mm256_xor_si256(a, b), _mm256_set1_epi8(1));
    return _mm256_sub_epi8(_mm256_avg_epu8(a, b), odd);
}

// Mean of four from the means of two pairs and their odd bits.
KDX_BAYER_AVX2 __m256i Mean4(__m256i m1, __m256i odd1, __m256i m2, __m256i odd2) {
    const __m256i down = _mm256_andnot_si256(_mm256_and_si256(odd1, odd2),
                                             _mm256_and_si256(_mm256_xor_si256(m1, m2), _mm256_set1_epi8(1)));
    return _mm256_sub_epi8(_mm256_avg_epu8(m1, m2), down);
}

// 96 bytes of pixels from vectors of blue, green and red samples: each
// 128-bit half interleaves its samples into three chunks through the
// masks, and the halves' chunks are then put in file order.
KDX_BAYER_AVX2 void StoreBgr96(const __m256i* masks, __m256i b, __m256i g, __m256i r, void* to) {
    __m256i chunk[3];
    for (int k = 0; k < 3; ++k)
        chunk[k] = _mm256_or_si256(
            _mm256_or_si256(_mm256_shuffle_epi8(b, masks[k * 3 + 0]), _mm256_shuffle_epi8(g, masks[k * 3 + 1])),
            _mm256_shuffle_epi8(r, masks[k * 3 + 2]));
    __m256i* dst = static_cast<__m256i*>(to);
    _mm256_storeu_si256(dst, _mm256_permute2x128_si256(chunk[0], chunk[1], 0x20));
    _mm256_storeu_si256(dst + 1, _mm256_permute2x128_si256(chunk[2], chunk[0], 0x30));
    _mm256_storeu_si256(dst + 2, _mm256_permute2x128_si256(chunk[1], chunk[2], 0x31));
}

template <Site A, Site B>
__attribute__((target("avx2"))) uint32_t InnerRowAvx2(const uint8_t* row, const uint8_t* up, const uint8_t* down,
                                                     uint8_t* o, uint32_t w, uint32_t x) {
    constexpr bool greenEven = A == kSiteGinR || A == kSiteGinB;
    constexpr bool redRow = A == kSiteR || B == kSiteR || A == kSiteGinR || B == kSiteGinR;
    const __m256i greenLanes = _mm256_set1_epi16(greenEven ? 0x00FF : static_cast<short>(0xFF00));
    __m256i masks[9];
    for (int i = 0; i < 9; ++i)
        masks[i] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(&kBgr48Bytes) + i));
    for (; x + 33 <= w; x += 32) {
        __m256i oddH, oddV, oddU, oddD;
        const __m256i h = Mean2(Load32(row + x - 1), Load32(row + x + 1), oddH);
        const __m256i v = Mean2(Load32(up + x), Load32(down + x), oddV);
        const __m256i du = Mean2(Load32(up + x - 1), Load32(up + x + 1), oddU);
        const __m256i dd = Mean2(Load32(down + x - 1), Load32(down + x + 1), oddD);
        const __m256i c = Load32(row + x);
        // Green lanes take their pair means, the others their own sample
        // and the means of four.
        const __m256i own = _mm256_blendv_epi8(c, h, greenLanes);
        const __m256i g = _mm256_blendv_epi8(Mean4(h, oddH, v, oddV), c, greenLanes);
        const __m256i other = _mm256_blendv_epi8(Mean4(du, oddU, dd, oddD), v, greenLanes);
        const __m256i r = redRow ? own : other;
        const __m256i b = redRow ? other : own;
        StoreBgr96(masks, b, g, r, o + size_t{x} * 3);
    }
    return x;
}

// The same for deep samples read shifted right by `inShift` (at least 2, so
// that a sum of four stays in 16 bits), limited to `tableMax` and written
// shifted left by `outShift`: eight pixels a step.
template <Site A, Site B>
__attribute__((target("ssse3"))) uint32_t InnerRowSsse3(const uint16_t* row, const uint16_t* up,
                                                       const uint16_t* down, uint16_t* o, uint32_t w, uint32_t x,
                                                       int inShift, int tableMax, int outShift,
                                                       const MatrixLanes* mx = nullptr,
                                                       const SharpenLanes* sp = nullptr) {
    const __m128i in = _mm_cvtsi32_si128(inShift), out = _mm_cvtsi32_si128(outShift);
    const __m128i top = _mm_set1_epi16(static_cast<short>(tableMax));
    auto load = [in](const uint16_t* q) {
        return _mm_srl_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), in);
    };
    auto limit = [top](__m128i v) { return _mm_sub_epi16(v, _mm_subs_epu16(v, top)); };
    for (; x + 9 <= w; x += 8) {
        const __m128i hs = _mm_add_epi16(load(row + x - 1), load(row + x + 1));
        const __m128i vs = _mm_add_epi16(load(up + x), load(down + x));
        const __m128i ds = _mm_add_epi16(_mm_add_epi16(load(up + x - 1), load(up + x + 1)),
                                         _mm_add_epi16(load(down + x - 1), load(down + x + 1)));
        __m128i b, g, r;
        Colours8<A, B>(load(row + x), hs, vs, ds, b, g, r);
        if (sp) SharpenColours8(*sp, b, g, r);
        b = limit(b);
        g = limit(g);
        r = limit(r);
        if (mx) ApplyMatrix8(*mx, b, g, r);
        StoreBgr48(kBgr48Words, _mm_sll_epi16(b, out), _mm_sll_epi16(g, out), _mm_sll_epi16(r, out),
                   o + size_t{x} * 3);
    }
    return x;
}

KDX_BAYER_AVX2 __m256i LoadShifted(const uint16_t* q, __m128i shift) {
    return _mm256_srl_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)), shift);
}
KDX_BAYER_AVX2 __m256i Blend(__m256i greenLanes, __m256i green, __m256i other) {
    return _mm256_blendv_epi8(other, green, greenLanes);
}
// Limited to the last table entry, then shifted back up.
KDX_BAYER_AVX2 __m256i LimitAndShift(__m256i v, __m256i top, __m128i shift) {
    return _mm256_sll_epi16(_mm256_min_epu16(v, top), shift);
}

// The deep rows as above with AVX2, sixteen pixels a step: each 128-bit
// half makes its eight pixels as the SSSE3 step does, and the halves'
// chunks are put in file order. Starts at column x (odd); returns the first
// column left.
template <Site A, Site B>
__attribute__((target("avx2"))) uint32_t InnerRowAvx2(const uint16_t* row, const uint16_t* up,
                                                     const uint16_t* down, uint16_t* o, uint32_t w, uint32_t x,
                                                     int inShift, int tableMax, int outShift) {
    constexpr bool greenEven = A == kSiteGinR || A == kSiteGinB;
    constexpr bool redRow = A == kSiteR || B == kSiteR || A == kSiteGinR || B == kSiteGinR;
    const __m256i greenLanes =
        greenEven ? _mm256_set1_epi32(0x0000FFFF) : _mm256_set1_epi32(static_cast<int>(0xFFFF0000u));
    const __m128i in = _mm_cvtsi32_si128(inShift), out = _mm_cvtsi32_si128(outShift);
    const __m256i top = _mm256_set1_epi16(static_cast<short>(tableMax));
    __m256i masks[9];
    for (int i = 0; i < 9; ++i)
        masks[i] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(&kBgr48Words) + i));
    for (; x + 17 <= w; x += 16) {
        const __m256i hs = _mm256_add_epi16(LoadShifted(row + x - 1, in), LoadShifted(row + x + 1, in));
        const __m256i vs = _mm256_add_epi16(LoadShifted(up + x, in), LoadShifted(down + x, in));
        const __m256i ds =
            _mm256_add_epi16(_mm256_add_epi16(LoadShifted(up + x - 1, in), LoadShifted(up + x + 1, in)),
                             _mm256_add_epi16(LoadShifted(down + x - 1, in), LoadShifted(down + x + 1, in)));
        const __m256i c = LoadShifted(row + x, in);
        const __m256i own = Blend(greenLanes, _mm256_srli_epi16(hs, 1), c);
        const __m256i g =
            LimitAndShift(Blend(greenLanes, c, _mm256_srli_epi16(_mm256_add_epi16(hs, vs), 2)), top, out);
        const __m256i other = Blend(greenLanes, _mm256_srli_epi16(vs, 1), _mm256_srli_epi16(ds, 2));
        const __m256i r = LimitAndShift(redRow ? own : other, top, out);
        const __m256i b = LimitAndShift(redRow ? other : own, top, out);
        StoreBgr96(masks, b, g, r, o + size_t{x} * 3);
    }
    return x;
}
#endif

template <class T, Site A, Site B, int kSharp, bool kTables, bool kMatrix>
void InnerRowFast(const FastJob<T>& j, uint32_t y) {
    const PixelParams<T> p = ParamsOf(j);
    const uint32_t w = j.base.w;
    const T* row = j.base.mosaic + size_t{y} * w;
    const T* up = row - w;
    const T* down = row + w;
    T* __restrict o = j.base.out + size_t{y} * w * 3;
    const uint32_t last = w - 2;
    uint32_t x = 1;
#ifdef KDX_BAYER_SSSE3
    // The SSSE3 steps sharpen 8-bit rows, and deep rows read shifted down to
    // ten bits or fewer.
    if constexpr (!kTables) {
        // A fused matrix runs in the SSSE3 rows (its terms fit 16 bits).
        const MatrixLanes* mx = nullptr;
        MatrixLanes lanes;
        if constexpr (kMatrix) {
            if (j.simd != SimdLevel::None) {
                lanes = MatrixLanesOf(p.m, p.maxValue);
                mx = &lanes;
            }
        }
        const SharpenLanes* sp = nullptr;
        SharpenLanes sharpen;
        if constexpr (kSharp != 0) {
            sharpen = SharpenLanesOf(kSharp, p.maxValue);
            sp = &sharpen;
        }
        if constexpr (sizeof(T) == 1) {
            if (j.simd == SimdLevel::Avx2 && !kMatrix && kSharp == 0) x = InnerRowAvx2<A, B>(row, up, down, o, w, x);
            if (j.simd != SimdLevel::None) x = InnerRowSsse3<A, B>(row, up, down, o, w, x, mx, sp);
        } else if (j.simd != SimdLevel::None && p.inShift >= (kSharp != 0 ? 6 : 2)) {
            if (j.simd == SimdLevel::Avx2 && !kMatrix && kSharp == 0)
                x = InnerRowAvx2<A, B>(row, up, down, o, w, x, p.inShift, p.tableMax, p.outShift);
            x = InnerRowSsse3<A, B>(row, up, down, o, w, x, p.inShift, p.tableMax, p.outShift, mx, sp);
        }
    }
#endif
    for (; x + 1 <= last; x += 2) {
        EmitInnerFast<T, A, kSharp, kTables, kMatrix>(p, row, up, down, x, o + size_t{x} * 3);
        EmitInnerFast<T, B, kSharp, kTables, kMatrix>(p, row, up, down, x + 1, o + size_t{x + 1} * 3);
    }
    if (x <= last) EmitInnerFast<T, A, kSharp, kTables, kMatrix>(p, row, up, down, x, o + size_t{x} * 3);
}

// Columns 1 ... w - 2 of the first or last row (w >= 3, h >= 2) by the
// border rule: the one neighbouring row is `next`, and no corner or column
// exception falls on them.
template <class T>
void EmitOuterRow(const Job<T>& job, uint32_t y, const T* next) {
    const T* row = job.mosaic + size_t{y} * job.w;
    T* o = job.out + size_t{y} * job.w * 3;
    const int sh = job.inShift;
    for (uint32_t x = 1; x + 1 < job.w; ++x) {
        const int own = row[x] >> sh, v = next[x] >> sh;
        const int hs = (row[x - 1] >> sh) + (row[x + 1] >> sh);
        const int ds = (next[x - 1] >> sh) + (next[x + 1] >> sh);
        int r = 0, g = 0, b = 0;
        switch (SiteOf(job.pattern, x, y)) {
            case kSiteR: r = own, g = (hs + v) / 3, b = ds >> 1; break;
            case kSiteB: b = own, g = (hs + v) / 3, r = ds >> 1; break;
            case kSiteGinR: r = hs >> 1, g = own, b = v; break;
            case kSiteGinB: r = v, g = own, b = hs >> 1; break;
        }
        Emit(job, o + size_t{x} * 3, r, g, b, false);
    }
}

template <class T, int kSharp, bool kTables, bool kMatrix>
void InterpolateFast(const FastJob<T>& j) {
    const Job<T>& job = j.base;
    const uint32_t w = job.w, h = job.h;
    // The fused steps on a pixel made by the border rule.
    auto fuse = [&](uint32_t x, uint32_t y) {
        T* o = job.out + (size_t{y} * w + x) * 3;
        if (kMatrix || j.outShift) Store<T, kMatrix>(ParamsOf(j), o, o[0], o[1], o[2]);
    };
    auto border = [&](uint32_t x, uint32_t y) {
        EmitBorder(job, x, y);
        fuse(x, y);
    };
    // Inner rows with their first and last pixels while the rows are in
    // the cache; each band of rows writes only its own output rows.
    auto innerRows = [&](uint32_t first, uint32_t end) {
        for (uint32_t y = first; y < end; ++y) {
            if (w >= 3) {
                const bool odd = y & 1;
                if (job.pattern == BayerPattern::RGGB) {
                    if (odd)
                        InnerRowFast<T, kSiteB, kSiteGinB, kSharp, kTables, kMatrix>(j, y);
                    else
                        InnerRowFast<T, kSiteGinR, kSiteR, kSharp, kTables, kMatrix>(j, y);
                } else {
                    if (odd)
                        InnerRowFast<T, kSiteGinB, kSiteB, kSharp, kTables, kMatrix>(j, y);
                    else
                        InnerRowFast<T, kSiteR, kSiteGinR, kSharp, kTables, kMatrix>(j, y);
                }
            }
            border(0, y);
            if (w > 1) border(w - 1, y);
        }
    };
    const uint32_t inner = h > 2 ? h - 2 : 0;
    const unsigned bands = std::min<uint32_t>(j.bands, inner);
    if (bands > 1)
        RunRowBands(bands, [&](unsigned band) {
            innerRows(1 + static_cast<uint32_t>(uint64_t{inner} * band / bands),
                      1 + static_cast<uint32_t>(uint64_t{inner} * (band + 1) / bands));
        });
    else
        innerRows(1, 1 + inner);
    // The first and last rows.
    auto outerRow = [&](uint32_t y, const T* next) {
        if (w < 3 || h < 2) {
            for (uint32_t x = 0; x < w; ++x) border(x, y);
            return;
        }
        border(0, y);
        EmitOuterRow(job, y, next);
        if (kMatrix || j.outShift)
            for (uint32_t x = 1; x + 1 < w; ++x) fuse(x, y);
        border(w - 1, y);
    };
    outerRow(0, job.mosaic + w);
    if (h > 1) outerRow(h - 1, job.mosaic + size_t{h - 2} * w);
}

template <class T, int kSharp>
void InterpolateFast(const FastJob<T>& j, bool tables, bool matrix) {
    if (tables)
        matrix ? InterpolateFast<T, kSharp, true, true>(j) : InterpolateFast<T, kSharp, true, false>(j);
    else
        matrix ? InterpolateFast<T, kSharp, false, true>(j) : InterpolateFast<T, kSharp, false, false>(j);
}

template <class T>
void RunFast(int cameraType, int sharpness, int edgeLevel, uint32_t w, uint32_t h, const T* mosaic, T* output,
             const T* red, const T* green, const T* blue, int tableEntries, int maxValue, int64_t matrixLimit,
             const int* matrix, BayerWorkPlanes& planes, int shift, SimdLevel simd, unsigned bands) {
    const BayerPattern pattern = BayerPatternOf(cameraType);
    const bool matrixOn = pattern == BayerPattern::RGGB && matrix && matrix[0] != -1;
    const bool tables = !(IsIdentity(red, tableEntries) && IsIdentity(green, tableEntries) &&
                          IsIdentity(blue, tableEntries));
    const bool fused = pattern != BayerPattern::None && edgeLevel <= 0 && (!matrixOn || MatrixFits32(matrix));
    FastJob<T> j;
    j.base = Job<T>{pattern, w, h, mosaic, output, red, green, blue, tableEntries - 1, maxValue,
                    (sharpness >= 3 && sharpness <= 10) ? sharpness : 0, shift};
    j.matrixLimit = static_cast<int>(matrixLimit);
    j.outShift = fused ? shift : 0;
    j.bands = std::max(1u, bands);
#ifdef KDX_BAYER_SSSE3
    static const SimdLevel offered = __builtin_cpu_supports("avx2")    ? SimdLevel::Avx2
                                     : __builtin_cpu_supports("ssse3") ? SimdLevel::Ssse3
                                                                       : SimdLevel::None;
    j.simd = std::min(simd, offered);
#endif
    const bool fuseMatrix = fused && matrixOn;
    if (fuseMatrix) std::copy(matrix, matrix + 9, j.m);
    if (pattern != BayerPattern::None) {
        // Border pixels may look a missing table up: it reads as the identity.
        std::vector<T> identity;
        if (!red || !green || !blue) {
            identity.resize(static_cast<size_t>(tableEntries));
            for (int i = 0; i < tableEntries; ++i) identity[i] = static_cast<T>(i);
            if (!red) j.base.red = identity.data();
            if (!green) j.base.green = identity.data();
            if (!blue) j.base.blue = identity.data();
        }
        switch (j.base.sharpness) {
            case 3: InterpolateFast<T, 3>(j, tables, fuseMatrix); break;
            case 4: InterpolateFast<T, 4>(j, tables, fuseMatrix); break;
            case 5: InterpolateFast<T, 5>(j, tables, fuseMatrix); break;
            case 6: InterpolateFast<T, 6>(j, tables, fuseMatrix); break;
            case 7: InterpolateFast<T, 7>(j, tables, fuseMatrix); break;
            case 8: InterpolateFast<T, 8>(j, tables, fuseMatrix); break;
            case 9: InterpolateFast<T, 9>(j, tables, fuseMatrix); break;
            case 10: InterpolateFast<T, 10>(j, tables, fuseMatrix); break;
            default: InterpolateFast<T, 0>(j, tables, fuseMatrix); break;
        }
    }
    if (edgeLevel > 0) EnhanceEdgesRolling(output, w, h, edgeLevel, maxValue, planes, j.simd != SimdLevel::None);
    if (matrixOn && !fuseMatrix) {
        const size_t pixels = size_t{w} * h;
        size_t done = 0;
#ifdef KDX_BAYER_SSSE3
        // 8-bit pixels whose matrix terms fit 16 bits take the SSSE3 step.
        if constexpr (sizeof(T) == 1)
            if (j.simd != SimdLevel::None && MatrixFits32(matrix))
                done = MatrixPixels8Ssse3(output, pixels, MatrixLanesOf(matrix, maxValue));
#endif
        ApplyMatrix(output + done * 3, pixels - done, matrix, maxValue, matrixLimit);
    }
    if (shift && !fused) {
        for (size_t i = 0; i < size_t{w} * h * 3; ++i) output[i] = static_cast<T>(output[i] << shift);
    }
}

SimdLevel SimdOf(DemosaicRoute route) {
    switch (route) {
        case DemosaicRoute::FastSsse3: return SimdLevel::Ssse3;
        case DemosaicRoute::FastAvx2:
        case DemosaicRoute::FastSimd: return SimdLevel::Avx2;
        default: return SimdLevel::None;
    }
}

}  // namespace

void DemosaicBayer8Along(DemosaicRoute route, int cameraType, int sharpness, int edgeLevel, uint32_t width,
                         uint32_t height, const uint8_t* mosaic, uint8_t* output, const uint8_t* redTable,
                         const uint8_t* greenTable, const uint8_t* blueTable, const int* matrix,
                         BayerWorkPlanes& planes, unsigned bands) {
    if (!mosaic || !output || width == 0 || height == 0) return;
    if (route != DemosaicRoute::General)
        RunFast<uint8_t>(cameraType, sharpness, edgeLevel, width, height, mosaic, output, redTable, greenTable,
                         blueTable, 256, 255, 65536, matrix, planes, 0, SimdOf(route), bands);
    else
        Run<uint8_t>(cameraType, sharpness, edgeLevel, width, height, mosaic, output, redTable, greenTable,
                     blueTable, 256, 255, 65536, matrix, planes);
}

void DemosaicBayer8(int cameraType, int sharpness, int edgeLevel, uint32_t width, uint32_t height,
                    const uint8_t* mosaic, uint8_t* output, const uint8_t* redTable,
                    const uint8_t* greenTable, const uint8_t* blueTable, const int* matrix,
                    BayerWorkPlanes& planes) {
    DemosaicBayer8Along(DemosaicRoute::FastSimd, cameraType, sharpness, edgeLevel, width, height, mosaic, output,
                        redTable, greenTable, blueTable, matrix, planes, RowBandsFor(uint64_t{width} * height));
}

void DemosaicBayer16(int cameraType, int sharpness, int edgeLevel, uint32_t width, uint32_t height,
                     const uint16_t* mosaic, uint16_t* output, int bits, int noShift,
                     const uint16_t* redTable, const uint16_t* greenTable,
                     const uint16_t* blueTable, const int* matrix, BayerWorkPlanes& planes) {
    DemosaicBayer16Along(DemosaicRoute::FastSimd, cameraType, sharpness, edgeLevel, width, height, mosaic, output, bits,
                         noShift, redTable, greenTable, blueTable, matrix, planes,
                         RowBandsFor(uint64_t{width} * height));
}

void DemosaicBayer16Along(DemosaicRoute route, int cameraType, int sharpness, int edgeLevel, uint32_t width,
                          uint32_t height, const uint16_t* mosaic, uint16_t* output, int bits, int noShift,
                          const uint16_t* redTable, const uint16_t* greenTable, const uint16_t* blueTable,
                          const int* matrix, BayerWorkPlanes& planes, unsigned bands) {
    if (!mosaic || !output || width == 0 || height == 0) return;
    // Tables have 2^bits entries, so a depth outside 1 ... 16 has no table
    // to index and no shift to make.
    if (bits < 1 || bits > 16) return;
    const size_t pixels = size_t{width} * height;
    const int shift = noShift ? 0 : 16 - bits;
    if (route != DemosaicRoute::General) {
        RunFast<uint16_t>(cameraType, sharpness, edgeLevel, width, height, mosaic, output, redTable, greenTable,
                          blueTable, 1 << bits, 1023, 262144, matrix, planes, shift, SimdOf(route), bands);
        return;
    }
    std::vector<uint16_t> shifted;
    const uint16_t* source = mosaic;
    if (shift) {
        shifted.resize(pixels);
        for (size_t i = 0; i < pixels; ++i) shifted[i] = static_cast<uint16_t>(mosaic[i] >> shift);
        source = shifted.data();
    }
    Run<uint16_t>(cameraType, sharpness, edgeLevel, width, height, source, output, redTable,
                  greenTable, blueTable, 1 << bits, 1023, 262144, matrix, planes);
    if (shift) {
        for (size_t i = 0; i < pixels * 3; ++i)
            output[i] = static_cast<uint16_t>(output[i] << shift);
    }
}
