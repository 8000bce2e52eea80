// The live threads: a recording's own live thread refreshes its live
// picture every live period; the one multi-window live thread of the
// process refreshes every live camera recording of a split view. Both tell
// the owner windows with WM_ZVC_NEWFRAME (-1, -1) and skip a tick while a
// camera parameter is being changed (the camera-busy flag).
//
// A camera whose live picture cannot be fetched (it stopped answering; the
// failed update has told its owner) is not given up: its own live thread
// tries it again one retry period after each failure, and the multi-window
// live thread passes it over in its round while a probe tries it on the
// side, so that the cameras that answer keep their live pictures. A camera
// that answers again is refreshed and told about as before.
#include <cmath>

#include "camera_control/camera/camera_control_advanced_retry.h"
#include "platform/clock.h"
#include "platform/thread_messages.h"
#include "recording_container/camera_busy_flag.h"
#include "recording_container/zvc_data.h"
#include "recording_container/zvc_instance_registry.h"
#include "recording_container/zvc_live_probe.h"
#include "recording_container/zvc_sync_settings.h"
#include "recording_container/zvc_worker_threads.h"

namespace {

constexpr DWORD kStartWaitMs = 10000;
constexpr DWORD kStopWaitMs = 20000;
constexpr double kMultiLivePeriodMs = 33.0;

// Set to end the multi-window live thread's waits for a busy camera (the
// end of the program); cleared as the thread starts. One flag, as there is
// one such thread in the process.
std::atomic<bool>& MultiLiveGiveUp() {
    static std::atomic<bool> giveUp{false};
    return giveUp;
}

}  // namespace

int CZvcData::IsMultiLiveThreadRunning() { return ZvcMultiLiveThread().running.load(); }

DWORD CZvcData::LiveThreadProc(CZvcData* self, std::shared_ptr<kdx::Event> started) {
    const int rate = self->GetLiveRate();
    DWORD last = GetTickCount();
    // While the camera does not answer: the tick of the next try.
    bool lost = false;
    DWORD retryAt = 0;
    kdx::zvc::ScopedBusyRetryGiveUp giveUp(self->liveGiveUp_);
    self->liveThreadRunning_.store(1);
    zvc::RunningFlag running(self->liveThreadRunning_);
    started->Set();
    for (;;) {
        MSG msg{};
        if (zvc::TakeThreadMessage(&msg) && msg.message == WM_ZVC_LIVE_STOP) return 0;
        const DWORD now = GetTickCount();
        const DWORD due = lost ? retryAt : last + static_cast<DWORD>(rate);
        if (static_cast<int32_t>(due - now) > 0) {
            zvc::WaitForTick(due);
            continue;
        }
        last = now;
        if (ZvcCameraBusyFlag().load() == 1) continue;
        // The update takes the image lock only to put the new picture in
        // place.
        if (!self->UpdateLiveImage()) {
            lost = true;
            retryAt = GetTickCount() + zvc::kLostCameraRetryMs;
            continue;
        }
        if (lost) {
            lost = false;
            last = GetTickCount();
        }
        // The owner is looked up at each post: another recording's Exit
        // may have renumbered this one.
        if (!self->stopLive_.load()) self->PostToOwner(WM_ZVC_NEWFRAME, static_cast<WPARAM>(-1), -1);
    }
}

int CZvcData::OnLiveThread(int on, int priority) {
    std::atomic<int>& lastPriority = ZvcLastLivePriority();
    if (!on) {
        zvc::StopWorker(liveWorkerThread_.get(), WM_ZVC_LIVE_STOP, liveThreadRunning_, kStopWaitMs);
        return 1;
    }
    if (liveWorkerThread_ && liveThreadRunning_.load()) {
        if (priority != lastPriority.load()) {
            liveWorkerThread_->SetPriority(priority);
            lastPriority.store(priority);
        }
        return 1;
    }
    if (!OnLive(1)) return 0;
    // The camera stays live when the priority is refused.
    if (!kdx::Thread::IsValidPriority(priority)) return 0;
    if (liveWorkerThread_) liveWorkerThread_->Join(INFINITE);  // ended: its flag is clear
    liveGiveUp_.store(false);
    auto started = std::make_shared<kdx::Event>(true, false);
    auto thread = std::make_unique<kdx::Thread>();
    if (!thread->Start([this, started] { return LiveThreadProc(this, started); })) return 0;
    liveWorkerThread_ = std::move(thread);
    started->Wait(kStartWaitMs);
    liveWorkerThread_->SetPriority(priority);
    lastPriority.store(priority);
    return 1;
}

DWORD CZvcData::MultiLiveThreadProc(CZvcData* starter, std::vector<CZvcData*> members,
                                    std::shared_ptr<kdx::Event> started) {
    ZvcSharedThread& slot = ZvcMultiLiveThread();
    double period = kMultiLivePeriodMs;
    for (CZvcData*& m : members) {
        // OnLive changes the picture's geometry under the image lock.
        if (m && !m->OnLive(1)) m = nullptr;
    }
    // One probe for each member that stopped answering; a camera already
    // known lost from an earlier round of the thread is left to its probe
    // from the start, so the thread itself never waits on it.
    std::vector<std::unique_ptr<zvc::LiveProbe>> probes(members.size());
    for (size_t i = 0; i < members.size(); ++i)
        if (members[i] && members[i]->liveLost_.load()) probes[i] = std::make_unique<zvc::LiveProbe>(members[i]);
    DWORD last = GetTickCount();
    kdx::zvc::ScopedBusyRetryGiveUp giveUp(MultiLiveGiveUp());
    slot.running.store(1);
    zvc::RunningFlag running(slot.running);
    started->Set();

    auto stopped = [&members](const MSG& msg) {
        if (msg.message != WM_ZVC_MULTILIVE_STOP) return false;
        for (CZvcData*& m : members) m = nullptr;
        return true;
    };
    for (;;) {
        MSG msg{};
        if (zvc::TakeThreadMessage(&msg) && stopped(msg)) break;
        const DWORD elapsed = GetTickCount() - last;
        // A zoomed view is drawn slower: the last zoomed recording sets the
        // period, which stays when no recording is zoomed any more.
        ZvcInstanceRegistry::Instance().Visit([&](int, const ZvcInstanceRegistry::Entry& e) {
            if (e.container && e.container->GetZoomRate() > 1.0)
                period = kMultiLivePeriodMs * e.container->GetZoomRate();
        });
        if (elapsed < period) {
            zvc::WaitForTick(last + static_cast<DWORD>(std::ceil(period)));
            continue;
        }
        last = last + elapsed;
        if (ZvcCameraBusyFlag().load() == 1) continue;

        bool stop = false;
        for (size_t i = 0; i < members.size() && !stop; ++i) {
            CZvcData* m = members[i];
            if (!m) continue;
            std::unique_ptr<zvc::LiveProbe>& probe = probes[i];
            // A lost camera waits for its probe; one that answered again
            // is refreshed in its place in the round.
            if (probe && !probe->Answered()) continue;
            probe.reset();
            const bool answered = m->UpdateLiveImage() != 0;
            m->liveLost_.store(!answered);
            if (!answered) probe = std::make_unique<zvc::LiveProbe>(m);
            stop = zvc::TakeThreadMessage(&msg) && stopped(msg);
        }
        if (stop) break;
        bool any = false;
        bool starterIn = false;
        for (CZvcData* m : members) {
            any = any || m;
            starterIn = starterIn || m == starter;
        }
        if (!any || !starterIn) break;
        for (size_t i = 0; i < members.size(); ++i) {
            CZvcData* m = members[i];
            if (m && !probes[i] && !m->GetStopLive())
                m->PostToOwner(WM_ZVC_NEWFRAME, static_cast<WPARAM>(-1), -1);
        }
    }
    // A try in progress ends before the thread does: the recordings it
    // holds outlive neither.
    probes.clear();
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.members.clear();
    return 0;
}

int CZvcData::OnMultiLiveThread(int on, int priority) {
    ZvcSharedThread& slot = ZvcMultiLiveThread();
    std::unique_lock<std::mutex> lock(slot.mutex);
    kdx::Thread* current = slot.thread.get();
    if (!on) {
        lock.unlock();
        zvc::StopWorker(current, WM_ZVC_MULTILIVE_STOP, slot.running, kStopWaitMs);
        return 1;
    }
    if (current && slot.running.load()) {
        if (priority != slot.lastPriority.load()) {
            current->SetPriority(priority);
            slot.lastPriority.store(priority);
        }
        return 1;
    }
    if (!kdx::Thread::IsValidPriority(priority)) return 0;
    std::unique_ptr<kdx::Thread> old = std::move(slot.thread);
    lock.unlock();
    if (old) old->Join(INFINITE);  // ended: its flag is clear
    old.reset();

    // Candidates: camera recordings with their image at their own window
    // number; the thread keeps those that go live.
    std::vector<CZvcData*> members;
    ZvcInstanceRegistry::Instance().Visit([&](int i, const ZvcInstanceRegistry::Entry& e) {
        CZvcData* m = e.container;
        members.push_back(e.isCamera && m && m->IsInit() && m->GetWindowNumber() == i ? m : nullptr);
    });
    auto started = std::make_shared<kdx::Event>(true, false);
    auto thread = std::make_unique<kdx::Thread>();
    MultiLiveGiveUp().store(false);
    lock.lock();
    slot.members = members;
    slot.members.push_back(this);
    if (!thread->Start([this, members, started] { return MultiLiveThreadProc(this, members, started); })) {
        slot.members.clear();
        return 0;
    }
    slot.thread = std::move(thread);
    current = slot.thread.get();
    lock.unlock();
    started->Wait(kStartWaitMs);
    current->SetPriority(priority);
    slot.lastPriority.store(priority);
    return 1;
}

void CZvcData::StopLiveThreadsForExit(const std::vector<CZvcData*>& recordings, DWORD waitMs) {
    // Told first, all of them, then waited for together: the time is
    // shared, not spent once per thread.
    std::vector<kdx::Thread*> threads;
    for (CZvcData* r : recordings) {
        if (!r || !r->liveWorkerThread_ || !r->liveThreadRunning_.load()) continue;
        r->liveGiveUp_.store(true);
        PostThreadMessage(r->liveWorkerThread_->Id(), WM_ZVC_LIVE_STOP, 0, 0);
        threads.push_back(r->liveWorkerThread_.get());
    }
    ZvcSharedThread& multi = ZvcMultiLiveThread();
    {
        std::lock_guard<std::mutex> lock(multi.mutex);
        if (multi.thread && multi.running.load()) {
            MultiLiveGiveUp().store(true);
            PostThreadMessage(multi.thread->Id(), WM_ZVC_MULTILIVE_STOP, 0, 0);
            threads.push_back(multi.thread.get());
        }
    }
    const uint64_t deadline = kdx::Clock::Instance().NowMs() + waitMs;
    for (kdx::Thread* thread : threads) {
        const uint64_t now = kdx::Clock::Instance().NowMs();
        if (!thread->Join(now >= deadline ? 0 : static_cast<DWORD>(deadline - now))) return;
    }
}

void CZvcData::StopThreads() {
    StopPlayThread();
    zvc::StopWorker(liveWorkerThread_.get(), WM_ZVC_LIVE_STOP, liveThreadRunning_, kStopWaitMs);
    if (liveWorkerThread_) liveWorkerThread_->Join(INFINITE);
    // The shared threads hold this recording while they run.
    ZvcSharedThread& sync = ZvcSyncPlayThread();
    if (sync.HasMember(this)) {
        kdx::Thread* thread;
        {
            std::lock_guard<std::mutex> lock(sync.mutex);
            thread = sync.thread.get();
        }
        zvc::StopWorker(thread, WM_ZVC_SYNC_PAUSE, sync.running, 2000);
    }
    ZvcSharedThread& multi = ZvcMultiLiveThread();
    if (multi.HasMember(this)) {
        kdx::Thread* thread;
        {
            std::lock_guard<std::mutex> lock(multi.mutex);
            thread = multi.thread.get();
        }
        zvc::StopWorker(thread, WM_ZVC_MULTILIVE_STOP, multi.running, kStopWaitMs);
    }
}

namespace zvc {

LiveProbe::LiveProbe(CZvcData* camera) : camera_(camera), firstTry_(GetTickCount() + kLostCameraRetryMs) {
    // A probe that cannot start leaves the camera lost; the multi-window
    // live thread goes on without it.
    thread_.Start([this] { return Run(); }, THREAD_PRIORITY_BELOW_NORMAL);
}

LiveProbe::~LiveProbe() {
    if (!thread_.IsStarted()) return;
    stopping_.store(true);
    PostThreadMessage(thread_.Id(), WM_ZVC_LIVE_STOP, 0, 0);
    thread_.Join(INFINITE);
}

DWORD LiveProbe::Run() {
    kdx::zvc::ScopedBusyRetryGiveUp giveUp(stopping_);
    DWORD due = firstTry_;
    for (;;) {
        MSG msg{};
        if (TakeThreadMessage(&msg) && msg.message == WM_ZVC_LIVE_STOP) return 0;
        if (static_cast<int32_t>(due - GetTickCount()) > 0) {
            WaitForTick(due);
            continue;
        }
        // A camera parameter is being changed: the try waits for it.
        if (ZvcCameraBusyFlag().load() != 1 && !stopping_.load() && camera_->UpdateLiveImage()) {
            camera_->liveLost_.store(false);
            answered_.store(true);
            return 0;
        }
        due = GetTickCount() + kLostCameraRetryMs;
    }
}

}  // namespace zvc
