/*
 * Wraps socket descriptors in an owning type and builds blocking, all-or-nothing transfers on top
 * of it. RecvExact and SendAll move exact byte counts, and the message calls add decoding and
 * encoding and turn failures into layer codes. Receive deadlines are absolute points on the
 * SteadyNowMs clock, so one deadline can span several reads. OpenBoundSocket and WaitReadable
 * serve threads that wait on a port.
 */
#include "modules/ethernet/net/eth_socket.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace kdx::eth {

EthSocket::~EthSocket() { Close(); }

// Closes the descriptor held so far and leaves the source at -1, so each descriptor has one owner
// and is closed once.
EthSocket& EthSocket::operator=(EthSocket&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

// Ends traffic but keeps fd_, so another thread still using the number does not meet a reused
// descriptor.
void EthSocket::Shutdown() const {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void EthSocket::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// The steady clock does not jump when the system time is set, so running deadlines keep their
// length.
int64_t SteadyNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One send may take only part of the data, so it repeats from where it stopped. MSG_NOSIGNAL turns
// a closed peer into a false return instead of a SIGPIPE.
bool SendAll(int fd, const uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

IoStatus RecvExact(int fd, uint8_t* data, size_t size, int64_t deadlineMs) {
    size_t done = 0;
    while (done < size) {
        if (deadlineMs != kNoDeadline) {
            // Recomputed for each piece: with a deadline of 5000 and the clock at 4700 the wait is
            // at most 300 ms, however many pieces came before.
            const int64_t left = deadlineMs - SteadyNowMs();
            if (left <= 0) return IoStatus::kTimeout;
            pollfd p{fd, POLLIN, 0};
            int r = ::poll(&p, 1, static_cast<int>(left));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return IoStatus::kError;
            if (r == 0) return IoStatus::kTimeout;
        }
        ssize_t n = ::recv(fd, data + done, size - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) return IoStatus::kClosed;
        if (n < 0) return IoStatus::kError;
        done += static_cast<size_t>(n);
    }
    return IoStatus::kOk;
}

namespace {

EthErrorCode RecvStatusError(IoStatus s) {
    return s == IoStatus::kClosed ? eth_error::kRecvClosed : eth_error::kRecvFailed;
}

}  // namespace

// Reads the 4-byte magic, the 4-byte length and then the body, decoding after each step so that
// bad input is refused early. A length of 12 makes a message of 20 bytes. The same deadline covers
// all three reads.
EthErrorCode RecvEthMessage(int fd, EthMessage& message, int64_t deadlineMs) {
    uint8_t buffer[kEthMessageMaxBytes];
    size_t used = 0;
    // Magic first: anything else is refused before the length is read.
    IoStatus s = RecvExact(fd, buffer, 4, deadlineMs);
    if (s != IoStatus::kOk) return RecvStatusError(s);
    if (EthErrorCode e = DecodeEthMessage({buffer, 4}, message, used)) return e;
    s = RecvExact(fd, buffer + 4, 4, deadlineMs);
    if (s != IoStatus::kOk) return RecvStatusError(s);
    if (EthErrorCode e = DecodeEthMessage({buffer, 8}, message, used)) return e;
    const uint32_t length = ReadLe32(buffer + 4);  // at most 40: checked above
    s = RecvExact(fd, buffer + 8, length, deadlineMs);
    if (s != IoStatus::kOk) return RecvStatusError(s);
    return DecodeEthMessage({buffer, 8 + size_t{length}}, message, used);
}

EthErrorCode SendEthMessage(int fd, const EthMessage& message) {
    const auto bytes = EncodeEthMessage(message);
    return SendAll(fd, bytes.data(), bytes.size()) ? 0 : eth_error::kSendFailed;
}

sockaddr_in MakeSocketAddress(uint32_t addressNetworkOrder, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = addressNetworkOrder;
    return a;
}

// The host number fills the last octet: 2 gives 0x7F000002, then put in network order.
uint32_t LoopbackAddress(uint8_t host) { return htonl(0x7F000000u | host); }

EthSocket OpenBoundSocket(int type, uint32_t addressNetworkOrder, uint16_t port, int backlog, EthKind& failedStep) {
    EthSocket s(::socket(AF_INET, type | SOCK_CLOEXEC, 0));
    if (!s.Valid()) {
        failedStep = EthKind::kSocket;
        return s;
    }
    int on = 1;
    // Must come before the bind to have effect; it lets a restarted layer take its port again
    // while old connections linger in TIME_WAIT.
    if (::setsockopt(s.Fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        failedStep = EthKind::kSetSockOpt;
        return EthSocket();
    }
    sockaddr_in a = MakeSocketAddress(addressNetworkOrder, port);
    if (::bind(s.Fd(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        failedStep = EthKind::kBind;
        return EthSocket();
    }
    // The backlog is ignored for datagram sockets, and a negative one leaves a stream socket bound
    // but not listening.
    if (type == SOCK_STREAM && backlog >= 0 && ::listen(s.Fd(), backlog) != 0) {
        failedStep = EthKind::kListen;
        return EthSocket();
    }
    failedStep = EthKind::kNone;
    return s;
}

// Returns the index of the first ready descriptor, -1 on time-out and -2 on failure or a count
// outside 1 to 4. A signal restarts the wait with the full time-out. Errors and hang-ups count as
// ready, so the caller meets them in its next socket call.
int WaitReadable(const int* fds, int count, int timeoutMs) {
    pollfd p[4];
    if (count < 1 || count > 4) return -2;
    for (int i = 0; i < count; ++i) p[i] = {fds[i], POLLIN, 0};
    for (;;) {
        int r = ::poll(p, static_cast<nfds_t>(count), timeoutMs);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -2;
        if (r == 0) return -1;
        for (int i = 0; i < count; ++i)
            if (p[i].revents & (POLLIN | POLLERR | POLLHUP)) return i;
        return -1;
    }
}

}  // namespace kdx::eth
