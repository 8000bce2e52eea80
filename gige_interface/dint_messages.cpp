// Handing complete received messages to the caller: wait, copy out, borrow
// in place and give back, and cancel a wait.
#include <cstring>

#include "gige_interface/dint_messages.h"
#include "platform/clock.h"

namespace kdx::dint {

namespace {

std::shared_ptr<DintConnection> Lookup(DintLibrary& library, int handle, int& err) {
    err = 0;
    std::shared_ptr<DintConnection> c = library.Table().Get(handle);
    if (!c) err = DINT_ERR_HANDLE;
    return c;
}

// The receive-state checks of receive, borrow and give back.
bool ReceiveUsable(const DintConnection& c, int& err) {
    const int32_t state = c.receiveState.load();
    if (state == kReceiveFailed) {
        err = DINT_ERR_FAILED;
        return false;
    }
    if (state < 0) {
        err = DINT_ERR_STARTED_OR_CLOSED;
        return false;
    }
    return true;
}

// The connection of a handle whose receive side can hand out messages.
std::shared_ptr<DintConnection> Receiving(DintLibrary& library, int handle, int& err) {
    std::shared_ptr<DintConnection> c = Lookup(library, handle, err);
    if (c && !ReceiveUsable(*c, err)) c.reset();
    return c;
}

// Holds a connection's ring mutex for a scope when it was obtained within
// the mutex wait; a wait lets go of it and takes it back. It unlocks only
// what it holds.
class RingLock {
public:
    explicit RingLock(RecursiveTimedMutex& mutex) : mutex_(mutex), owns_(mutex.Lock(kMutexWaitMs)) {}
    ~RingLock() { Unlock(); }
    RingLock(const RingLock&) = delete;
    RingLock& operator=(const RingLock&) = delete;
    explicit operator bool() const { return owns_; }
    void Unlock() {
        if (owns_) mutex_.Unlock();
        owns_ = false;
    }
    void Relock() {
        if (!owns_) owns_ = mutex_.Lock(kMutexWaitMs);
    }

private:
    RecursiveTimedMutex& mutex_;
    bool owns_;
};

// True when the ring mutex was obtained; a time-out fails the call with
// DINT_ERR_WAIT_TIMEOUT rather than touch the ring unlocked.
bool RingHeld(const RingLock& lock, int& err) {
    if (lock) return true;
    err = DINT_ERR_WAIT_TIMEOUT;
    return false;
}

// The slot at the read index when it holds a message (call with the ring
// mutex held); null with DINT_ERR_NO_MESSAGE otherwise.
RingSlot* ReadSlot(DintConnection& c, int& err) {
    RingSlot& slot = c.ring[static_cast<size_t>(c.readIndex)];
    if (slot.length != 0) return &slot;
    err = DINT_ERR_NO_MESSAGE;
    return nullptr;
}

void FreeReadSlot(DintConnection& c, RingSlot& slot) {
    slot.length = 0;
    if (c.pinnedSlot == c.readIndex) c.pinnedSlot = -1;
    c.readIndex = (c.readIndex + 1) % static_cast<int32_t>(c.ring.size());
}

}  // namespace

int SendMessage(DintLibrary& library, int handle, const void* data, int length, int& err) {
    const std::shared_ptr<DintConnection> c = Lookup(library, handle, err);
    if (!c) return -1;
    return library.SendMessage(c, static_cast<const uint8_t*>(data), length, err);
}

int WaitMessage(DintLibrary& library, int handle, int ms, int* length, int& err) {
    const std::shared_ptr<DintConnection> c = Lookup(library, handle, err);
    if (!c) return -1;
    if (length != nullptr) *length = 0;
    const int32_t state = c->receiveState.load();
    if (state == kReceiveFailed) {
        err = DINT_ERR_FAILED;
        return -1;
    }
    if (state == kReceiveClosed || state == kReceiveClosing || state == -1) {
        err = DINT_ERR_STARTED_OR_CLOSED;
        return -1;
    }
    if (state == kReceiveLinkLost) {
        err = DINT_ERR_LINK_LOST;
        return -1;
    }
    RingLock lock(c->receiveProcessMutex);
    if (!RingHeld(lock, err)) return -1;
    auto waiting = [&] {
        const RingSlot& slot = c->ring[static_cast<size_t>(c->readIndex)];
        if (slot.length == 0) return false;
        if (length != nullptr) *length = slot.length;
        err = DINT_MESSAGE_WAITING;
        return true;
    };
    if (waiting()) return 0;
    if (ms == 0) {
        err = DINT_ERR_NO_MESSAGE;
        return -1;
    }
    // A wake-up without a message (a cancel, or a message taken by another
    // reader) waits on for the rest of the time, never for a new full time.
    const DWORD total = static_cast<DWORD>(ms);
    const uint64_t deadline = Clock::Instance().NowMs() + total;
    WaitInFlight counted(*c, true);
    for (;;) {
        DWORD left = total;
        if (total != INFINITE) {
            const uint64_t now = Clock::Instance().NowMs();
            left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        }
        c->waitCancelEvent.Reset();
        lock.Unlock();
        const DWORD r = WaitForSingleObject(&c->waitCancelEvent, left);
        lock.Relock();
        if (!RingHeld(lock, err)) return -1;
        const int32_t now = c->receiveState.load();
        if (now == kReceiveClosed || c->closing.load()) {
            err = DINT_ERR_CLOSED_DURING_CALL;
            return -1;
        }
        if (r != WAIT_OBJECT_0) {
            if (now == kReceiveIdle) err = DINT_ERR_NO_MESSAGE;
            else if (now == kReceiveArriving || now == kReceiveResendAsked) err = DINT_ERR_WAIT_TIMEOUT;
            return -1;
        }
        if (waiting()) return 0;
    }
}

int ReceiveMessage(DintLibrary& library, int handle, void* buffer, int size, int* length, int& err) {
    const std::shared_ptr<DintConnection> c = Receiving(library, handle, err);
    if (!c) return -1;
    RingLock lock(c->receiveProcessMutex);
    if (!RingHeld(lock, err)) return -1;
    RingSlot* slot = ReadSlot(*c, err);
    if (slot == nullptr) return -1;
    if (slot->length > size || buffer == nullptr) {
        err = DINT_ERR_BUFFER_SMALL;
        return -1;
    }
    std::memcpy(buffer, slot->buffer.data(), static_cast<size_t>(slot->length));
    if (length != nullptr) *length = slot->length;
    FreeReadSlot(*c, *slot);
    return 0;
}

int BorrowMessage(DintLibrary& library, int handle, char** data, int* length, int& err) {
    const std::shared_ptr<DintConnection> c = Receiving(library, handle, err);
    if (!c) return -1;
    RingLock lock(c->receiveProcessMutex);
    if (!RingHeld(lock, err)) return -1;
    RingSlot* slot = ReadSlot(*c, err);
    if (slot == nullptr) return -1;
    // The slot stays the reader's until it is given back.
    c->pinnedSlot = c->readIndex;
    if (data != nullptr) *data = reinterpret_cast<char*>(slot->buffer.data());
    if (length != nullptr) *length = slot->length;
    return 0;
}

int GiveBackMessage(DintLibrary& library, int handle, int& err) {
    const std::shared_ptr<DintConnection> c = Receiving(library, handle, err);
    if (!c) return -1;
    RingLock lock(c->receiveProcessMutex);
    if (!RingHeld(lock, err)) return -1;
    RingSlot* slot = ReadSlot(*c, err);
    if (slot == nullptr) return -1;
    FreeReadSlot(*c, *slot);
    return 0;
}

int CancelWait(DintLibrary& library, int handle, int& err) {
    const std::shared_ptr<DintConnection> c = Lookup(library, handle, err);
    if (!c) return -1;
    c->waitCancelEvent.Set();
    return 0;
}

}  // namespace kdx::dint
