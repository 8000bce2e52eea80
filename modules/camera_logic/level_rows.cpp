#include "modules/camera_logic/level_rows.h"

#include <algorithm>
#include <type_traits>

#include "modules/camera_logic/tone_lut.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// Where the gain of pixel x comes from: unity (512, the level step is then
// the difference alone), one gain for the row, the 32 channel gains of the
// row's parity, or a gain image.
enum class GainKind { Unity, Single, Channels, PerPixel };

// ((raw - black) x gain) >> 9 with an arithmetic shift, clamped to
// lo .. hi, for a whole row. The tables hold any 16-bit value, so the
// product is formed in 64 bits unless the gains stay below 2^15, where the
// product of a 17-bit difference and the gain fits 32 bits (k32).
template <bool kBlack, GainKind kGain, bool k32>
void LevelsOf(const uint16_t* __restrict raw, const uint16_t* __restrict shade, const uint16_t* __restrict gains,
              uint32_t width, int32_t lo, int32_t hi, int32_t* __restrict levels) {
    using Wide = std::conditional_t<k32, int32_t, int64_t>;
    if constexpr (kGain == GainKind::Channels) {
        // The gains repeat every 32 columns.
        uint32_t x = 0;
        for (; x + 32 <= width; x += 32)
            for (uint32_t k = 0; k < 32; ++k) {
                const Wide d = kBlack ? Wide{raw[x + k]} - shade[x + k] : Wide{raw[x + k]};
                levels[x + k] = static_cast<int32_t>(std::clamp<Wide>((d * gains[k]) >> 9, lo, hi));
            }
        for (; x < width; ++x) {
            const Wide d = kBlack ? Wide{raw[x]} - shade[x] : Wide{raw[x]};
            levels[x] = static_cast<int32_t>(std::clamp<Wide>((d * gains[x & 31]) >> 9, lo, hi));
        }
        return;
    }
    const Wide single = kGain == GainKind::Single ? Wide{gains[0]} : 0;
    for (uint32_t x = 0; x < width; ++x) {
        const Wide d = kBlack ? Wide{raw[x]} - shade[x] : Wide{raw[x]};
        Wide v;
        if constexpr (kGain == GainKind::Unity) v = d;
        else if constexpr (kGain == GainKind::Single) v = (d * single) >> 9;
        else v = (d * gains[x]) >> 9;
        levels[x] = static_cast<int32_t>(std::clamp<Wide>(v, lo, hi));
    }
}

#if defined(__x86_64__) || defined(__i386__)
#define KDX_LEVEL_ROWS_AVX2 1
__attribute__((target("avx2"))) inline __m256i Load8Widened(const uint16_t* p) {
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// LevelsOf in 32 bits, eight pixels a step (the rest as LevelsOf does).
template <bool kBlack, GainKind kGain>
__attribute__((target("avx2"))) void LevelsAvx2(const uint16_t* __restrict raw, const uint16_t* __restrict shade,
                                                const uint16_t* __restrict gains, uint32_t width, int32_t lo,
                                                int32_t hi, int32_t* __restrict levels) {
    const __m256i vlo = _mm256_set1_epi32(lo), vhi = _mm256_set1_epi32(hi);
    const __m256i single = _mm256_set1_epi32(kGain == GainKind::Single ? gains[0] : 0);
    uint32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        __m256i d = Load8Widened(raw + x);
        if constexpr (kBlack) d = _mm256_sub_epi32(d, Load8Widened(shade + x));
        if constexpr (kGain == GainKind::Single) d = _mm256_srai_epi32(_mm256_mullo_epi32(d, single), 9);
        if constexpr (kGain == GainKind::Channels)
            d = _mm256_srai_epi32(_mm256_mullo_epi32(d, Load8Widened(gains + (x & 31))), 9);
        if constexpr (kGain == GainKind::PerPixel)
            d = _mm256_srai_epi32(_mm256_mullo_epi32(d, Load8Widened(gains + x)), 9);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(levels + x), _mm256_max_epi32(_mm256_min_epi32(d, vhi), vlo));
    }
    for (; x < width; ++x) {
        int32_t d = kBlack ? int32_t{raw[x]} - shade[x] : int32_t{raw[x]};
        if constexpr (kGain == GainKind::Single) d = (d * gains[0]) >> 9;
        if constexpr (kGain == GainKind::Channels) d = (d * gains[x & 31]) >> 9;
        if constexpr (kGain == GainKind::PerPixel) d = (d * gains[x]) >> 9;
        levels[x] = std::clamp(d, lo, hi);
    }
}

// True when every gain of the row is below 2^15 (the 32-bit products hold).
__attribute__((target("avx2"))) bool GainsNarrowAvx2(const uint16_t* gains, uint32_t width) {
    __m256i any = _mm256_setzero_si256();
    uint32_t x = 0;
    for (; x + 16 <= width; x += 16)
        any = _mm256_or_si256(any, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(gains + x)));
    bool narrow = _mm256_testz_si256(any, _mm256_set1_epi16(static_cast<short>(0x8000))) != 0;
    for (; x < width; ++x) narrow = narrow && gains[x] < 0x8000;
    return narrow;
}

// The crosstalk step of columns from .. to - 1 against the pixel `back`
// columns left, `shift` the weight, eight pixels a step. `values` may be
// `before` itself (back >= 8): each step then reads pixels already
// corrected, as the in-place correction along a colour row does.
__attribute__((target("avx2"))) uint32_t CrosstalkAvx2(const int32_t* before, int32_t* values, uint32_t from,
                                                       uint32_t to, uint32_t back, int shift) {
    const __m256i top = _mm256_set1_epi32(1023), zero = _mm256_setzero_si256();
    const __m128i count = _mm_cvtsi32_si128(shift);
    uint32_t x = from;
    for (; x + 8 <= to; x += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(before + x));
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(before + x - back));
        __m256i u = _mm256_add_epi32(v, _mm256_sra_epi32(_mm256_sub_epi32(v, a), count));
        u = _mm256_max_epi32(_mm256_min_epi32(u, top), zero);
        u = _mm256_blendv_epi8(u, v, _mm256_cmpeq_epi32(v, top));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(values + x), u);
    }
    return x;
}
#endif

// The output mapping of a row of values: a shift, or the tone table
// (whose entry for value v lies at v + kToneInputOffset).
template <class Pixel, OutputMapping kMap>
void MapRow(const int32_t* __restrict v, uint32_t width, const void* table, Pixel* __restrict out) {
    if constexpr (kMap == OutputMapping::Shift8) {
        for (uint32_t x = 0; x < width; ++x) out[x] = static_cast<Pixel>(v[x] >> 2);
    } else if constexpr (kMap == OutputMapping::Shift16) {
        for (uint32_t x = 0; x < width; ++x) out[x] = static_cast<Pixel>(v[x] << 6);
    } else {
        using Entry = std::conditional_t<kMap == OutputMapping::Tone8, uint8_t, uint16_t>;
        const Entry* __restrict t = static_cast<const Entry*>(table) + kToneInputOffset;
        uint32_t x = 0;
        for (; x + 4 <= width; x += 4) {
            const Pixel p0 = static_cast<Pixel>(t[v[x]]), p1 = static_cast<Pixel>(t[v[x + 1]]);
            const Pixel p2 = static_cast<Pixel>(t[v[x + 2]]), p3 = static_cast<Pixel>(t[v[x + 3]]);
            out[x] = p0;
            out[x + 1] = p1;
            out[x + 2] = p2;
            out[x + 3] = p3;
        }
        for (; x < width; ++x) out[x] = static_cast<Pixel>(t[v[x]]);
    }
}

// The row kernels keep a row's values in buffers of kMaxFrameSide on the
// stack: a row outside 1 .. kMaxFrameSide (which the converters refuse
// before they plan) is left alone, so no buffer is read past what the row
// wrote into it.
bool RowFitsBuffers(uint32_t width) { return width != 0 && width <= kMaxFrameSide; }

// LevelsOf, through AVX2 where kSimd asks for it and the arithmetic is 32-bit.
template <bool kBlack, GainKind kGain, bool k32, bool kSimd>
void Levels(const LevelRowArgs& a, int32_t lo, int32_t hi, int32_t* levels) {
#ifdef KDX_LEVEL_ROWS_AVX2
    if constexpr (kSimd && k32 && kGain != GainKind::PerPixel) {
        LevelsAvx2<kBlack, kGain>(a.raw, a.shade, a.gains, a.width, lo, hi, levels);
        return;
    }
    // A gain image may hold any 16-bit value: rows whose gains all stay
    // below 2^15 take the 32-bit steps.
    if constexpr (kSimd && kGain == GainKind::PerPixel) {
        if (GainsNarrowAvx2(a.gains, a.width)) {
            LevelsAvx2<kBlack, kGain>(a.raw, a.shade, a.gains, a.width, lo, hi, levels);
            return;
        }
    }
#endif
    LevelsOf<kBlack, kGain, k32>(a.raw, a.shade, a.gains, a.width, lo, hi, levels);
}

// Level, then output mapping. kWide: the tone tables of kinds 22 and 23
// look up -1024 .. 2047, the others 0 .. 1023.
template <class Pixel, OutputMapping kMap, bool kBlack, GainKind kGain, bool k32, bool kSimd, bool kWide>
void LevelRow(const LevelRowArgs& a, Pixel* __restrict out) {
    if (!RowFitsBuffers(a.width)) return;
    int32_t levels[kMaxFrameSide];
    Levels<kBlack, kGain, k32, kSimd>(a, kWide ? -1024 : 0, kWide ? 2047 : 1023, levels);
    MapRow<Pixel, kMap>(levels, a.width, a.table, out);
}

// The crosstalk correction of a row of kinds 20 and 21: each pixel of
// `before` corrected with the pixel 32 (in the last 32 columns of a
// full-width row, 64) columns left into `values`; saturated pixels stay.
// With `values` the same row as `before` the correction runs in place, each
// pixel against one already corrected.
template <bool kSimd>
void CorrectCrosstalk(const int32_t* before, int32_t* values, uint32_t width) {
    const uint32_t head = std::min<uint32_t>(32, width);
    const uint32_t edge = std::max(head, width == 1024 ? 992u : width);
    if (values != before)
        for (uint32_t x = 0; x < head; ++x) values[x] = before[x];
    auto span = [&](uint32_t from, uint32_t to, uint32_t back, int shift) {
        uint32_t x = from;
#ifdef KDX_LEVEL_ROWS_AVX2
        if constexpr (kSimd) x = CrosstalkAvx2(before, values, from, to, back, shift);
#endif
        for (; x < to; ++x) {
            const int32_t v = before[x];
            values[x] = v == 1023 ? v : std::clamp(v + ((v - before[x - back]) >> shift), 0, 1023);
        }
    };
    span(head, edge, 32, 4);
    span(edge, width, 64, 3);
}

// Kinds 20 and 21 with crosstalk correction: the level-corrected row is
// written back, then corrected as above.
template <class Pixel, OutputMapping kMap, bool kBlack, GainKind kGain, bool k32, bool kSimd>
void CrosstalkRow(const LevelRowArgs& a, Pixel* __restrict out) {
    uint16_t* __restrict raw = a.raw;
    const uint32_t width = a.width;
    if (!RowFitsBuffers(width)) return;
    int32_t before[kMaxFrameSide];
    int32_t values[kMaxFrameSide];
    Levels<kBlack, kGain, k32, kSimd>(a, 0, 1023, before);
    for (uint32_t x = 0; x < width; ++x) raw[x] = static_cast<uint16_t>(before[x]);
    CorrectCrosstalk<kSimd>(before, values, width);
    MapRow<Pixel, kMap>(values, width, a.table, out);
}

// The colour mosaic row: the level-corrected row, with kinds 20 and 21
// (kCrosstalk) their crosstalk correction in place along the row.
template <bool kBlack, GainKind kGain, bool k32, bool kSimd, bool kCrosstalk>
void MosaicRow(const LevelRowArgs& a, uint16_t* out) {
    const uint32_t width = a.width;
    if (!RowFitsBuffers(width)) return;
    int32_t levels[kMaxFrameSide];
    Levels<kBlack, kGain, k32, kSimd>(a, 0, 1023, levels);
    if constexpr (kCrosstalk) CorrectCrosstalk<kSimd>(levels, levels, width);
    for (uint32_t x = 0; x < width; ++x) out[x] = static_cast<uint16_t>(levels[x]);
}

template <class Pixel, OutputMapping kMap, bool kBlack, GainKind kGain, bool k32, bool kSimd>
LevelRowKernel<Pixel> Pick(bool crosstalk, bool wide) {
    if (crosstalk) return CrosstalkRow<Pixel, kMap, kBlack, kGain, k32, kSimd>;
    if constexpr (kMap == OutputMapping::Tone8 || kMap == OutputMapping::Tone10)
        if (wide) return LevelRow<Pixel, kMap, kBlack, kGain, k32, kSimd, true>;
    return LevelRow<Pixel, kMap, kBlack, kGain, k32, kSimd, false>;
}

// Calls choose.operator()<kBlack, kGain, k32, kSimd>() with the frame's
// switches as template arguments. narrow: every gain the frame uses is
// below 2^15 (the 32-bit arithmetic then holds).
template <bool kBlack, GainKind kGain, bool k32, class Choose>
auto Dispatch(const Choose& choose, bool simd) {
    return simd ? choose.template operator()<kBlack, kGain, k32, true>()
                : choose.template operator()<kBlack, kGain, k32, false>();
}

template <bool kBlack, class Choose>
auto Dispatch(const Choose& choose, GainKind gain, bool narrow, bool simd) {
    switch (gain) {
        case GainKind::Unity: return Dispatch<kBlack, GainKind::Unity, true>(choose, simd);
        case GainKind::Single:
            return narrow ? Dispatch<kBlack, GainKind::Single, true>(choose, simd)
                          : Dispatch<kBlack, GainKind::Single, false>(choose, simd);
        case GainKind::Channels:
            return narrow ? Dispatch<kBlack, GainKind::Channels, true>(choose, simd)
                          : Dispatch<kBlack, GainKind::Channels, false>(choose, simd);
        default: return Dispatch<kBlack, GainKind::PerPixel, false>(choose, simd);
    }
}

template <class Choose>
auto Dispatch(const Choose& choose, bool black, GainKind gain, bool narrow, bool simd) {
    return black ? Dispatch<true>(choose, gain, narrow, simd) : Dispatch<false>(choose, gain, narrow, simd);
}

template <class Pixel, OutputMapping kMap>
LevelRowKernel<Pixel> Pick(bool black, GainKind gain, bool narrow, bool simd, bool crosstalk, bool wide) {
    return Dispatch(
        [&]<bool kBlack, GainKind kGain, bool k32, bool kSimd>() {
            return Pick<Pixel, kMap, kBlack, kGain, k32, kSimd>(crosstalk, wide);
        },
        black, gain, narrow, simd);
}

// What every plan shares: the gain source as CorrectRow chooses it (with
// the row inputs it needs in `plan`), the black-table switch and the SIMD
// choice. `narrow` tells whether every gain is below 2^15.
struct LevelSwitches {
    GainKind gain = GainKind::Unity;
    bool narrow = false;
    bool black = false;
    bool simd = false;
};

template <class Pixel>
LevelSwitches PlanGains(const ConverterContext& ctx, bool simd, LevelRowPlan<Pixel>& plan) {
    LevelSwitches sw;
#ifdef KDX_LEVEL_ROWS_AVX2
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    sw.simd = simd && hasAvx2;
#else
    (void)simd;
#endif
    const CameraSettings& s = *ctx.settings;
    const uint32_t kind = ctx.kind;
    const bool line2 = kind == 22 || kind == 23;
    if (s.PixelGain && s.GainCorrection && ctx.pixelGain) {
        sw.gain = GainKind::PerPixel;
        plan.gainImage = ctx.pixelGain;
    } else if ((kind == 33 || kind == 34) && s.GainCorrection && ctx.referenceGain) {
        sw.gain = GainKind::PerPixel;
        plan.gainImage = ctx.referenceGain;
    } else {
        plan.channels = s.GainCorrection ? s.ChannelGain : (s.KindDefaultGains ? ctx.kindGains : ctx.unityGains);
        plan.perChannelRows = !line2;
        const size_t used = line2 ? 1 : 64;
        const bool unity = std::all_of(plan.channels, plan.channels + used, [](uint16_t v) { return v == 512; });
        sw.narrow = std::all_of(plan.channels, plan.channels + used, [](uint16_t v) { return v < 0x8000; });
        sw.gain = unity ? GainKind::Unity : line2 ? GainKind::Single : GainKind::Channels;
    }
    sw.black = s.BlackLevelCorrection != 0;
    return sw;
}

}  // namespace

template <class Pixel>
LevelRowPlan<Pixel> PlanLevelRows(const ConverterContext& ctx, uint32_t width, OutputMapping mapping, bool simd) {
    LevelRowPlan<Pixel> plan;
    const uint32_t kind = ctx.kind;
    const bool crosstalk = IsFullPipelineKind(kind) && ctx.settings->CrosstalkCorrection && width > 64;
    if (crosstalk && (kind == 33 || kind == 34)) return plan;
    const LevelSwitches sw = PlanGains(ctx, simd, plan);
    const bool black = sw.black, narrow = sw.narrow;
    const GainKind gain = sw.gain;
    simd = sw.simd;
    const bool wide = kind == 22 || kind == 23;
    switch (mapping) {
        case OutputMapping::Shift8:
            if constexpr (sizeof(Pixel) == 1)
                plan.kernel = Pick<Pixel, OutputMapping::Shift8>(black, gain, narrow, simd, crosstalk, false);
            break;
        case OutputMapping::Tone8:
            if constexpr (sizeof(Pixel) == 1) {
                plan.kernel = Pick<Pixel, OutputMapping::Tone8>(black, gain, narrow, simd, crosstalk, wide);
                plan.table = ctx.toneTable8;
            }
            break;
        case OutputMapping::Shift16:
            if constexpr (sizeof(Pixel) == 2)
                plan.kernel = Pick<Pixel, OutputMapping::Shift16>(black, gain, narrow, simd, crosstalk, false);
            break;
        case OutputMapping::Tone10:
            if constexpr (sizeof(Pixel) == 2) {
                plan.kernel = Pick<Pixel, OutputMapping::Tone10>(black, gain, narrow, simd, crosstalk, wide);
                plan.table = ctx.toneTable10;
            }
            break;
    }
    return plan;
}

template <class Pixel>
void RunLevelRow(const LevelRowPlan<Pixel>& plan, const ConverterContext& ctx, const FrameGeometry& g,
                 uint32_t width, uint32_t row, uint16_t* raw, Pixel* out) {
    const size_t base = size_t{g.originY + row * g.rowStep} * g.pitch + g.originX;
    LevelRowArgs a;
    a.raw = raw;
    a.width = width;
    a.table = plan.table;
    a.shade = ctx.settings->BlackLevelCorrection ? ctx.shading + base : nullptr;
    if (plan.gainImage)
        a.gains = plan.gainImage + base;
    else
        a.gains = plan.channels + (plan.perChannelRows ? ((row * g.rowStep) & 1) * 32 : 0);
    plan.kernel(a, out);
}

template LevelRowPlan<uint8_t> PlanLevelRows<uint8_t>(const ConverterContext&, uint32_t, OutputMapping, bool);
template LevelRowPlan<uint16_t> PlanLevelRows<uint16_t>(const ConverterContext&, uint32_t, OutputMapping, bool);
template void RunLevelRow<uint8_t>(const LevelRowPlan<uint8_t>&, const ConverterContext&, const FrameGeometry&,
                                   uint32_t, uint32_t, uint16_t*, uint8_t*);
template void RunLevelRow<uint16_t>(const LevelRowPlan<uint16_t>&, const ConverterContext&, const FrameGeometry&,
                                    uint32_t, uint32_t, uint16_t*, uint16_t*);

LevelRowPlan<uint16_t> PlanMosaicRows(const ConverterContext& ctx, uint32_t width, bool simd) {
    LevelRowPlan<uint16_t> plan;
    const uint32_t kind = ctx.kind;
    const bool crosstalk = IsFullPipelineKind(kind) && ctx.settings->CrosstalkCorrection && width > 64;
    if (crosstalk && (kind == 33 || kind == 34)) return plan;
    const LevelSwitches sw = PlanGains(ctx, simd, plan);
    plan.kernel = Dispatch(
        [&]<bool kBlack, GainKind kGain, bool k32, bool kSimd>() -> LevelRowKernel<uint16_t> {
            if (crosstalk) return MosaicRow<kBlack, kGain, k32, kSimd, true>;
            return MosaicRow<kBlack, kGain, k32, kSimd, false>;
        },
        sw.black, sw.gain, sw.narrow, sw.simd);
    return plan;
}
