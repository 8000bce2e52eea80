// The dispatcher: every received datagram goes to the connection its
// handle names (or connection 0) and is handled by its command. Only the
// connection's own device changes a connection: the datagram must come
// from its address and, once connected, from the port its connect answer
// came from.
#include <chrono>
#include <thread>

#include "gige_interface/dint_library.h"
#include "gige_interface/protocol/dint_numbering.h"

namespace kdx::dint {

namespace {

constexpr uint32_t kDeviceAnswerValue = 33;

bool Closed(const DintConnection& c) { return c.sendState.load() == kSendClosed; }
bool ReceiveClosed(const DintConnection& c) { return c.receiveState.load() == kReceiveClosed; }

}  // namespace

void DintLibrary::Dispatch(const uint8_t* data, size_t size, uint32_t fromAddress, uint16_t fromPort) {
    const std::optional<DatagramView> view = ParseDatagram(data, size);
    if (!view) return;
    const uint32_t mode = Settings().mode;
    std::shared_ptr<DintConnection> c = table_.Get(view->header.handle);
    if (!c) {
        if (mode == kModeStrictHost) return;
        c = table_.Get(0);
        if (!c) return;
    }
    const bool device = mode == kModeDevice;
    const uint16_t command = view->header.command;
    // A host may connect again from another port; the device side checks
    // its connect requests by address alone.
    if (device && command == kConnect) {
        if (fromAddress != c->destination.address) return;
    } else if (!c->FromDevice(fromAddress, fromPort)) {
        return;
    }
    // The camera answers.
    c->unanswered = false;

    switch (command) {
    case kConnect:
        if (device) HandleDeviceConnect(*c, *view, fromPort);
        break;
    case kQuery:
        if (device && !Closed(*c)) {
            const auto answer = EncodeAnswer(kDeviceAnswerValue);
            SendReply(*c, view->header.handle, answer.data(), answer.size());
        }
        break;
    case kDataSegment:
    case kDataEnd:
        if (!ReceiveClosed(*c)) ReceiveData(c, *view);
        break;
    case kReinitialise:
        if (device) HandleDeviceReinitialise(*c, *view);
        break;
    case kKeepAlive:
        if (!Closed(*c)) {
            c->expectedSequence = NextNumber(c->expectedSequence.load());
            c->sequenceLow = AddToBound(c->sequenceLow.load(), 1);
            c->sequenceHigh = AddToBound(c->sequenceHigh.load(), 1);
            SendReply(*c, view->header.handle);
        }
        break;
    case kClose:
        c->expectedSequence = 1;
        // The closer takes only an acknowledge with sequence 0.
        if (!Closed(*c)) SendControl(*c, view->header.handle, kReply, 0, c->expectedBlock.load());
        break;
    case kRequest:
        if (!ReceiveClosed(*c)) HandleRequest(c, *view);
        break;
    case kReply:
        HandleReply(c, *view, fromPort);
        break;
    default:
        break;
    }
}

void DintLibrary::HandleReply(const std::shared_ptr<DintConnection>& c, const DatagramView& view, uint16_t fromPort) {
    // An answer that overtakes the sender's switch from sending to waiting
    // is held until the switch, for as long as one send may take.
    const uint32_t bound = std::max<uint32_t>(Settings().sendCompleteTimer, 1);
    int32_t state = c->sendState.load();
    for (uint32_t waited = 0; state == kSendSending && waited < bound; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state = c->sendState.load();
    }
    if (view.header.sequence != c->sendSequence.load()) return;
    if (state == kSendWaiting) {
        const uint32_t last = c->lastCommand.load();
        if (last == kQuery) {
            if (const auto value = DecodeAnswer(view)) c->answerValue = *value;
        }
        if (last == kConnect && Settings().mode != kModeDevice) c->peerPort = fromPort;
        if (c->sendState.compare_exchange_strong(state, kSendAnswered)) c->replyEvent.Set();
    } else if (state == kSendKeepAliveOpen) {
        KeepAliveAnswered(c);
    }
}

void DintLibrary::HandleRequest(const std::shared_ptr<DintConnection>& c, const DatagramView& view) {
    const std::optional<RequestParams> request = DecodeRequest(view);
    if (!request) return;
    switch (request->code) {
    case 0:
    case 1:
    case 2:
    case 16:
    case 17:
        HandleResendAsked(*c);
        break;
    case kRequestReinitialise:
        if (Settings().mode != kModeDevice) ReinitialiseAskedByCamera(c);
        break;
    case 257:
    case 258:
    case 259:
        c->sendState = kSendFailed;
        break;
    case kRequestResend:
    case kRequestResendToo:
        HandleResendRequest(*c, *request);
        break;
    default:
        break;
    }
}

void DintLibrary::HandleDeviceConnect(DintConnection& c, const DatagramView& view, uint16_t fromPort) {
    const std::optional<ConnectParams> p = DecodeConnect(view);
    if (!p) return;
    const int32_t payload = static_cast<int32_t>(p->packetSize) - kPacketOverhead;
    // Sizes the connection's buffers were not made for are refused.
    if (payload <= 0 || payload > c.blockSize || p->dsCountMax == 0 || p->dsCountMax > c.windowLength) {
        return;
    }
    if (!c.ResetCounters()) return;  // not answered: the camera asks again
    c.sendSequence = 1;
    c.sendBlock = 1;
    c.expectedSequence = 1;
    c.expectedBlock = 1;
    c.packetSize = p->packetSize;
    c.payloadSize = payload;
    c.peerPort = fromPort;
    {
        std::lock_guard<std::mutex> lock(settingsMutex_);
        settings_.packetSize = p->packetSize;
        settings_.payloadSize = payload;
        settings_.leTimer = p->leTimer;
        settings_.replyWaitTimer = p->replyWaitTimer;
        settings_.dsCountMax = p->dsCountMax;
        settings_.maxRetryCount = p->maxRetryCount;
    }
    SendReply(c, view.header.handle, view.payload, kConnectPayload);
}

void DintLibrary::HandleDeviceReinitialise(DintConnection& c, const DatagramView& view) {
    if (Closed(c)) return;
    if (!c.ResetCounters()) return;
    c.sendSequence = 1;
    c.sendBlock = 1;
    c.sendState = kSendIdle;
    c.receiveState = kReceiveIdle;
    SendReply(c, view.header.handle);
}

}  // namespace kdx::dint
