// The play thread of a recording: frames per second it shows in the owner
// window at the shortest frame period (the 8 ms minimum tick), for
// 1024 x 1024 frames of 8 and 24 bits, and the cost of one frame fill with
// the owner's display copy, both under the recording's image lock. The live
// thread of a camera recording: frames per second it brings from a
// simulated IEEE 1394 camera through the Qlox1394 plug-in at a live period.
// Each run also reports the mean time between two frames reaching the
// owner (tick_ms), so a late tick shows beside the rate. A recording
// opened lazily from saved files: the cost of one frame read from its
// file (BMP, RAW, TIFF), with the look at its header that tells the
// picture is the recording's own.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/window_messages.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/save_test_recording.h"
#include "recording_container/tests/support/test_recording.h"
#include "recording_container/zvc_data_from_camera.h"
#include "recording_container/zvc_data_from_file.h"
#include "tests/support/temp_folder.h"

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

// Takes the owner's frame notifications, one an iteration, copying each
// picture as a view would; the frames taken. Adds the rate and the mean
// time between two notifications (their posting times).
int64_t TakeFrames(benchmark::State& state, zvctest::OwnerWindow& window, CZvcData& rec) {
    int64_t shown = 0;
    DWORD first = 0;
    DWORD last = 0;
    for (auto _ : state) {
        MSG msg{};
        if (!window.Sink().TakeMessage(WM_ZVC_NEWFRAME, &msg, 1000)) {
            state.SkipWithError("no frame within a second");
            break;
        }
        benchmark::DoNotOptimize(rec.GetWindowsImage(nullptr, nullptr));
        if (shown++ == 0) first = msg.time;
        last = msg.time;
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(shown), benchmark::Counter::kIsRate);
    if (shown > 1) state.counters["tick_ms"] = static_cast<double>(last - first) / static_cast<double>(shown - 1);
    return shown;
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
    const int64_t shown = TakeFrames(state, window, rec);
    rec.Pause();
    rec.Exit();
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

// One frame shown from a recording opened lazily (every frame read from
// its file when shown), with the owner's display copy. Args: bits a
// pixel, format code (1 BMP, 2 TIFF, 4 RAW).
void BM_LazyFileFrame(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0));
    zvctest::OwnerWindow window;
    zvctest::SaveRecording saved;
    kdx::test::TempFolder dir("bench-lazy");
    if (saved.Init(window.Hwnd()) != 1 || !saved.SetFrames(kFrames, kSide, kSide, bits, 0) ||
        saved.Save(dir.Path().c_str(), "b", 0, kFrames - 1, 1, static_cast<int>(state.range(1)), 0, nullptr, 1, 0,
                   0) != 1) {
        state.SkipWithError("recording could not be saved");
        return;
    }
    saved.Exit();
    CZvcDataFromFile rec;
    rec.Init(window.Hwnd(), 0);
    rec.SetUseOnMemory(0);
    if (rec.LoadCihFile((dir / "b.cih").c_str(), 0) != 1) {
        state.SkipWithError("recording could not be opened");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        if (!rec.SetDisplayImageData(frame)) {
            state.SkipWithError("frame could not be read");
            break;
        }
        benchmark::DoNotOptimize(rec.GetWindowsImage(nullptr, nullptr));
        frame = (frame + 1) % kFrames;
    }
    rec.Exit();
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(CImageData::RowBytes(kSide, bits)) * kSide);
}
BENCHMARK(BM_LazyFileFrame)->ArgsProduct({{8, 24}, {1, 4, 2}})->Unit(benchmark::kMillisecond);

// One simulated IEEE 1394 camera of kSide x kSide monochrome pixels behind
// the Qlox1394 plug-in, brought up by a hardware file in a scratch folder
// (with the registry beside it).
class SimulatedCameraFolder {
public:
    SimulatedCameraFolder() {
        char pattern[] = "/tmp/kdx_bench_live_XXXXXX";
        if (!mkdtemp(pattern)) return;
        dir_ = pattern;
        setenv("KDX_REGISTRY_DIR", (dir_ / "registry").c_str(), 1);
        const auto hardware = dir_ / "hardware.json";
        std::ofstream(hardware) << R"({ "ieee1394": [ { "name": "bench camera", "identity": "0x5036",
            "kind": 21, "firmware": 215, "width": )" << kSide << R"(, "height": )" << kSide
                                << R"(, "color": false, "memory_frames": 8 } ] })";
        setenv("KDX_HARDWARE", hardware.c_str(), 1);
    }
    ~SimulatedCameraFolder() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    bool Ready() const { return !dir_.empty(); }

private:
    std::filesystem::path dir_;
};

// The camera recording's live thread at the live period (ms) of the
// argument; one iteration is one live frame in the owner window, copied
// for display.
void BM_LiveThreadFrames(benchmark::State& state) {
    static SimulatedCameraFolder folder;
    zvctest::OwnerWindow window;
    CZvcDataFromCamera rec(IT_IEEE1394);
    if (!folder.Ready() || rec.Init(window.Hwnd(), 0) != 1 || rec.InitCamera(1) != 1) {
        state.SkipWithError("simulated camera could not be opened");
        return;
    }
    rec.SetLiveRate(static_cast<int>(state.range(0)));
    if (rec.OnLiveThread(1, THREAD_PRIORITY_NORMAL) != 1) {
        state.SkipWithError("live thread did not start");
        return;
    }
    const int64_t shown = TakeFrames(state, window, rec);
    rec.OnLiveThread(0, THREAD_PRIORITY_NORMAL);
    rec.Exit();
    state.SetBytesProcessed(shown * kSide * kSide);
}
BENCHMARK(BM_LiveThreadFrames)->Arg(12)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// One live update from the simulated camera and the owner's display copy,
// without the thread: the work behind each live frame.
void BM_LiveUpdateAndCopy(benchmark::State& state) {
    static SimulatedCameraFolder folder;
    zvctest::OwnerWindow window;
    CZvcDataFromCamera rec(IT_IEEE1394);
    if (!folder.Ready() || rec.Init(window.Hwnd(), 0) != 1 || rec.InitCamera(1) != 1 || rec.OnLive(1) != 1) {
        state.SkipWithError("simulated camera could not be opened");
        return;
    }
    for (auto _ : state) {
        if (rec.UpdateLiveImage() != 1) {
            state.SkipWithError("live update failed");
            break;
        }
        benchmark::DoNotOptimize(rec.GetWindowsImage(nullptr, nullptr));
    }
    rec.OnLive(0);
    rec.Exit();
    state.SetBytesProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_LiveUpdateAndCopy)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
