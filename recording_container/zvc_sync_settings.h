// Process-wide playback state of the recording container library: the
// synchronised-play settings, and the two shared worker threads (the
// synchronised-play thread and the multi-window live thread) with their
// members, running flags and last priorities, plus the last priority given
// to any recording's live thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/thread.h"

class CZvcData;

// Settings of synchronised playback; every value is read and written whole.
struct ZvcSyncPlaySettings {
    std::atomic<int> playMode{0};  // ZvcPlayMode 0, 1 or 6-9
    std::atomic<int> playRate{33};  // ms between frames
    std::atomic<int> skipRate{3};
    std::atomic<int> repeatPlay{1};
    std::atomic<int> areaPlay{1};
    std::atomic<int> playRateMode{0};  // stored for the owner

    static ZvcSyncPlaySettings& Instance();
};

// One process-wide worker thread. Each shared thread has its own slot, so a
// stop reaches the thread it is meant for while the other runs. The mutex
// guards the thread object and the member list; the running flag is set by
// the thread once it runs and cleared on every end.
struct ZvcSharedThread {
    std::mutex mutex;
    std::unique_ptr<kdx::Thread> thread;
    // The recordings the running thread works on (cleared when it ends).
    std::vector<CZvcData*> members;
    std::atomic<int> running{0};
    std::atomic<int> lastPriority{THREAD_PRIORITY_NORMAL};

    bool HasMember(const CZvcData* recording);
    // Id of the thread (0 when none was started).
    DWORD ThreadId();
};

ZvcSharedThread& ZvcSyncPlayThread();
ZvcSharedThread& ZvcMultiLiveThread();
// The last priority given to a live thread (one value for all of them).
std::atomic<int>& ZvcLastLivePriority();
