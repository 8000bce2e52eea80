// The command connection of an Ethernet camera as the host's camera object
// reads it: a camera on loopback accepts the host's connection, sends the
// input's stream (greet, control answers, reply headers and reply bytes,
// whatever they are) and closes its side; the host sets the connection up
// and runs a few commands over it with reply buffers of exactly their
// capacity. Whatever the camera sends, a reply length handed back is never
// past the buffer's capacity, no reply byte is written past it, and the
// camera object ends cleanly.
//
// Input: byte 0 (bit 0 the camera's protocol version, bits 1-3 the number
// of commands), bytes 1-2 the reply capacity (low 12 bits, little-endian),
// then the camera's stream.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "fuzz_support.h"
#include "modules/ethernet/net/eth_camera.h"
#include "modules/ethernet/net/eth_socket.h"
#include "modules/ethernet/net/eth_wire.h"

using namespace kdx::eth;

namespace {

// A listening socket on 127.0.0.1 at a port of the system's choosing.
struct Listener {
    Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = MakeSocketAddress(LoopbackAddress(1), 0);
        socklen_t length = sizeof a;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
            std::perror("kdx-fuzz: cannot listen on loopback");
            std::abort();
        }
        port = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    int fd = -1;
    uint16_t port = 0;
};

// The camera: takes one connection, sends the stream, closes its sending
// side and reads what the host sends until the host closes.
void Camera(int listener, const std::vector<uint8_t>& stream) {
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, 2000) != 1) return;
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    SendAll(fd, stream.data(), stream.size());
    ::shutdown(fd, SHUT_WR);
    uint8_t sink[4096];
    for (;;) {
        pollfd q{fd, POLLIN, 0};
        if (::poll(&q, 1, 2000) != 1 || ::read(fd, sink, sizeof sink) <= 0) break;
    }
    ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const bool version11 = data[0] & 1;
    const int commands = (data[0] >> 1) & 7;
    const uint32_t capacity = (uint32_t{data[1]} | uint32_t{data[2]} << 8) & 0xFFF;
    const std::vector<uint8_t> stream(data + 3, data + size);

    Listener listener;
    std::thread camera(Camera, listener.fd, std::cref(stream));

    EthNetConfig config;
    config.CommandPort = listener.port;
    config.CommandTimeoutMs = 100;
    config.ThreadStartWaitMs = 200;
    config.UdpTimeoutMs = 50;
    config.IdleCheckMs = 60000;
    auto allowed = std::make_shared<std::atomic<bool>>(true);
    auto host = std::make_shared<EthCamera>(config, allowed, LoopbackAddress(1), version11);
    if (host->ThreadInit() == 0) {
        for (int i = 0; i < commands; ++i) {
            const uint8_t request[8] = {static_cast<uint8_t>(0x10 + i), 1, 2, 3, 4, 5, 6, 7};
            // Exactly the capacity, so a byte written past it is seen.
            std::vector<uint8_t> reply(capacity);
            int32_t length = static_cast<int32_t>(capacity);
            const EthErrorCode r = host->Request(request, sizeof request, &length,
                                                 reply.empty() ? nullptr : reply.data(), 0);
            KDX_FUZZ_CHECK(length >= 0 && static_cast<uint32_t>(length) <= capacity);
            if (r != 0 && host->State() != kEthStateReady) break;
        }
    }
    host->ThreadEnd();
    host.reset();
    camera.join();
    return 0;
}
