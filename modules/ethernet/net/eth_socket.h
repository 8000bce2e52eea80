// POSIX sockets for the network layer: an owning socket handle, whole
// sends and exact receives, framed messages, and listeners. A socket that
// several threads use is shared (std::shared_ptr); shutting it down wakes
// every thread blocked on it, and the descriptor is closed when the last
// user lets go, so no thread ever reads a descriptor number reused by
// another socket.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "modules/ethernet/net/eth_error.h"
#include "modules/ethernet/net/eth_wire.h"

namespace kdx::eth {

class EthSocket {
public:
    EthSocket() = default;
    explicit EthSocket(int fd) : fd_(fd) {}
    ~EthSocket();
    EthSocket(EthSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    EthSocket& operator=(EthSocket&& other) noexcept;
    EthSocket(const EthSocket&) = delete;
    EthSocket& operator=(const EthSocket&) = delete;

    int Fd() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // Ends both directions: blocked receives, sends, accepts and connects
    // on this socket return.
    void Shutdown() const;
    void Close();

private:
    int fd_ = -1;
};
using SharedSocket = std::shared_ptr<EthSocket>;

enum class IoStatus : uint8_t { kOk, kClosed, kError, kTimeout };

// A deadline on the steady clock in milliseconds; kNoDeadline waits for ever.
constexpr int64_t kNoDeadline = -1;
int64_t SteadyNowMs();

bool SendAll(int fd, const uint8_t* data, size_t size);
IoStatus RecvExact(int fd, uint8_t* data, size_t size, int64_t deadlineMs = kNoDeadline);

// One framed message: the magic is checked first, then the length word,
// then exactly that many bytes are taken. kRecvMagic, kRecvLength,
// kRecvClosed (the peer closed), kRecvFailed (an error or the deadline).
EthErrorCode RecvEthMessage(int fd, EthMessage& message, int64_t deadlineMs = kNoDeadline);
EthErrorCode SendEthMessage(int fd, const EthMessage& message);  // kSendFailed

// IPv4 addresses are kept as in the wire's sockaddr: network order.
sockaddr_in MakeSocketAddress(uint32_t addressNetworkOrder, uint16_t port);
uint32_t LoopbackAddress(uint8_t host);  // 127.0.0.host, network order

// A socket with address reuse bound to `address`:`port`; a TCP one listens
// with `backlog` (a negative backlog leaves it for a connect). Which step failed is told by `failedStep` (kSocket,
// kBind, kListen, kSetSockOpt).
EthSocket OpenBoundSocket(int type, uint32_t addressNetworkOrder, uint16_t port, int backlog, EthKind& failedStep);

// Waits until one of the sockets is readable: its index, -1 on time-out,
// -2 on a failed poll.
int WaitReadable(const int* fds, int count, int timeoutMs);

}  // namespace kdx::eth
