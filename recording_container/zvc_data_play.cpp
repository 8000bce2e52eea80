// Playback of one recording in its owner window: play, pause, stop, the
// steps and go-tos (each pauses first and ends showing the frame with
// WM_ZVC_PLAYPAUSED), and the play-record settings, which a running play
// thread receives as thread messages.
#include <cstdlib>

#include "driver_api/driver_proc.h"
#include "platform/clock.h"
#include "recording_container/camera_kind_rules.h"
#include "recording_container/trigger_search.h"
#include "recording_container/zvc_data.h"
#include "recording_container/zvc_worker_threads.h"

namespace {

// Fields of the play record a play thread takes by WM_ZVC_PLAY_SETPARAM.
enum PlayParam : int { kRepeatPlay = 0, kAreaPlay = 1, kPlayRate = 3, kSkipRate = 4 };

// Pause uses this both as the limit of one join and as the bound of its whole loop; StopPlayThread
// uses it only to space its repeated requests.
constexpr DWORD kPauseWaitMs = 5000;
constexpr DWORD kStopWaitMs = 2000;

}  // namespace

// The image lock is held for the whole load, so the picture is not replaced while another holder
// of the lock reads it. Returns 0 when the frame could not be set.
int CZvcData::FillFrame(int frame, bool onMonitor) {
    auto lock = LockImage();
    return onMonitor ? SetFrame(frame) : SetDisplayImageData(frame);
}

// Last step of the steps and go-tos, which call Pause first. A failed load posts WM_ZVC_ERROR with
// the stored code and leaves the play mode as it was; only a shown frame ends in ZVC_PLAY_PAUSED.
int CZvcData::ShowFrame(int frame) {
    if (!FillFrame(frame, false)) {
        const int code = errorCode_.load();
        PostToOwner(WM_ZVC_ERROR, static_cast<WPARAM>(static_cast<intptr_t>(code)), 0);
        return 0;
    }
    const FRAME_PARAMS f = GetInnerFrame();
    PostToOwner(WM_ZVC_PLAYPAUSED, static_cast<WPARAM>(static_cast<intptr_t>(f.Current)),
                static_cast<LPARAM>(GetDisplayCurrentFrame(f, 0)));
    playMode_.store(ZVC_PLAY_PAUSED);
    return 1;
}

// Blocks until the thread has ended, with no overall time limit. The request is posted again on
// each round, because a message posted before the thread has a queue is lost.
void CZvcData::StopPlayThread() {
    if (!workerThread_) return;
    while (workerThread_->IsRunning()) {
        PostThreadMessage(workerThread_->Id(), WM_ZVC_PLAY_PAUSE, 0, 0);
        workerThread_->Join(kPauseWaitMs);
    }
    workerThread_.reset();
}

// Returns 1 once paused, or ZVC_ERROR_TIMEOUT, which is why callers test for 1 rather than for
// non-zero. A stopped recording becomes paused at once, without a message to the owner.
int CZvcData::Pause() {
    const int mode = playMode_.load();
    if (mode == ZVC_PLAY_STOPPED || mode == ZVC_PLAY_PAUSED) {
        playMode_.store(ZVC_PLAY_PAUSED);
        return 1;
    }
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps to 0. The time is checked only
    // between joins, so a join begun late can run past the limit.
    while (GetTickCount() - start < kPauseWaitMs + 1) {
        if (IsPlay() && workerThread_ && workerThread_->IsRunning()) {
            PostThreadMessage(workerThread_->Id(), WM_ZVC_PLAY_PAUSE, 0, 0);
            workerThread_->Join(kPauseWaitMs);
        } else if (playMode_.load() != ZVC_PLAY_PAUSED) {
            Sleep(1);  // no thread to ask: the time-out decides
        }
        // The play thread stores this mode as its last act, after posting its final position. It
        // may still be returning at that moment, so Play calls StopPlayThread before it replaces
        // the thread object.
        if (playMode_.load() == ZVC_PLAY_PAUSED) return 1;
    }
    return ZVC_ERROR_TIMEOUT;
}

int CZvcData::Play(int mode, int skip) {
    // Asking for the mode already playing is a success and leaves the running thread, and any new
    // skip rate, alone.
    if (mode == playMode_.load()) return 1;
    if (IsSyncPlay() || mode < ZVC_PLAY_FORWARD || mode > ZVC_PLAY_REVERSE2) {
        ReportError(ZVC_ERROR_PLAY_STATE);
        return 0;
    }
    const FRAME_PARAMS f = GetInnerFrame();
    // Playing needs two frames in the range used: an area of one frame is refused even when the
    // recording holds a thousand.
    if ((GetAreaPlay() ? f.AreaTotal : f.Total) < 2) {
        ReportError(ZVC_ERROR_FEW_FRAMES);
        return 0;
    }
    const int paused = Pause();
    if (paused != 1) return paused;
    if (skip != 0) SetSkipRate(skip);

    // The last play thread has been told to end; it is gone before the next.
    StopPlayThread();
    // Stored before the thread starts, because PlayThreadProc reads its direction from it once, at
    // the top.
    playMode_.store(mode);
    auto thread = std::make_unique<kdx::Thread>();
    if (!thread->Start([this] { return PlayThreadProc(this); }, THREAD_PRIORITY_BELOW_NORMAL)) {
        // Without this the mode would claim a play that has no thread, and the next Pause would
        // wait for its time-out.
        playMode_.store(ZVC_PLAY_PAUSED);
        return 0;
    }
    workerThread_ = std::move(thread);
    PostToOwner(WM_ZVC_PLAYMODE, static_cast<WPARAM>(mode), 0);
    return 1;
}

// From pause the start frame is shown here and the mode stays paused; a time-out from GoStart is
// reported as 0. During play the thread does the work, and 1 is returned whether or not it ended
// within the wait.
int CZvcData::Stop() {
    if (IsSyncPlay()) {
        ReportError(ZVC_ERROR_PLAY_STATE);
        return 0;
    }
    const int mode = playMode_.load();
    if (mode == ZVC_PLAY_STOPPED) return 1;
    if (mode == ZVC_PLAY_PAUSED) return GoStart() == 1 ? 1 : 0;
    if (!IsPlay()) return 1;
    // The thread shows the start frame and reports the stop.
    zvc::PostAndWait(workerThread_.get(), WM_ZVC_PLAY_STOP, kStopWaitMs);
    return 1;
}

int CZvcData::StepFoward() {
    const int paused = Pause();
    if (paused != 1) return paused;
    const FRAME_PARAMS f = GetInnerFrame();
    // With area play on, the area end is the limit: in an area of 10 to 20, a step from 20 is
    // refused even if the recording runs to 100.
    if (f.Current >= (GetAreaPlay() ? f.AreaEnd : f.End)) {
        ReportError(ZVC_ERROR_FRAME_RANGE);
        return 0;
    }
    return ShowFrame(f.Current + 1);
}

int CZvcData::StepBack() {
    const int paused = Pause();
    if (paused != 1) return paused;
    const FRAME_PARAMS f = GetInnerFrame();
    if (f.Current <= (GetAreaPlay() ? f.AreaStart : f.Start)) {
        ReportError(ZVC_ERROR_FRAME_RANGE);
        return 0;
    }
    return ShowFrame(f.Current - 1);
}

// Checked against the whole recording, not the play area, so a frame outside the area can be
// shown.
int CZvcData::GoAnyFrame(int frame) {
    const int paused = Pause();
    if (paused != 1) return paused;
    const FRAME_PARAMS f = GetInnerFrame();
    if (frame < f.Start || frame > f.End) {
        ReportError(ZVC_ERROR_FRAME_RANGE);
        return 0;
    }
    return ShowFrame(frame);
}

int CZvcData::GoStart() {
    const int paused = Pause();
    if (paused != 1) return paused;
    const FRAME_PARAMS f = GetInnerFrame();
    return ShowFrame(GetAreaPlay() ? f.AreaStart : f.Start);
}

int CZvcData::GoEnd() {
    const int paused = Pause();
    if (paused != 1) return paused;
    const FRAME_PARAMS f = GetInnerFrame();
    return ShowFrame(GetAreaPlay() ? f.AreaEnd : f.End);
}

int CZvcData::GoKey() {
    const int paused = Pause();
    if (paused != 1) return paused;
    return ShowFrame(GetInnerKeyFrame());
}

// Picks the target in camera frames according to the trigger mode, then converts it to a stored
// frame. Modes without segments or stages go to the trigger frame itself.
int CZvcData::GoTrigger() {
    const int paused = Pause();
    if (paused != 1) return paused;
    // Camera frames: a stored frame i stands for camera frames from i x skip.
    const FRAME_PARAMS f = GetInnerFrame();
    const int64_t s = EffectiveSkipRate();
    const int64_t p = s * f.Current;
    const int64_t n = header_.randomFrames;
    const int64_t m = header_.randomMFrames2;
    const int64_t t = f.Trigger;
    const int code = TriggerCode(header_.triggerMode);

    int64_t target = t;
    // With segments of at most one frame, the next camera frame is the next trigger.
    if ((code == TRIGGER_RANDOM || code == TRIGGER_RANDOM_RESET) && n <= 1) {
        target = p + 1;
    } else if (zvc::IsRandomTrigger(code) && n >= 1) {
        // RandomC and RandomM with N below 1 have no segments: the trigger
        // frame (a series in steps of N would never reach the target).
        int64_t from = p + 1;
        // The search starts half a segment on for the centre mode and M frames on for the manual
        // one: at p = 40 with n = 10, centre starts from 45.
        if (code == TRIGGER_RANDOM_CENTER) from = p + n / 2;
        if (code == TRIGGER_RANDOM_MANUAL) from = p + m;
        target = zvc::RandomSeriesTarget(code, from, t, n, m, s * f.Start, s * f.End);
    } else if (zvc::IsTwoStageTrigger(code)) {
        target = zvc::TwoStageTarget(p, t, header_.twoStageLtoH, header_.twoStageHtoL, s * f.Total, false);
    }

    // Back to a stored frame of a recording saved with a step.
    const int64_t step = header_.saveStep;
    // Rounds up to the next stored frame: with step 10, target 25 gives q = 2 and remainder 5, so
    // frame 3. A target below one step stays at 0.
    if (step > 1) {
        const int64_t q = target / step;
        target = q + (q > 0 && target % step != 0 ? 1 : 0);
    }
    return ShowFrame(static_cast<int>(target));
}

// Chooses the nearest marker after the current frame, else the smallest one to wrap to. At frame
// 50, markers at 20, 80 and 60 move c from 20 to 80 to 60; markers at 40 and 20 give 20. Returns
// false, with target untouched, when there is no non-zero marker.
bool CZvcData::NextEventFrame(const FRAME_PARAMS& f, int skip, int* target) const {
    const int count = header_.eventMarkerCount;
    if (count < 1) return false;
    const int used = count > kCihMaxEventMarkers ? kCihMaxEventMarkers : count;
    const int divisor = skip < 1 ? 1 : skip;
    const int x = f.Current;
    bool found = false;
    int c = 0;
    for (int i = 0; i < used; ++i) {
        const int e = header_.eventFrames[i];
        if (e == 0) continue;
        // A marker counts frames from the trigger, without a frame 0.
        const int frame = (e + f.Trigger) / divisor - (e >= 1 ? 1 : 0);
        // The first marker is taken unchecked; with trigger 100 and skip 1, marker 1 gives frame
        // 100 and marker -1 gives 99. If it lies outside the range, the first later marker inside
        // replaces it.
        if (!found) {
            c = frame;
            found = true;
            continue;
        }
        if (frame < f.Start || frame > f.End) continue;
        const bool cOutside = c < f.Start || c > f.End;
        if (frame > x && c >= x && frame < c)
            c = frame;  // the nearest marker after the current frame
        else if (frame < x && c <= x && frame < c)
            c = frame;  // the smallest marker, to wrap to the first
        else if ((frame > x && c <= x) || cOutside)
            c = frame;
    }
    if (!found) return false;
    *target = c;
    return true;
}

int CZvcData::GoEvent() {
    const int paused = Pause();
    if (paused != 1) return paused;
    int target = 0;
    if (!NextEventFrame(GetInnerFrame(), EffectiveSkipRate(), &target)) return 0;
    return ShowFrame(target);
}

// Runs on the play thread for posted settings and on the caller's thread otherwise. The lock lets
// the play loop read its settings as one consistent set on each tick.
void CZvcData::StorePlayParam(int which, int value) {
    std::lock_guard<std::mutex> lock(movieMutex_);
    switch (which) {
    case kRepeatPlay: movie_.RepeatPlay = value; break;
    case kAreaPlay: movie_.AreaPlay = value; break;
    case kPlayRate: movie_.PlayRate = value; break;
    case kSkipRate: movie_.SkipRate = value; break;
    default: break;
    }
}

// During play the value is only posted, so a getter called straight afterwards may still return
// the old one until the thread takes the message.
int CZvcData::SetPlayParam(int which, int value) {
    if (IsPlay() && workerThread_ && workerThread_->IsRunning()) {
        PostThreadMessage(workerThread_->Id(), WM_ZVC_PLAY_SETPARAM, static_cast<WPARAM>(which),
                          static_cast<LPARAM>(value));
    } else {
        StorePlayParam(which, value);
    }
    return 1;
}

int CZvcData::SetRepeatPlay(int on) { return SetPlayParam(kRepeatPlay, on); }
int CZvcData::SetAreaPlay(int on) { return SetPlayParam(kAreaPlay, on); }
int CZvcData::SetPlayRate(int ms) { return SetPlayParam(kPlayRate, ms); }
int CZvcData::SetSkipRate(int skip) { return SetPlayParam(kSkipRate, skip); }

// The area changes only after a successful pause; on a time-out the old start stays and the error
// code is returned.
int CZvcData::SetAreaStart(int frame) {
    const int paused = Pause();
    if (paused != 1) return paused;
    SetInnerAreaStartFrame(frame);
    return 1;
}

int CZvcData::SetAreaEnd(int frame) {
    const int paused = Pause();
    if (paused != 1) return paused;
    SetInnerAreaEndFrame(frame);
    return 1;
}

int CZvcData::SetKey(int frame) {
    const int paused = Pause();
    if (paused != 1) return paused;
    // Also the current partition's key.
    SetInnerKeyFrame(frame);
    return 1;
}

// Stored directly even during play, since the play loop does not read this field.
void CZvcData::SetPlayRateMode(int mode) {
    std::lock_guard<std::mutex> lock(movieMutex_);
    movie_.PlayRateMode = mode;
}

int CZvcData::GetPlayRate() const {
    std::lock_guard<std::mutex> lock(movieMutex_);
    return movie_.PlayRate;
}

// Takes movieMutex_ itself, and a std::mutex cannot be locked twice by one thread, so callers must
// not already hold it.
int CZvcData::GetAreaPlay() const {
    std::lock_guard<std::mutex> lock(movieMutex_);
    return movie_.AreaPlay;
}

int CZvcData::GetRepeatPlay() const {
    std::lock_guard<std::mutex> lock(movieMutex_);
    return movie_.RepeatPlay;
}

int CZvcData::GetPlayRateMode() const {
    std::lock_guard<std::mutex> lock(movieMutex_);
    return movie_.PlayRateMode;
}

void CZvcData::SetUseSyncPlay(int on) {
    std::lock_guard<std::mutex> lock(movieMutex_);
    movie_.SyncPlay = on;
}
