// Receiving whole messages: the camera's data segments are put together in
// the ring slot at the write index, acknowledged per window of DsCountMax
// blocks and per last segment, and a message that stalls is chased with a
// resend request from the first missing block.
#include <algorithm>
#include <array>
#include <cstring>

#include "gige_interface/dint_library.h"
#include "gige_interface/protocol/dint_numbering.h"
#include "platform/clock.h"

namespace kdx::dint {

namespace {

// Blocks per window the connection can track.
uint32_t WindowOf(const DintSettings& s, const DintConnection& c) {
    return std::clamp<uint32_t>(s.dsCountMax, 1, std::max<uint32_t>(c.windowLength, 1));
}

// The block's index in the current window: its distance from the window's
// first block, skipping 0 when the window wrapped.
uint32_t IndexInWindow(uint16_t block, uint16_t low) {
    if (block >= low) return static_cast<uint32_t>(block - low);
    return static_cast<uint32_t>(block) + 0xFFFFu - low;
}

// Appends the staged blocks of the window to the slot, each with its own
// length; false when they would end past the slot.
bool AppendStaged(DintConnection& c, RingSlot& slot, int32_t received) {
    for (int32_t i = 0; i < received; ++i) {
        const size_t n = static_cast<size_t>(c.blockLengths[static_cast<size_t>(i)]);
        if (slot.writePosition + n > slot.buffer.size()) return false;
        std::memcpy(slot.buffer.data() + slot.writePosition,
                    c.staging.data() + static_cast<size_t>(i) * static_cast<size_t>(c.blockSize), n);
        slot.writePosition += n;
        c.bytesReceived += static_cast<int32_t>(n);
    }
    return true;
}

void ClearTable(DintConnection& c) { std::fill(c.blockLengths.begin(), c.blockLengths.end(), 0); }

// Windows of a message yet to come: sequence numbers from E, blocks from 1.
void OpenFirstWindow(DintConnection& c, uint32_t window) {
    const uint16_t e = c.expectedSequence.load();
    c.sequenceLow = e;
    c.sequenceHigh = AddToBound(e, static_cast<uint16_t>(window - 1));
    c.blockLow = 1;
    c.blockHigh = static_cast<uint16_t>(window);
    c.blocksInWindow = 0;
    c.stallCount = 0;
}

// A message that does not fit its slot is dropped unacknowledged; the
// next one starts afresh.
void DropMessage(DintConnection& c, RingSlot& slot, uint32_t window) {
    ClearTable(c);
    c.bytesReceived = 0;
    slot.writePosition = 0;
    c.expectedBlock = 1;
    OpenFirstWindow(c, window);
    c.receiveState = kReceiveIdle;
}

}  // namespace

uint32_t DintLibrary::ArmStallTimerLocked(const std::shared_ptr<DintConnection>& c) {
    const uint32_t delay = Settings().dsDeTimer;
    c->stallDueMs = Clock::Instance().NowMs() + delay;
    std::weak_ptr<DintConnection> weak = c;
    const uint32_t id = timers_.SetOneShot(delay, [this, weak](uint32_t timerId) { ResendTimerProc(weak, timerId); });
    return c->stallTimer.exchange(id);
}

void DintLibrary::RestartStallTimerLocked(const std::shared_ptr<DintConnection>& c) {
    // Every accepted segment restarts the timer; arming and disarming a
    // timer for each would wake the timer thread once a datagram.
    if (c->stallTimer.load() == 0) {
        ArmStallTimerLocked(c);
        return;
    }
    c->stallDueMs = Clock::Instance().NowMs() + Settings().dsDeTimer;
}

void DintLibrary::ReceiveData(const std::shared_ptr<DintConnection>& cp, const DatagramView& view) {
    DintConnection& c = *cp;
    if (c.sendState.load() == kSendClosed) return;
    const int32_t rstate = c.receiveState.load();
    if (rstate == kReceiveReinitialising || rstate == kReceiveFailed) return;
    const DintSettings s = Settings();
    const uint32_t window = WindowOf(s, c);
    const uint16_t handle = view.header.handle;
    const uint16_t sequence = view.header.sequence;
    const uint16_t block = view.header.block;
    const size_t n = view.payloadLength;
    const bool last = view.header.command == kDataEnd;

    // Timer ids to kill once the ring mutex is released (a running stall
    // callback waits for that mutex).
    uint32_t stale = 0;
    {
        TimedLockGuard lock(c.receiveProcessMutex, kMutexWaitMs);
        // A ring held elsewhere this long takes no data: the segment is
        // dropped and comes again on the stall timer's resend request.
        if (!lock) return;
        const uint16_t expected = c.expectedSequence.load();
        if (sequence == PreviousNumber(expected)) {
            // The repeat of what completed the last window or message.
            if (c.blocksInWindow.load() == 0) SendReply(c, handle);
            return;
        }
        if (BehindNumber(sequence, expected)) return;
        const int32_t payload = c.payloadSize.load();
        if (n == 0) return;
        if (static_cast<int64_t>(n) > payload) {
            std::array<uint8_t, kRequestCodeOnly> code{};
            PutU16(code.data(), kRequestTooLong);
            SendControl(c, handle, kRequest, expected, 0, code.data(), code.size());
            return;
        }
        if (!InRange(sequence, c.sequenceLow.load(), c.sequenceHigh.load()) ||
            !InRange(block, c.blockLow.load(), c.blockHigh.load())) {
            return;
        }
        if (last && block != c.expectedBlock.load()) {
            // Blocks are missing before the last one.
            const auto request = EncodeRequest(kRequestResend, expected, c.expectedBlock.load());
            SendControl(c, handle, kRequest, expected, 0, request.data(), request.size());
            return;
        }
        const uint32_t index = IndexInWindow(block, c.blockLow.load());
        if (index >= window || c.blockLengths[index] != 0) return;  // outside the table, or a duplicate

        RingSlot& slot = c.ring[static_cast<size_t>(c.writeIndex)];
        const bool direct = s.mode == kModeDirectHost;
        const size_t place = direct ? slot.writePosition + static_cast<size_t>(index) * static_cast<size_t>(payload)
                                    : static_cast<size_t>(index) * static_cast<size_t>(c.blockSize);
        const bool fits = direct ? place + n <= slot.buffer.size()
                                 : n <= static_cast<size_t>(c.blockSize) && place + n <= c.staging.size();
        if (!fits) {
            DropMessage(c, slot, window);
            stale = c.stallTimer.exchange(0);
        } else {
            AcceptBlock(cp, slot, index, place, n, view, window, direct, stale);
        }
    }
    timers_.Kill(stale);
}

bool DintLibrary::AcceptBlock(const std::shared_ptr<DintConnection>& cp, RingSlot& slot, uint32_t index,
                              size_t place, size_t n, const DatagramView& view, uint32_t window, bool direct,
                              uint32_t& stale) {
    DintConnection& c = *cp;
    const uint16_t handle = view.header.handle;
    if (slot.length != 0) {
        // A message begins in a slot still holding an unread one: the
        // oldest message gives way, unless the reader holds it in place.
        if (c.pinnedSlot == c.writeIndex) return false;
        slot.length = 0;
        if (c.writeIndex == c.readIndex) c.readIndex = (c.readIndex + 1) % static_cast<int32_t>(c.ring.size());
    }
    ++c.blocksInWindow;
    c.receiveState = kReceiveArriving;
    c.blockLengths[index] = static_cast<int32_t>(n);
    if (direct) {
        std::memcpy(slot.buffer.data() + place, view.payload, n);
        c.bytesReceived += static_cast<int32_t>(n);
    } else {
        std::memcpy(c.staging.data() + place, view.payload, n);
    }
    if (view.header.sequence == c.expectedSequence.load()) {
        for (uint32_t i = index; i < window && c.blockLengths[i] != 0; ++i) {
            c.expectedSequence = NextNumber(c.expectedSequence.load());
            c.expectedBlock = NextNumber(c.expectedBlock.load());
        }
    }
    const int32_t received = c.blocksInWindow.load();
    if (view.header.command == kDataSegment) {
        if (received == static_cast<int32_t>(window)) {
            // The window is complete.
            if (SendReply(c, handle) != 0) {
                // Not acknowledged: the chase goes on and tries again.
                RestartStallTimerLocked(cp);
                return true;
            }
            if (direct) {
                slot.writePosition += static_cast<size_t>(c.payloadSize.load()) * window;
            } else if (!AppendStaged(c, slot, received)) {
                DropMessage(c, slot, window);
                stale = c.stallTimer.exchange(0);
                return true;
            }
            ClearTable(c);
            const uint16_t step = static_cast<uint16_t>(window);
            c.sequenceLow = AddToBound(c.sequenceLow.load(), step);
            c.sequenceHigh = AddToBound(c.sequenceHigh.load(), step);
            c.blockLow = AddToBound(c.blockLow.load(), step);
            c.blockHigh = AddToBound(c.blockHigh.load(), step);
            c.blocksInWindow = 0;
            c.stallCount = 0;
        }
        RestartStallTimerLocked(cp);
        return true;
    }
    // The last segment, with every block before it here: the message needs
    // no more chasing.
    stale = c.stallTimer.exchange(0);
    if (!direct && !AppendStaged(c, slot, received)) {
        DropMessage(c, slot, window);
        return true;
    }
    ClearTable(c);
    slot.length = c.bytesReceived;
    c.bytesReceived = 0;
    c.expectedBlock = 1;
    slot.writePosition = 0;
    c.writeIndex = (c.writeIndex + 1) % static_cast<int32_t>(c.ring.size());
    OpenFirstWindow(c, window);
    if (SendReply(c, handle) == 0) {
        c.receiveState = kReceiveIdle;
        c.waitCancelEvent.Set();
    }
    return true;
}

void DintLibrary::ResendTimerProc(const std::weak_ptr<DintConnection>& weak, uint32_t timerId) {
    const std::shared_ptr<DintConnection> c = weak.lock();
    if (!c) return;
    const DintSettings s = Settings();
    // Hands the chase on to a timer due in `delayMs`, unless it was stopped
    // or replaced meanwhile: the connection never keeps a spent timer's id,
    // which would keep every later segment from arming the chase again.
    auto passOn = [&](uint32_t delayMs) {
        std::weak_ptr<DintConnection> again = c;
        const uint32_t id =
            timers_.SetOneShot(delayMs, [this, again](uint32_t next) { ResendTimerProc(again, next); });
        uint32_t mine = timerId;
        if (!c->stallTimer.compare_exchange_strong(mine, id)) timers_.Kill(id);
    };
    bool failed = false;
    {
        TimedLockGuard lock(c->receiveProcessMutex, kMutexWaitMs);
        if (!lock) {
            // The ring is held elsewhere: the chase looks again a stall
            // time later.
            passOn(s.dsDeTimer);
            return;
        }
        if (c->stallTimer.load() != timerId) return;  // stopped or replaced meanwhile
        // Restarted since it was armed: it waits out the rest of the time.
        const uint64_t now = Clock::Instance().NowMs();
        const uint64_t due = c->stallDueMs.load();
        if (now < due) {
            passOn(static_cast<uint32_t>(due - now));
            return;
        }
        uint32_t mine = timerId;
        if (!c->stallTimer.compare_exchange_strong(mine, 0)) return;
        const uint16_t handle = static_cast<uint16_t>(c->handle);
        if (++c->stallCount > static_cast<int32_t>(s.maxRetryCount)) {
            failed = true;
        } else if (c->blocksInWindow.load() == 0) {
            // Nothing of the new window came: the window's acknowledge was
            // probably lost. It goes again, and the chase goes on, so that a
            // sender that never continues fails the message as a stalled
            // window does instead of leaving it arriving for good.
            SendReply(*c, handle);
            ArmStallTimerLocked(c);
        } else {
            const auto request = EncodeRequest(kRequestResend, c->expectedSequence.load(), c->expectedBlock.load());
            SendControl(*c, handle, kRequest, c->expectedSequence.load(), 0, request.data(), request.size());
            c->receiveState = kReceiveResendAsked;
            ArmStallTimerLocked(c);
        }
    }
    if (failed) {
        StopKeepAlive(*c);
        c->sendState = kSendFailed;
        c->receiveState = kReceiveFailed;
        c->replyEvent.Set();
    }
}

}  // namespace kdx::dint
