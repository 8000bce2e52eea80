// DP_TRANSFER_FRAME of 1024 x 1024 frames through QloxOpt's DriverProc,
// qoptdrv and the simulated optical-link board's FIFO DMA: raw 16-bit
// output and 24-bit colour output, each beside a plain copy of the same
// number of bytes measured in the same run, so the figures compare as a
// ratio. And the identify command exchange of the module's transport, to a
// camera on the link and to a link id where no camera is: the module asks
// every link id of a board when it is loaded, and each empty one costs the
// exchange's five attempts, each ended by the board's 5 ms reply time-out.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver_api/driver_proc.h"
#include "modules/optical/optical_requests.h"
#include "platform/device_registry.h"
#include "platform/module_loader.h"
#include "simulated/optical_board/plugged_board.h"

namespace {

constexpr uint32_t kSide = 1024;
constexpr size_t kPixels = size_t{kSide} * kSide;

// One board with a monochrome camera (link 1) and a colour camera (link 2),
// and the module loaded over it, for the whole run.
struct Bench {
    Bench() {
        char pattern[] = "/tmp/kdx_bench_optical_XXXXXX";
        if (mkdtemp(pattern)) registryDir = pattern;
        setenv("KDX_REGISTRY_DIR", registryDir.c_str(), 1);
        unsetenv("KDX_HARDWARE");
        kdx::sim::OpticalBoardConfig config;
        for (uint32_t link : {1u, 2u}) {
            kdx::sim::OpticalCameraConfig camera;
            camera.linkId = link;
            camera.head.rawKind = link == 1 ? 21 : 20;
            camera.head.colorSensor = link == 2;
            config.cameras.push_back(camera);
        }
        std::string error;
        board = kdx::sim::PlugOpticalBoard(config, error);
        module = LoadLibraryA("QloxOpt.dll");
        if (module) proc = reinterpret_cast<DRIVERPROC>(GetProcAddress(module, kDriverProcName));
    }
    ~Bench() {
        if (module) FreeLibrary(module);
        if (board) board->SurpriseRemove();
        std::error_code ec;
        std::filesystem::remove_all(registryDir, ec);
    }
    std::string registryDir;
    std::shared_ptr<kdx::sim::PluggedOpticalBoard> board;
    HMODULE module = nullptr;
    DRIVERPROC proc = nullptr;
};

Bench& Setup() {
    static Bench bench;
    return bench;
}

void Transfer(benchmark::State& state, int msg, int device, int raw, size_t bytes) {
    Bench& b = Setup();
    if (!b.proc || b.proc(DP_GET_DEVICE_COUNT, 0, 0, 0, 0) != 2) {
        state.SkipWithError("no optical-link module or board");
        return;
    }
    std::vector<uint8_t> out(bytes);
    for (auto _ : state) {
        if (b.proc(msg, device, 0, raw, reinterpret_cast<intptr_t>(out.data())) != 1) {
            state.SkipWithError("frame transfer failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void Copy(benchmark::State& state, size_t bytes) {
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_OpticalRaw16(benchmark::State& state) { Transfer(state, DP_TRANSFER_16BIT_FRAME, 1, 1, kPixels * 2); }
void BM_MemcpyRaw16(benchmark::State& state) { Copy(state, kPixels * 2); }
void BM_OpticalColour24(benchmark::State& state) { Transfer(state, DP_TRANSFER_FRAME, 2, 0, kPixels * 3); }
void BM_MemcpyColour24(benchmark::State& state) { Copy(state, kPixels * 3); }

// The exchange the module's enumeration sends to each link id.
void Identify(benchmark::State& state, uint32_t linkId, int expected) {
    Bench& b = Setup();
    const std::string path = b.board ? b.board->DevicePath() : std::string();
    if (path.empty()) {
        state.SkipWithError("no optical-link board");
        return;
    }
    const OpticalAddress to{path.c_str(), linkId};
    for (auto _ : state) {
        CameraCommand identify{CC_IDENTIFY, 0, 0};
        if (OpticalCommandExchange(to, identify) != expected) {
            state.SkipWithError("the exchange did not end as the link is made");
            break;
        }
        benchmark::DoNotOptimize(identify);
    }
}

void BM_OpticalIdentifyCamera(benchmark::State& state) { Identify(state, 1, 1); }
void BM_OpticalIdentifyEmptyLinkId(benchmark::State& state) { Identify(state, 100, 0); }

BENCHMARK(BM_OpticalRaw16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyRaw16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpticalColour24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyColour24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpticalIdentifyCamera)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_OpticalIdentifyEmptyLinkId)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
