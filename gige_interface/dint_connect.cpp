// The life of a connection: open (packet-size probing and the connect
// request), close, and re-initialisation asked by the caller or the camera.
#include <algorithm>

#include "gige_interface/dint_library.h"
#include "gige_interface/protocol/dint_numbering.h"
#include "platform/clock.h"

namespace kdx::dint {

namespace {

constexpr int32_t kProbeStart = 2000;
constexpr int32_t kProbeStep = 1000;
constexpr int32_t kProbeCeiling = 9000;
constexpr int32_t kProbeFallback = 1458;
// A probe for frame size S is S - 86 bytes long before padding.
constexpr int32_t kProbeShortfall = 86;
constexpr uint32_t kUnlimitedProbeWaitMs = 500;
// While a message was arriving, a close gives the receive thread this long
// to see the connection closing.
constexpr uint32_t kClosingPauseMs = 500;

}  // namespace

// Reserves the handle first, because the connection is built with it. Until Fill the slot is only
// reserved, so a failure gives it back with Release; from Fill on, Get finds the connection while
// probing and connecting run, and a failure goes through FreeConnection.
int DintLibrary::OpenDevice(uint32_t address, int& err) {
    err = 0;
    const int handle = table_.ReserveLowest();
    if (handle < 0) {
        err = DINT_ERR_NO_HANDLE;
        return -1;
    }
    const DintSettings s = Settings();
    const ConnectionSizes sizes{s.bufferSize, 3, s.payloadSize, s.dsCountMax};
    std::shared_ptr<DintConnection> c = CreateConnection(handle, sizes, err);
    uint32_t local = 0;
    // When creation failed, the && skips the address step, so err keeps the creation's code.
    if (c && (err = ChooseLocalAddress(address, local)) != 0) c.reset();
    if (!c) {
        table_.Release(handle);
        return -1;
    }
    c->destination = Destination{address, s.devicePort, local};
    table_.Fill(c);

    // In device mode the connection is ready without any exchange: no probe, no connect request,
    // no keep-alive.
    if (s.mode != kModeDevice) {
        int32_t size = 0;
        if (ProbePacketSize(c, size, err) != 0 || Connect(c, size, err) != 0) {
            FreeConnection(handle);
            return -1;
        }
    }
    c->sendState = kSendIdle;
    c->receiveState = kReceiveIdle;
    if (s.mode != kModeDevice) StartKeepAlive(c);
    return handle;
}

// Climbs from 2000 in steps of 1000 while probes are answered. If 5000 is missed it is tried once
// more; then 4000, the last size answered, must answer again to be accepted. An answer at 9000 is
// likewise confirmed by a second probe of 9000. If 2000 is missed, 1458 is tried straight away.
// Without the probe flag the connection's own packet size is tried first, with 1458 as the way
// back.
int DintLibrary::ProbePacketSize(const std::shared_ptr<DintConnection>& c, int32_t& size, int& err) {
    const uint32_t reply = Settings().replyWaitTimer;
    // A reply timer of 3000 ms gives each probe 300 ms. An unlimited timer gets a fixed wait,
    // since the search moves on only when a wait ends.
    const uint32_t waitMs = reply == kUnlimited ? kUnlimitedProbeWaitMs : reply / 10;
    bool probing = c->probeFlag;
    bool retry = true;
    int32_t previous = kProbeFallback;
    size = probing ? kProbeStart : c->packetSize.load();
    for (;;) {
        // Clears a signal left by an earlier answer, so that it is not taken for the answer to
        // this probe.
        c->replyEvent.Reset();
        c->lastCommand = kQuery;
        c->sendState = kSendSending;
        // Size 2000 gives 1914 bytes. Sizes up to 86 give 0, as a negative difference would become
        // a huge size_t.
        const size_t length = size > kProbeShortfall ? static_cast<size_t>(size - kProbeShortfall) : 0;
        // A probe's wait runs from before its 'CQ' goes out: the time it
        // waits is never counted from after the answer could arrive.
        const uint64_t sentAt = Clock::Instance().NowMs();
        if (SendQuery(*c, length) != 0) {
            c->sendState = kSendClosed;
            err = DINT_ERR_SEND_TIMEOUT;
            return -1;
        }
        c->sendState = kSendWaiting;
        // Time spent sending comes off the wait: of 300 ms with 40 spent, 260 are left.
        const uint64_t spent = Clock::Instance().NowMs() - sentAt;
        const uint32_t left = spent >= waitMs ? 0 : static_cast<uint32_t>(waitMs - spent);
        const bool answered = AwaitReply(*c, left) == kSendAnswered;
        if (answered && probing) {
            previous = size;
            size += kProbeStep;
            if (size > kProbeCeiling) {
                probing = false;
                size = kProbeCeiling;
            }
            retry = true;
        } else if (answered) {
            return 0;
        } else if (retry && size > kProbeStart) {
            // Only an answer during the climb allows another retry, so a silent size is repeated
            // once.
            retry = false;
        } else if (size == previous) {
            // The size to fall back to is itself silent, so there is nothing left to try.
            err = DINT_ERR_NO_PROBE_ANSWER;
            return -1;
        } else {
            probing = false;
            size = previous;
        }
    }
}

int DintLibrary::Connect(const std::shared_ptr<DintConnection>& c, int32_t size, int& err) {
    const DintSettings s = Settings();
    // The payload is rounded down to a multiple of 8, for example 1957 to 1952, so the packet size
    // told to the camera can be up to 7 bytes below the probed one.
    const int32_t payload = (size - kPacketOverhead) / 8 * 8;
    c->payloadSize = payload;
    c->packetSize = payload + kPacketOverhead;
    if (!c->ResetCounters()) {
        err = DINT_ERR_BUSY;
        return -1;
    }
    c->replyEvent.Reset();

    ConnectParams params;
    params.handle = static_cast<uint16_t>(c->handle);
    params.packetSize = static_cast<uint16_t>(c->packetSize.load());
    params.hostAddress = c->destination.localAddress;
    params.receivePort = s.receivePort;
    params.leTimer = static_cast<uint16_t>(s.leTimer);
    params.replyWaitTimer = s.replyWaitTimer;
    params.dsCountMax = static_cast<uint16_t>(s.dsCountMax);
    params.maxRetryCount = static_cast<uint16_t>(s.maxRetryCount);
    params.connectMode = static_cast<uint16_t>(s.connectMode);
    const auto payloadBytes = EncodeConnect(params);

    c->lastCommand = kConnect;
    c->sendState = kSendSending;
    const uint16_t sequence = c->sendSequence.load();
    if (SendControl(*c, params.handle, kConnect, sequence, c->sendBlock.load(), payloadBytes.data(),
                    payloadBytes.size()) != 0) {
        c->sendState = kSendClosed;
        err = DINT_ERR_SEND_TIMEOUT;
        return -1;
    }
    c->sendSequence = NextNumber(sequence);
    c->sendState = kSendWaiting;
    if (AwaitReply(*c, s.replyWaitTimer) != kSendAnswered) {
        err = DINT_ERR_NO_CONNECT_ANSWER;
        return -1;
    }
    c->expectedSequence = 1;
    return 0;
}

// Shared start of close and Init: looks up the handle and stops both timers before any state is
// changed. The returned pointer keeps the connection alive even if its slot is released meanwhile.
// Nothing here restarts the timers.
std::shared_ptr<DintConnection> DintLibrary::HoldStopped(int handle, int& err) {
    err = 0;
    std::shared_ptr<DintConnection> c = table_.Get(handle);
    if (!c) {
        err = DINT_ERR_HANDLE;
        return nullptr;
    }
    StopKeepAlive(*c);
    StopStallTimer(*c);
    return c;
}

// Wakes the waiting callers, marks both sides closed, then sends the goodbye if the camera can be
// expected to answer. A goodbye that goes unanswered still frees the handle, although the call
// returns -1; only a failed send keeps it.
int DintLibrary::CloseDevice(int handle, int& err) {
    const std::shared_ptr<DintConnection> c = HoldStopped(handle, err);
    if (!c) return -1;
    // A wait of another caller on the camera (or a message on its way,
    // whose wait may be about to begin) ends now with its failure; the
    // camera did not answer it before the close, so it is not asked for a
    // goodbye either.
    c->closing = true;
    if (c->waitsInFlight.load() > 0 || c->messageInProgress.load()) c->unanswered = true;
    c->replyEvent.Set();
    c->waitCancelEvent.Set();
    if (c->receiveState.load() > 0) {
        c->receiveState = kReceiveClosing;
        Sleep(kClosingPauseMs);
    }
    // The exchange closes the send side and keeps its former state, which tells below whether the
    // link was already lost.
    const int32_t before = c->sendState.exchange(kSendClosed);
    c->receiveState = kReceiveClosed;
    // The event resets itself when a waiter takes it, so it is set again for a wait that began
    // after the first signal.
    c->waitCancelEvent.Set();

    int result = 0;
    if (before != kSendLinkLost && !c->unanswered.load()) {
        c->sendSequence = 0;
        c->replyEvent.Reset();
        c->lastCommand = kClose;
        c->sendState = kSendSending;
        if (SendControl(*c, static_cast<uint16_t>(handle), kClose, 0, 0) != 0) {
            // The handle stays, closed; a later close tries again.
            c->sendState = kSendClosed;
            err = DINT_ERR_SEND_TIMEOUT;
            return -1;
        }
        c->sendState = kSendWaiting;
        if (AwaitReply(*c, Settings().replyWaitTimer, {kSendWaiting}, true) != kSendAnswered) {
            err = DINT_ERR_NO_CLOSE_ANSWER;
            result = -1;
        }
        c->sendState = kSendClosed;
    }
    FreeConnection(handle);
    return result;
}

// Common first half of both re-initialisations. If the ring's mutex is not obtained, both sides
// are marked failed and nothing may be sent.
bool DintLibrary::BeginReinitialise(DintConnection& c) {
    if (!c.ResetCounters()) {
        c.sendState = kSendFailed;
        c.receiveState = kReceiveFailed;
        return false;
    }
    c.sendState = kSendSending;
    c.receiveState = kReceiveReinitialising;
    c.sendSequence = 0;
    // ResetCounters leaves the block number at 0, but the re-initialise request carries block 1.
    c.sendBlock = 1;
    c.replyEvent.Reset();
    return true;
}

// Returns an error code, not -1, which Init stores directly in err.
int DintLibrary::SendReinitialise(DintConnection& c) {
    c.lastCommand = kReinitialise;
    if (SendControl(c, static_cast<uint16_t>(c.handle), kReinitialise, 0, 1) != 0) {
        // Not left sending: an acknowledge handler would wait on it.
        c.sendState = kSendFailed;
        c.receiveState = kReceiveFailed;
        return DINT_ERR_SEND_TIMEOUT;
    }
    // The request itself used sequence number 0.
    c.sendSequence = 1;
    return 0;
}

// Keep-alive runs again only after the camera's answer; every failure path leaves it stopped.
int DintLibrary::Init(int handle, int& err) {
    const std::shared_ptr<DintConnection> c = HoldStopped(handle, err);
    if (!c) return -1;
    if (!BeginReinitialise(*c)) {
        err = DINT_ERR_FAILED;
        return -1;
    }
    if ((err = SendReinitialise(*c)) != 0) return -1;
    int32_t state = kSendSending;
    // Moves to waiting only if the state is still sending, so that an answer or a close recorded
    // since the send is not overwritten.
    c->sendState.compare_exchange_strong(state, kSendWaiting);
    state = AwaitReply(*c, Settings().replyWaitTimer);
    if (state == kSendAnswered) {
        c->sendState = kSendIdle;
        c->receiveState = kReceiveIdle;
        StartKeepAlive(c);
        return 0;
    }
    // Another caller closed the connection during the wait, so its states are left as the close
    // set them.
    if (state == kSendClosed) {
        err = DINT_ERR_CLOSED_DURING_CALL;
        return -1;
    }
    c->sendState = kSendFailed;
    c->receiveState = kReceiveFailed;
    // Makes a later close skip the goodbye, unless a datagram from the camera clears the mark
    // first.
    c->unanswered = true;
    err = DINT_ERR_NO_INIT_ANSWER;
    return -1;
}

// There is no caller to report to: a failure shows only in the failed states, and the keep-alive
// stays stopped.
void DintLibrary::ReinitialiseAskedByCamera(const std::shared_ptr<DintConnection>& c) {
    StopKeepAlive(*c);
    StopStallTimer(*c);
    if (!BeginReinitialise(*c) || SendReinitialise(*c) != 0) return;
    // The 'IE' acknowledge is not awaited: an 'LE' follows at once and its
    // answer confirms the link.
    c->sendState = kSendIdle;
    c->receiveState = kReceiveIdle;
    StartKeepAlive(c, 1);
}

}  // namespace kdx::dint
