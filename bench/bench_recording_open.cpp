// Opening a saved recording of small frames (16 x 16, 8 bits; 5,000 and
// 100,000 of them, as BMP, TIFF and RAW sequences) as the viewer opens
// one: its header loaded, each frame read from its picture file when
// shown; and every frame shown once, in order. The save is made before
// the timing, so the pictures are read from the page cache. Run by hand;
// compare the time a frame (s_per_frame) across the counts, and leave the
// large count out with --benchmark_filter (e.g. 'frames:5000/').
#include <benchmark/benchmark.h>

#include "bench/per_frame_counter.h"
#include "recording_container/tests/support/lazy_load_bench.h"
#include "recording_container/tests/support/loaded_frames.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kSmallSide = 16;
constexpr int kBmp = 1, kTiff = 2, kRaw = 4;

// Arg: frames.
void BM_OpenAndShowEvery(benchmark::State& state, int format) {
    const int frames = static_cast<int>(state.range(0));
    zvctest::LazyLoadBench bench(frames, kSmallSide, kSmallSide);
    kdx::test::TempFolder dir("bench-open");
    if (bench.Save(dir.Path(), "b", 0, frames - 1, format) != 1) {
        state.SkipWithError("save failed");
        return;
    }
    for (auto _ : state) {
        if (bench.OpenLazily(dir / "b.cih") != 1) {
            state.SkipWithError("open failed");
            break;
        }
        for (int index = 0; index < frames; ++index)
            if (zvctest::ShownFrame(bench.file, index) != index) {
                state.SkipWithError("a frame was not shown");
                break;
            }
    }
    ReportTimeAFrame(state, frames);
}

void SmallCounts(benchmark::internal::Benchmark* b) {
    b->ArgName("frames")->Arg(5000)->Arg(100000);
    b->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK_CAPTURE(BM_OpenAndShowEvery, bmp, kBmp)->Apply(SmallCounts);
BENCHMARK_CAPTURE(BM_OpenAndShowEvery, tiff, kTiff)->Apply(SmallCounts);
BENCHMARK_CAPTURE(BM_OpenAndShowEvery, raw, kRaw)->Apply(SmallCounts);

BENCHMARK_MAIN();
