// The synchronised-play thread: one for the process. Each tick it moves a
// common position by the frames the elapsed time is worth and shows every
// member the frame at the same distance from its own reference frame.
#include <cmath>

#include "platform/clock.h"
#include "platform/thread_messages.h"
#include "recording_container/zvc_data.h"
#include "recording_container/zvc_instance_registry.h"
#include "recording_container/zvc_sync_settings.h"
#include "recording_container/zvc_worker_threads.h"

namespace {

// Runs timed passes over the played range: each tick takes one command, waits until the period is
// over, fills the members' frames, posts the news to their owners and then advances the position.
// A stop or pause finishes the members in the working list by setting them to null, which makes
// the rest of the tick pass over them. The full member list stays untouched for repeats and for
// the closing messages. The running flag falls last, after the settings and the slot are in order.
constexpr int kMinimumTickMs = 33;
constexpr int kLongestPeriodMs = 1000;
constexpr DWORD kWaitMessageSleepMs = 100;

}  // namespace

// Carries the inner frame number in wParam and the displayed one in lParam. The cast through
// intptr_t keeps the sign of a negative frame.
void CZvcData::PostFrameMessage(UINT message) const {
    const FRAME_PARAMS f = GetInnerFrame();
    PostToOwner(message, static_cast<WPARAM>(static_cast<intptr_t>(f.Current)),
                static_cast<LPARAM>(GetDisplayCurrentFrame(f, 0)));
}

// Takes at most one message. Returns 1 when a stop or pause has finished the members, 0 when
// playback goes on.
int CZvcData::SyncPlayThreadDispatch(CZvcData* target, std::vector<CZvcData*>& working) {
    MSG msg{};
    if (!zvc::TakeThreadMessage(&msg)) return 0;
    ZvcSyncPlaySettings& settings = ZvcSyncPlaySettings::Instance();
    switch (msg.message) {
    case WM_ZVC_SYNC_STOP: {
        // The process-wide area setting decides here, not the member's own.
        const bool area = settings.areaPlay.load() != 0;
        for (CZvcData* m : working) {
            if (!m) continue;
            const FRAME_PARAMS f = m->GetInnerFrame();
            m->FillFrame(area ? f.AreaStart : f.Start, m->GetPlayOnMonitor() != 0);
        }
        Sleep(kWaitMessageSleepMs);
        for (CZvcData*& m : working) {
            if (!m) continue;
            m->PostFrameMessage(WM_ZVC_NEWFRAME);
            m->PostFrameMessage(WM_ZVC_PLAYSTOPPED);
            m->playMode_.store(ZVC_PLAY_STOPPED);
            m = nullptr;  // done with this member
        }
        return 1;
    }
    case WM_ZVC_SYNC_PAUSE:
        for (CZvcData*& m : working) {
            if (!m) continue;
            m->PostFrameMessage(WM_ZVC_PLAYPAUSED);
            m->playMode_.store(ZVC_PLAY_PAUSED);
            m = nullptr;
        }
        return 1;
    case WM_ZVC_SYNC_SETPARAM:
        StoreSyncParam(static_cast<int>(msg.wParam), static_cast<int>(msg.lParam));
        return 0;
    case WM_ZVC_SYNC_SETFRAME:
        target->ApplyFrameField(static_cast<int>(msg.wParam), static_cast<int>(msg.lParam));
        return 0;
    default:
        return 0;
    }
}

DWORD CZvcData::SyncPlayThreadProc(CZvcData* starter, std::vector<CZvcData*> members) {
    ZvcSyncPlaySettings& settings = ZvcSyncPlaySettings::Instance();
    ZvcSharedThread& slot = ZvcSyncPlayThread();
    // Mode, starting frame, range and references are read once; later changes to them do not reach
    // this playback.
    const int mode = settings.playMode.load();
    const int direction = mode == ZVC_PLAY_SYNC_REVERSE || mode == ZVC_PLAY_SYNC_REVERSE2 ? -1 : 1;
    const FRAME_PARAMS own = starter->GetInnerFrame();
    int64_t position = own.Current;
    const int reference = starter->SyncReference();
    std::vector<int> references(members.size());
    std::vector<int> onMonitor(members.size());
    for (size_t i = 0; i < members.size(); ++i) {
        if (!members[i]) continue;
        references[i] = members[i]->SyncReference();
        onMonitor[i] = members[i]->GetPlayOnMonitor();
    }
    // Dated back by one shortest tick, so at rates up to 33 ms the first frame is shown without a
    // wait.
    DWORD last = GetTickCount() - kMinimumTickMs;
    slot.running.store(1);

    bool commanded = false;
    for (;;) {
        // A fresh copy for each pass, since a command empties the working list.
        std::vector<CZvcData*> working = members;
        for (;;) {
            if (SyncPlayThreadDispatch(starter, working)) {
                commanded = true;
                break;
            }
            const DWORD now = GetTickCount();
            // Unsigned subtraction stays right when the tick count wraps to zero.
            const DWORD elapsed = now - last;
            const int rate = settings.playRate.load();
            // A zoomed view is drawn slower: the period grows with the zoom.
            double period = rate;
            bool waitMessage = false;
            // Looks at all registered recordings, members or not. Rate 50 at zoom 2 gives a period
            // of 100; rate 400 at zoom 4 would give 1600 and is cut to 1000.
            ZvcInstanceRegistry::Instance().Visit([&](int, const ZvcInstanceRegistry::Entry& e) {
                if (!e.container) return;
                const double zoom = e.container->GetZoomRate();
                if (zoom > 1.0) period = zoom * rate >= kLongestPeriodMs ? kLongestPeriodMs : zoom * rate;
                if (e.container->GetWaitThreadMessage()) waitMessage = true;
            });
            const double threshold = period <= kMinimumTickMs ? kMinimumTickMs : period;
            if (elapsed < threshold) {
                // Rounded up so that the wait does not end short of a fractional threshold: 62.5
                // waits for 63.
                zvc::WaitForTick(last + static_cast<DWORD>(std::ceil(threshold)));
                continue;
            }
            // The starter's owner has not drawn the last frame yet: wait
            // until it clears the lock, or until a command comes.
            if (starter->IsLocked()) {
                const kdx::Waitable* cleared[] = {&starter->bufferLocked_.Cleared()};
                // Input wakes the wait too, so a pause is still taken at the top of the loop. The
                // time spent here stays in the next elapsed value, as last is not moved.
                MsgWaitForMultipleObjects(1, cleared, FALSE, INFINITE, QS_ALLINPUT);
                continue;
            }
            if (waitMessage) {
                Sleep(kWaitMessageSleepMs);
                continue;
            }
            // Worked out from the set rate, not the period stretched by zoom, so a zoomed view is
            // drawn less often without slowing the recording.
            const int64_t steps = zvc::StepsFor(elapsed, rate);
            last = last + elapsed;

            for (size_t i = 0; i < working.size(); ++i) {
                CZvcData* m = working[i];
                if (!m) continue;
                // A member whose recording has no frame at this distance
                // keeps its last frame.
                const int64_t frame = references[i] - reference + position;
                // With starter reference 100, position 110 and member reference 50, the member's
                // frame is 60. Its range is read anew at each tick.
                const FRAME_PARAMS f = m->GetInnerFrame();
                if (frame >= f.Start && frame <= f.End) m->FillFrame(static_cast<int>(frame), onMonitor[i] != 0);
                // A stop or pause seen here has done its work on the
                // members; the thread ends after this tick.
                if (SyncPlayThreadDispatch(m, working)) commanded = true;
            }
            // Posted only after all members are filled, so that their owners draw the same moment.
            for (CZvcData* m : working)
                if (m && !m->GetStopLive()) m->PostFrameMessage(WM_ZVC_NEWFRAME);
            if (commanded) break;

            position += steps * direction;
            const bool area = settings.areaPlay.load() != 0;
            const int lo = area ? own.AreaStart : own.Start;
            const int hi = area ? own.AreaEnd : own.End;
            // A true result ends the pass; with repeat on, the next pass goes on from the position
            // left here.
            if (zvc::WrapPosition(&position, lo, hi)) break;
        }
        if (commanded || !settings.repeatPlay.load()) break;
    }

    // Goes through the full list, because a command has emptied the working one; after a stop the
    // owners get this message as well.
    for (CZvcData* m : members)
        if (m) m->PostFrameMessage(WM_ZVC_PLAYPAUSED);
    settings.playMode.store(ZVC_PLAY_PAUSED);
    {
        std::lock_guard<std::mutex> lock(slot.mutex);
        slot.members.clear();
    }
    // Cleared last: whoever sees the flag down finds the mode paused and the member list empty.
    slot.running.store(0);
    return 0;
}
