#include "platform/thread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <system_error>

#include "platform/thread_messages.h"

namespace {

// Process-unique thread ids, never 0; workers take theirs at Start, other
// threads on their first GetCurrentThreadId.
std::atomic<DWORD> g_nextThreadId{1000};
thread_local DWORD t_threadId = 0;

DWORD AllocateThreadId() {
    for (;;) {
        DWORD id = g_nextThreadId.fetch_add(1, std::memory_order_relaxed);
        if (id != 0 && id != 0xFFFFFFFFu) return id;
    }
}

// Best-effort mapping of the kernel's priorities onto per-thread nice
// values; raising priority needs privileges the process usually lacks, and
// then the thread keeps its nice value.
int NiceForPriority(int priority) {
    switch (priority) {
        case THREAD_PRIORITY_IDLE: return 19;
        case THREAD_PRIORITY_LOWEST: return 10;
        case THREAD_PRIORITY_BELOW_NORMAL: return 5;
        case THREAD_PRIORITY_ABOVE_NORMAL: return -5;
        case THREAD_PRIORITY_HIGHEST: return -10;
        case THREAD_PRIORITY_TIME_CRITICAL: return -20;
        default: return 0;
    }
}

void ApplyPriority(pid_t tid, int priority) {
    if (tid <= 0) return;
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(tid), NiceForPriority(priority));
}

}  // namespace

DWORD GetCurrentThreadId() {
    if (t_threadId == 0) t_threadId = AllocateThreadId();
    return t_threadId;
}

namespace kdx {

namespace detail {

// The end of a worker, shared by the Thread object and the running thread:
// signalled (for waits) once the thread's function has returned.
class ThreadEndState : public WaitState {
public:
    bool CanAcquireLocked(DWORD) const override { return ended; }
    void AcquireLocked(DWORD) override {}

    bool ended = false;
    DWORD exitCode = STILL_ACTIVE;
    int priority = THREAD_PRIORITY_NORMAL;
    pid_t systemTid = 0;  // set by the thread when it runs
};

}  // namespace detail

Thread::Thread() : Waitable(std::make_shared<detail::ThreadEndState>()) {
    end_ = std::static_pointer_cast<detail::ThreadEndState>(State());
}

Thread::~Thread() {
    if (!thread_.joinable()) return;
    bool ended;
    {
        std::lock_guard<std::mutex> lock(end_->mutex);
        ended = end_->ended;
    }
    // An ended thread is only returning: join it. A running one goes on
    // alone (it holds its own share of the end state and its function).
    if (ended && thread_.get_id() != std::this_thread::get_id()) {
        thread_.join();
    } else {
        thread_.detach();
    }
}

bool Thread::Start(Function fn, int priority) {
    if (id_ != 0) return false;
    if (!IsValidPriority(priority)) priority = THREAD_PRIORITY_NORMAL;
    const DWORD id = AllocateThreadId();
    {
        std::lock_guard<std::mutex> lock(end_->mutex);
        end_->priority = priority;
    }
    // The queue exists before the thread runs, so nothing posted after
    // Start returns is lost.
    detail::CreateThreadMessageQueue(id);
    std::shared_ptr<detail::ThreadEndState> end = end_;
    try {
        thread_ = std::thread([end, id, fn = std::move(fn)]() mutable {
            t_threadId = id;
            {
                std::lock_guard<std::mutex> lock(end->mutex);
                end->systemTid = gettid();
                if (end->priority != THREAD_PRIORITY_NORMAL) ApplyPriority(end->systemTid, end->priority);
            }
            DWORD code = fn ? fn() : 0;
            fn = nullptr;  // release what the function holds before the end is seen
            detail::DestroyThreadMessageQueue(id);
            std::lock_guard<std::mutex> lock(end->mutex);
            end->ended = true;
            end->exitCode = code;
            end->NotifyWaitersLocked();
        });
    } catch (const std::system_error&) {
        detail::DestroyThreadMessageQueue(id);
        return false;
    }
    id_ = id;
    return true;
}

bool Thread::IsRunning() const {
    if (id_ == 0) return false;
    std::lock_guard<std::mutex> lock(end_->mutex);
    return !end_->ended;
}

bool Thread::Join(DWORD timeoutMs) {
    if (id_ == 0) return true;
    if (Wait(timeoutMs) != WAIT_OBJECT_0) return false;
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    return true;
}

bool Thread::SetPriority(int priority) {
    if (!IsValidPriority(priority)) return false;
    std::lock_guard<std::mutex> lock(end_->mutex);
    end_->priority = priority;
    if (!end_->ended) ApplyPriority(end_->systemTid, priority);
    return true;
}

int Thread::Priority() const {
    std::lock_guard<std::mutex> lock(end_->mutex);
    return end_->priority;
}

bool Thread::GetExitCode(DWORD* code) const {
    if (id_ == 0 || !code) return false;
    std::lock_guard<std::mutex> lock(end_->mutex);
    *code = end_->exitCode;
    return true;
}

bool Thread::IsValidPriority(int priority) {
    switch (priority) {
        case THREAD_PRIORITY_IDLE:
        case THREAD_PRIORITY_LOWEST:
        case THREAD_PRIORITY_BELOW_NORMAL:
        case THREAD_PRIORITY_NORMAL:
        case THREAD_PRIORITY_ABOVE_NORMAL:
        case THREAD_PRIORITY_HIGHEST:
        case THREAD_PRIORITY_TIME_CRITICAL:
            return true;
        default:
            return false;
    }
}

}  // namespace kdx
