#include "modules/camera_logic/pixel_unpack.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KDX_UNPACK_X86 1
#endif

namespace {

// Each kernel unpacks groups [from, groups) as far as it can without
// reading past `streamBytes`, and returns the group it stopped at; the
// byte-wise kernel finishes the rest.
using GroupKernel = size_t (*)(const uint8_t* in, size_t streamBytes, uint16_t* out, size_t from, size_t groups);

size_t BytewiseGroups(const uint8_t* stream, size_t, uint16_t* dst, size_t from, size_t groups) {
    const uint8_t* in = stream + from * 5;
    uint16_t* out = dst + from * 4;
    for (size_t g = from; g < groups; ++g, in += 5, out += 4) {
        const uint32_t r0 = in[0], r1 = in[1], r2 = in[2], r3 = in[3], r4 = in[4];
        out[0] = static_cast<uint16_t>(r0 | (r1 & 0x03) << 8);
        out[1] = static_cast<uint16_t>(r1 >> 2 | (r2 & 0x0F) << 6);
        out[2] = static_cast<uint16_t>(r2 >> 4 | (r3 & 0x3F) << 4);
        out[3] = static_cast<uint16_t>(r3 >> 6 | r4 << 2);
    }
    return groups;
}

// One little-endian 64-bit load per group (eight bytes readable).
size_t PortableGroups(const uint8_t* stream, size_t streamBytes, uint16_t* dst, size_t from, size_t groups) {
    const size_t safe = streamBytes >= 8 ? std::min(groups, (streamBytes - 8) / 5 + 1) : 0;
    size_t g = from;
    for (; g < safe; ++g) {
        uint64_t v;
        std::memcpy(&v, stream + g * 5, sizeof v);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        v = __builtin_bswap64(v);
#endif
        uint16_t* out = dst + g * 4;
        out[0] = static_cast<uint16_t>(v & 0x3FF);
        out[1] = static_cast<uint16_t>(v >> 10 & 0x3FF);
        out[2] = static_cast<uint16_t>(v >> 20 & 0x3FF);
        out[3] = static_cast<uint16_t>(v >> 30 & 0x3FF);
    }
    return std::max(g, from);
}

#ifdef KDX_UNPACK_X86
// Two groups (ten bytes) make eight 16-bit lanes: lane j of a group takes
// bytes j and j + 1 of the group, and its pixel lies at bit 2j of that
// pair; a multiply by 2^(6 - 2j) and a shift right by 6 extract it.
#define KDX_UNPACK_SHUFFLE 0, 1, 1, 2, 2, 3, 3, 4, 5, 6, 6, 7, 7, 8, 8, 9
#define KDX_UNPACK_SCALE 64, 16, 4, 1, 64, 16, 4, 1

// The first group a step of `step` groups, reading `reads` bytes from its
// first group's start, may not start at: the step must lie within `groups`
// and its reads within the stream. (Steps start at multiples of `step`
// from the kernel's first group; any start below the bound is safe.)
size_t StepEnd(size_t streamBytes, size_t groups, size_t step, size_t reads) {
    if (groups < step || streamBytes < reads) return 0;
    return std::min(groups - step, (streamBytes - reads) / 5) + 1;
}

__attribute__((target("ssse3"))) size_t Ssse3Groups(const uint8_t* stream, size_t streamBytes, uint16_t* dst,
                                                    size_t from, size_t groups) {
    const __m128i shuffle = _mm_setr_epi8(KDX_UNPACK_SHUFFLE);
    const __m128i scale = _mm_setr_epi16(KDX_UNPACK_SCALE);
    // A step reads 16 bytes from group g and unpacks groups g and g + 1;
    // `end` is the first group such a step may not start at.
    const size_t end = StepEnd(streamBytes, groups, 2, 16);
    size_t g = from;
    const uint8_t* in = stream + g * 5;
    uint16_t* out = dst + g * 4;
    for (; g < end; g += 2, in += 10, out += 8) {
        const __m128i words = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), shuffle);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_srli_epi16(_mm_mullo_epi16(words, scale), 6));
    }
    return g;
}

__attribute__((target("avx2"))) size_t Avx2Groups(const uint8_t* stream, size_t streamBytes, uint16_t* dst,
                                                  size_t from, size_t groups) {
    const __m256i shuffle = _mm256_setr_epi8(KDX_UNPACK_SHUFFLE, KDX_UNPACK_SHUFFLE);
    const __m256i scale = _mm256_setr_epi16(KDX_UNPACK_SCALE, KDX_UNPACK_SCALE);
    // A step reads 16 bytes from group g and from group g + 2 (26 bytes in
    // all) and unpacks groups g to g + 3; `end` is the first group such a
    // step may not start at.
    const size_t end = StepEnd(streamBytes, groups, 4, 26);
    size_t g = from;
    const uint8_t* in = stream + g * 5;
    uint16_t* out = dst + g * 4;
    for (; g < end; g += 4, in += 20, out += 16) {
        const __m256i bytes =
            _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 10)), 1);
        const __m256i words = _mm256_shuffle_epi8(bytes, shuffle);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_srli_epi16(_mm256_mullo_epi16(words, scale), 6));
    }
    return Ssse3Groups(stream, streamBytes, dst, g, groups);
}
#undef KDX_UNPACK_SHUFFLE
#undef KDX_UNPACK_SCALE
#endif

GroupKernel KernelOf(UnpackPath path) {
    if (!UnpackPathAvailable(path)) path = UnpackPath::Portable;
    switch (path) {
        case UnpackPath::Bytewise: return BytewiseGroups;
#ifdef KDX_UNPACK_X86
        case UnpackPath::Ssse3: return Ssse3Groups;
        case UnpackPath::Avx2: return Avx2Groups;
#endif
        default: return PortableGroups;
    }
}

GroupKernel FastestKernel() {
    for (UnpackPath path : {UnpackPath::Avx2, UnpackPath::Ssse3})
        if (UnpackPathAvailable(path)) return KernelOf(path);
    return PortableGroups;
}

size_t Unpack(GroupKernel kernel, std::span<const uint8_t> stream, size_t count, std::span<uint16_t> dst) {
    const size_t wanted = (count + 3) / 4;
    const size_t groups = std::min({wanted, dst.size() / 4, stream.size() / 5});
    const size_t done = kernel(stream.data(), stream.size(), dst.data(), 0, groups);
    BytewiseGroups(stream.data(), stream.size(), dst.data(), done, groups);
    return groups * 4;
}

}  // namespace

bool UnpackPathAvailable(UnpackPath path) {
    switch (path) {
        case UnpackPath::Bytewise:
        case UnpackPath::Portable: return true;
#ifdef KDX_UNPACK_X86
        case UnpackPath::Ssse3: return __builtin_cpu_supports("ssse3");
        case UnpackPath::Avx2: return __builtin_cpu_supports("avx2");
#endif
        default: return false;
    }
}

size_t UnpackPixels10With(UnpackPath path, std::span<const uint8_t> stream, size_t count, std::span<uint16_t> dst) {
    return Unpack(KernelOf(path), stream, count, dst);
}

size_t UnpackPixels10(std::span<const uint8_t> stream, size_t count, std::span<uint16_t> dst) {
    static const GroupKernel fastest = FastestKernel();
    return Unpack(fastest, stream, count, dst);
}
