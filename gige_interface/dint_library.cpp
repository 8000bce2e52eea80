/*
 * Sets up and tears down the library core and holds the helpers its other operations share:
 * building connections, choosing the local address, sending control datagrams and waiting for
 * answers. A sender puts the connection into a waiting state and calls AwaitReply; the receive
 * thread changes that state and sets replyEvent. Settings are read as copies, since the receive
 * thread may change them.
 */
#include "gige_interface/dint_library.h"

#include <algorithm>
#include <array>
#include <new>

#include "platform/clock.h"

namespace kdx::dint {

DintLibrary::DintLibrary(const DintSettings& settings, std::vector<LocalAddress> localAddresses, DatagramSink& sink,
                         TimerQueue& timers)
    : settings_(settings), localAddresses_(std::move(localAddresses)), sink_(sink), timers_(timers) {}

DintLibrary::~DintLibrary() {
    // ReleaseAll empties the table first; the returned list keeps the connections alive while
    // their timers are stopped.
    for (const auto& connection : table_.ReleaseAll()) {
        StopKeepAlive(*connection);
        StopStallTimer(*connection);
    }
}

// Returns a copy under the lock, because HandleDeviceConnect rewrites several fields; a caller
// that needs matching values should take one copy and use it throughout.
DintSettings DintLibrary::Settings() const {
    std::lock_guard<std::mutex> lock(settingsMutex_);
    return settings_;
}

// Does not touch the table: on null the caller still holds the reserved slot and has to release
// it.
std::shared_ptr<DintConnection> DintLibrary::CreateConnection(int handle, const ConnectionSizes& sizes,
                                                             int& err) const {
    const DintSettings s = Settings();
    try {
        auto connection = std::make_shared<DintConnection>(handle, sizes, s.packetSize, s.payloadSize, s.probe);
        return connection;
    } catch (const std::bad_alloc&) {
        // The send and datagram buffers come first, then the ring.
        err = DINT_ERR_RING_ALLOC;
        return nullptr;
    } catch (const std::length_error&) {
        err = DINT_ERR_RING_ALLOC;
        return nullptr;
    }
}

int DintLibrary::ChooseLocalAddress(uint32_t cameraAddress, uint32_t& local) const {
    for (const LocalAddress& entry : localAddresses_) {
        // An entry of address 0 with mask 0 would match every camera, since both sides become 0.
        if (entry.address == 0) continue;
        if ((entry.address & entry.mask) == (cameraAddress & entry.mask)) {
            local = entry.address;
            return 0;
        }
    }
    return DINT_ERR_SOCKET;
}

// The handle is passed apart from the connection because Dispatch echoes the received one, which
// differs from c.handle when connection 0 stands in.
int DintLibrary::SendControl(const DintConnection& c, uint16_t handle, uint16_t command, uint16_t sequence,
                             uint16_t block, const uint8_t* payload, size_t payloadLength) {
    std::array<uint8_t, 128> buffer{};
    DintHeader header;
    header.handle = handle;
    header.sequence = sequence;
    header.command = command;
    header.block = block;
    const size_t size = EncodeDatagram(buffer.data(), buffer.size(), header, payload, payloadLength);
    if (size == 0) return DINT_ERR_SEND_TIMEOUT;
    return sink_.SendDatagram(buffer.data(), size, c.destination.address, c.destination.port);
}

// Sends the counters as they stand, so a handler has to advance them before the call, as the
// keep-alive case does.
int DintLibrary::SendReply(const DintConnection& c, uint16_t handle, const uint8_t* payload, size_t payloadLength) {
    return SendControl(c, handle, kReply, c.expectedSequence.load(), c.expectedBlock.load(), payload, payloadLength);
}

int DintLibrary::SendQuery(DintConnection& c, size_t length) {
    // The connection's datagram buffer is shared, so the lock is held until the datagram is sent.
    std::lock_guard<std::mutex> lock(c.datagramMutex);
    const auto payload = EncodeQuery({c.destination.localAddress, Settings().receivePort});
    DintHeader header;
    header.handle = static_cast<uint16_t>(c.handle);
    header.sequence = c.sendSequence.load();
    header.command = kQuery;
    header.block = c.sendBlock.load();
    const size_t size =
        EncodeDatagram(c.datagram.data(), c.datagram.size(), header, payload.data(), payload.size(), length);
    if (size == 0) return DINT_ERR_SEND_TIMEOUT;
    return sink_.SendDatagram(c.datagram.data(), size, c.destination.address, c.destination.port);
}

int32_t DintLibrary::AwaitReply(DintConnection& c, uint32_t timeoutMs, std::initializer_list<int32_t> outstanding,
                                bool closeWait) {
    const bool unlimited = timeoutMs == kUnlimited;
    // Fixed once, so wakes do not extend the wait: with 1000 ms, a wake after 300 ms that brings
    // no answer leaves 700.
    const uint64_t deadline = Clock::Instance().NowMs() + timeoutMs;
    WaitInFlight counted(c, !closeWait);
    for (;;) {
        if (!closeWait && c.closing.load()) return kSendClosed;
        const int32_t state = c.sendState.load();
        if (std::find(outstanding.begin(), outstanding.end(), state) == outstanding.end()) return state;
        DWORD left = INFINITE;
        if (!unlimited) {
            const uint64_t now = Clock::Instance().NowMs();
            // A result still among `outstanding` tells the caller that time ran out.
            if (now >= deadline) return state;
            left = static_cast<DWORD>(deadline - now);
        }
        if (WaitForSingleObject(&c.replyEvent, left) != WAIT_OBJECT_0) return c.sendState.load();
    }
}

void DintLibrary::FreeConnection(int handle) {
    // A reserved slot is freed too, but holds no connection whose timers need stopping.
    if (auto connection = table_.Release(handle)) {
        StopKeepAlive(*connection);
        StopStallTimer(*connection);
    }
}

// The exchange hands the timer id to one caller only, even if two stop it at once.
void DintLibrary::StopStallTimer(DintConnection& c) { timers_.Kill(c.stallTimer.exchange(0)); }

}  // namespace kdx::dint
