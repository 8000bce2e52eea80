/*
 * Carries the library's UDP traffic on Linux: one socket sends, and a background thread drains
 * another and passes what arrives to a handler. Open has to succeed before StartReceiving, and
 * StopReceiving has to come before Close, because the thread polls descriptors that Close gives
 * back. An eventfd wakes the thread to end it. Senders share one socket and take turns under a
 * mutex, while the receive buffer is used by the receive thread alone once it runs.
 */
#include "gige_interface/dint_transport.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/datagram_tally.h"

namespace kdx::dint {

namespace {

constexpr size_t kAddressTableRoom = 16;

bool BindAny(int fd, uint16_t port) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(port);
    return ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0;
}

}  // namespace

// Walks the interface list and keeps the IPv4 entries, in network byte order. A 17th address makes
// the result false although the table is filled, and Open then fails.
bool ReadLocalAddressTable(std::vector<LocalAddress>& table) {
    table.clear();
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An interface without an address has a null ifa_addr, so the null test must come before
        // the family is read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        LocalAddress a;
        a.address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        if (entry->ifa_netmask != nullptr) a.mask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr;
        table.push_back(a);
    }
    ::freeifaddrs(list);
    std::sort(table.begin(), table.end(),
              [](const LocalAddress& x, const LocalAddress& y) { return ntohl(x.address) < ntohl(y.address); });
    return table.size() <= kAddressTableRoom;
}

DintTransport::~DintTransport() {
    StopReceiving();
    Close();
}

int DintTransport::Open(const DintSettings& settings) {
    sendCompleteMs_ = settings.sendCompleteTimer;
    stopEvent_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopEvent_ < 0) return DINT_ERR_START_ALLOC;
    sendSocket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    bool ok = sendSocket_ >= 0;
    if (ok) {
        // Sets the don't-fragment bit, so a datagram too large for the interface makes sendto fail
        // instead of leaving in pieces.
        int dontFragment = IP_PMTUDISC_DO;
        ok = ::setsockopt(sendSocket_, IPPROTO_IP, IP_MTU_DISCOVER, &dontFragment, sizeof(dontFragment)) == 0;
    }
    ok = ok && BindAny(sendSocket_, settings.sendPort);
    ok = ok && ReadLocalAddressTable(localAddresses_);
    if (ok) {
        receiveSocket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ok = receiveSocket_ >= 0;
    }
    if (ok) {
        // Ten receive buffers' worth; the system may grant less.
        const uint64_t asked = static_cast<uint64_t>(settings.bufferSize) * 10;
        // Multiplied in 64 bits and capped because the option takes an int: 0x600000 asks for
        // 62914560 bytes.
        int size = static_cast<int>(std::min<uint64_t>(asked, INT_MAX));
        ok = ::setsockopt(receiveSocket_, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size)) == 0;
        socklen_t length = sizeof(grantedReceiveBuffer_);
        if (ok) ::getsockopt(receiveSocket_, SOL_SOCKET, SO_RCVBUF, &grantedReceiveBuffer_, &length);
    }
    // With port 0 the system picks a free port, which is known only after the bind.
    if (ok && (ok = BindAny(receiveSocket_, settings.receivePort))) {
        // The port actually bound is the one the camera is told.
        sockaddr_in bound{};
        socklen_t length = sizeof(bound);
        ok = ::getsockname(receiveSocket_, reinterpret_cast<sockaddr*>(&bound), &length) == 0;
        receivePort_ = ntohs(bound.sin_port);
    }
    if (ok) return 0;
    Close();
    return DINT_ERR_SOCKET;
}

// Refuses when the socket is not open or a thread is already running. The handler runs on the
// receive thread, so it must not call StopReceiving, which would join itself.
bool DintTransport::StartReceiving(Handler handler, uint32_t bufferSize) {
    if (receiveSocket_ < 0 || thread_.joinable()) return false;
    handler_ = std::move(handler);
    try {
        // 0x10000 bytes already exceed the largest UDP payload, so a larger bufferSize gains
        // nothing; at the cap the batch takes 32 * 65536 bytes, 2 MiB.
        datagramCapacity_ = std::min<size_t>(bufferSize, 0x10000);
        receiveBuffer_.assign(datagramCapacity_ * kReceiveBatch, 0);
        thread_ = std::thread([this] { ReceiveLoop(); });
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void DintTransport::StopReceiving() {
    if (!thread_.joinable()) return;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(stopEvent_, &one, sizeof(one));
    thread_.join();
}

void DintTransport::Close() {
    // Marking each descriptor -1 makes a second Close, such as the destructor's, harmless.
    for (int* fd : {&sendSocket_, &receiveSocket_, &stopEvent_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void DintTransport::ReceiveLoop() {
    DatagramTally& tally = DatagramTally::Instance();
    pollfd fds[2] = {{stopEvent_, POLLIN, 0}, {receiveSocket_, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The stop event is looked at before the socket, so datagrams still queued at that moment
        // are not handled.
        if (fds[0].revents != 0) return;
        // Drain the socket, a batch of datagrams a call.
        for (;;) {
            // Rebuilt for each call because recvmmsg overwrites the name length, flags and message
            // length in these headers.
            std::array<mmsghdr, kReceiveBatch> messages{};
            std::array<iovec, kReceiveBatch> parts{};
            std::array<sockaddr_in, kReceiveBatch> from{};
            for (size_t i = 0; i < kReceiveBatch; ++i) {
                parts[i] = iovec{receiveBuffer_.data() + i * datagramCapacity_, datagramCapacity_};
                messages[i].msg_hdr.msg_iov = &parts[i];
                messages[i].msg_hdr.msg_iovlen = 1;
                messages[i].msg_hdr.msg_name = &from[i];
                messages[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
            }
            const int count = ::recvmmsg(receiveSocket_, messages.data(), kReceiveBatch, MSG_DONTWAIT, nullptr);
            if (count <= 0) break;
            for (int i = 0; i < count; ++i) {
                // The bytes lie in a slot that the next batch overwrites, so the handler must copy
                // what it wants to keep. The address stays in network order; the port is in host
                // order.
                handler_(static_cast<const uint8_t*>(parts[i].iov_base), messages[i].msg_len, from[i].sin_addr.s_addr,
                         ntohs(from[i].sin_port));
                tally.Handled();
            }
            // A short batch means the queue was emptied: 40 waiting datagrams come as 32 and then
            // 8, and the loop goes back to poll.
            if (static_cast<size_t>(count) < kReceiveBatch) break;
        }
    }
}

int DintTransport::SendDatagram(const uint8_t* data, size_t size, uint32_t address, uint16_t port) {
    std::lock_guard<std::mutex> lock(sendMutex_);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    to.sin_port = htons(port);
    pollfd fd{sendSocket_, POLLOUT, 0};
    // Without the cap, 0xFFFFFFFF would turn into -1, which poll takes as no limit.
    const int timeout = static_cast<int>(std::min<uint32_t>(sendCompleteMs_, INT_MAX));
    if (::poll(&fd, 1, timeout) <= 0 || (fd.revents & POLLOUT) == 0) return DINT_ERR_SEND_TIMEOUT;
    const ssize_t sent = ::sendto(sendSocket_, data, size, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to),
                                  sizeof(to));
    // A refused or failed send gives the same code as a socket that stayed unwritable.
    return sent == static_cast<ssize_t>(size) ? 0 : DINT_ERR_SEND_TIMEOUT;
}

}  // namespace kdx::dint
