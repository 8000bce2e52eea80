// One 1,310,720-byte data block (a calibration map, command 185) from a
// simulated network camera through EthLayerRequest, over the command
// connection and as UDP datagrams, beside a raw loopback TCP stream and a
// raw UDP burst of the same bytes, so the layer's figures read as ratios of
// what the loopback itself gives. The camera packs the block for every
// command, which the first layer figures include; the pre-packed ones
// leave it out. First, a whole frame read of
// 1024 x 1024 through the loaded module's DriverProc (the same block as a
// frame, unpacked and converted to 8 bits).
//
// The protocol's ports are fixed: run it in a private network namespace,
//   scripts/netns-run build/bin/bench_ethernet
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "driver_api/driver_proc.h"
#include "modules/ethernet/net/eth_layer.h"
#include "modules/ethernet/net/eth_socket.h"
#include "modules/ethernet/net/eth_wire.h"
#include "platform/module_loader.h"
#include "platform/registry.h"
#include "simulated/camera_head/camera_output.h"
#include "simulated/ethernet_camera/ethernet_camera.h"

namespace {

using namespace kdx::eth;

constexpr uint32_t kBlock = 1310720;
constexpr uint32_t kCapacity = kBlock + 9;

// DP_TRANSFER_FRAME of the live 1024 x 1024 frame of a monochrome camera at
// 127.0.0.4 through the module's DriverProc. The module's network layer
// takes the protocol's fixed ports, so the module is loaded and unloaded
// (its last close ends the layer) within each run of this benchmark,
// before the layer benchmarks below make their own layer.
void BM_DriverProcFrame(benchmark::State& state) {
    char pattern[] = "/tmp/kdx_bench_ethernet_XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no registry folder");
        return;
    }
    setenv("KDX_REGISTRY_DIR", pattern, 1);
    {
        kdx::RegKey key = kdx::RegKey::Create(HKEY_CURRENT_USER, "SOFTWARE\\Talvern\\QloxEth");
        key.SetDword("AutoDetectionMode", static_cast<uint32_t>(-1));
        key.SetDword("NumberOfIpAddressList", 1);
        key.SetBinary("IpAddressList", std::vector<uint8_t>{4, 0, 0, 127});
    }
    kdx::sim::SimEthernetCameraConfig config;
    config.address = LoopbackAddress(4);
    config.head.rawKind = 21;
    config.head.colorSensor = false;
    kdx::sim::SimEthernetCamera camera(config);
    std::string error;
    HMODULE module = camera.Start(error) ? LoadLibraryA("QloxEth.dll") : nullptr;
    auto proc = module ? reinterpret_cast<DRIVERPROC>(GetProcAddress(module, kDriverProcName)) : nullptr;
    if (!proc || proc(DP_GET_DEVICE_COUNT, 0, 0, 0, 0) != 1) {
        state.SkipWithError("no camera (run under scripts/netns-run)");
    } else {
        std::vector<uint8_t> image(1024 * 1024);
        for (auto _ : state) {
            if (proc(DP_TRANSFER_FRAME, 1, 0, 0, reinterpret_cast<intptr_t>(image.data())) != 1) {
                state.SkipWithError("frame transfer failed");
                break;
            }
            benchmark::DoNotOptimize(image.data());
        }
        proc(DP_CLOSE, 1, 0, 0, 0);
        state.SetBytesProcessed(int64_t(state.iterations()) * kCapacity);
    }
    if (module) FreeLibrary(module);
    camera.Stop();
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
}
BENCHMARK(BM_DriverProcFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

// The layer with one simulated camera at 127.0.0.2, made once.
struct LayerBench {
    LayerBench() {
        kdx::sim::SimEthernetCameraConfig config;
        config.address = LoopbackAddress(2);
        camera = std::make_unique<kdx::sim::SimEthernetCamera>(config);
        std::string error;
        if (!camera->Start(error)) {
            std::fprintf(stderr, "bench_ethernet: %s\n", error.c_str());
            return;
        }
        EthNetConfig net;
        net.MaxCameras = 0;
        net.DetectionTimeoutMs = 0;
        net.StartThreads = 0;
        const uint8_t address[4] = {127, 0, 0, 2};
        ready = layer.EthLayerInit(sizeof net, &net) == 0 && layer.EthLayerAddCamera(address) == 0;
    }
    std::unique_ptr<kdx::sim::SimEthernetCamera> camera;
    EthNetLayer layer;
    bool ready = false;
};

LayerBench& Layer() {
    static LayerBench bench;
    return bench;
}

// Requests for the calibration map (command 185) over TCP or UDP, as the
// argument says; the camera packs the map for each one unless it was given
// the packed map beforehand.
void RunLayerRequests(benchmark::State& state, bool prePacked) {
    auto& bench = Layer();
    if (!bench.ready) {
        state.SkipWithError("no camera (run under scripts/netns-run)");
        return;
    }
    if (prePacked) {
        kdx::sim::RecordSelection selection;
        auto block = kdx::sim::CameraHeadOutput(bench.camera->Head(), selection, {185, 0, 1},
                                                kdx::sim::FrameSendRule::kNetwork)
                         .bytes;
        if (block.size() != kBlock) {
            state.SkipWithError("calibration map of another size");
            return;
        }
        bench.camera->UsePackedCalibrationMap(std::move(block));
    }
    const uint32_t flags = static_cast<uint32_t>(state.range(0));
    const auto request = EncodeEthCommand({185, 0, 1});
    std::vector<uint8_t> reply(kCapacity);
    int64_t failures = 0;
    for (auto _ : state) {
        int32_t length = kCapacity;
        if (bench.layer.EthLayerRequest(0, 9, request.data(), &length, reply.data(), flags) != 0) ++failures;
        benchmark::DoNotOptimize(reply.data());
    }
    if (prePacked) bench.camera->UsePackedCalibrationMap({});
    state.SetBytesProcessed(int64_t(state.iterations()) * kCapacity);
    state.counters["failures"] = static_cast<double>(failures);
}

void BM_LayerRequest(benchmark::State& state) { RunLayerRequests(state, false); }
BENCHMARK(BM_LayerRequest)->Arg(0)->ArgName("tcp")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerRequest)->Arg(kEthFlagUdpData)->ArgName("udp")->UseRealTime()->Unit(benchmark::kMillisecond);

// The same requests with the camera's calibration map packed once before
// the run: the camera only sends it, so the figure is the layer's own (and
// the loopback's), the one to set beside the raw stream and burst.
void BM_LayerRequestPrePacked(benchmark::State& state) { RunLayerRequests(state, true); }
BENCHMARK(BM_LayerRequestPrePacked)->Arg(0)->ArgName("tcp")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerRequestPrePacked)
    ->Arg(kEthFlagUdpData)
    ->ArgName("udp")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// One plain command exchange (command 16, a 9-byte reply): the cost of the
// hand-over to the command thread and back.
void BM_LayerCommand(benchmark::State& state) {
    auto& bench = Layer();
    if (!bench.ready) {
        state.SkipWithError("no camera (run under scripts/netns-run)");
        return;
    }
    const auto request = EncodeEthCommand({16, 0, 0});
    uint8_t reply[9];
    for (auto _ : state) {
        int32_t length = 9;
        benchmark::DoNotOptimize(bench.layer.EthLayerRequest(0, 9, request.data(), &length, reply, 0));
    }
}
BENCHMARK(BM_LayerCommand)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A raw stream: a one-byte request, the block back.
void BM_RawTcpStream(benchmark::State& state) {
    EthKind failed;
    EthSocket listener = OpenBoundSocket(SOCK_STREAM, LoopbackAddress(3), 0, 1, failed);
    sockaddr_in at{};
    socklen_t size = sizeof at;
    ::getsockname(listener.Fd(), reinterpret_cast<sockaddr*>(&at), &size);
    std::thread server([&listener] {
        EthSocket peer(::accept(listener.Fd(), nullptr, nullptr));
        std::vector<uint8_t> block(kCapacity, 0x5A);
        uint8_t ask = 0;
        while (RecvExact(peer.Fd(), &ask, 1) == IoStatus::kOk && ask)
            if (!SendAll(peer.Fd(), block.data(), block.size())) break;
    });
    EthSocket client(::socket(AF_INET, SOCK_STREAM, 0));
    ::connect(client.Fd(), reinterpret_cast<sockaddr*>(&at), sizeof at);
    std::vector<uint8_t> reply(kCapacity);
    for (auto _ : state) {
        const uint8_t ask = 1;
        SendAll(client.Fd(), &ask, 1);
        RecvExact(client.Fd(), reply.data(), reply.size());
    }
    const uint8_t stop = 0;
    SendAll(client.Fd(), &stop, 1);
    server.join();
    state.SetBytesProcessed(int64_t(state.iterations()) * kCapacity);
}
BENCHMARK(BM_RawTcpStream)->UseRealTime()->Unit(benchmark::kMillisecond);

// A raw burst: the block in datagrams of the protocol's size, sent as fast
// as they go, taken by a receiving thread; lost datagrams are counted.
void BM_RawUdpBurst(benchmark::State& state) {
    EthKind failed;
    EthSocket receiver = OpenBoundSocket(SOCK_DGRAM, LoopbackAddress(3), 0, 0, failed);
    int buffer = 8 << 20;
    ::setsockopt(receiver.Fd(), SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    sockaddr_in at{};
    socklen_t size = sizeof at;
    ::getsockname(receiver.Fd(), reinterpret_cast<sockaddr*>(&at), &size);
    std::atomic<uint64_t> received{0};
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        std::vector<uint8_t> datagram(kEthDatagramMaxBytes);
        const int fd = receiver.Fd();
        while (!stop) {
            if (WaitReadable(&fd, 1, 20) != 0) continue;
            const ssize_t n = ::recv(fd, datagram.data(), datagram.size(), MSG_DONTWAIT);
            if (n > int(kEthPacketHeaderBytes)) received += uint64_t(n) - kEthPacketHeaderBytes;
        }
    });
    EthSocket sender(::socket(AF_INET, SOCK_DGRAM, 0));
    std::vector<uint8_t> datagram(kEthDatagramMaxBytes, 0x5A);
    const uint32_t count = (kCapacity + kEthPieceMaxBytes - 1) / kEthPieceMaxBytes;
    uint64_t expected = 0;
    for (auto _ : state) {
        for (uint32_t p = 0; p < count; ++p) {
            const size_t piece = std::min<size_t>(kEthPieceMaxBytes, kCapacity - size_t{p} * kEthPieceMaxBytes);
            ::sendto(sender.Fd(), datagram.data(), kEthPacketHeaderBytes + piece, 0,
                     reinterpret_cast<const sockaddr*>(&at), sizeof at);
        }
        expected += kCapacity;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        while (received < expected && std::chrono::steady_clock::now() < end) std::this_thread::yield();
        expected = received.load();
    }
    stop = true;
    reader.join();
    state.SetBytesProcessed(int64_t(state.iterations()) * kCapacity);
    state.counters["received_share"] =
        state.iterations() ? double(received.load()) / (double(state.iterations()) * kCapacity) : 0.0;
}
BENCHMARK(BM_RawUdpBurst)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
