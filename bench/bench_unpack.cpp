// The frame path of the IEEE 1394 cameras on 1024 x 1024 frames: unpacking
// the 10-bit stream, and unpacking plus monochrome conversion to 8 and 16
// bits with the corrections off and with the usual corrections on (black
// level, channel gains, column crosstalk), and unpacking plus colour
// conversion to 24 bits. Each thread converts its own frames, so the figure
// per thread is the figure per core.
//
// Peers run in the same program so every figure reads as a ratio: memcpy
// and a read + write pass over the frame (the memory limit), a byte-wise
// and a 64-bit-load scalar unpack, a byte-shuffle unpack (SSSE3 / AVX2),
// and fused scalar loops that unpack and look up an 8-bit or 16-bit table
// in one pass.
#include <benchmark/benchmark.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "modules/camera_logic/colour_converters.h"
#include "modules/camera_logic/mono_converters.h"
#include "modules/camera_logic/pixel_unpack.h"
#include "modules/camera_logic/tone_lut.h"

namespace {

constexpr uint32_t kSide = 1024;
constexpr size_t kPixels = size_t{kSide} * kSide;

// One camera's frame path: the packed stream as it arrives, the
// raw-frame buffer, tables and work buffers.
struct FramePath {
    FramePath()
        : stream(PackedBytes10(kPixels)),
          raw(kPixels),
          shading(kSensorTableEntries, 8),
          pixelGain(kSensorTableEntries, 512) {
        for (size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<uint8_t>(i * 131 + i / 4096);
        settings.GainCorrection = 1;
        settings.BlackLevelCorrection = 1;
        settings.CrosstalkCorrection = 1;
        for (int i = 0; i < 64; ++i) settings.ChannelGain[i] = static_cast<uint16_t>(700 + i);
        std::fill(std::begin(unity), std::end(unity), uint16_t{512});
        std::fill(std::begin(kindGains), std::end(kindGains), uint16_t{712});
        for (auto& t : camera) t.assign(kToneEntries, 0);
        for (auto& t : tone8) t.assign(kToneEntries, 0);
        for (auto& t : tone10) t.assign(kToneEntries, 0);
        ToneTableTargets targets;
        for (int c = 0; c < 3; ++c) {
            targets.camera[c] = camera[c];
            targets.tone8[c] = tone8[c];
            targets.tone10[c] = tone10[c];
        }
        const uint32_t balance[3] = {16, 16, 16};
        LutParams params = NeutralLutParams();
        params.gamma[0] = 0.7f;
        ComputeToneTables(params, balance, 0, targets);
        work.Allocate();
        ctx.kind = 21;
        ctx.settings = &settings;
        ctx.shading = shading.data();
        ctx.pixelGain = pixelGain.data();
        ctx.unityGains = unity;
        ctx.kindGains = kindGains;
        ctx.toneTable8 = tone8[0].data();
        ctx.toneTable10 = tone10[0].data();
        ctx.work = &work;
    }
    void Unpack() { UnpackPixels10(stream, kPixels, raw); }

    std::vector<uint8_t> stream;
    std::vector<uint16_t> raw, shading, pixelGain;
    std::vector<uint8_t> camera[3], tone8[3];
    std::vector<uint16_t> tone10[3];
    uint16_t unity[64], kindGains[64];
    CameraSettings settings;
    ConverterWorkBuffers work;
    ConverterContext ctx;
};

// Corrections off: no black level, unity gains, no crosstalk.
void CorrectionsOff(FramePath& path) {
    path.settings.GainCorrection = 0;
    path.settings.BlackLevelCorrection = 0;
    path.settings.CrosstalkCorrection = 0;
    path.settings.KindDefaultGains = 0;
}

// --- Peers ---

void BM_PeerMemcpy(benchmark::State& state) {
    FramePath path;
    std::vector<uint8_t> out(path.stream.size());
    for (auto _ : state) {
        std::memcpy(out.data(), path.stream.data(), out.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * path.stream.size()));
}

// Reads the packed stream and writes the 16-bit frame: the bytes an unpack moves.
void BM_PeerReadWrite(benchmark::State& state) {
    FramePath path;
    for (auto _ : state) {
        const uint64_t* in = reinterpret_cast<const uint64_t*>(path.stream.data());
        uint64_t* out = reinterpret_cast<uint64_t*>(path.raw.data());
        const size_t words = path.stream.size() / 8;
        for (size_t i = 0; i < words; ++i) {
            benchmark::DoNotOptimize(in[i]);
            out[i] = i;
        }
        for (size_t i = words; i < kPixels / 4; ++i) out[i] = i;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * path.stream.size()));
}

void PeerUnpackBytewise(const uint8_t* in, uint16_t* out, size_t groups) {
    for (size_t g = 0; g < groups; ++g, in += 5, out += 4) {
        out[0] = static_cast<uint16_t>(in[0] | (in[1] & 0x03) << 8);
        out[1] = static_cast<uint16_t>(in[1] >> 2 | (in[2] & 0x0F) << 6);
        out[2] = static_cast<uint16_t>(in[2] >> 4 | (in[3] & 0x3F) << 4);
        out[3] = static_cast<uint16_t>(in[3] >> 6 | in[4] << 2);
    }
}

void PeerUnpack64(const uint8_t* in, uint16_t* out, size_t groups) {
    size_t g = 0;
    for (; g + 1 < groups; ++g, in += 5, out += 4) {
        uint64_t v;
        std::memcpy(&v, in, 8);
        out[0] = v & 0x3FF;
        out[1] = v >> 10 & 0x3FF;
        out[2] = v >> 20 & 0x3FF;
        out[3] = v >> 30 & 0x3FF;
    }
    PeerUnpackBytewise(in, out, groups - g);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void PeerUnpackShuffle(const uint8_t* in, uint16_t* out, size_t groups) {
    const __m256i shuffle = _mm256_setr_epi8(0, 1, 1, 2, 2, 3, 3, 4, 5, 6, 6, 7, 7, 8, 8, 9, 0, 1, 1, 2, 2, 3, 3, 4,
                                             5, 6, 6, 7, 7, 8, 8, 9);
    const __m256i scale = _mm256_setr_epi16(64, 16, 4, 1, 64, 16, 4, 1, 64, 16, 4, 1, 64, 16, 4, 1);
    size_t g = 0;
    for (; g + 8 <= groups; g += 4, in += 20, out += 16) {
        const __m256i b = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(in + 10),
                                              reinterpret_cast<const __m128i*>(in));
        const __m256i w = _mm256_shuffle_epi8(b, shuffle);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_srli_epi16(_mm256_mullo_epi16(w, scale), 6));
    }
    PeerUnpackBytewise(in, out, groups - g);
}
#endif

template <void (*kUnpack)(const uint8_t*, uint16_t*, size_t)>
void BM_PeerUnpack(benchmark::State& state) {
    FramePath path;
    for (auto _ : state) {
        kUnpack(path.stream.data(), path.raw.data(), kPixels / 4);
        benchmark::DoNotOptimize(path.raw.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPixels));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * path.stream.size()));
}

// Unpacking and a table lookup in one scalar pass.
template <class Pixel>
void PeerFusedUnpackLookup(const uint8_t* in, const Pixel* table, Pixel* out, size_t groups) {
    for (size_t g = 0; g < groups; ++g, in += 5, out += 4) {
        out[0] = table[in[0] | (in[1] & 0x03) << 8];
        out[1] = table[in[1] >> 2 | (in[2] & 0x0F) << 6];
        out[2] = table[in[2] >> 4 | (in[3] & 0x3F) << 4];
        out[3] = table[in[3] >> 6 | in[4] << 2];
    }
}

void BM_PeerFusedMono8(benchmark::State& state) {
    FramePath path;
    std::vector<uint8_t> out(kPixels);
    const uint8_t* table = path.tone8[0].data() + kToneInputOffset;
    for (auto _ : state) {
        PeerFusedUnpackLookup(path.stream.data(), table, out.data(), kPixels / 4);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPixels));
}

void BM_PeerFusedMono16(benchmark::State& state) {
    FramePath path;
    std::vector<uint16_t> out(kPixels);
    const uint16_t* table = path.tone10[0].data() + kToneInputOffset;
    for (auto _ : state) {
        PeerFusedUnpackLookup(path.stream.data(), table, out.data(), kPixels / 4);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPixels));
}

// --- The product ---

void BM_Unpack(benchmark::State& state) {
    FramePath path;
    for (auto _ : state) {
        path.Unpack();
        benchmark::DoNotOptimize(path.raw.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPixels));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * path.stream.size()));
}

// Corrections as the benchmark arg asks: off (0), on (1), or on with the
// per-pixel gain image in place of the channel gains (2).
void SetCorrections(FramePath& path, int64_t arg) {
    if (arg == 0) CorrectionsOff(path);
    if (arg == 2) path.settings.PixelGain = 1;
}

void BM_UnpackMono8(benchmark::State& state) {
    FramePath path;
    SetCorrections(path, state.range(0));
    std::vector<uint8_t> out(kPixels);
    for (auto _ : state) {
        path.Unpack();
        ConvertMono8(path.ctx, kSide, kSide, path.raw.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPixels));
}

void BM_UnpackMono16(benchmark::State& state) {
    FramePath path;
    SetCorrections(path, state.range(0));
    std::vector<uint16_t> out(kPixels);
    for (auto _ : state) {
        path.Unpack();
        ConvertMono16(path.ctx, kSide, kSide, path.raw.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPixels));
}

// A colour camera (kind 20): unpacking, correction of the mosaic, demosaic
// through the three tone tables into 24-bit pixels.
void BM_UnpackColour24(benchmark::State& state) {
    FramePath path;
    CameraSettings settings = path.settings;
    settings.ColorSensor = 1;
    ColourConverterContext colour;
    colour.base = path.ctx;
    colour.base.kind = 20;
    colour.base.settings = &settings;
    for (int c = 0; c < 3; ++c) {
        colour.toneTable8[c] = path.tone8[c].data();
        colour.toneTable10[c] = path.tone10[c].data();
    }
    std::vector<uint8_t> out(kPixels * 3);
    for (auto _ : state) {
        path.Unpack();
        ConvertColor8(colour, kSide, kSide, path.raw.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPixels));
}

}  // namespace

BENCHMARK(BM_PeerMemcpy)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PeerReadWrite)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_PeerUnpack, PeerUnpackBytewise)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_PeerUnpack, PeerUnpack64)->Unit(benchmark::kMicrosecond)->UseRealTime();
#if defined(__x86_64__) || defined(__i386__)
BENCHMARK_TEMPLATE(BM_PeerUnpack, PeerUnpackShuffle)->Unit(benchmark::kMicrosecond)->UseRealTime();
#endif
BENCHMARK(BM_PeerFusedMono8)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PeerFusedMono16)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK(BM_Unpack)->Unit(benchmark::kMicrosecond)->Threads(1)->ThreadPerCpu()->UseRealTime();
BENCHMARK(BM_UnpackMono8)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->Threads(1)->ThreadPerCpu()->UseRealTime();
BENCHMARK(BM_UnpackMono16)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->Threads(1)->ThreadPerCpu()->UseRealTime();

BENCHMARK(BM_UnpackColour24)->Unit(benchmark::kMillisecond)->Threads(1)->ThreadPerCpu()->UseRealTime();
