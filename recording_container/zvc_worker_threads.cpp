#include "recording_container/zvc_worker_threads.h"

namespace zvc {

bool TakeThreadMessage(MSG* msg) {
    if (!PeekMessage(msg, 0, 0, 0, PM_REMOVE)) return false;
    TranslateMessage(msg);
    DispatchMessage(msg);
    return true;
}

void WaitForTick(int64_t remainingMs) {
    if (remainingMs <= 0) return;
    kdx::WaitThreadMessageFor(static_cast<DWORD>(remainingMs));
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
    if (len < 1) return true;
    if (*position > hi) {
        *position = (*position - lo) % len + lo;
        return true;
    }
    if (*position < lo) {
        *position = hi - (lo - *position - 1) % len;
        return true;
    }
    return false;
}

}  // namespace zvc
