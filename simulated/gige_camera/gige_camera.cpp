/*
 * Plays a Gigabit-Ethernet camera over UDP on a loopback address. One thread waits for datagrams,
 * records them, and answers by command while it keeps the connection's sequence numbers; data and
 * transfer messages go on to the transfer methods. Start binds three sockets before it begins the
 * thread, and Stop joins the thread before it closes them. The thread shares the records, the
 * connection and the fault settings with its callers under one mutex, which methods ending in
 * Locked expect to be held already.
 */
#include "simulated/gige_camera/gige_camera.h"

#include <algorithm>
#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "gige_interface/protocol/dint_numbering.h"
#include "platform/clock.h"

namespace kdx::sim {

namespace {

// Bytes an Ethernet frame adds around a UDP payload: Ethernet header 14,
// IPv4 header 20, UDP header 8, frame check 4.
constexpr uint32_t kFrameOverhead = 46;

// The address comes in network byte order and the port in host order; port 0 lets the system
// choose a free one. The caller owns the descriptor returned, and -1 comes with a message in
// error.
int BindUdp(uint32_t address, uint16_t port, std::string& error) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = "no UDP socket";
        return -1;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = address;
    local.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &address, text, sizeof(text));
        error = std::string("cannot bind ") + text + ":" + std::to_string(port);
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// The header's length is cut to the bytes that really came: with 10 bytes after the header, a
// length of 4 gives 4 bytes and a length of 100 gives 10.
std::vector<uint8_t> GigeDatagramRecord::Payload() const {
    if (bytes.size() <= dint::kHeaderSize) return {};
    const size_t n = std::min<size_t>(header.length, bytes.size() - dint::kHeaderSize);
    return std::vector<uint8_t>(bytes.begin() + dint::kHeaderSize, bytes.begin() + dint::kHeaderSize + n);
}

// The later members read config_ and not the parameter, which has been moved from by then; config_
// must therefore be declared before them in the class.
GigeCamera::GigeCamera(GigeCameraConfig config)
    : config_(std::move(config)),
      largestFrame_(config_.largestFrame),
      answerValue_(config_.answerValue),
      stallMs_(config_.stallMs) {}

// The thread uses this object, and destroying a std::thread that is still joinable ends the
// program.
GigeCamera::~GigeCamera() { Stop(); }

bool GigeCamera::Start(std::string& error) {
    if (::inet_pton(AF_INET, config_.address.c_str(), &address_) != 1 ||
        (ntohl(address_) >> 24) != 127) {
        error = "\"" + config_.address + "\" is not a loopback address";
        return false;
    }
    // Another loopback address for datagrams that pretend to be the camera's.
    const uint32_t other = htonl(ntohl(address_) ^ 0x00000100u);
    socket_ = BindUdp(address_, config_.port, error);
    if (socket_ >= 0) otherPortSocket_ = BindUdp(address_, 0, error);
    if (otherPortSocket_ >= 0) otherAddressSocket_ = BindUdp(other, config_.port, error);
    if (otherAddressSocket_ < 0) {
        // Closes whichever sockets did open; there is no thread to join yet.
        Stop();
        return false;
    }
    // Cleared before the thread begins, as a Stop before this would otherwise make Run return at
    // once.
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

// Can be called again without effect. The join comes before the closing, so Run never polls a
// descriptor that is closed or already used for something else.
void GigeCamera::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (int* fd : {&socket_, &otherPortSocket_, &otherAddressSocket_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void GigeCamera::Run() {
    // 65536 bytes hold the largest UDP payload, so no datagram is cut short.
    std::vector<uint8_t> buffer(0x10000);
    pollfd fd{socket_, POLLIN, 0};
    while (!stop_) {
        // The 2 ms timeout sets how soon a Stop is noticed on a quiet port and how often the idle
        // work below is done.
        if (::poll(&fd, 1, 2) <= 0) {
            // A quiet moment: a datagram held back to reorder comes now,
            // and a stalled message of the host's is chased.
            std::lock_guard<std::mutex> lock(mutex_);
            // The slot is emptied before the datagram is processed, so it is delivered once.
            if (heldIn_) {
                const std::vector<uint8_t> held = std::move(*heldIn_);
                heldIn_.reset();
                if (const auto view = dint::ParseDatagram(held.data(), held.size())) ReceiveDataLocked(*view);
            }
            if (!silent_) ChaseStallLocked();
            continue;
        }
        sockaddr_in from{};
        socklen_t length = sizeof(from);
        // Marked before the datagram leaves the port, so that Quiet never
        // finds the port empty while its last datagram is still unrecorded.
        handling_ = true;
        // Does not block even if the datagram poll announced is gone by now; a blocked thread
        // would not see stop_.
        const ssize_t n = ::recvfrom(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &length);
        // An empty datagram gives 0 and is still handled; only an error is passed over.
        if (n >= 0) Handle(buffer.data(), static_cast<size_t>(n), from.sin_addr.s_addr, ntohs(from.sin_port));
        handling_ = false;
    }
}

// The port is looked at before the mark. In the other order the thread could set the mark and take
// the last datagram between the two looks, and the camera would seem at rest too early. Without an
// open socket it counts as quiet.
bool GigeCamera::Quiet() const {
    int waiting = 0;
    if (socket_ < 0 || ::ioctl(socket_, FIONREAD, &waiting) != 0) return true;
    return waiting == 0 && !handling_;
}

// Runs on the camera's thread and holds the mutex from the recording to the end, so whoever
// WaitForCount wakes also finds the connection state this datagram left behind.
void GigeCamera::Handle(const uint8_t* data, size_t size, uint32_t fromAddress, uint16_t fromPort) {
    GigeDatagramRecord record;
    record.timeMs = Clock::Instance().NowMs();
    record.fromAddress = fromAddress;
    record.fromPort = fromPort;
    record.bytes.assign(data, data + size);
    const std::optional<dint::DatagramView> view = dint::ParseDatagram(data, size);
    if (view) record.header = view->header;

    std::unique_lock<std::mutex> lock(mutex_);
    // The limit is for the whole frame: with a limit of 1500 a datagram of 1454 bytes passes and
    // one of 1455 does not.
    record.passed = size + kFrameOverhead <= largestFrame_;
    // Worked out before the record is moved away. A datagram that is too large, unreadable or met
    // by a silent camera is recorded all the same, but gets no answer.
    const bool answer = record.passed && !silent_ && view;
    records_.push_back(std::move(record));
    received_.notify_all();
    if (!answer) return;

    const dint::DintHeader& h = view->header;
    switch (h.command) {
    case dint::kQuery:
        if (const auto query = dint::DecodeQuery(*view)) {
            const auto value = dint::EncodeAnswer(answerValue_);
            // While a host is connected, a query from elsewhere gets its answer but does not
            // redirect the camera's own messages.
            if (!connected_) {
                hostAddress_ = query->hostAddress;
                hostPort_ = query->receivePort;
            }
            Reply(h.handle, h.sequence, h.block, value.data(), value.size(), query->hostAddress,
                  query->receivePort);
        }
        break;
    case dint::kConnect:
        if (const auto params = dint::DecodeConnect(*view)) {
            connected_ = true;
            // A packet size that leaves no room for payload is ignored and the earlier payload
            // size stays, as does the window when the count below is 0.
            if (params->packetSize > dint::kPacketOverhead) payloadSize_ = params->packetSize - dint::kPacketOverhead;
            if (params->dsCountMax != 0) windowBlocks_ = params->dsCountMax;
            replyWaitMs_ = params->replyWaitTimer;
            maxRetry_ = params->maxRetryCount;
            ResetTransferLocked();
            hostHandle_ = params->handle;
            hostAddress_ = params->hostAddress;
            hostPort_ = params->receivePort;
            expectedSequence_ = 1;
            sendSequence_ = 1;
            // The acknowledge carries the handle from the request's header and returns the connect
            // payload; later commands of the camera use the handle named inside that payload.
            Reply(h.handle, expectedSequence_, 1, view->payload, dint::kConnectPayload, hostAddress_, hostPort_);
        }
        break;
    case dint::kReinitialise:
        // Numbering starts again at 1 in both directions, while the connection and the host's
        // address stay as they are.
        expectedSequence_ = 1;
        sendSequence_ = 1;
        ResetTransferLocked();
        Reply(h.handle, expectedSequence_, 1, nullptr, 0, hostAddress_, hostPort_);
        break;
    case dint::kClose:
        // The closer waits for an acknowledge with sequence 0.
        expectedSequence_ = 1;
        // The host's address and port are kept, because the acknowledge below still goes there.
        connected_ = false;
        Reply(h.handle, 0, 1, nullptr, 0, hostAddress_, hostPort_);
        break;
    case dint::kKeepAlive:
        // Advanced before the reply, so the acknowledge names the number expected next.
        expectedSequence_ = dint::NextNumber(expectedSequence_);
        Reply(h.handle, expectedSequence_, 1, nullptr, 0, hostAddress_, hostPort_);
        break;
    case dint::kDataSegment:
    case dint::kDataEnd:
        // Data outside a connection goes no further than the records. The copy is needed because
        // the receive buffer is overwritten by the next datagram.
        if (connected_) ReceiveDataFaultedLocked(std::vector<uint8_t>(data, data + size));
        break;
    case dint::kReply:
        HandleTransferReplyLocked(*view);
        break;
    case dint::kRequest:
        HandleTransferRequestLocked(*view);
        break;
    default:
        break;
    }
}

bool GigeCamera::Reply(uint16_t handle, uint16_t sequence, uint16_t block, const uint8_t* payload, size_t length,
                       uint32_t address, uint16_t port) {
    dint::DintHeader header;
    header.handle = handle;
    header.sequence = sequence;
    header.command = dint::kReply;
    header.block = block;
    return SendTo(GigeSource::Camera, dint::EncodeDatagram(header, payload, length), address, port);
}

// Only datagrams the socket took whole are counted; a refused destination or a failed send leaves
// the count alone.
bool GigeCamera::SendTo(GigeSource source, const std::vector<uint8_t>& datagram, uint32_t address, uint16_t port) {
    // Counted before a datagram handler of the camera's ends, so that Quiet
    // never finds the camera at rest with its answer still uncounted.
    if (!Transmit(source, datagram, address, port)) return false;
    ++sentToHost_;
    return true;
}

bool GigeCamera::Transmit(GigeSource source, const std::vector<uint8_t>& datagram, uint32_t address, uint16_t port) {
    // Only loopback destinations.
    if ((ntohl(address) >> 24) != 127) return false;
    // The other two sources let a test send what looks like the camera's message from a wrong port
    // or a wrong address.
    const int fd = source == GigeSource::Camera      ? socket_
                   : source == GigeSource::OtherPort ? otherPortSocket_
                                                     : otherAddressSocket_;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    to.sin_port = htons(port);
    return ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) ==
           static_cast<ssize_t>(datagram.size());
}

// A silent camera goes on recording. The mutex makes the change fall between two datagrams, never
// in the middle of one.
void GigeCamera::SetSilent(bool silent) {
    std::lock_guard<std::mutex> lock(mutex_);
    silent_ = silent;
}

void GigeCamera::SetLargestFrame(uint32_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    largestFrame_ = bytes;
}

void GigeCamera::SetAnswerValue(uint32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    answerValue_ = value;
}

// Returns a copy, so the caller can read it while the thread adds more.
std::vector<GigeDatagramRecord> GigeCamera::Received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
}

std::vector<GigeDatagramRecord> GigeCamera::Received(uint16_t command) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<GigeDatagramRecord> out;
    for (const auto& r : records_) {
        if (r.header.command == command) out.push_back(r);
    }
    return out;
}

size_t GigeCamera::Count(uint16_t command) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<size_t>(std::count_if(records_.begin(), records_.end(),
                                             [&](const auto& r) { return r.header.command == command; }));
}

// Counts what has been recorded since the last ClearRecords, so it returns at once if enough is
// there already. The timeout runs in real time, not by the Clock that stamps the records; false
// means it ran out first.
bool GigeCamera::WaitForCount(uint16_t command, size_t count, uint32_t realTimeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return received_.wait_for(lock, std::chrono::milliseconds(realTimeoutMs), [&] {
        return static_cast<size_t>(std::count_if(records_.begin(), records_.end(), [&](const auto& r) {
                   return r.header.command == command;
               })) >= count;
    });
}

void GigeCamera::ClearRecords() {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.clear();
}

bool GigeCamera::Connected() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return connected_;
}

uint16_t GigeCamera::HostHandle() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return hostHandle_;
}

uint16_t GigeCamera::ExpectedSequence() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return expectedSequence_;
}

bool GigeCamera::SendKeepAlive(GigeSource source) {
    std::lock_guard<std::mutex> lock(mutex_);
    dint::DintHeader header;
    header.handle = hostHandle_;
    header.sequence = sendSequence_;
    header.command = dint::kKeepAlive;
    header.block = 1;
    const bool sent = SendTo(source, dint::EncodeDatagram(header, nullptr, 0), hostAddress_, hostPort_);
    // Only a message from the camera's own socket uses up a number; one from a false source leaves
    // the next real message its proper place in the sequence.
    if (sent && source == GigeSource::Camera) sendSequence_ = dint::NextNumber(sendSequence_);
    return sent;
}

bool GigeCamera::SendRequest(uint16_t code, GigeSource source) {
    // The code goes at the front of a payload that is otherwise zero.
    std::vector<uint8_t> payload(dint::kRequestCodeOnly, 0);
    dint::PutU16(payload.data(), code);
    // ExpectedSequence and SendCommand each take the mutex themselves, so this method must be
    // called without it.
    return SendCommand(dint::kRequest, ExpectedSequence(), 0, payload, source);
}

bool GigeCamera::SendCommand(uint16_t command, uint16_t sequence, uint16_t block, const std::vector<uint8_t>& payload,
                             GigeSource source) {
    std::lock_guard<std::mutex> lock(mutex_);
    return SendCommandLocked(command, sequence, block, payload.data(), payload.size(), source);
}

// For callers that hold the mutex already: std::mutex cannot be locked twice by one thread, which
// is why SendCommand only locks and passes on.
bool GigeCamera::SendCommandLocked(uint16_t command, uint16_t sequence, uint16_t block, const uint8_t* payload,
                                   size_t length, GigeSource source) {
    dint::DintHeader header;
    header.handle = hostHandle_;
    header.sequence = sequence;
    header.command = command;
    header.block = block;
    return SendTo(source, dint::EncodeDatagram(header, payload, length), hostAddress_, hostPort_);
}

// What the entry does not set, such as the port and the stall time, keeps the configuration's
// defaults.
GigeCameraConfig GigeCameraConfigFrom(const GigeEntry& entry) {
    GigeCameraConfig config;
    config.address = entry.address;
    config.answerValue = entry.answer;
    config.largestFrame = entry.largestFrame;
    config.head = entry.head;
    return config;
}

// Cameras come back in the order of configs. If one fails, those already started are destroyed on
// return, which stops them and frees their ports. An empty result also follows from empty configs,
// so compare the sizes to tell a failure.
std::vector<std::unique_ptr<GigeCamera>> StartGigeCameras(const std::vector<GigeCameraConfig>& configs,
                                                          std::string& error) {
    std::vector<std::unique_ptr<GigeCamera>> cameras;
    for (const GigeCameraConfig& config : configs) {
        auto camera = std::make_unique<GigeCamera>(config);
        if (!camera->Start(error)) return {};
        cameras.push_back(std::move(camera));
    }
    return cameras;
}

}  // namespace kdx::sim
