/*
 * Runs a simulated camera on two threads: one answers greeting datagrams by connecting back to the
 * host with a hello, the other accepts one command connection at a time. Bytes from that
 * connection pass through the request parser; each command is run on the head and its data goes
 * back over the same connection or as datagrams. Test threads set faults and read records under
 * the mutex the camera threads also take, and socket writes are made outside it. Start must bind
 * the sockets before the threads run; Stop shuts the sockets down first, so that waiting threads
 * wake, and then joins them.
 */
#include "simulated/ethernet_camera/ethernet_camera.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>

namespace kdx::sim {

using namespace kdx::eth;

namespace {

// Longest single wait on a socket in the serving loops; after each one they look at the stop and
// vanish flags again.
constexpr int kPollMs = 50;
constexpr int kHelloEchoWaitMs = 2000;
constexpr int kSilentHelloHoldMs = 30000;
constexpr uint32_t kDatagramsPerBurst = 8;  // then a short pause, so the host's receive buffer drains

bool IsLoopback(uint32_t addressNetworkOrder) { return (ntohl(addressNetworkOrder) >> 24) == 127; }

// The reason for a failure is dropped here, so callers must test Valid() on the result. Passing
// listen as false hands on a backlog of -1, which is used for sockets that connect outwards.
EthSocket BoundSocket(int type, uint32_t address, uint16_t port, bool listen = true) {
    EthKind failed = EthKind::kNone;
    return OpenBoundSocket(type, address, port, listen ? 4 : -1, failed);
}

// Counts down a one-shot fault: true when it applies this time.
bool Take(int& count) {
    // Zero means off, a positive count is used up one call at a time, and a negative one applies
    // for good. A count of 2 gives true, true, false. The counts live in faults_, so the caller
    // must hold mutex_.
    if (count == 0) return false;
    if (count > 0) --count;
    return true;
}

}  // namespace

bool ParseLoopbackAddress(const std::string& text, uint32_t& addressNetworkOrder) {
    // On failure the output is left untouched, so callers must look at the result before using the
    // address.
    in_addr a{};
    if (::inet_pton(AF_INET, text.c_str(), &a) != 1 || !IsLoopback(a.s_addr)) return false;
    addressNetworkOrder = a.s_addr;
    return true;
}

std::string AddressText(uint32_t addressNetworkOrder) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr a{};
    a.s_addr = addressNetworkOrder;
    ::inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

SimEthernetCamera::SimEthernetCamera(const SimEthernetCameraConfig& config) : config_(config), head_(config.head) {}

// The threads must be joined before their std::thread members are destroyed, or the program would
// terminate.
SimEthernetCamera::~SimEthernetCamera() { Stop(); }

bool SimEthernetCamera::Start(std::string& error) {
    if (!IsLoopback(config_.address)) {
        error = "a simulated network camera takes a loopback address (127.0.0.0/8)";
        return false;
    }
    const std::string name = AddressText(config_.address);
    // Two greeting sockets share the port: one on the camera's own address, one on the wildcard
    // address for broadcasts. All three sockets stay in locals until every one is bound, so a
    // failed Start leaves the members as they were.
    EthSocket own = BoundSocket(SOCK_DGRAM, config_.address, kGreetingPort);
    EthSocket any = BoundSocket(SOCK_DGRAM, htonl(INADDR_ANY), kGreetingPort);
    EthSocket listener = BoundSocket(SOCK_STREAM, config_.address, kCommandPort);
    if (!own.Valid() || !any.Valid()) {
        error = name + ": the greeting port 9317 cannot be bound";
        return false;
    }
    if (!listener.Valid()) {
        error = name + ": the command port 9319 cannot be bound";
        return false;
    }
    // The shared greeting socket answers only greetings meant for this
    // camera: broadcast ones or those sent to its own address.
    int on = 1;
    ::setsockopt(any.Fd(), IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    greetOwn_ = std::make_shared<EthSocket>(std::move(own));
    greetAny_ = std::make_shared<EthSocket>(std::move(any));
    commandListener_ = std::make_shared<EthSocket>(std::move(listener));
    // Cleared before the threads start, because both loops leave at once when it is set.
    stop_ = false;
    // The loops read the socket members without the lock, so the members must be in place before
    // either thread begins.
    greetingThread_ = std::thread([this] { GreetingLoop(); });
    commandThread_ = std::thread([this] { CommandLoop(); });
    return true;
}

void SimEthernetCamera::Stop() {
    // Set before the sockets are shut down, so a thread woken by the shutdown finds the flag and
    // leaves its loop.
    stop_ = true;
    {
        // Held only for the shutdowns. The camera threads take the same mutex, so joining them
        // while holding it could deadlock.
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& s : {greetOwn_, greetAny_, commandListener_, session_})
            if (s) s->Shutdown();
    }
    if (greetingThread_.joinable()) greetingThread_.join();
    if (commandThread_.joinable()) commandThread_.join();
    // The command thread uses this socket without a lock, so it is closed only after that thread
    // has been joined.
    second_.Close();
}

// Runs on the command thread itself, in the middle of a reply, so it cannot join the threads as
// Stop does; the flag makes both loops end by themselves. It takes mutex_, which is not recursive,
// so the caller must not hold it.
void SimEthernetCamera::Vanish() {
    vanished_ = true;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& s : {greetOwn_, greetAny_, commandListener_, session_})
        if (s) s->Shutdown();
    second_.Shutdown();
}

// --- faults and observation ---

void SimEthernetCamera::RefuseGreet(bool on) {
    // Read once at the start of each session, so a change affects the next connection and not the
    // one being served.
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.refuseGreet = on;
}
void SimEthernetCamera::SilentHello(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.silentHello = on;
}
void SimEthernetCamera::SendWrongMagic(int count) {
    // SendMessage uses up this count for whatever message comes next, and the hello passes through
    // there too.
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.wrongMagic = count;
}
void SimEthernetCamera::SendOverlongLength(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.overlongLength = count;
}
void SimEthernetCamera::AnswerChecksWrongly(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.wrongChecks = on;
}
void SimEthernetCamera::FailReplies(uint32_t errorCode, int count) {
    // The code and the count change under one lock, so the command thread cannot pair a new count
    // with an old error code.
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.failError = errorCode;
    faults_.failReplies = count;
}
void SimEthernetCamera::OverlongReplies(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.overlongReplies = count;
}
void SimEthernetCamera::ShortReplies(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.shortReplies = count;
}
void SimEthernetCamera::ClaimLastEarly(int transfers) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.claimLastTransfers = transfers;
}
void SimEthernetCamera::DropDatagram(uint32_t packet, int transfers) {
    // The count goes down once per datagram transfer, even when the reply has too few pieces to
    // contain this packet number.
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.dropPacket = packet;
    faults_.dropTransfers = transfers;
}
void SimEthernetCamera::DuplicateDatagram(uint32_t packet, int transfers) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.duplicatePacket = packet;
    faults_.duplicateTransfers = transfers;
}
void SimEthernetCamera::ReorderDatagrams(uint32_t packet, int transfers) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.reorderPacket = packet;
    faults_.reorderTransfers = transfers;
}
void SimEthernetCamera::SendStrayDatagram(uint32_t fromAddressNetworkOrder, int transfers) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.strayFrom = fromAddressNetworkOrder;
    faults_.strayTransfers = transfers;
}
void SimEthernetCamera::CloseOnNextCommand() {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.closeNext = true;
}
void SimEthernetCamera::DelayReplies(uint32_t ms) {
    // Not a one-shot fault: the delay holds for each later command until it is set back to 0.
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.delayMs = ms;
}
void SimEthernetCamera::VanishMidTransfer() {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.vanish = true;
}

std::vector<SimCommandRecord> SimEthernetCamera::Commands() const {
    // The records are returned as a copy, since the command thread may append to the list as soon
    // as the lock is released.
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}
std::vector<std::vector<uint8_t>> SimEthernetCamera::LutPayloads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lutPayloads_;
}
uint32_t SimEthernetCamera::SettingBufferSize() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settingBufferSize_;
}

// --- discovery ---

void SimEthernetCamera::GreetingLoop() {
    // The order matters: the wait answers with an index into this array, and index 1, the wildcard
    // socket, gets the destination check below.
    const int fds[2] = {greetOwn_->Fd(), greetAny_->Fd()};
    while (!stop_ && !vanished_) {
        const int ready = WaitReadable(fds, 2, kPollMs);
        if (ready == -1) continue;
        if (ready < 0) break;
        uint8_t bytes[256];
        sockaddr_in from{};
        // The kernel writes cmsghdr records into this buffer, hence the alignment.
        alignas(cmsghdr) char control[128];
        iovec io{bytes, sizeof bytes};
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &io;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        // Does not block even if the datagram reported as ready is gone; the loop then returns to
        // its timed wait and keeps watching the flags.
        const ssize_t n = ::recvmsg(fds[ready], &msg, MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            break;
        }
        // A socket that was shut down reads as zero bytes. An empty datagram looks the same, so
        // the flags decide whether to leave.
        if (n == 0 && (stop_ || vanished_)) break;
        if (ready == 1) {
            // Stays 0 if no packet information arrives, which matches neither address below, so
            // such a datagram is ignored.
            uint32_t to = 0;
            for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO)
                    to = reinterpret_cast<const in_pktinfo*>(CMSG_DATA(c))->ipi_addr.s_addr;
            if (to != htonl(INADDR_BROADCAST) && to != config_.address) continue;
        }
        EthMessage greeting;
        size_t used = 0;
        if (DecodeEthMessage({bytes, static_cast<size_t>(n)}, greeting, used) != 0 || used == 0) continue;
        if (greeting.Kind != kEthKindControl || greeting.Code != kEthGreeting) continue;
        // Counted before the hello is tried, so the number includes greetings whose hello could
        // not be delivered.
        ++greetings_;
        SayHello(from.sin_addr.s_addr);
    }
}

// Runs on the greeting thread and blocks it: no further greeting is read until the hello has been
// echoed, closed or timed out.
void SimEthernetCamera::SayHello(uint32_t host) {
    // A broadcast sent over the loopback interface carries no source
    // address: it came from this host.
    if (host == htonl(INADDR_ANY)) host = htonl(INADDR_LOOPBACK);
    if (!IsLoopback(host)) return;  // never anything but loopback
    // Bound to the camera's own address with port 0, so the system picks the port and the host
    // sees the camera's address as the source.
    EthSocket s = BoundSocket(SOCK_STREAM, config_.address, 0, false);
    if (!s.Valid()) return;
    sockaddr_in to = MakeSocketAddress(host, config_.version11 ? kHelloPort11 : kHelloPort);
    if (::connect(s.Fd(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return;
    bool silent;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        silent = faults_.silentHello;
    }
    const int fd = s.Fd();
    if (silent) {
        // Holds the connection open without a word until the host lets go.
        for (int waited = 0; waited < kSilentHelloHoldMs && !stop_; waited += kPollMs) {
            // Readable here means that the host closed the connection or sent something; either
            // one ends the hold. Otherwise it lasts 600 polls of 50 ms, or until Stop.
            if (WaitReadable(&fd, 1, kPollMs) == 0) break;
        }
        return;
    }
    SendMessage(fd, EthControlMessage(kEthHello));
    // The host echoes the hello (broadcast discovery) or just closes.
    EthMessage echo;
    // The result is ignored because an echo, a close and a timeout all end the exchange in the
    // same way.
    RecvEthMessage(fd, echo, SteadyNowMs() + kHelloEchoWaitMs);
}

// --- the command connection ---

void SimEthernetCamera::CommandLoop() {
    const int fd = commandListener_->Fd();
    while (!stop_ && !vanished_) {
        const int ready = WaitReadable(&fd, 1, kPollMs);
        if (ready == -1) continue;
        if (ready < 0) break;
        EthSocket accepted(::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC));
        // Shutting down the listener also wakes the wait, and accept then fails; the flags tell
        // that apart from a connection that merely went away.
        if (!accepted.Valid()) {
            if (stop_ || vanished_) break;
            continue;
        }
        int on = 1;
        ::setsockopt(accepted.Fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // Shared so that Stop, on another thread, can shut the connection down while this thread
        // is still using it.
        auto session = std::make_shared<EthSocket>(std::move(accepted));
        {
            std::lock_guard<std::mutex> lock(mutex_);
            session_ = session;
        }
        ++connections_;
        // Returns only when the session is over, so a second host waits in the listen queue until
        // then.
        ServeSession(*session);
        std::lock_guard<std::mutex> lock(mutex_);
        session_.reset();
    }
}

// Faults damage the message after encoding, so the encoder itself never has to produce a bad one.
// The lock is released before sending, so a host that does not read cannot hold up the fault
// setters.
bool SimEthernetCamera::SendMessage(int fd, EthMessage message) {
    std::vector<uint8_t> bytes = EncodeEthMessage(message);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (Take(faults_.wrongMagic)) WriteLe32(bytes.data(), kEthMagic + 1);
        if (Take(faults_.overlongLength)) {
            // The buffer grows along with the length word, so the message really has the bytes it
            // claims: with a limit of 40 it says 41 and is 49 bytes long.
            WriteLe32(bytes.data() + 4, kEthMessageMaxLength + 1);
            bytes.resize(8 + kEthMessageMaxLength + 1, 0);
        }
    }
    return SendAll(fd, bytes.data(), bytes.size());
}

void SimEthernetCamera::ServeSession(EthSocket& session) {
    const int fd = session.Fd();
    sockaddr_in peer{};
    socklen_t peerSize = sizeof peer;
    ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize);
    bool refuse;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        refuse = faults_.refuseGreet;
    }
    // The greet goes out before anything is read. A refusal carries the value 1, and returning
    // then ends the session.
    if (!SendMessage(fd, EthControlMessage(kEthGreet, refuse ? 1 : 0)) || refuse) return;

    // Keeps bytes between reads, since a request may arrive in several parts.
    std::vector<uint8_t> stream;
    uint8_t chunk[16384];
    while (!stop_ && !vanished_) {
        const int ready = WaitReadable(&fd, 1, kPollMs);
        if (ready == -1) continue;
        if (ready < 0) return;
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return;
        stream.insert(stream.end(), chunk, chunk + n);
        // One read may also hold several requests, so parsing goes on until the remainder is
        // incomplete.
        for (;;) {
            size_t used = 0;
            const CameraRequest request = ParseCameraRequest(stream, used);
            if (request.kind == CameraRequest::Kind::kBad) return;
            if (request.kind == CameraRequest::Kind::kNeedMore) break;
            // Removing the bytes first is fine, because the request holds its own copy of the
            // payload.
            stream.erase(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(used));
            if (request.kind == CameraRequest::Kind::kControl) {
                if (request.header.Code == kEthSetting) {
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        settingBufferSize_ = request.header.Value;
                    }
                    if (!SendMessage(fd, EthControlMessage(kEthSetting, request.header.Value))) return;
                } else if (request.header.Code == kEthCheck) {
                    ++checks_;
                    bool wrong;
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        wrong = faults_.wrongChecks;
                    }
                    if (!SendMessage(fd, EthControlMessage(wrong ? kEthSetting : kEthCheck))) return;
                }
                // Control messages with other codes are consumed without an answer, and the
                // session goes on.
                continue;
            }
            if (!HandleCommand(session, peer.sin_addr.s_addr, request)) return;
        }
    }
}

void SimEthernetCamera::UsePackedCalibrationMap(std::vector<uint8_t> block) {
    // An empty block becomes a null pointer, which switches back to packing for each request. The
    // shared, constant block lets the command thread go on sending the old one while a test
    // installs another.
    auto packed = block.empty() ? nullptr : std::make_shared<const std::vector<uint8_t>>(std::move(block));
    std::lock_guard<std::mutex> lock(mutex_);
    packedCalibrationMap_ = std::move(packed);
}

std::vector<uint8_t> SimEthernetCamera::DataBlock(const HeadCommand& command, uint32_t capacity) {
    // The channel gains as one block: gain i big-endian at byte 8i.
    if (command.code == 49 && capacity > kEthCommandBytes) {
        // Each gain takes 8 bytes, of which the last 4 stay zero. Channels count from 1, so
        // channel 3 (i = 2) lies at byte 16 of the 512.
        std::vector<uint8_t> block(64 * 8, 0);
        for (uint32_t i = 0; i < 64; ++i) WriteBe32(block.data() + 8 * i, head_.ChannelGain(i + 1));
        return block;
    }
    return CameraHeadOutput(head_, selection_, command, FrameSendRule::kNetwork).bytes;
}

// Returning false ends the session; true keeps it open, even when nothing was answered. The
// command is recorded before any fault acts, so a test also sees commands that got no reply.
bool SimEthernetCamera::HandleCommand(EthSocket& session, uint32_t host, const CameraRequest& request) {
    const int fd = session.Fd();
    const uint32_t capacity = request.header.Value;
    const uint32_t flags = request.header.Flags;
    uint32_t delayMs;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        commands_.push_back({request.command, capacity, flags});
        if (request.command.Code == 187) lutPayloads_.push_back(request.payload);
        if (faults_.closeNext) {
            faults_.closeNext = false;
            return false;
        }
        delayMs = faults_.delayMs;
    }
    // Sleeps in 10 ms steps so that Stop need not wait out a long delay. A delay of 25 takes three
    // steps, about 30 ms.
    for (uint32_t waited = 0; waited < delayMs && !stop_; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const HeadCommand command{request.command.Code, request.command.Param1, request.command.Param2};
    // The command runs before its data block is built, so the block reflects the head's state
    // after the command.
    const auto answer = head_.Execute(command);
    if (!answer) return true;  // the camera stays silent

    // The reply is the data block, the answer's command bytes after it, cut
    // or padded with zeros to the length announced.
    std::shared_ptr<const std::vector<uint8_t>> packed;
    {
        // Copying the pointer under the lock keeps this block alive for the whole send, even if a
        // test replaces it meanwhile.
        std::lock_guard<std::mutex> lock(mutex_);
        if (command.code == 185) packed = packedCalibrationMap_;
    }
    if (!packed) reply_ = DataBlock(command, capacity);
    const std::vector<uint8_t>& block = packed ? *packed : reply_;
    const auto tail = EncodeEthCommand({static_cast<uint8_t>(answer->code), answer->a, answer->b});

    // Version 1.1 sends no header before the data, so it always uses the announced capacity and
    // leaves the three reply fault counts alone.
    uint32_t length = capacity;
    if (!config_.version11) {
        bool fail;
        bool overlong;
        bool cut;
        uint32_t error;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            fail = Take(faults_.failReplies);
            error = faults_.failError;
            // One fault at most applies to a reply, in the order fail, overlong, short. The &&
            // stops before Take, so a fault that is passed over keeps its count for a later reply.
            overlong = !fail && Take(faults_.overlongReplies);
            cut = !fail && !overlong && Take(faults_.shortReplies);
        }
        EthMessage header;
        header.Length = 12;
        header.Kind = kEthKindCommand;
        if (fail) {
            header.Code = 0xFFFFFFFFu;
            header.Value = error;
            // A failed reply consists of this header alone; no data follows it.
            return SendMessage(fd, header);
        }
        // With a capacity of 100, an overlong reply announces and sends 116 bytes and a short one
        // 50.
        if (overlong) length = capacity + 16;
        if (cut) length = capacity / 2;
        header.Code = length;
        if (!SendMessage(fd, header)) return false;
    }
    if (flags & kEthFlagUdpData) {
        // Pieces may run across the border between block and tail, so datagrams need the reply in
        // one buffer. The resize both cuts and pads.
        std::vector<uint8_t> reply(block);
        reply.insert(reply.end(), tail.begin(), tail.end());
        reply.resize(length, 0);
        return SendDatagrams(host, reply, flags);
    }
    bool vanish;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        vanish = faults_.vanish;
    }
    // The header has already announced the full length, so the host is left waiting for the second
    // half when the connection goes.
    if (vanish) {
        SendReplyBytes(fd, block, tail, length / 2);
        Vanish();
        return false;
    }
    return SendReplyBytes(fd, block, tail, length);
}

bool SimEthernetCamera::SendReplyBytes(int fd, std::span<const uint8_t> block, std::span<const uint8_t> tail,
                                       size_t length) {
    // Straight from where the bytes lie, without putting them together.
    const size_t fromBlock = std::min(length, block.size());
    // With a block of 100 and a tail of 9, a length of 120 sends 100, 9 and 11 zeros, while a
    // length of 104 sends 100 and 4. Each part is limited to what remains, so the subtractions
    // cannot go below zero.
    if (fromBlock && !SendAll(fd, block.data(), fromBlock)) return false;
    const size_t fromTail = std::min(length - fromBlock, tail.size());
    if (fromTail && !SendAll(fd, tail.data(), fromTail)) return false;
    const size_t zeros = length - fromBlock - fromTail;
    if (zeros == 0) return true;
    const std::vector<uint8_t> padding(zeros, 0);
    return SendAll(fd, padding.data(), padding.size());
}

// False is returned only when the camera vanishes. If no datagram can be sent at all, the session
// still goes on and the host just gets no data.
bool SimEthernetCamera::SendDatagrams(uint32_t host, const std::vector<uint8_t>& reply, uint32_t flags) {
    if (!IsLoopback(host)) return true;
    EthSocket udp = BoundSocket(SOCK_DGRAM, config_.address, 0);
    if (!udp.Valid()) return true;
    const size_t total = reply.size();
    // Rounds up, so one byte more than a full piece makes two datagrams. An empty reply still
    // sends one, with no data in it.
    const uint32_t count = std::max<uint32_t>(1, static_cast<uint32_t>((total + kEthPieceMaxBytes - 1) / kEthPieceMaxBytes));
    std::vector<uint32_t> order(count);
    for (uint32_t i = 0; i < count; ++i) order[i] = i;
    Faults f;
    bool drop, duplicate, reorder, stray, claimLast, vanish;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The copy supplies the packet numbers and the stray address; the counts are taken from
        // the shared faults, so each is used up once per transfer.
        f = faults_;
        drop = Take(faults_.dropTransfers);
        duplicate = Take(faults_.duplicateTransfers);
        reorder = Take(faults_.reorderTransfers);
        stray = Take(faults_.strayTransfers);
        claimLast = Take(faults_.claimLastTransfers);
        vanish = faults_.vanish;
    }
    // With four pieces and packet 1 the order becomes 0, 2, 1, 3. The last piece has no successor,
    // so naming it changes nothing.
    if (reorder && f.reorderPacket + 1 < count) std::swap(order[f.reorderPacket], order[f.reorderPacket + 1]);
    const sockaddr_in to = MakeSocketAddress(host, kDataPort);
    std::vector<uint8_t> datagram(kEthDatagramMaxBytes);
    // The source socket is a parameter so that the stray datagram can come from another address.
    // Send errors are ignored, and the missing piece then looks like a lost datagram.
    auto send = [&](const EthSocket& from, uint32_t packet, size_t offset, size_t length, const uint8_t* data) {
        EncodeEthPacketHeader({kEthMagic, packet, claimLast ? 1u : count, static_cast<int32_t>(offset),
                               static_cast<int32_t>(length)},
                              datagram.data());
        std::copy_n(data, length, datagram.begin() + kEthPacketHeaderBytes);
        ::sendto(from.Fd(), datagram.data(), kEthPacketHeaderBytes + length, 0,
                 reinterpret_cast<const sockaddr*>(&to), sizeof to);
    };
    if (stray && IsLoopback(f.strayFrom)) {
        // A datagram from another address, shaped like this transfer's
        // first piece: the host must not take it.
        EthSocket other = BoundSocket(SOCK_DGRAM, f.strayFrom, 0);
        const std::vector<uint8_t> junk(std::min<size_t>(total, 64), 0xEE);
        if (other.Valid()) send(other, 0, 0, junk.size(), junk.data());
    }
    uint32_t sent = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // With five pieces the first two positions are handled before the camera vanishes; with a
        // single piece nothing is sent.
        if (vanish && i == count / 2) {
            Vanish();
            return false;
        }
        const uint32_t packet = order[i];
        // Compares the packet number and not the position, so the chosen piece is dropped even
        // when the order was changed.
        if (drop && packet == f.dropPacket) continue;
        const size_t offset = size_t{packet} * kEthPieceMaxBytes;
        const size_t length = std::min(kEthPieceMaxBytes, total - std::min(total, offset));
        send(udp, packet, offset, length, reply.data() + std::min(total, offset));
        if (duplicate && packet == f.duplicatePacket) send(udp, packet, offset, length, reply.data() + offset);
        // The piece just sent claimed a count of 1, so the remaining ones are held back.
        if (claimLast) break;
        if (++sent % kDatagramsPerBurst == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    // The end is announced with the full length even if pieces were dropped or held back above.
    if (flags & kEthFlagEndOnSecond) {
        // Opened when first needed and kept for later transfers, also across sessions. The new
        // socket is moved in only once connected, so after a failure the next transfer tries
        // again.
        if (!second_.Valid()) {
            EthSocket s = BoundSocket(SOCK_STREAM, config_.address, 0, false);
            const sockaddr_in end = MakeSocketAddress(host, kEndPort);
            if (s.Valid() && ::connect(s.Fd(), reinterpret_cast<const sockaddr*>(&end), sizeof end) == 0)
                second_ = std::move(s);
        }
        if (second_.Valid()) {
            EthMessage message;
            message.Kind = kEthKindCommand;
            message.Code = static_cast<uint32_t>(total);
            // Closing after a failed send makes the next transfer connect anew.
            if (!SendAll(second_.Fd(), EncodeEthMessage(message).data(), 16)) second_.Close();
        }
    }
    return true;
}

}  // namespace kdx::sim
