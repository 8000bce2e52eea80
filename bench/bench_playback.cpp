// The play thread of a recording: frames per second it shows in the owner
// window at the shortest frame period (the 8 ms minimum tick), for
// 1024 x 1024 frames of 8 and 24 bits, and the cost of one frame fill with
// the owner's display copy, both under the recording's image lock.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/window_messages.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/test_recording.h"

namespace {

constexpr int kSide = 1024;
constexpr int kFrames = 64;

// A registered test recording of kFrames frames of kSide x kSide pixels.
bool MakeRecording(zvctest::TestRecording& rec, const zvctest::OwnerWindow& window, int bits,
                   benchmark::State& state) {
    if (rec.Init(window.Hwnd()) == 1 && rec.SetFrames(kFrames, kSide, kSide, bits)) return true;
    state.SkipWithError("recording could not be made");
    return false;
}

// Plays the recording at the shortest period and takes the owner's frame
// notifications; one iteration is one frame shown, and the owner copies
// each picture as a view would.
void BM_PlayThreadFrames(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0));
    zvctest::OwnerWindow window;
    zvctest::TestRecording rec;
    if (!MakeRecording(rec, window, bits, state)) return;
    rec.SetRepeatPlay(1);
    rec.SetPlayRate(1);
    rec.SetInnerCurrentFrame(0);
    rec.Play(2, 0);
    int64_t shown = 0;
    for (auto _ : state) {
        MSG msg{};
        if (!window.Sink().TakeMessage(WM_ZVC_NEWFRAME, &msg, 1000)) {
            state.SkipWithError("no frame within a second");
            break;
        }
        benchmark::DoNotOptimize(rec.GetWindowsImage(nullptr, nullptr));
        ++shown;
    }
    rec.Pause();
    rec.Exit();
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(shown), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(shown * static_cast<int64_t>(CImageData::RowBytes(kSide, bits)) * kSide);
}
BENCHMARK(BM_PlayThreadFrames)->Arg(8)->Arg(24)->UseRealTime()->Unit(benchmark::kMillisecond);

// One frame fill and the owner's display copy, without the tick wait: the
// work behind each frame the play thread shows.
void BM_FillAndCopy(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0));
    zvctest::OwnerWindow window;
    zvctest::TestRecording rec;
    if (!MakeRecording(rec, window, bits, state)) return;
    int frame = 0;
    for (auto _ : state) {
        rec.GoAnyFrame(frame);
        benchmark::DoNotOptimize(rec.GetWindowsImage(nullptr, nullptr));
        frame = (frame + 1) % kFrames;
    }
    rec.Exit();
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(CImageData::RowBytes(kSide, bits)) * kSide);
}
BENCHMARK(BM_FillAndCopy)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
