// Live frames of 1024 x 1024 through the loaded Gigabit-Ethernet camera
// module (DP_TRANSFER_FRAME), from simulated cameras on loopback over
// DintNet: a monochrome camera into 8-bit pixels and a colour camera into
// 24-bit pixels, at 0 % and 1 % loss of the camera's data datagrams.
// Frames per second and bytes per second of the caller's image.
//
// The DintNet camera port is fixed: run it in a private network namespace,
//   scripts/netns-run build/bin/bench_gige_frames
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver_api/driver_proc.h"
#include "platform/module_loader.h"
#include "platform/registry.h"
#include "simulated/gige_camera/gige_head_camera.h"

namespace {

constexpr uint32_t kSide = 1024;

// The module loaded once over two cameras: device 1 monochrome (kind 33)
// at 127.0.0.2, device 2 colour (kind 34) at 127.0.0.3.
struct GEthFrameBench {
    GEthFrameBench() {
        dir = std::filesystem::temp_directory_path() / ("bench_gige_frames." + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        ::setenv("KDX_REGISTRY_DIR", (dir / "registry").c_str(), 1);
        std::filesystem::current_path(dir);
        {
            kdx::RegKey dint = kdx::RegKey::Create(HKEY_CURRENT_USER, "SOFTWARE\\TALVERN\\KDX\\DINTNET");
            dint.SetDword("PacketSize", 8994);
            dint.SetDword("ReplyWaitTimer", 2000);
            dint.SetDword("DsDeTimer", 20);
            dint.SetDword("LeTimer", 0);
            kdx::RegKey geth = kdx::RegKey::Create(HKEY_CURRENT_USER, "SOFTWARE\\Talvern\\QloxGEth");
            geth.SetDword("AutoDetectionMode", 0xFFFFFFFFu);
            geth.SetDword("NumberOfIPAddressList", 2);
            geth.SetBinary("IPAddressList", {2, 0, 0, 127, 3, 0, 0, 127});
        }
        for (auto [host, kind, colour] : {std::tuple<int, uint32_t, bool>{2, 33, false}, {3, 34, true}}) {
            kdx::sim::GigeCameraConfig config;
            config.address = "127.0.0." + std::to_string(host);
            config.answerValue = kind;
            config.head.rawKind = kind;
            config.head.firmware = 110;
            config.head.colorSensor = colour;
            config.head.width = kSide;
            config.head.height = kSide;
            cameras.push_back(std::make_unique<kdx::sim::GigeHeadCamera>(config));
            std::string error;
            if (!cameras.back()->Start(error)) {
                std::fprintf(stderr, "bench_gige_frames: %s\n", error.c_str());
                return;
            }
        }
        module = LoadLibraryA("QloxGEth.dll");
        if (!module) {
            std::fprintf(stderr, "bench_gige_frames: %s\n", kdx::ModuleLoadError().c_str());
            return;
        }
        proc = reinterpret_cast<DRIVERPROC>(GetProcAddress(module, kDriverProcName));
        if (proc && proc(DP_GET_DEVICE_COUNT, 0, 0, 0, 0) != 2) proc = nullptr;
    }
    ~GEthFrameBench() {
        if (module) FreeLibrary(module);
        for (auto& c : cameras) c->Stop();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    std::vector<std::unique_ptr<kdx::sim::GigeHeadCamera>> cameras;
    HMODULE module = nullptr;
    DRIVERPROC proc = nullptr;
};

GEthFrameBench& Bench() {
    static GEthFrameBench bench;
    return bench;
}

// range(0): device (1 monochrome, 2 colour); range(1): loss in per cent.
void BM_LiveFrame(benchmark::State& state) {
    auto& bench = Bench();
    if (!bench.proc) {
        state.SkipWithError("no cameras (run under scripts/netns-run)");
        return;
    }
    const int device = static_cast<int>(state.range(0));
    kdx::sim::GigeFaults faults;
    faults.loss = static_cast<double>(state.range(1)) / 100.0;
    bench.cameras[static_cast<size_t>(device - 1)]->Link().SetFaults(faults, faults, 20261214);
    const size_t bytes = size_t{kSide} * kSide * (device == 2 ? 3 : 1);
    std::vector<uint8_t> image(bytes);
    for (auto _ : state) {
        if (bench.proc(DP_TRANSFER_FRAME, device, 0, 0, reinterpret_cast<intptr_t>(image.data())) != 1) {
            state.SkipWithError("frame read failed");
            break;
        }
        benchmark::DoNotOptimize(image.data());
    }
    bench.cameras[static_cast<size_t>(device - 1)]->Link().SetFaults({}, {}, 1);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LiveFrame)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->ArgNames({"device", "loss%"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
