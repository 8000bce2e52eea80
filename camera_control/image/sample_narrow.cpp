/*
 * Shifts rows of 16-bit samples right and stores each as one byte, clamped at 255 or cut to its
 * low eight bits. Three kernels share one signature: the AVX2 loop passes its leftover samples to
 * the SSE2 loop, which passes its own to the scalar loop. Callers reach a kernel through a
 * function pointer, chosen per call from a requested path or once per process for the fastest.
 */
#include "camera_control/image/sample_narrow.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define KDX_NARROW_X86 1
#endif

namespace {

void Portable(const uint16_t* in, uint8_t* out, size_t count, unsigned shift, bool saturate) {
    // Shifting a 32-bit value by 32 or more is undefined in C++, so large shifts are answered
    // here, with the same zeros the vector shifts give.
    if (shift >= 16) {
        for (size_t i = 0; i < count; ++i) out[i] = 0;
        return;
    }
    if (saturate) {
        for (size_t i = 0; i < count; ++i) {
            const uint32_t v = uint32_t{in[i]} >> shift;
            out[i] = static_cast<uint8_t>(v >= 255 ? 255 : v);
        }
    } else {
        for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(uint32_t{in[i]} >> shift);
    }
}

#ifdef KDX_NARROW_X86
// Each lane is shifted (a count of 16 or more clears it), then brought into
// 0 .. 255 - min(v, 255) as v - (v -sat 255), or the low byte - so that
// the signed pack keeps it.
void Sse2(const uint16_t* in, uint8_t* out, size_t count, unsigned shift, bool saturate) {
    const __m128i bits = _mm_cvtsi32_si128(static_cast<int>(shift));
    const __m128i top = _mm_set1_epi16(255);
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        __m128i a = _mm_srl_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), bits);
        __m128i b = _mm_srl_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8)), bits);
        // SSE2 has no unsigned 16-bit minimum, hence the subtraction: 300 gives 300 - 45 = 255,
        // while 200 gives 200 - 0 = 200.
        a = saturate ? _mm_sub_epi16(a, _mm_subs_epu16(a, top)) : _mm_and_si128(a, top);
        b = saturate ? _mm_sub_epi16(b, _mm_subs_epu16(b, top)) : _mm_and_si128(b, top);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
    }
    Portable(in + i, out + i, count - i, shift, saturate);
}

__attribute__((target("avx2"))) void Avx2(const uint16_t* in, uint8_t* out, size_t count, unsigned shift,
                                          bool saturate) {
    const __m128i bits = _mm_cvtsi32_si128(static_cast<int>(shift));
    const __m256i top = _mm256_set1_epi16(255);
    size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        __m256i a = _mm256_srl_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i)), bits);
        __m256i b = _mm256_srl_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 16)), bits);
        a = saturate ? _mm256_min_epu16(a, top) : _mm256_and_si256(a, top);
        b = saturate ? _mm256_min_epu16(b, top) : _mm256_and_si256(b, top);
        // The pack works within 128-bit halves; the permute restores the order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), packed);
    }
    // Of 70 samples, 64 are done above and 6 go on; being fewer than 16, they fall through to the
    // scalar loop.
    Sse2(in + i, out + i, count - i, shift, saturate);
}
#endif

using Kernel = void (*)(const uint16_t*, uint8_t*, size_t, unsigned, bool);

Kernel KernelOf(NarrowPath path) {
    // Checked before the switch so that a processor without AVX2 is never handed that kernel.
    if (!NarrowPathAvailable(path)) return Portable;
    switch (path) {
#ifdef KDX_NARROW_X86
        case NarrowPath::Sse2: return Sse2;
        case NarrowPath::Avx2: return Avx2;
#endif
        default: return Portable;
    }
}

}  // namespace

bool NarrowPathAvailable(NarrowPath path) {
    switch (path) {
        case NarrowPath::Portable: return true;
#ifdef KDX_NARROW_X86
        // SSE2 belongs to the x86-64 baseline, so it needs no run-time test.
        case NarrowPath::Sse2: return true;
        case NarrowPath::Avx2: return __builtin_cpu_supports("avx2");
#endif
        default: return false;
    }
}

void NarrowSamplesWith(NarrowPath path, const uint16_t* in, uint8_t* out, size_t count, unsigned shift,
                       bool saturate) {
    KernelOf(path)(in, out, count, shift, saturate);
}

void NarrowSamples(const uint16_t* in, uint8_t* out, size_t count, unsigned shift, bool saturate) {
    // Chosen on the first call and kept. Where the x86 kernels are not built, Sse2 counts as
    // unavailable and KernelOf returns the portable loop.
    static const Kernel fastest = KernelOf(NarrowPathAvailable(NarrowPath::Avx2) ? NarrowPath::Avx2 : NarrowPath::Sse2);
    fastest(in, out, count, shift, saturate);
}
