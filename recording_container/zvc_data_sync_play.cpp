// Synchronised playback: every member (a registered recording with sync-play
// membership) shows the frame at the same distance from its own reference
// frame as the recording the command was given to. The settings are
// process-wide; the one synchronised-play thread does the timed stepping.
#include <algorithm>

#include "driver_api/driver_proc.h"
#include "platform/clock.h"
#include "recording_container/camera_kind_rules.h"
#include "recording_container/trigger_search.h"
#include "recording_container/zvc_data.h"
#include "recording_container/zvc_instance_registry.h"
#include "recording_container/zvc_sync_settings.h"
#include "recording_container/zvc_worker_threads.h"

namespace {

// Turns a command on one recording into a pause of the shared thread and then either a new start
// or a one-off move of the members. SyncPlay collects the members and starts the thread with the
// starting recording. The step and go commands each hand MoveMembers a small function that works
// out a member's target frame. Mode, rates and flags live in the shared settings, and a running
// thread gets parameter changes as messages. Commands that play, pause or move are refused while
// the recording they are given to plays on its own.
enum SyncParam : int { kRepeatPlay = 0, kAreaPlay = 1, kPlayRate = 3, kSkipRate = 4 };

// Longest wait, in milliseconds, for the thread to end after a stop or pause was posted to it.
constexpr DWORD kSyncWaitMs = 2000;

ZvcSyncPlaySettings& Settings() { return ZvcSyncPlaySettings::Instance(); }

// Posts a thread message to the running synchronised-play thread.
void PostToSyncThread(UINT message, WPARAM wParam, LPARAM lParam) {
    // With no thread id there is nobody to tell, and the message is dropped.
    if (const DWORD id = ZvcSyncPlayThread().ThreadId()) PostThreadMessage(id, message, wParam, lParam);
}

// The mutex is held only to read the pointer. The ending thread takes the same mutex to empty the
// member list, so a join under the lock would block it until the wait ran out.
void WaitForSyncThread(DWORD waitMs) {
    ZvcSharedThread& slot = ZvcSyncPlayThread();
    kdx::Thread* thread;
    {
        std::lock_guard<std::mutex> lock(slot.mutex);
        thread = slot.thread.get();
    }
    if (thread) thread->Join(waitMs);
}

}  // namespace

int CZvcData::IsSyncPlay() { return ZvcSyncPlayThread().running.load(); }

// The frame that distances are measured from: with Key 120 and Trigger 100 it is 120 when the key
// frame is in use, otherwise 100.
int CZvcData::SyncReference() const {
    const FRAME_PARAMS f = GetInnerFrame();
    return GetUseKeyFrame() ? f.Key : f.Trigger;
}

// Asking for the mode already set succeeds without touching the thread. From the pause onwards the
// process is left in the paused mode if a later check fails.
int CZvcData::SyncPlay(int mode, int skip) {
    if (mode == Settings().playMode.load()) return 1;
    if (IsPlay()) {
        ReportError(ZVC_ERROR_PLAY_STATE);
        return 0;
    }
    if (mode < ZVC_PLAY_SYNC_FORWARD || mode > ZVC_PLAY_SYNC_REVERSE2) return 0;
    // The running thread moves the recordings' current frames, so it is paused before the frame
    // fields are read.
    if (SyncPause() == 0) return 0;
    const FRAME_PARAMS f = GetInnerFrame();
    // The limit applies to the range that is played: an area of one frame is refused even in a
    // long recording.
    if ((GetAreaPlay() ? f.AreaTotal : f.Total) < 2) {
        ReportError(ZVC_ERROR_FEW_FRAMES);
        return 0;
    }
    // A skip of 0 keeps the rate that is set.
    if (skip != 0) SetSyncSkipRate(skip);

    // The members: registered recordings with their image, at their own
    // window number, taking part in synchronised playback.
    std::vector<CZvcData*> members;
    // Each registry entry gets a place in the list, null for one that takes no part; the thread
    // passes over the nulls.
    ZvcInstanceRegistry::Instance().Visit([&](int i, const ZvcInstanceRegistry::Entry& e) {
        CZvcData* m = e.container;
        const bool member = m && m->IsInit() && m->GetWindowNumber() == i && m->GetUseSyncPlay();
        members.push_back(member ? m : nullptr);
    });

    // The old thread is taken out of the slot under the lock but stopped outside it, because it
    // needs this mutex to finish.
    ZvcSharedThread& slot = ZvcSyncPlayThread();
    std::unique_ptr<kdx::Thread> old;
    {
        std::lock_guard<std::mutex> lock(slot.mutex);
        old = std::move(slot.thread);
    }
    // The last thread was told to pause: it is gone before the next starts.
    if (old) zvc::StopWorker(old.get(), WM_ZVC_SYNC_PAUSE, slot.running, kSyncWaitMs);
    old.reset();

    // Stored before the start, since the thread reads the mode once, at its beginning, to find its
    // direction.
    Settings().playMode.store(mode);
    auto thread = std::make_unique<kdx::Thread>();
    {
        // Held over the start, so that a thread that ends at once cannot clear the member list
        // before the slot owns the thread.
        std::lock_guard<std::mutex> lock(slot.mutex);
        slot.members = members;
        // The slot also lists the starter, whose frames lead the playback even when it is no
        // member. The thread's own list goes without this addition.
        slot.members.push_back(this);
        // Running from now on, so a pause right after this call reaches it.
        slot.running.store(1);
        if (!thread->Start([this, members] { return SyncPlayThreadProc(this, members); },
                           THREAD_PRIORITY_BELOW_NORMAL)) {
            // A failed start takes back everything set for it, so that no later command waits for
            // a thread that does not exist.
            slot.running.store(0);
            slot.members.clear();
            Settings().playMode.store(ZVC_PLAY_PAUSED);
            return 0;
        }
        slot.thread = std::move(thread);
    }
    PostToOwner(WM_ZVC_PLAYMODE, static_cast<WPARAM>(mode), 0);
    return 1;
}

// From pause the members are moved to the start right here; during playback the thread does it on
// the stop message. The thread leaves the mode at paused, so another stop takes the first path.
int CZvcData::SyncStop() {
    if (IsPlay()) {
        ReportError(ZVC_ERROR_PLAY_STATE);
        return 0;
    }
    const int mode = Settings().playMode.load();
    if (mode == ZVC_PLAY_STOPPED) return 1;
    if (mode == ZVC_PLAY_PAUSED) return SyncGoStart() > 0 ? 1 : 0;
    PostToSyncThread(WM_ZVC_SYNC_STOP, 0, 0);
    WaitForSyncThread(kSyncWaitMs);
    return 1;
}

// With the thread running, the paused mode is stored by the thread as it ends; otherwise it is
// stored here.
int CZvcData::SyncPause() {
    if (IsPlay()) {
        ReportError(ZVC_ERROR_PLAY_STATE);
        return 0;
    }
    if (IsSyncPlay()) {
        PostToSyncThread(WM_ZVC_SYNC_PAUSE, 0, 0);
        WaitForSyncThread(kSyncWaitMs);
        return 1;
    }
    Settings().playMode.store(ZVC_PLAY_PAUSED);
    return 1;
}

// Pauses synchronised playback, then moves every member in registry order
// to the frame `target` gives it (0: the member stays, -1: the operation
// ends with 0). A member whose frame cannot be shown ends the operation
// with 0; the members before it stay moved.
int CZvcData::MoveMembers(const std::function<int(CZvcData*, int*)>& target) {
    // The thread would overwrite the frames set below if it were still running.
    if (SyncPause() == 0) return 0;
    for (const ZvcInstanceRegistry::Entry& e : ZvcInstanceRegistry::Instance().Snapshot()) {
        CZvcData* m = e.container;
        // The window number is not compared here, as it is in SyncPlay.
        if (!m || !m->IsInit() || !m->GetUseSyncPlay()) continue;
        int frame = 0;
        const int result = target(m, &frame);
        if (result < 0) return 0;
        if (result == 0) continue;
        if (!m->ShowMemberFrame(frame)) return 0;
    }
    ZvcSyncPlaySettings::Instance().playMode.store(ZVC_PLAY_PAUSED);
    return 1;
}

int CZvcData::ShowMemberFrame(int frame) {
    // A member that plays on its own pauses first.
    if (IsPlay()) {
        // Any result of Pause other than 1 is reported as the error code.
        const int paused = Pause();
        if (paused != 1) {
            ReportError(paused);
            return 0;
        }
    }
    return ShowFrame(frame);
}

// Moves by one frame whatever the skip rate. A member at its last frame, or at its area's end if
// it plays its area, stays there, so its distance to the others changes.
int CZvcData::SyncStepFoward() {
    return MoveMembers([](CZvcData* m, int* frame) {
        const FRAME_PARAMS f = m->GetInnerFrame();
        if (f.Current >= (m->GetAreaPlay() ? f.AreaEnd : f.End)) {
            m->ReportError(ZVC_ERROR_FRAME_RANGE);  // the others go on
            return 0;
        }
        *frame = f.Current + 1;
        return 1;
    });
}

int CZvcData::SyncStepBack() {
    return MoveMembers([](CZvcData* m, int* frame) {
        const FRAME_PARAMS f = m->GetInnerFrame();
        if (f.Current <= (m->GetAreaPlay() ? f.AreaStart : f.Start)) {
            m->ReportError(ZVC_ERROR_FRAME_RANGE);
            return 0;
        }
        *frame = f.Current - 1;
        return 1;
    });
}

// The frame is turned into a distance that suits each member: frame 130 with reference 100 gives
// 30, so a member with reference 50 goes to 80, or to 70 if it ends there.
int CZvcData::SyncGoAnyFrame(int frame) {
    const int offset = frame - SyncReference();
    return MoveMembers([offset](CZvcData* m, int* target) {
        // The larger of Start and End is the upper bound because std::clamp needs its bounds in
        // order, even for an empty range.
        const FRAME_PARAMS f = m->GetInnerFrame();
        *target = std::clamp(m->SyncReference() + offset, f.Start, std::max(f.Start, f.End));
        return 1;
    });
}

// With a start of 0 and reference 100 the distance is -100; a member with reference 50 would land
// at -50 and is held at its own first frame.
int CZvcData::SyncGoStart() {
    const FRAME_PARAMS own = GetInnerFrame();
    const int offset = (GetAreaPlay() ? own.AreaStart : own.Start) - SyncReference();
    return MoveMembers([offset](CZvcData* m, int* target) {
        *target = std::max(m->SyncReference() + offset, m->GetInnerStartFrame());
        return 1;
    });
}

// The mirror of SyncGoStart: an end of 200 with reference 100 gives 100, so a member with
// reference 50 goes to 150, or to its last frame if that is earlier.
int CZvcData::SyncGoEnd() {
    const FRAME_PARAMS own = GetInnerFrame();
    const int offset = (GetAreaPlay() ? own.AreaEnd : own.End) - SyncReference();
    return MoveMembers([offset](CZvcData* m, int* target) {
        *target = std::min(m->SyncReference() + offset, m->GetInnerEndFrame());
        return 1;
    });
}

// Uses no common distance: each member goes to its own trigger. For a segmented random recording
// the target depends on the frame it shows now.
int CZvcData::SyncGoTrigger() {
    return MoveMembers([](CZvcData* m, int* target) {
        const FRAME_PARAMS f = m->GetInnerFrame();
        const CAMERAINFOHEADER* h = m->GetCameraInfoHeaderAddress();
        const int n = h->randomFrames;
        // Without segments (N below 1) a random recording goes to its
        // trigger frame like any other.
        if (!zvc::IsRandomTrigger(TriggerCode(h->triggerMode)) || n < 1) {
            *target = f.Trigger;
            return 1;
        }
        *target = static_cast<int>(zvc::NextSegmentStart(f.Current, n, f.Start, f.End));
        return 1;
    });
}

int CZvcData::SyncGoKey() {
    return MoveMembers([](CZvcData* m, int* target) {
        *target = m->GetInnerKeyFrame();
        return 1;
    });
}

int CZvcData::SyncGoEvent() {
    return MoveMembers([](CZvcData* m, int* target) {
        // A member without markers ends the operation, nothing posted.
        return m->NextEventFrame(m->GetInnerFrame(), 1, target) ? 1 : -1;
    });
}

// While the thread runs it stores the value itself when it takes the message, so a getter called
// right after this may still return the old one.
int CZvcData::SetSyncParam(int which, int value) {
    if (IsPlay()) {
        ReportError(ZVC_ERROR_PLAY_STATE);
        return 0;
    }
    if (IsSyncPlay())
        PostToSyncThread(WM_ZVC_SYNC_SETPARAM, static_cast<WPARAM>(which), static_cast<LPARAM>(value));
    else
        StoreSyncParam(which, value);
    return 1;
}

// Called directly when nothing plays, and from the thread's dispatch otherwise. An unknown number
// changes nothing.
void CZvcData::StoreSyncParam(int which, int value) {
    ZvcSyncPlaySettings& s = Settings();
    switch (which) {
    case kRepeatPlay: s.repeatPlay.store(value); break;
    case kAreaPlay: s.areaPlay.store(value); break;
    case kPlayRate: s.playRate.store(value); break;
    case kSkipRate: s.skipRate.store(value); break;
    default: break;
    }
}

int CZvcData::SetSyncRepeatPlay(int on) { return SetSyncParam(kRepeatPlay, on); }
int CZvcData::SetSyncAreaPlay(int on) { return SetSyncParam(kAreaPlay, on); }
int CZvcData::SetSyncPlayRate(int ms) { return SetSyncParam(kPlayRate, ms); }
int CZvcData::SetSyncSkipRate(int skip) { return SetSyncParam(kSkipRate, skip); }
// Stored at once, also during playback; a running thread keeps the direction it started with.
void CZvcData::SetSyncPlayMode(int mode) { Settings().playMode.store(mode); }
void CZvcData::SetSyncPlayRateMode(int mode) { Settings().playRateMode.store(mode); }
int CZvcData::GetSyncPlayMode() { return Settings().playMode.load(); }
int CZvcData::GetSyncPlayRate() { return Settings().playRate.load(); }
int CZvcData::GetSyncSkipRate() { return Settings().skipRate.load(); }
int CZvcData::GetSyncAreaPlay() { return Settings().areaPlay.load(); }
int CZvcData::GetSyncRepeatPlay() { return Settings().repeatPlay.load(); }
int CZvcData::GetSyncPlayRateMode() { return Settings().playRateMode.load(); }
