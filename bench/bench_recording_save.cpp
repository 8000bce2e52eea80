// Saving a recording's frames: a sequence of 1024 x 1024 frames (8 and 24
// bits) saved as BMP, RAW and TIFF with its header (also over an earlier
// recording of the title), against a plain write of the same bytes into as
// many files; and the caption burn-in of one frame. Run by hand; compare
// the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/window_messages.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/save_test_recording.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kSide = 1024;

struct Recording {
    zvctest::OwnerWindow owner;
    zvctest::SaveRecording r;
    Recording(int frames, int bits) {
        r.Init(owner.Hwnd());
        r.SetFrames(frames, kSide, kSide, bits, 0);
    }
    ~Recording() { r.Exit(); }
};

// Args: frames, bits a pixel, format code (1 BMP, 2 TIFF, 4 RAW).
void BM_SaveSequence(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    Recording rec(frames, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        auto dir = std::make_unique<kdx::test::TempFolder>("bench-save");
        const int result = rec.r.Save(dir->Path().c_str(), "b", 0, frames - 1, 1,
                                      static_cast<int>(state.range(2)), 0, nullptr, 1, 0, 0);
        if (result != 1) state.SkipWithError("save failed");
        state.PauseTiming();  // removing the files is not the save
        dir.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * frames * static_cast<int64_t>(kSide) * kSide *
                            (state.range(1) / 8));
}

// The same save over an earlier recording of the title (saved beforehand,
// outside the timing), whose files the new ones replace.
void BM_SaveSequenceOver(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    const int format = static_cast<int>(state.range(2));
    Recording rec(frames, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<kdx::test::TempFolder>("bench-save-over");
        if (rec.r.Save(dir->Path().c_str(), "b", 0, frames - 1, 1, format, 0, nullptr, 1, 0, 0) != 1)
            state.SkipWithError("earlier save failed");
        state.ResumeTiming();
        const int result = rec.r.Save(dir->Path().c_str(), "b", 0, frames - 1, 1, format, 0, nullptr, 1, 0, 0);
        if (result != 1) state.SkipWithError("save failed");
        state.PauseTiming();
        dir.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * frames * static_cast<int64_t>(kSide) * kSide *
                            (state.range(1) / 8));
}

// The same number of files of a frame's bytes, written with stdio.
void BM_PlainWrite(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    const std::vector<char> bytes(static_cast<size_t>(kSide) * kSide * static_cast<size_t>(state.range(1) / 8), 7);
    for (auto _ : state) {
        auto dir = std::make_unique<kdx::test::TempFolder>("bench-plain");
        for (int f = 0; f < frames; ++f) {
            FILE* out = std::fopen((*dir / ("p" + std::to_string(f))).c_str(), "wb");
            if (!out) {
                state.SkipWithError("open failed");
                break;
            }
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        }
        state.PauseTiming();
        dir.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * frames * static_cast<int64_t>(bytes.size()));
}

// One frame's caption burn-in with the DejaVu letters (args: bits).
void BM_BurnIn(benchmark::State& state) {
    Recording rec(2, static_cast<int>(state.range(0)));
    LOGFONTA font{};
    font.lfHeight = -14;
    rec.r.SetTextEmbeddingFont(font);
    rec.r.SetTextEmbeddingParams(2, 0, 0, 0x100 | 0x10 | 0x40 | 0x400 | 0x1000 | 0x4000 | 0x1 | 0x100000);
    rec.r.AllocTextEmbeddingBuffer(0, 0, 0);
    rec.r.SetDisplayImageData(1);
    for (auto _ : state) benchmark::DoNotOptimize(rec.r.SetSaveImageTextEmbedding(1, 1));
}

void SaveArgs(benchmark::internal::Benchmark* b) {
    for (const int bits : {8, 24})
        for (const int format : {1, 4, 2}) b->Args({1000, bits, format});
}

}  // namespace

BENCHMARK(BM_SaveSequence)->Apply(SaveArgs)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveSequenceOver)->Args({1000, 8, 1})->Args({1000, 8, 4})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWrite)->Args({1000, 8})->Args({1000, 24})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BurnIn)->Arg(8)->Arg(24)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
