/*
 * Implements waits over events and recursive mutexes. Each object keeps its state and a list of
 * waiting threads under one mutex, and a blocked thread puts its own node, with a flag and a
 * condition variable, on the list of each object it waits on. A signal does not hand the object
 * over: it only wakes the waiters, which go back and compete to take it. WaitOnStates runs that
 * loop for single and multiple waits, and the kernel-style functions at the end check for null and
 * forward to it.
 */
#include "platform/sync.h"

#include <algorithm>

#include "platform/thread.h"

namespace kdx {

namespace detail {

void WaitState::NotifyWaitersLocked() {
    // The caller's hold on the state's mutex keeps every node here alive: a waiter must take that
    // same mutex to remove its node before its wait returns. Locks nest from state to node only; a
    // waiter lets go of its node's mutex before it looks at a state again.
    for (WaitNode* node : waiters) {
        {
            std::lock_guard<std::mutex> lock(node->mutex);
            node->woken = true;
        }
        node->cv.notify_all();
    }
}

namespace {

// Takes the first state that can be taken; index or -1.
int TryAcquireAny(WaitState* const* states, uint32_t count, DWORD me) {
    // The lowest index wins and the rest stay untouched: with objects 1 and 2 both signalled, 1 is
    // taken and an auto-reset event at 2 stays set.
    for (uint32_t i = 0; i < count; ++i) {
        std::lock_guard<std::mutex> lock(states[i]->mutex);
        if (states[i]->CanAcquireLocked(me)) {
            states[i]->AcquireLocked(me);
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Takes every state or none: all are locked (in address order, so two
// such waits never deadlock) while they are checked and taken.
bool TryAcquireAll(const std::vector<WaitState*>& sorted, DWORD me) {
    std::vector<std::unique_lock<std::mutex>> locks;
    locks.reserve(sorted.size());
    for (WaitState* s : sorted) locks.emplace_back(s->mutex);
    // Check all before taking any, so an auto-reset event is not used up when another object turns
    // out not to be ready.
    for (WaitState* s : sorted) {
        if (!s->CanAcquireLocked(me)) return false;
    }
    for (WaitState* s : sorted) s->AcquireLocked(me);
    return true;
}

void Register(WaitState* const* states, uint32_t count, WaitNode* node) {
    for (uint32_t i = 0; i < count; ++i) {
        std::lock_guard<std::mutex> lock(states[i]->mutex);
        states[i]->waiters.push_back(node);
    }
}

void Unregister(WaitState* const* states, uint32_t count, WaitNode* node) {
    for (uint32_t i = 0; i < count; ++i) {
        std::lock_guard<std::mutex> lock(states[i]->mutex);
        auto& w = states[i]->waiters;
        // Removes every occurrence, since a state listed twice in a wait for any had the node
        // added twice.
        w.erase(std::remove(w.begin(), w.end(), node), w.end());
    }
}

}  // namespace

DWORD WaitOnStates(WaitState* const* states, uint32_t count, bool waitAll, DWORD timeoutMs) {
    if (!states || count == 0 || count > MAXIMUM_WAIT_OBJECTS + 1) return WAIT_FAILED;
    for (uint32_t i = 0; i < count; ++i) {
        if (!states[i]) return WAIT_FAILED;
    }
    std::vector<WaitState*> sorted;
    if (waitAll) {
        sorted.assign(states, states + count);
        std::sort(sorted.begin(), sorted.end());
        // A repeated state would have its mutex locked twice by this thread in TryAcquireAll.
        // Sorting has put equal pointers side by side, so comparing neighbours finds them.
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return WAIT_FAILED;
    }

    Clock& clock = Clock::Instance();
    const DWORD me = GetCurrentThreadId();
    // A fixed end point, so wake-ups that win nothing do not lengthen the wait: 250 ms begun at
    // 1000 ends at 1250 however often the thread wakes. The 0 for INFINITE is not read.
    const uint64_t deadline = timeoutMs == INFINITE ? 0 : clock.NowMs() + timeoutMs;
    WaitNode node;
    bool registered = false;
    DWORD result = WAIT_TIMEOUT;

    for (;;) {
        if (waitAll) {
            if (TryAcquireAll(sorted, me)) {
                result = WAIT_OBJECT_0;
                break;
            }
        } else {
            int index = TryAcquireAny(states, count, me);
            if (index >= 0) {
                result = WAIT_OBJECT_0 + static_cast<DWORD>(index);
                break;
            }
        }
        // A time-out of 0 is a plain poll: one attempt, and the node never joins a list.
        if (timeoutMs == 0) break;
        if (!registered) {
            // Register, then check once more: a signal that came between the
            // check above and the registration is not lost.
            Register(states, count, &node);
            registered = true;
            continue;
        }
        std::unique_lock<std::mutex> lock(node.mutex);
        if (timeoutMs == INFINITE) {
            node.cv.wait(lock, [&] { return node.woken; });
        } else if (!clock.WaitUntil(lock, node.cv, deadline, [&] { return node.woken; })) {
            break;
        }
        // Cleared before the states are checked again; a signal that comes during that check sets
        // it anew, and the next sleep ends at once.
        node.woken = false;
    }
    // The node lives on this stack frame and the lists hold bare pointers to it, so it has to
    // leave them on success and time-out alike.
    if (registered) Unregister(states, count, &node);
    return result;
}

}  // namespace detail

namespace {

class EventState : public detail::WaitState {
public:
    EventState(bool manual, bool initial) : manual_(manual), signaled_(initial) {}
    bool CanAcquireLocked(DWORD) const override { return signaled_; }
    void AcquireLocked(DWORD) override {
        // Taking an auto-reset event clears it under the state's mutex, so of all the threads one
        // Set wakes, one gets through and the others sleep again. Sets do not add up: two before
        // any wait let one thread through.
        if (!manual_) signaled_ = false;
    }
    void SetLocked(bool on) {
        signaled_ = on;
        if (on) NotifyWaitersLocked();
    }
    bool SignaledLocked() const { return signaled_; }

private:
    bool manual_;
    bool signaled_;
};

class MutexState : public detail::WaitState {
public:
    bool CanAcquireLocked(DWORD me) const override {
        // The owner passes again without blocking until the count reaches its ceiling; from there
        // its lock attempts wait like another thread's.
        return count_ == 0 || (owner_ == me && count_ < 0x7FFFFFFFu);
    }
    void AcquireLocked(DWORD me) override {
        owner_ = me;
        ++count_;
    }
    bool ReleaseLocked(DWORD me) {
        if (count_ == 0 || owner_ != me) return false;
        // Waiters are woken only by the last release: after two locks the first unlock takes the
        // count from 2 to 1 and leaves the owner in place.
        if (--count_ == 0) {
            owner_ = 0;
            NotifyWaitersLocked();
        }
        return true;
    }
    DWORD OwnerLocked() const { return owner_; }
    uint32_t CountLocked() const { return count_; }

private:
    DWORD owner_ = 0;
    uint32_t count_ = 0;
};

}  // namespace

DWORD Waitable::Wait(DWORD timeoutMs) const {
    // The wait uses a bare pointer, so this object must outlive it.
    detail::WaitState* state = state_.get();
    return detail::WaitOnStates(&state, 1, false, timeoutMs);
}

size_t Waitable::WaiterCount() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->waiters.size();
}

Event::Event(bool manualReset, bool initialState)
    : Waitable(std::make_shared<EventState>(manualReset, initialState)), manualReset_(manualReset) {}

void Event::Set() {
    auto* s = static_cast<EventState*>(State().get());
    std::lock_guard<std::mutex> lock(s->mutex);
    s->SetLocked(true);
}

void Event::Reset() {
    auto* s = static_cast<EventState*>(State().get());
    std::lock_guard<std::mutex> lock(s->mutex);
    s->SetLocked(false);
}

bool Event::IsSet() const {
    auto* s = static_cast<EventState*>(State().get());
    std::lock_guard<std::mutex> lock(s->mutex);
    return s->SignaledLocked();
}

RecursiveTimedMutex::RecursiveTimedMutex() : Waitable(std::make_shared<MutexState>()) {}

bool RecursiveTimedMutex::Lock(DWORD timeoutMs) { return Wait(timeoutMs) == WAIT_OBJECT_0; }

bool RecursiveTimedMutex::Unlock() {
    auto* s = static_cast<MutexState*>(State().get());
    std::lock_guard<std::mutex> lock(s->mutex);
    return s->ReleaseLocked(GetCurrentThreadId());
}

DWORD RecursiveTimedMutex::OwnerThreadId() const {
    auto* s = static_cast<MutexState*>(State().get());
    std::lock_guard<std::mutex> lock(s->mutex);
    return s->OwnerLocked();
}

uint32_t RecursiveTimedMutex::RecursionCount() const {
    auto* s = static_cast<MutexState*>(State().get());
    std::lock_guard<std::mutex> lock(s->mutex);
    return s->CountLocked();
}

DWORD WaitForObjects(const Waitable* const* objects, uint32_t count, bool waitAll, DWORD timeoutMs) {
    if (!objects || count == 0 || count > MAXIMUM_WAIT_OBJECTS) return WAIT_FAILED;
    std::vector<detail::WaitState*> states(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (!objects[i]) return WAIT_FAILED;
        // Bare pointers again: the caller keeps every object alive until the wait returns.
        states[i] = objects[i]->State().get();
    }
    return detail::WaitOnStates(states.data(), count, waitAll, timeoutMs);
}

}  // namespace kdx

BOOL SetEvent(kdx::Event* event) {
    if (!event) return FALSE;
    event->Set();
    return TRUE;
}

BOOL ResetEvent(kdx::Event* event) {
    if (!event) return FALSE;
    event->Reset();
    return TRUE;
}

BOOL ReleaseMutex(kdx::RecursiveTimedMutex* mutex) {
    if (!mutex) return FALSE;
    return mutex->Unlock() ? TRUE : FALSE;
}

DWORD WaitForSingleObject(const kdx::Waitable* object, DWORD timeoutMs) {
    if (!object) return WAIT_FAILED;
    return object->Wait(timeoutMs);
}

DWORD WaitForMultipleObjects(DWORD count, const kdx::Waitable* const* objects, BOOL waitAll,
                             DWORD timeoutMs) {
    return kdx::WaitForObjects(objects, count, waitAll != FALSE, timeoutMs);
}
