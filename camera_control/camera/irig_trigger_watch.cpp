// The IRIG trigger-watch thread of the process and its start and stop.
#include "camera_control/camera/irig_trigger_watch.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "camera_control/camera/camera_control.h"
#include "camera_control/camera/iriglib.h"
#include "platform/thread.h"
#include "platform/thread_messages.h"

namespace {

// The one watch of the process: the held thread and whether its loop runs.
struct TriggerWatch {
    std::mutex mutex;                   // guards thread
    std::unique_ptr<kdx::Thread> thread;
    std::atomic<DWORD> threadId{0};
    std::atomic<int> running{0};
    // Set by a stop so that a watch still running after its stop leaves the
    // camera alone (the camera may be on its way out).
    std::atomic<bool> stopRequested{false};
};

TriggerWatch& Watch() {
    static TriggerWatch watch;
    return watch;
}

}  // namespace

namespace kdx::zvc {

int IrigTriggerThreadProc(CCameraControl* camera) {
    TriggerWatch& watch = Watch();
    if (camera == nullptr || watch.running.load() || !IrigBoardFlag()) return -1;
    int expected = 0;
    if (!watch.running.compare_exchange_strong(expected, 1)) return -1;

    for (;;) {
        if (IRIGlibWaitTriggerEvent(kIrigTriggerWaitMs) != 0) break;
        int eventFlag = 0;
        if (IRIGlibGetEventFlag(&eventFlag) != 0) break;

        MSG msg{};
        if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            if (msg.message == kIrigWatchStopMessage) break;
        }

        if (watch.stopRequested.load()) break;
        int recording = 0;
        camera->IsRecord(recording);
        if (eventFlag != 0 && recording != 0) break;
    }
    watch.running.store(0);
    return 0;
}

bool IrigTriggerWatchHeld() {
    TriggerWatch& watch = Watch();
    std::lock_guard<std::mutex> lock(watch.mutex);
    return watch.thread != nullptr;
}

bool IrigTriggerWatchRunning() { return Watch().running.load() != 0; }

DWORD IrigTriggerWatchThreadId() { return Watch().threadId.load(); }

}  // namespace kdx::zvc

int ControlIrigTriggerThread(int start, CCameraControl* camera) {
    if (camera == nullptr || !kdx::zvc::IrigBoardFlag()) return 0;
    TriggerWatch& watch = Watch();
    std::unique_lock<std::mutex> lock(watch.mutex);

    if (start != 0) {
        if (watch.thread != nullptr) return 1;
        watch.stopRequested.store(false);
        auto thread = std::make_unique<kdx::Thread>();
        const bool started = thread->Start([camera]() -> DWORD {
            return static_cast<DWORD>(kdx::zvc::IrigTriggerThreadProc(camera));
        });
        if (!started) return 1;
        thread->SetPriority(THREAD_PRIORITY_NORMAL);
        watch.threadId.store(thread->Id());
        watch.thread = std::move(thread);
        return 1;
    }

    if (watch.thread == nullptr) return 1;
    std::unique_ptr<kdx::Thread> thread = std::move(watch.thread);
    watch.threadId.store(0);
    watch.stopRequested.store(true);
    lock.unlock();
    PostThreadMessage(thread->Id(), kdx::zvc::kIrigWatchStopMessage, 0, 0);
    // A watch that does not end in time is let go: the handle is given up
    // all the same and the thread finishes on its own.
    thread->Join(kdx::zvc::kIrigWatchStopWaitMs);
    return 1;
}
