// AVI saves of 1024 x 1024 frames: divided AVI and AVI 2.0, uncompressed
// and Motion JPEG, against a plain write of the same bytes into one file;
// and the saved files read back and decoded frame by frame. Run by hand;
// compare the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "recording_container/avi_codec_registry.h"
#include "recording_container/avi_frame_coder.h"
#include "recording_container/avi_riff_reader.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/save_test_recording.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kSide = 1024;
constexpr int kFrames = 1000;

struct Recording {
    zvctest::OwnerWindow owner;
    zvctest::SaveRecording r;
    explicit Recording(int bits) {
        r.Init(owner.Hwnd());
        r.SetFrames(kFrames, kSide, kSide, bits, 0);
    }
    ~Recording() { r.Exit(); }
};

// Codec entry 0 (none) or 1 (Motion JPEG) for either save.
void UseCodec(zvctest::SaveRecording& r, int codec, bool divided) {
    r.SetAviDivide(divided ? 1 : 0);
    r.SetSaveOpenDMLAviCodecNo(codec);
    r.SetSaveOpenDMLAviQuality(0.85);
    AVICOMPRESSOPTIONS options = r.GetSaveAviOption();
    options.fccHandler = zvc::avi::AviCodecAt(codec)->fourCC;
    options.dwQuality = 8500;
    r.SetSaveAviOption(options);
}

// Args: bits a pixel, divided (1) or AVI 2.0 (0), codec entry.
void BM_SaveAvi(benchmark::State& state) {
    Recording rec(static_cast<int>(state.range(0)));
    UseCodec(rec.r, static_cast<int>(state.range(2)), state.range(1) != 0);
    for (auto _ : state) {
        auto dir = std::make_unique<kdx::test::TempFolder>("bench-avi");
        const int result = rec.r.Save(dir->Path().c_str(), "b", 0, kFrames - 1, 1, CIH_FORMAT_AVI, 0, nullptr, 1,
                                      0, 0);
        if (result != 1) state.SkipWithError("save failed");
        state.PauseTiming();  // removing the files is not the save
        dir.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kFrames * int64_t{kSide} * kSide * (state.range(0) / 8));
}

// The frames' bytes written into one file with stdio (args: bits).
void BM_PlainWrite(benchmark::State& state) {
    const std::vector<char> bytes(size_t{kSide} * kSide * static_cast<size_t>(state.range(0) / 8), 7);
    for (auto _ : state) {
        auto dir = std::make_unique<kdx::test::TempFolder>("bench-avi-plain");
        FILE* out = std::fopen((*dir / "p.bin").c_str(), "wb");
        if (!out) {
            state.SkipWithError("open failed");
            break;
        }
        for (int f = 0; f < kFrames; ++f) std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        state.PauseTiming();
        dir.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kFrames * static_cast<int64_t>(bytes.size()));
}

// A saved file read back and decoded frame by frame (args as BM_SaveAvi).
void BM_ReadAvi(benchmark::State& state) {
    kdx::test::TempFolder dir("bench-avi-read");
    std::string name;
    {
        Recording rec(static_cast<int>(state.range(0)));
        UseCodec(rec.r, static_cast<int>(state.range(2)), state.range(1) != 0);
        if (rec.r.Save(dir.Path().c_str(), "b", 0, kFrames - 1, 1, CIH_FORMAT_AVI, 0, nullptr, 1, 0, 0) != 1) {
            state.SkipWithError("save failed");
            return;
        }
        name = state.range(1) != 0 ? "b-00.avi" : "b.avi";
        if (!std::filesystem::exists(dir / name)) name = "b.avi";
    }
    std::vector<uint8_t> chunk, picture;
    for (auto _ : state) {
        zvc::avi::AviRiffReader reader;
        if (!reader.Open(dir / name)) {
            state.SkipWithError("open failed");
            break;
        }
        auto decoder = zvc::avi::MakeAviDecoder(reader.StreamHeader().fccHandler, reader.Format());
        if (!decoder) {
            state.SkipWithError("no decoder");
            break;
        }
        for (uint32_t i = 0; i < reader.FrameCount(); ++i) {
            if (!reader.ReadFrame(i, chunk) || !decoder->Decode(chunk.data(), chunk.size(), picture)) {
                state.SkipWithError("read failed");
                break;
            }
        }
        benchmark::DoNotOptimize(picture.data());
    }
    state.SetBytesProcessed(state.iterations() * kFrames * int64_t{kSide} * kSide * (state.range(0) / 8));
}

}  // namespace

BENCHMARK(BM_PlainWrite)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaveAvi)
    ->Args({8, 1, 0})
    ->Args({24, 1, 0})
    ->Args({8, 0, 0})
    ->Args({24, 0, 0})
    ->Args({24, 1, 1})
    ->Args({24, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ReadAvi)->Args({24, 1, 0})->Args({24, 0, 0})->Args({24, 0, 1})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
