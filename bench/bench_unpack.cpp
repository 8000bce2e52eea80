// The frame path of the IEEE 1394 cameras on 1024 x 1024 frames: unpacking
// the 10-bit stream, and unpacking plus monochrome conversion to 8 and 16
// bits with the usual corrections on (black level, channel gains, column
// crosstalk), and unpacking plus colour conversion to 24 bits. Each thread
// converts its own frames, so the figure per thread is the figure per core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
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

void BM_Unpack(benchmark::State& state) {
    FramePath path;
    for (auto _ : state) {
        path.Unpack();
        benchmark::DoNotOptimize(path.raw.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPixels));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * path.stream.size()));
}

void BM_UnpackMono8(benchmark::State& state) {
    FramePath path;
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

BENCHMARK(BM_Unpack)->Unit(benchmark::kMillisecond)->Threads(1)->ThreadPerCpu()->UseRealTime();
BENCHMARK(BM_UnpackMono8)->Unit(benchmark::kMillisecond)->Threads(1)->ThreadPerCpu()->UseRealTime();
BENCHMARK(BM_UnpackMono16)->Unit(benchmark::kMillisecond)->Threads(1)->ThreadPerCpu()->UseRealTime();

BENCHMARK(BM_UnpackColour24)->Unit(benchmark::kMillisecond)->Threads(1)->ThreadPerCpu()->UseRealTime();

BENCHMARK_MAIN();
