// A camera of the multi-window live thread that stopped answering. Each
// try to fetch its live picture may take the camera-control library's whole
// busy wait, so the camera is tried on a thread of its own, one try every
// retry period, while the multi-window live thread goes on refreshing the
// cameras that answer (the thread procedure is in zvc_data_live_threads.cpp).
// Once a try fetched a picture the probe ends and the
// camera takes its place in the live thread's round again.
#pragma once

#include <atomic>

#include "platform/thread.h"
#include "platform/win_types.h"

class CZvcData;

namespace zvc {

// Time between the end of one failed try and the start of the next.
inline constexpr DWORD kLostCameraRetryMs = 1000;

class LiveProbe {
public:
    // Starts trying the camera; the first try comes one retry period after
    // the failure that made it lost.
    explicit LiveProbe(CZvcData* camera);
    // Stops trying: a try in progress gives up its busy wait, and the
    // probe's thread is waited for.
    ~LiveProbe();
    LiveProbe(const LiveProbe&) = delete;
    LiveProbe& operator=(const LiveProbe&) = delete;

    // A try fetched a picture: the camera answers again.
    bool Answered() const { return answered_.load(); }

private:
    DWORD Run();

    CZvcData* camera_;
    // Counted from the failure, not from the start of the probe's thread.
    DWORD firstTry_;
    std::atomic<bool> answered_{false};
    // Set as the probe is stopped: the try in progress gives up.
    std::atomic<bool> stopping_{false};
    kdx::Thread thread_;
};

}  // namespace zvc
