// The play thread of a recording: it moves the play position by the frames
// the elapsed time is worth (so a late tick catches up), shows the frame,
// tells the owner window and wraps or ends at the range ends. Commands
// arrive as thread messages.
#include "platform/clock.h"
#include "recording_container/zvc_data.h"
#include "recording_container/zvc_worker_threads.h"

namespace {

// Shortest tick of a play thread.
constexpr int kMinimumTickMs = 8;
// The wait while the owner asks the threads to hold still.
constexpr DWORD kWaitMessageSleepMs = 100;

enum FrameField : int { kAreaStartField = 4, kAreaEndField = 5, kKeyField = 8 };

}  // namespace

void CZvcData::ApplyFrameField(int field, int frame) {
    if (field == kAreaStartField) SetInnerAreaStartFrame(frame);
    if (field == kAreaEndField) SetInnerAreaEndFrame(frame);
    if (field == kKeyField) SetInnerKeyFrame(frame);
}

int CZvcData::PlayThreadDispatch(CZvcData* self, bool onMonitor) {
    MSG msg{};
    if (!zvc::TakeThreadMessage(&msg)) return 0;
    switch (msg.message) {
    case WM_ZVC_PLAY_STOP: {
        const FRAME_PARAMS f = self->GetInnerFrame();
        self->FillFrame(self->GetAreaPlay() ? f.AreaStart : f.Start, onMonitor);
        Sleep(kWaitMessageSleepMs);
        const FRAME_PARAMS shown = self->GetInnerFrame();
        const auto inner = static_cast<WPARAM>(static_cast<intptr_t>(shown.Current));
        const auto display = static_cast<LPARAM>(self->GetDisplayCurrentFrame(shown, 0));
        self->PostToOwner(WM_ZVC_NEWFRAME, inner, display);
        self->PostToOwner(WM_ZVC_PLAYSTOPPED, inner, display);
        return 1;
    }
    case WM_ZVC_PLAY_PAUSE: {
        const FRAME_PARAMS f = self->GetInnerFrame();
        self->PostToOwner(WM_ZVC_PLAYPAUSED, static_cast<WPARAM>(static_cast<intptr_t>(f.Current)),
                          static_cast<LPARAM>(self->GetDisplayCurrentFrame(f, 0)));
        return 1;
    }
    case WM_ZVC_PLAY_SETPARAM:
        self->StorePlayParam(static_cast<int>(msg.wParam), static_cast<int>(msg.lParam));
        return 0;
    case WM_ZVC_PLAY_SETFRAME:
        self->ApplyFrameField(static_cast<int>(msg.wParam), static_cast<int>(msg.lParam));
        return 0;
    default:
        return 0;
    }
}

DWORD CZvcData::PlayThreadProc(CZvcData* self) {
    const int mode = self->playMode_.load();
    const int direction = mode == ZVC_PLAY_REVERSE || mode == ZVC_PLAY_REVERSE2 ? -1 : 1;
    int64_t position = self->GetInnerCurrentFrame();
    const bool onMonitor = self->GetPlayOnMonitor() != 0;
    DWORD last = GetTickCount() - 16;
    self->waitThreadMessage_.store(0);

    while (PlayThreadDispatch(self, onMonitor) == 0) {
        int period, areaPlay, repeat;
        {
            std::lock_guard<std::mutex> lock(self->movieMutex_);
            period = self->movie_.PlayRate;
            areaPlay = self->movie_.AreaPlay;
            repeat = self->movie_.RepeatPlay;
        }
        const int threshold = period <= kMinimumTickMs ? kMinimumTickMs : period;
        const DWORD now = GetTickCount();
        const DWORD elapsed = now - last;
        if (elapsed < static_cast<DWORD>(threshold)) {
            zvc::WaitForTick(last + static_cast<DWORD>(threshold));
            continue;
        }
        if (self->waitThreadMessage_.load()) {
            Sleep(kWaitMessageSleepMs);
            continue;
        }
        const int64_t steps = zvc::StepsFor(elapsed, period);
        last = now;

        // A frame that cannot be shown is tried again on the next tick.
        const int shown = self->FillFrame(static_cast<int>(position), onMonitor);
        if (!onMonitor && !shown) continue;
        const FRAME_PARAMS f = self->GetInnerFrame();
        if (self->stopLive_.load()) continue;
        // The owner is looked up now: another recording's Exit may have
        // renumbered this one since the thread started.
        self->PostToOwner(WM_ZVC_NEWFRAME, static_cast<WPARAM>(static_cast<intptr_t>(f.Current)),
                          static_cast<LPARAM>(self->GetDisplayCurrentFrame(f, 0)));

        position += steps * direction;
        const int lo = areaPlay ? f.AreaStart : f.Start;
        const int hi = areaPlay ? f.AreaEnd : f.End;
        if (zvc::WrapPosition(&position, lo, hi) && !repeat) break;
    }

    const FRAME_PARAMS f = self->GetInnerFrame();
    self->PostToOwner(WM_ZVC_PLAYPAUSED, static_cast<WPARAM>(static_cast<intptr_t>(f.Current)),
                      static_cast<LPARAM>(self->GetDisplayCurrentFrame(f, 0)));
    self->playMode_.store(ZVC_PLAY_PAUSED);
    return 0;
}
