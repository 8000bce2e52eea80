// Camera-to-host messages of 1,310,720 bytes (a packed 1024 x 1024 frame)
// through DintNet from the simulated Gigabit-Ethernet camera, at 0 %, 1 %
// and 5 % loss of the camera's data datagrams, each message checked byte
// for byte (one lost or corrupted message fails the run); beside them a
// raw burst of the same bytes in datagrams of the same size from the
// camera's socket to a plain socket, the loopback's own ceiling.
//
// The camera port is fixed: run it in a private network namespace,
//   scripts/netns-run build/bin/bench_dintnet
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gige_interface/dint_api.h"
#include "platform/registry.h"
#include "simulated/gige_camera/gige_camera.h"

namespace {

constexpr size_t kMessage = 1310720;
constexpr uint32_t kPacketSize = 8994;
constexpr uint32_t kPayload = kPacketSize - 58;
constexpr uint32_t kBufferSize = 0x600000;
constexpr uint32_t kWindow = 128;
constexpr uint32_t kDsDeTimer = 20;
constexpr uint32_t kReplyWaitTimer = 500;
constexpr uint32_t kMaxRetryCount = 50;

// The socket receive buffer the system grants for a request of `bytes`.
int GrantedBuffer(int bytes) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
    int granted = 0;
    socklen_t length = sizeof(granted);
    ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &granted, &length);
    ::close(fd);
    return granted;
}

// The library started once with the bench's timers, and one camera.
struct DintBench {
    DintBench() {
        const auto dir = std::filesystem::temp_directory_path() / ("bench_dintnet." + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        ::setenv("KDX_REGISTRY_DIR", dir.c_str(), 1);
        {
            kdx::RegKey key = kdx::RegKey::Create(HKEY_CURRENT_USER, "SOFTWARE\\TALVERN\\KDX\\DINTNET");
            key.SetDword("PacketSize", kPacketSize);
            key.SetDword("BufferSize", kBufferSize);
            key.SetDword("DsCountMax", kWindow);
            key.SetDword("DsDeTimer", kDsDeTimer);
            key.SetDword("ReplyWaitTimer", kReplyWaitTimer);
            key.SetDword("MaxRetryCount", kMaxRetryCount);
            key.SetDword("LeTimer", 0);
        }
        kdx::sim::GigeCameraConfig config;
        config.address = "127.0.0.2";
        config.stallMs = kDsDeTimer;
        camera = std::make_unique<kdx::sim::GigeCamera>(config);
        std::string error;
        if (!camera->Start(error)) {
            std::fprintf(stderr, "bench_dintnet: %s\n", error.c_str());
            return;
        }
        int err = 0;
        if (DINTStart(&err) != 0) return;
        handle = DINTOpenDevice(0, camera->Address(), &err);
        const int granted = GrantedBuffer(static_cast<int>(10 * kBufferSize));
        std::printf("bench_dintnet: PacketSize %u (payload %u), DsCountMax %u (window %u bytes), DsDeTimer %u ms, "
                    "ReplyWaitTimer %u ms, MaxRetryCount %u; socket receive buffer granted %d bytes%s\n",
                    kPacketSize, kPayload, kWindow, kWindow * kPacketSize, kDsDeTimer, kReplyWaitTimer,
                    kMaxRetryCount, granted,
                    granted < static_cast<int>(kWindow * kPacketSize) ? " (less than one window: loss at 0 %)" : "");
        std::mt19937 random(1024);
        message.resize(kMessage);
        for (auto& b : message) b = static_cast<uint8_t>(random());
        received.resize(kBufferSize);
    }
    std::unique_ptr<kdx::sim::GigeCamera> camera;
    int handle = -1;
    std::vector<uint8_t> message;
    std::vector<uint8_t> received;
};

DintBench& Bench() {
    static DintBench bench;
    return bench;
}

void BM_CameraToHost(benchmark::State& state) {
    auto& bench = Bench();
    if (bench.handle < 0) {
        state.SkipWithError("no camera (run under scripts/netns-run)");
        return;
    }
    kdx::sim::GigeFaults faults;
    faults.loss = static_cast<double>(state.range(0)) / 100.0;
    bench.camera->SetFaults(faults, {}, 20261214);
    size_t messages = 0;
    for (auto _ : state) {
        ++messages;
        bool whole = bench.camera->SendMessage(bench.message);
        int length = 0, err = 0;
        whole = whole && DINTReceive(bench.handle, bench.received.data(), static_cast<int>(bench.received.size()),
                                     &length, &err) == 0;
        whole = whole && static_cast<size_t>(length) == kMessage &&
                std::equal(bench.message.begin(), bench.message.end(), bench.received.begin());
        if (!whole) {
            state.SkipWithError(("message " + std::to_string(messages) + " lost or corrupted").c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kMessage));
}
BENCHMARK(BM_CameraToHost)->Arg(0)->Arg(1)->Arg(5)->ArgName("loss%")->UseRealTime()->Unit(benchmark::kMillisecond);

// The same bytes in datagrams of the same size from the camera's socket to
// a plain socket with the same receive buffer, no protocol: what arrives
// counts.
void BM_RawUdpCeiling(benchmark::State& state) {
    auto& bench = Bench();
    if (bench.handle < 0) {
        state.SkipWithError("no camera (run under scripts/netns-run)");
        return;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    int size = static_cast<int>(10 * kBufferSize);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(0x7F000001u);
    ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    socklen_t length = sizeof(local);
    ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, &length);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    const size_t datagrams = (kMessage + kPayload - 1) / kPayload;
    std::vector<uint8_t> datagram(kPayload + 12, 0x5A);
    std::vector<uint8_t> buffer(0x10000);
    int64_t bytes = 0;
    int64_t lost = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < datagrams; ++i) bench.camera->SendRaw(datagram, local.sin_addr.s_addr, ntohs(local.sin_port));
        size_t got = 0;
        pollfd p{fd, POLLIN, 0};
        while (got < datagrams && ::poll(&p, 1, 50) > 0) {
            const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (n <= 0) break;
            ++got;
            bytes += n - 12;
        }
        lost += static_cast<int64_t>(datagrams - got);
    }
    ::close(fd);
    state.SetBytesProcessed(bytes);
    state.counters["lost"] = static_cast<double>(lost);
}
BENCHMARK(BM_RawUdpCeiling)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
