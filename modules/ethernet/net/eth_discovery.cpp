/*
 * Finds cameras by sending a UDP greeting and taking the TCP connections they open in answer. Both
 * searches open the two listeners before they greet, so a quick camera finds a port to connect to.
 * AcceptHello takes one connection at a time and lends it to the search's callback, which reads
 * the hello through ReadHello. The broadcast search records each sender and echoes its hello,
 * while the listed search asks one address and reports whether it answered and in which version.
 * All of it runs on the calling thread.
 */
#include "modules/ethernet/net/eth_discovery.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>

#include "modules/ethernet/net/eth_socket.h"
#include "modules/ethernet/net/eth_wire.h"

namespace kdx::eth {

namespace {

using O = EthOperation;
using C = EthComponent;

constexpr int kHelloSelectMs = 5000;  // one wait for hello connections at most
constexpr int kHelloReceiveBuffer = 0x140000;

// The two hello listeners (version 1, version 1.1).
struct HelloListeners {
    // The index carries the version: 0 is version 1 and 1 is version 1.1. AcceptHello relies on
    // this order when it tells the callback the version.
    EthSocket socket[2];
};

EthErrorCode OpenHelloListeners(HelloListeners& listeners) {
    const uint16_t ports[2] = {kHelloPort, kHelloPort11};
    for (int i = 0; i < 2; ++i) {
        EthKind failed = EthKind::kNone;
        listeners.socket[i] = OpenBoundSocket(SOCK_STREAM, htonl(INADDR_ANY), ports[i], 10, failed);
        // Both ports are needed, so the first failure ends the opening. A failed socket option is
        // reported as a socket error.
        if (!listeners.socket[i].Valid())
            return MakeEthError(O::kNetworkAccept, C::kSocket, failed == EthKind::kSetSockOpt ? EthKind::kSocket : failed);
    }
    return 0;
}

void CloseHelloListeners(HelloListeners& listeners) {
    for (auto& s : listeners.socket) {
        s.Shutdown();
        s.Close();
    }
}

// One greeting datagram to `address`:9317, broadcast-enabled when asked.
EthErrorCode SendGreeting(uint32_t addressNetworkOrder, bool broadcast) {
    EthSocket s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!s.Valid()) return eth_error::kGreetingSocket;
    // Without SO_BROADCAST the system refuses to send to the broadcast address.
    if (broadcast) {
        int on = 1;
        if (::setsockopt(s.Fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) return eth_error::kGreetingOption;
    }
    const auto bytes = EncodeEthMessage(EthControlMessage(kEthGreeting));
    sockaddr_in to = MakeSocketAddress(addressNetworkOrder, kGreetingPort);
    if (::sendto(s.Fd(), bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) !=
        static_cast<ssize_t>(bytes.size()))
        return eth_error::kGreetingSend;
    return 0;
}

// Waits for one hello connection until `deadline`: 1 when one was taken
// (its first message read, or not, by `serve`), 0 at the deadline, or the
// error of a failed wait or accept.
EthErrorCode AcceptHello(HelloListeners& listeners, int64_t deadline,
                         const std::function<void(EthSocket&, const sockaddr_in&, bool version11, int64_t)>& serve,
                         bool& took) {
    took = false;
    const int64_t left = deadline - SteadyNowMs();
    if (left <= 0) return 0;
    const int fds[2] = {listeners.socket[0].Fd(), listeners.socket[1].Fd()};
    // One wait lasts 5000 ms at most and no longer than the time left: with 1200 ms to go it waits
    // 1200. When it runs out, the function returns 0 with `took` false, and the caller's loop
    // decides whether to go on.
    const int ready = WaitReadable(fds, 2, static_cast<int>(std::min<int64_t>(left, kHelloSelectMs)));
    if (ready == -1) return 0;
    if (ready < 0) return eth_error::kHelloSelect;
    sockaddr_in peer{};
    socklen_t peerSize = sizeof peer;
    // WaitReadable gives the index of the listener that has a connection waiting.
    EthSocket connection(::accept4(fds[ready], reinterpret_cast<sockaddr*>(&peer), &peerSize, SOCK_CLOEXEC));
    if (!connection.Valid()) return eth_error::kHelloAccept;
    // Asks for a receive buffer of 0x140000, or 1310720, bytes. The system may grant less, and the
    // result is not checked.
    int size = kHelloReceiveBuffer;
    ::setsockopt(connection.Fd(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    took = true;
    // The callback only borrows the connection, which is shut down as soon as it returns.
    serve(connection, peer, ready == 1, deadline);
    connection.Shutdown();
    return 0;
}

// The first message of a hello connection, read no longer than the
// discovery window lasts, so a silent camera cannot hold discovery.
bool ReadHello(EthSocket& connection, int64_t deadline, EthMessage& hello) {
    // A connection taken right at the deadline still gets at least 1 ms. Any receive error counts
    // as no hello.
    if (RecvEthMessage(connection.Fd(), hello, std::max<int64_t>(deadline, SteadyNowMs() + 1))) return false;
    return hello.Kind == kEthKindControl && hello.Code == kEthHello;
}

}  // namespace

// `record` must return the total number of cameras known so far, because its result replaces
// `known` and ends the search at MaxCameras. With a MaxCameras of 0 no connection is taken.
EthErrorCode EthBroadcastDiscovery(const EthNetConfig& config, const std::function<uint32_t(const EthHello&)>& record) {
    HelloListeners listeners;
    if (EthErrorCode r = OpenHelloListeners(listeners)) return r;
    if (EthErrorCode r = SendGreeting(htonl(INADDR_BROADCAST), true)) return r;
    const int64_t deadline = SteadyNowMs() + config.DetectionTimeoutMs;
    uint32_t known = 0;
    EthErrorCode result = 0;
    while (SteadyNowMs() < deadline && known < config.MaxCameras) {
        bool took = false;
        result = AcceptHello(
            listeners, deadline,
            [&](EthSocket& connection, const sockaddr_in& peer, bool version11, int64_t until) {
                EthMessage hello;
                // A connection without a valid hello is neither recorded nor echoed, and the
                // search goes on.
                if (!ReadHello(connection, until, hello)) return;
                // The camera is recorded before the echo goes out, so an echo that fails does not
                // remove it.
                known = record({peer.sin_addr.s_addr, version11});
                const auto echo = EncodeEthMessage(hello);
                SendAll(connection.Fd(), echo.data(), echo.size());
            },
            took);
        // Cameras recorded before the error stay recorded; the caller gets the error on top of
        // them.
        if (result) break;
    }
    CloseHelloListeners(listeners);
    return result;
}

// A return of 0 does not mean the camera answered; only `heard` says that. Both outputs are
// cleared first, so they are defined on the error returns too.
EthErrorCode EthListedDiscovery(uint32_t addressNetworkOrder, bool& heard, bool& version11) {
    heard = false;
    version11 = false;
    HelloListeners listeners;
    if (EthErrorCode r = OpenHelloListeners(listeners)) return r;
    const EthErrorCode sent = SendGreeting(addressNetworkOrder, false);
    if (sent == eth_error::kGreetingSocket || sent == eth_error::kGreetingOption) return sent;  // a failed send is let pass
    const int64_t deadline = SteadyNowMs() + kEthListedHelloWindowMs;
    while (SteadyNowMs() < deadline) {
        bool took = false;
        const EthErrorCode r = AcceptHello(
            listeners, deadline,
            [&](EthSocket& connection, const sockaddr_in& peer, bool v11, int64_t until) {
                // Only the greeted camera's own hello counts.
                if (peer.sin_addr.s_addr != addressNetworkOrder) return;
                EthMessage hello;
                if (!ReadHello(connection, until, hello)) return;
                heard = true;
                // The version follows from the listener the camera connected to, not from the
                // content of its hello.
                version11 = v11;
            },
            took);
        if (r) break;  // a failed wait or accept ends the wait early
    }
    CloseHelloListeners(listeners);
    return 0;
}

}  // namespace kdx::eth
