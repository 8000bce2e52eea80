// Kernel-style synchronisation objects: events (auto and manual reset),
// recursive timed mutexes, and waits on one or several of them with a
// time-out in milliseconds (or INFINITE). Every timed wait runs on
// kdx::Clock, so in virtual time it ends as soon as the clock passes its
// deadline. Threads (platform/thread.h) and thread message queues
// (platform/thread_messages.h) can be waited on the same way.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/win_types.h"

#include "platform/platform_api.h"

KDX_PLATFORM_API_BEGIN

constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;
constexpr DWORD WAIT_ABANDONED_0 = 0x00000080u;
constexpr DWORD WAIT_ABANDONED = WAIT_ABANDONED_0;
constexpr DWORD WAIT_TIMEOUT = 0x00000102u;  // 258
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

namespace kdx {

namespace detail {

// One thread blocked in a wait: signalling an object it waits on sets
// `woken` and wakes it, and it then re-checks its objects.
struct WaitNode {
    std::mutex mutex;
    std::condition_variable cv;
    bool woken = false;
};

// The shared state of one waitable object. Its mutex guards the object's
// own state and its list of waiting threads. Kept in a shared_ptr so that a
// thread still signalling it (a worker ending) never touches freed memory.
class WaitState {
public:
    virtual ~WaitState() = default;

    // Called with `mutex` held, by the waiting thread `threadId`.
    virtual bool CanAcquireLocked(DWORD threadId) const = 0;
    virtual void AcquireLocked(DWORD threadId) = 0;

    // Wakes every waiting thread; call with `mutex` held after a change
    // that may satisfy a wait.
    void NotifyWaitersLocked();

    std::mutex mutex;
    std::vector<WaitNode*> waiters;
};

// Waits until one (or, with waitAll, every) state can be taken and takes it.
// Returns WAIT_OBJECT_0 + index, WAIT_TIMEOUT or WAIT_FAILED (no states,
// more than MAXIMUM_WAIT_OBJECTS + 1, a null state, or a state listed twice
// with waitAll).
DWORD WaitOnStates(WaitState* const* states, uint32_t count, bool waitAll, DWORD timeoutMs);

}  // namespace detail

// Base of every object a thread can wait on.
class Waitable {
public:
    virtual ~Waitable() = default;
    Waitable(const Waitable&) = delete;
    Waitable& operator=(const Waitable&) = delete;

    // WAIT_OBJECT_0 when the object was signalled (and, for an auto-reset
    // event or a mutex, taken), WAIT_TIMEOUT when the time-out passed.
    DWORD Wait(DWORD timeoutMs) const;
    // Threads blocked in a wait on the object now (for tests that must act
    // only once another thread waits).
    size_t WaiterCount() const;

    const std::shared_ptr<detail::WaitState>& State() const { return state_; }

protected:
    explicit Waitable(std::shared_ptr<detail::WaitState> state) : state_(std::move(state)) {}

private:
    std::shared_ptr<detail::WaitState> state_;
};

// An event: manual reset stays signalled until Reset; auto reset lets one
// waiting thread through and clears itself.
class Event : public Waitable {
public:
    explicit Event(bool manualReset = false, bool initialState = false);

    void Set();
    void Reset();
    bool IsManualReset() const { return manualReset_; }
    // Current state without waiting or consuming it.
    bool IsSet() const;

private:
    bool manualReset_;
};

// A recursive mutex with timed lock, as kernel mutexes are: the owning
// thread may lock again and must unlock as many times. Meets the standard
// Lockable and TimedLockable requirements, so std::lock_guard and
// std::unique_lock work too.
class RecursiveTimedMutex : public Waitable {
public:
    RecursiveTimedMutex();

    // True when the calling thread owns the mutex within timeoutMs
    // (INFINITE waits for ever).
    bool Lock(DWORD timeoutMs = INFINITE);
    // False when the calling thread does not own the mutex.
    bool Unlock();

    // Owner thread id (0 when free) and its recursion count, for tests.
    DWORD OwnerThreadId() const;
    uint32_t RecursionCount() const;

    void lock() { Lock(INFINITE); }
    bool try_lock() { return Lock(0); }
    void unlock() { Unlock(); }
    template <class Rep, class Period>
    bool try_lock_for(const std::chrono::duration<Rep, Period>& d) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
        if (ms < 0) ms = 0;
        if (ms >= static_cast<decltype(ms)>(INFINITE)) ms = INFINITE - 1;
        return Lock(static_cast<DWORD>(ms));
    }
};

// Holds a RecursiveTimedMutex for one scope when it was obtained within the
// time-out; Owns() tells whether it was.
class TimedLockGuard {
public:
    TimedLockGuard(RecursiveTimedMutex& mutex, DWORD timeoutMs)
        : mutex_(mutex), owns_(mutex.Lock(timeoutMs)) {}
    ~TimedLockGuard() {
        if (owns_) mutex_.Unlock();
    }
    TimedLockGuard(const TimedLockGuard&) = delete;
    TimedLockGuard& operator=(const TimedLockGuard&) = delete;

    bool Owns() const { return owns_; }
    explicit operator bool() const { return owns_; }

private:
    RecursiveTimedMutex& mutex_;
    bool owns_;
};

// Waits for one or (waitAll) all of `objects`. Returns WAIT_OBJECT_0 + i
// for the first signalled object i (WAIT_OBJECT_0 when all were taken),
// WAIT_TIMEOUT, or WAIT_FAILED for an empty, oversized or null list. With
// waitAll the objects are taken together or not at all.
DWORD WaitForObjects(const Waitable* const* objects, uint32_t count, bool waitAll,
                     DWORD timeoutMs);

}  // namespace kdx

// The kernel-call spellings the camera code uses.
BOOL SetEvent(kdx::Event* event);
BOOL ResetEvent(kdx::Event* event);
BOOL ReleaseMutex(kdx::RecursiveTimedMutex* mutex);
DWORD WaitForSingleObject(const kdx::Waitable* object, DWORD timeoutMs);
DWORD WaitForMultipleObjects(DWORD count, const kdx::Waitable* const* objects, BOOL waitAll,
                             DWORD timeoutMs);

KDX_PLATFORM_API_END
