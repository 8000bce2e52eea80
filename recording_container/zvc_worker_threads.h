// What the recording container's worker threads share: taking one thread
// message, the wait for the next tick, the stoppers' post-and-wait loop, the tick arithmetic and the
// wrap of a play position at the ends of its range.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/thread.h"
#include "platform/thread_messages.h"

namespace zvc {

// Takes one message from the calling thread's queue, translated and
// dispatched; false when none is queued.
bool TakeThreadMessage(MSG* msg);

// Between two looks at the tick counter: sleeps until a thread message
// comes or the tick counter reaches dueTick (nothing when it has), so a
// thread waiting for its next tick takes no processor time. The due tick is
// absolute: time that passed between the thread's own look at the counter
// and this wait is not waited for again.
void WaitForTick(DWORD dueTick);

// Until `running` clears: posts `message` to the thread and waits up to
// waitMs for it to end. It never gives up: a stopper that gave up would
// leave a thread running on a recording that is about to be deleted. A
// thread that has ended has cleared its flag on the way out.
void StopWorker(kdx::Thread* thread, UINT message, const std::atomic<int>& running,
                DWORD waitMs);

// Posts `message` to the thread and waits up to waitMs for it to end.
void PostAndWait(kdx::Thread* thread, UINT message, DWORD waitMs);

// Frames a tick moves: elapsed / period, a period of 0 or less counted as
// 1 ms.
int64_t StepsFor(DWORD elapsed, int period);

// Wraps a position that left lo ... hi round to the other end; true when it
// wrapped (or the range is empty).
bool WrapPosition(int64_t* position, int lo, int hi);

// Clears a running flag on every way out of a thread body.
class RunningFlag {
public:
    explicit RunningFlag(std::atomic<int>& flag) : flag_(flag) {}
    ~RunningFlag() { flag_.store(0); }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    std::atomic<int>& flag_;
};

}  // namespace zvc
