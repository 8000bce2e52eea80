// The keep-alive: while a connection is idle an 'LE' goes out every
// LeTimer seconds; an 'RR' answering it keeps the link, and MaxRetryCount
// unanswered ones in a row beyond the first mark the link lost.
#include <algorithm>

#include "gige_interface/dint_library.h"
#include "gige_interface/protocol/dint_numbering.h"

namespace kdx::dint {

uint32_t DintLibrary::ArmKeepAliveLocked(const std::shared_ptr<DintConnection>& c, uint32_t delayMs) {
    const uint32_t old = c->keepAliveTimer;
    std::weak_ptr<DintConnection> weak = c;
    c->keepAliveTimer =
        timers_.SetOneShot(delayMs, [this, weak](uint32_t timerId) { KeepAliveTimerProc(weak, timerId); });
    return old;
}

void DintLibrary::StartKeepAlive(const std::shared_ptr<DintConnection>& c, uint32_t delayMs) {
    if (Settings().leTimer == 0) return;
    uint32_t old = 0;
    {
        std::lock_guard<std::mutex> lock(c->keepAliveMutex);
        old = ArmKeepAliveLocked(c, delayMs);
    }
    timers_.Kill(old);
}

void DintLibrary::StartKeepAlive(const std::shared_ptr<DintConnection>& c) {
    const uint64_t ms = static_cast<uint64_t>(Settings().leTimer) * 1000;
    StartKeepAlive(c, static_cast<uint32_t>(std::min<uint64_t>(ms, 0xFFFFFFFEu)));
}

void DintLibrary::StopKeepAlive(DintConnection& c) {
    uint32_t old = 0;
    {
        std::lock_guard<std::mutex> lock(c.keepAliveMutex);
        old = c.keepAliveTimer;
        c.keepAliveTimer = 0;
    }
    // Waits for a callback still running on the timer thread; it sees that
    // it was replaced and does nothing.
    timers_.Kill(old);
}

void DintLibrary::KeepAliveTimerProc(const std::weak_ptr<DintConnection>& weak, uint32_t timerId) {
    const std::shared_ptr<DintConnection> c = weak.lock();
    if (!c) return;
    std::lock_guard<std::mutex> lock(c->keepAliveMutex);
    if (c->keepAliveTimer != timerId) return;  // stopped or replaced meanwhile
    c->keepAliveTimer = 0;
    const DintSettings s = Settings();

    int32_t state = c->sendState.load();
    if (state == kSendKeepAliveOpen && c->keepAliveMisses >= static_cast<int32_t>(s.maxRetryCount)) {
        if (c->sendState.compare_exchange_strong(state, kSendLinkLost)) {
            c->unanswered = true;
            c->replyEvent.Set();
            c->receiveState = kReceiveLinkLost;
        }
        return;
    }
    if (state != kSendIdle && state != kSendKeepAliveOpen) return;  // the next message restarts it
    // Sending while the 'LE' is built, so an answer that overtakes the state
    // change waits for it.
    if (!c->sendState.compare_exchange_strong(state, kSendSending)) return;
    if (state == kSendKeepAliveOpen) ++c->keepAliveMisses;
    const uint16_t sequence = c->sendSequence.load();
    if (SendControl(*c, static_cast<uint16_t>(c->handle), kKeepAlive, sequence, c->sendBlock.load()) == 0) {
        c->sendSequence = NextNumber(sequence);
    }
    c->sendState = kSendKeepAliveOpen;
    const uint64_t ms = static_cast<uint64_t>(s.leTimer) * 1000;
    ArmKeepAliveLocked(c, static_cast<uint32_t>(std::min<uint64_t>(ms, 0xFFFFFFFEu)));
}

void DintLibrary::KeepAliveAnswered(const std::shared_ptr<DintConnection>& c) {
    uint32_t old = 0;
    {
        std::lock_guard<std::mutex> lock(c->keepAliveMutex);
        int32_t expected = kSendKeepAliveOpen;
        if (!c->sendState.compare_exchange_strong(expected, kSendIdle)) return;
        c->keepAliveMisses = 0;
        const DintSettings s = Settings();
        if (s.leTimer != 0) {
            const uint64_t ms = static_cast<uint64_t>(s.leTimer) * 1000;
            old = ArmKeepAliveLocked(c, static_cast<uint32_t>(std::min<uint64_t>(ms, 0xFFFFFFFEu)));
        } else {
            old = c->keepAliveTimer;
            c->keepAliveTimer = 0;
        }
    }
    timers_.Kill(old);
    c->replyEvent.Set();
}

}  // namespace kdx::dint
