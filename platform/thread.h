// Worker threads with a 32-bit id, a message queue made before the thread's
// function runs, a recorded priority and a timed join on kdx::Clock.
//
// A Thread is waitable (WaitForSingleObject on it waits for its end). When
// the object is destroyed while its thread still runs, the thread is
// detached and finishes on its own, as closing a thread handle does; it
// keeps its own copy of everything it needs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/sync.h"
#include "platform/win_types.h"

#include "platform/platform_api.h"

KDX_PLATFORM_API_BEGIN

// Thread priorities in the kernel's numbering.
constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

// Exit code of a thread that has not ended yet.
constexpr DWORD STILL_ACTIVE = 259;

// The id of the calling thread: a worker's id, or a process-unique id given
// to any other thread on first use. Never 0.
DWORD GetCurrentThreadId();

namespace kdx {

namespace detail {
class ThreadEndState;
}

class Thread : public Waitable {
public:
    using Function = std::function<DWORD()>;

    Thread();
    ~Thread() override;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts fn on a new thread at the given priority. The thread's id and
    // message queue exist when Start returns, so a message posted at once is
    // kept for the thread's first peek. False when already started or the
    // system refused the thread.
    bool Start(Function fn, int priority = THREAD_PRIORITY_NORMAL);

    bool IsStarted() const { return id_ != 0; }
    // True between Start and the end of fn.
    bool IsRunning() const;
    DWORD Id() const { return id_; }

    // Waits up to timeoutMs (kdx::Clock; INFINITE allowed) for the thread to
    // end. True when it has ended (or was never started).
    bool Join(DWORD timeoutMs);

    // Records the priority and applies it to the system thread as far as the
    // process is allowed to. False for a value outside the seven priorities.
    bool SetPriority(int priority);
    int Priority() const;

    // fn's result once ended, STILL_ACTIVE before. False when not started.
    bool GetExitCode(DWORD* code) const;

    // True for the seven priorities above.
    static bool IsValidPriority(int priority);

private:
    std::shared_ptr<detail::ThreadEndState> end_;
    std::thread thread_;
    DWORD id_ = 0;
};

}  // namespace kdx

KDX_PLATFORM_API_END
