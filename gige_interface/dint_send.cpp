// Sending one whole message: the message is cut into data segments ('DS',
// the last one 'DE'), the sender waits for an acknowledge after every
// window of DsCountMax segments and after the last one, goes back to the
// block a resend request names, and repeats an unanswered 'DE' with its old
// sequence number.
#include <algorithm>
#include <cstring>

#include "gige_interface/dint_library.h"
#include "gige_interface/protocol/dint_numbering.h"
#include "platform/clock.h"

namespace kdx::dint {

namespace {

// A host cuts its messages into segments of 1400 bytes and pauses after
// each 'DS'; the device side sends full payloads without pausing.
constexpr int32_t kHostSegment = 1400;
constexpr uint32_t kHostSegmentPauseMs = 10;
constexpr uint32_t kResendPauseMs = 100;

uint32_t Multiply(uint32_t count, uint32_t ms) {
    if (ms == kUnlimited) return kUnlimited;
    const uint64_t total = static_cast<uint64_t>(count) * ms;
    return static_cast<uint32_t>(std::min<uint64_t>(total, kUnlimited - 1));
}

}  // namespace

int DintLibrary::SendDataDatagram(DintConnection& c, uint16_t command, uint16_t sequence, uint16_t block,
                                  size_t offset, size_t length) {
    std::lock_guard<std::mutex> lock(c.datagramMutex);
    DintHeader header;
    header.handle = static_cast<uint16_t>(c.handle);
    header.sequence = sequence;
    header.command = command;
    header.block = block;
    const size_t size =
        EncodeDatagram(c.datagram.data(), c.datagram.size(), header, c.sendBuffer.data() + offset, length);
    if (size == 0) return DINT_ERR_SEND_TIMEOUT;
    return sink_.SendDatagram(c.datagram.data(), size, c.destination.address, c.destination.port);
}

int DintLibrary::SendMessage(const std::shared_ptr<DintConnection>& c, const uint8_t* data, int length, int& err) {
    err = 0;
    // A message must fit the send buffer and the peer's ring slot.
    if (length <= 0 || data == nullptr || static_cast<size_t>(length) > c->sendBuffer.size()) {
        err = DINT_ERR_LENGTH;
        return -1;
    }
    const DintSettings s = Settings();
    const bool host = s.mode != kModeDevice;
    const int32_t segment = host ? kHostSegment : c->payloadSize.load();
    const int32_t window = static_cast<int32_t>(std::max<uint32_t>(s.dsCountMax, 1));
    if (segment <= 0) {
        err = DINT_ERR_LENGTH;
        return -1;
    }

    // Take the connection from idle (or from an open keep-alive exchange,
    // once it is answered).
    for (int attempt = 0;; ++attempt) {
        int32_t state = c->sendState.load();
        if (state == kSendFailed) {
            err = DINT_ERR_FAILED;
            return -1;
        }
        if (state == kSendKeepAliveOpen) {
            // The exchange stays open while the keep-alive timer sends its
            // 'LE' again (sending for that moment).
            c->replyEvent.Reset();
            state = AwaitReply(*c, Multiply(s.maxRetryCount, s.replyWaitTimer), {kSendKeepAliveOpen, kSendSending});
            if (state != kSendIdle) {
                err = DINT_ERR_KEEP_ALIVE_OPEN;
                return -1;
            }
        } else if (state != kSendIdle) {
            err = DINT_ERR_BUSY;
            return -1;
        }
        StopKeepAlive(*c);
        if (c->sendState.compare_exchange_strong(state, kSendSending)) break;
        // The keep-alive went out just before it was stopped.
        if (attempt > 0) {
            err = DINT_ERR_BUSY;
            return -1;
        }
    }

    {
        TimedLockGuard lock(c->sendProcessMutex, kMutexWaitMs);
        if (!lock) {
            // The send side is held elsewhere: the message is not taken,
            // and the connection is left idle for a later try.
            c->sendState = kSendIdle;
            if (host) StartKeepAlive(c);
            err = DINT_ERR_BUSY;
            return -1;
        }
        c->retryCount = 0;
        c->windowPosition = 0;
        c->messageLength = length;
        c->sendBlock = 1;
        c->highestBlockSent = 0;
        std::memcpy(c->sendBuffer.data(), data, static_cast<size_t>(length));
        c->messageInProgress = true;
    }
    // The end of the message: the keep-alive comes back on the host side
    // when the last wait ended with an answer or a final state.
    auto finish = [&](int code, bool restartKeepAlive) {
        {
            TimedLockGuard lock(c->sendProcessMutex, kMutexWaitMs);
            c->messageInProgress = false;
        }
        // Acknowledges and resend requests awaited in vain: the camera has
        // not answered.
        if (code == DINT_ERR_NO_ACKNOWLEDGE) c->unanswered = true;
        // A closed connection keeps no timer.
        if (restartKeepAlive && host && !c->closing.load()) StartKeepAlive(c);
        err = code;
        return code == 0 ? 0 : -1;
    };
    // One data datagram, repeated at once when it did not go out; false
    // when the retries are used up.
    auto sendRepeated = [&](uint16_t command, uint16_t block, size_t offset, size_t n) {
        while (SendDataDatagram(*c, command, c->sendSequence.load(), block, offset, n) != 0) {
            if (++c->retryCount >= static_cast<int32_t>(s.maxRetryCount)) {
                c->sendState = kSendFailed;
                return false;
            }
        }
        return true;
    };

    // What one turn of the segment loop ended with.
    enum class Step { Segment, WindowEnd, Last, Done };
    int result = 0;
    bool restart = false;
    // Sends the segment at the current block under SEND_PROCESS_MUTEX.
    auto sendNext = [&]() {
        TimedLockGuard lock(c->sendProcessMutex, kMutexWaitMs);
        if (!lock) {
            c->sendState = kSendFailed;
            result = DINT_ERR_FAILED;
            return Step::Done;
        }
        const int32_t now = c->closing.load() ? kSendClosed : c->sendState.load();
        if (now == kSendFailed || now == kSendClosed) {
            result = now == kSendFailed ? DINT_ERR_FAILED : DINT_ERR_CLOSED_DURING_CALL;
            return Step::Done;
        }
        const uint16_t block = c->sendBlock.load();
        const int64_t offset = static_cast<int64_t>(block - 1) * segment;
        if (block == 0 || offset >= length) {  // abandoned by the receiver
            result = DINT_ERR_BUSY;
            return Step::Done;
        }
        const int64_t remaining = length - offset;
        const bool last = remaining <= segment;
        c->sendState = kSendSending;
        if (!sendRepeated(last ? kDataEnd : kDataSegment, block, static_cast<size_t>(offset),
                          static_cast<size_t>(last ? remaining : segment))) {
            result = DINT_ERR_SEND_TIMEOUT;
            return Step::Done;
        }
        c->sendSequence = NextNumber(c->sendSequence.load());
        c->highestBlockSent = std::max<uint16_t>(c->highestBlockSent.load(), block);
        if (last) {
            c->sendState = kSendWaiting;
            return Step::Last;
        }
        c->sendBlock = NextNumber(block);
        if (++c->windowPosition >= window) {
            c->windowPosition = 0;
            c->sendState = kSendWaiting;
            return Step::WindowEnd;
        }
        // Between segments stray answers are ignored.
        c->sendState = kSendAnswered;
        return Step::Segment;
    };

    for (;;) {
        c->replyEvent.Reset();
        Step step = Step::Segment;
        while ((step = sendNext()) == Step::Segment || step == Step::WindowEnd) {
            if (step == Step::WindowEnd) {
                const int32_t state = AwaitReply(*c, s.replyWaitTimer);
                if (state == kSendFailed) return finish(DINT_ERR_FAILED, false);
                if (state == kSendClosed) return finish(DINT_ERR_CLOSED_DURING_CALL, false);
                if (state == kSendResendAsked) {
                    Sleep(kResendPauseMs);
                } else if (state != kSendAnswered) {
                    c->sendState = kSendFailed;
                    return finish(DINT_ERR_NO_ACKNOWLEDGE, false);
                }
            }
            if (host) Sleep(kHostSegmentPauseMs);
        }
        if (step == Step::Done) return finish(result, restart);

        // Where the sender stands after the last segment: a resend request
        // that names a block moves it.
        const uint16_t sequenceAfterLast = c->sendSequence.load();
        const uint16_t lastBlock = c->sendBlock.load();
        switch (AwaitReply(*c, s.replyWaitTimer)) {
        case kSendAnswered:
            c->sendState = kSendIdle;
            return finish(0, true);
        case kSendResendAsked: {
            Sleep(kResendPauseMs);
            // A request that names no block asks for the last segment
            // again: it goes with its old sequence number, which the
            // receiver answers without taking it as a new message.
            TimedLockGuard lock(c->sendProcessMutex, kMutexWaitMs);
            if (lock && c->sendSequence.load() == sequenceAfterLast && c->sendBlock.load() == lastBlock) {
                c->sendSequence = PreviousNumber(sequenceAfterLast);
            }
            continue;
        }
        case kSendFailed:
            return finish(DINT_ERR_FAILED, true);
        case kSendClosed:
            return finish(DINT_ERR_CLOSED_DURING_CALL, false);
        case kSendIdle:
            c->sendState = kSendFailed;
            return finish(DINT_ERR_NO_ACKNOWLEDGE, true);
        default:
            break;
        }
        // No acknowledge of the last segment: the same 'DE' again, with
        // its old sequence number.
        {
            TimedLockGuard lock(c->sendProcessMutex, kMutexWaitMs);
            if (lock && ++c->retryCount < static_cast<int32_t>(s.maxRetryCount)) {
                c->sendSequence = PreviousNumber(c->sendSequence.load());
                continue;
            }
            c->sendState = kSendFailed;
        }
        return finish(DINT_ERR_NO_ACKNOWLEDGE, false);
    }
}

void DintLibrary::HandleResendAsked(DintConnection& c) {
    TimedLockGuard lock(c.sendProcessMutex, kMutexWaitMs);
    if (!lock) return;
    // Only a sender waiting for an acknowledge of its message has anything
    // to send again; in any other state the request would leave the
    // connection refusing every later message as busy.
    if (!c.messageInProgress.load()) return;
    int32_t waiting = kSendWaiting;
    if (!c.sendState.compare_exchange_strong(waiting, kSendResendAsked)) return;
    if (++c.retryCount > static_cast<int32_t>(Settings().maxRetryCount)) c.sendState = kSendFailed;
    c.replyEvent.Set();
}

void DintLibrary::HandleResendRequest(DintConnection& c, const RequestParams& request) {
    if (!request.sequence || !request.block) return;
    TimedLockGuard lock(c.sendProcessMutex, kMutexWaitMs);
    if (!lock) return;  // not applied: the camera asks again
    // A late request for a message already done would rewind the next one;
    // one naming a block not sent yet asks for nothing.
    if (!c.messageInProgress.load()) return;
    const uint16_t block = *request.block;
    if (block != 0 && block > c.highestBlockSent.load()) return;
    const DintSettings s = Settings();
    if (++c.retryCount > static_cast<int32_t>(s.maxRetryCount)) {
        c.sendState = kSendFailed;
        c.replyEvent.Set();
        return;
    }
    c.sendSequence = *request.sequence;
    c.sendBlock = block;
    // The sender stands where it stood before the block was first sent, so
    // both ends count windows from block 1.
    const uint32_t window = std::max<uint32_t>(s.dsCountMax, 1);
    c.windowPosition = block == 0 ? 0 : static_cast<int32_t>((block - 1u) % window);
    int32_t waiting = kSendWaiting;
    if (c.sendState.compare_exchange_strong(waiting, kSendResendAsked)) c.replyEvent.Set();
}

}  // namespace kdx::dint
