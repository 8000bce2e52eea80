/*
 * Gives a worker loop its message pump, its sleep until the next tick and its frame arithmetic,
 * and gives the stopping side a way to post a request and join the thread.
 */
#include "recording_container/zvc_worker_threads.h"

#include "platform/clock.h"

namespace zvc {

bool TakeThreadMessage(MSG* msg) {
    if (!PeekMessage(msg, 0, 0, 0, PM_REMOVE)) return false;
    TranslateMessage(msg);
    DispatchMessage(msg);
    return true;
}

void WaitForTick(DWORD dueTick) {
    const uint64_t now = kdx::Clock::Instance().NowMs();
    // The tick counter wraps: the signed difference says how far ahead the
    // due tick lies.
    const auto remaining = static_cast<int32_t>(dueTick - static_cast<DWORD>(now));
    if (remaining <= 0) return;
    kdx::WaitThreadMessageUntil(now + static_cast<uint64_t>(remaining));
}

void StopWorker(kdx::Thread* thread, UINT message, const std::atomic<int>& running,
                DWORD waitMs) {
    while (running.load()) {
        if (!thread || !thread->IsStarted()) return;
        PostThreadMessage(thread->Id(), message, 0, 0);
        if (thread->Join(waitMs)) return;
    }
}

void PostAndWait(kdx::Thread* thread, UINT message, DWORD waitMs) {
    if (!thread || !thread->IsStarted()) return;
    PostThreadMessage(thread->Id(), message, 0, 0);
    thread->Join(waitMs);
}

int64_t StepsFor(DWORD elapsed, int period) {
    return static_cast<int64_t>(elapsed) / (period < 1 ? 1 : period);
}

bool WrapPosition(int64_t* position, int lo, int hi) {
    const int64_t len = static_cast<int64_t>(hi) - lo + 1;
    // An empty range reports a wrap but leaves the position as it was.
    if (len < 1) return true;
    if (*position > hi) {
        *position = (*position - lo) % len + lo;
        return true;
    }
    // The - 1 makes the first step below lo land on hi: in 10 ... 19, position 9 becomes 19 and 7
    // becomes 17.
    if (*position < lo) {
        *position = hi - (lo - *position - 1) % len;
        return true;
    }
    return false;
}

}  // namespace zvc
