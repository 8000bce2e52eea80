#include "camera_control/image/pixel_swizzle.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define KDX_SWIZZLE_X86 1
#endif

namespace {

void Portable(const uint8_t* __restrict in, uint8_t* __restrict out, size_t pixels) {
    for (size_t i = 0; i < 3 * pixels; i += 3) {
        out[i] = in[i + 2];
        out[i + 1] = in[i + 1];
        out[i + 2] = in[i];
    }
}

#ifdef KDX_SWIZZLE_X86
// Five pixels (15 bytes) a step through one shuffle of a 16-byte load; the
// 16th byte stored is rewritten by the next step, so the steps stop while a
// whole 16 bytes remain on both sides.
__attribute__((target("ssse3"))) void Ssse3(const uint8_t* __restrict in, uint8_t* __restrict out, size_t pixels) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    size_t p = 0;
    for (; p + 6 <= pixels; p += 5) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * p), _mm_shuffle_epi8(v, order));
    }
    Portable(in + 3 * p, out + 3 * p, pixels - p);
}

// Ten pixels a step: the two 16-byte halves of one register hold five
// pixels each (bytes 0-14 and 15-29), both turned by one shuffle. Each half
// stores 16 bytes, the last of which the next store rewrites; the steps
// stop while 31 bytes remain on both sides, and the SSSE3 steps take the
// rest of the row.
__attribute__((target("avx2"))) void Avx2(const uint8_t* __restrict in, uint8_t* __restrict out, size_t pixels) {
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15,
                                           2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    size_t p = 0;
    for (; p + 11 <= pixels; p += 10) {
        const __m256i v = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(in + 3 * p + 15),
                                              reinterpret_cast<const __m128i*>(in + 3 * p));
        const __m256i s = _mm256_shuffle_epi8(v, order);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * p), _mm256_castsi256_si128(s));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * p + 15), _mm256_extracti128_si256(s, 1));
    }
    Ssse3(in + 3 * p, out + 3 * p, pixels - p);
}
#endif

}  // namespace

bool SwizzlePathAvailable(SwizzlePath path) {
#ifdef KDX_SWIZZLE_X86
    if (path == SwizzlePath::Ssse3) return __builtin_cpu_supports("ssse3");
    if (path == SwizzlePath::Avx2) return __builtin_cpu_supports("avx2");
#endif
    return path == SwizzlePath::Portable;
}

void SwapRedBlueWith(SwizzlePath path, const uint8_t* in, uint8_t* out, size_t pixels) {
#ifdef KDX_SWIZZLE_X86
    if (path == SwizzlePath::Avx2 && SwizzlePathAvailable(path)) return Avx2(in, out, pixels);
    if (path != SwizzlePath::Portable && SwizzlePathAvailable(SwizzlePath::Ssse3)) return Ssse3(in, out, pixels);
#endif
    Portable(in, out, pixels);
}

void SwapRedBlue(const uint8_t* in, uint8_t* out, size_t pixels) {
    static const SwizzlePath best = SwizzlePathAvailable(SwizzlePath::Avx2)    ? SwizzlePath::Avx2
                                    : SwizzlePathAvailable(SwizzlePath::Ssse3) ? SwizzlePath::Ssse3
                                                                               : SwizzlePath::Portable;
    SwapRedBlueWith(best, in, out, pixels);
}
