// The Camera page's recording run over every camera of the camera window
// (all-camera display): the cameras are armed, started and triggered one
// after another in camera order within one press or one timer tick, and
// must all share one trigger mode.
#include <algorithm>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_page_logic.h"
#include "viewer/camera/partition_count.h"
#include "viewer/shell/kdx_settings.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

using namespace page_id;

namespace {
constexpr int kModeRecording = 4;
// The partition count the smallest count starts from.
constexpr int kMaxPartitions = 128;
}  // namespace

// Returns 1 when the run is armed or already recording. After a return of 0 the caller has to run
// StopRecordAll, which releases the cameras that got as far as being armed.
int CameraPageLogic::StartRecordAll() {
    CKDXCameraFrame* f = Frame();
    if (!f || f->IsBusy()) return 0;
    host_.SetRecordMark(1);
    // Slot 0 belongs to the one-camera run: at most 99 cameras have slots.
    cameraCount_ = std::clamp(host_.GetCameraCount(), 0, CameraSlotState::kSlots - 1);
    EnableControls();
    // Cleared before the first return that can follow, because StopRecordAll picks its cameras by
    // the armed flags.
    slots_.Clear();
    CZvcDataFromCamera* first = host_.GetCamera(1);
    if (!first) return 0;
    // The multi-camera live thread is controlled through camera 1 for the whole window.
    if (first->IsMultiLiveThread()) first->OnMultiLiveThread(1, -1);
    f->SetBusy(1);
    const KdxSettings s = host_.GetSettings();
    signalOfTriggerWaiting_ = s.SignalOfTriggerWaiting;
    triggerWaitingZoomRate_ = s.SignalOfTriggerWaitingZoomRate;

    // This pass only reads the modes, so a mismatch is found before any camera has been armed.
    for (int i = 1; i <= cameraCount_; ++i) {
        CZvcDataFromCamera* c = host_.GetCamera(i);
        if (!c) return 0;
        const int mode = c->GetTriggerMode();
        // Camera 1 sets the mode to compare with; at that point triggerMode_ still holds the value
        // from an earlier run.
        if (i > 1 && mode != triggerMode_) {
            timers_.KillTimer(kArmTimer);
            slots_.armedCount = 0;
            Message("Trigger mode error!\nCan't start recording.", MB_ICONEXCLAMATION);
            return 0;
        }
        triggerMode_ = mode;
    }

    if (s.DirectStart && IsDirectStartMode(triggerMode_)) {
        DrawEndless();
        for (int i = 1; i <= cameraCount_; ++i) {
            CZvcDataFromCamera* c = host_.GetCamera(i);
            if (!c || !c->OnRecordReady(1)) continue;
            const size_t k = static_cast<size_t>(i);
            slots_.cameraNo[k] = i;
            slots_.armed[k] = 1;
            slots_.started[k] = slots_.ended[k] = slots_.randomDone[k] = 0;
            DrawRecDone();
            slots_.recDoneShown[k] = 1;
            // A camera that refuses to record stays armed but is not counted. If one of three
            // refuses, armedCount is 2 and the run ends after two cameras have finished.
            if (!c->OnRecord(1)) continue;
            if (!WaitForRecord(c)) return 0;
            slots_.started[k] = 1;
            ++slots_.armedCount;
            ++slots_.startedCount;
        }
        // Done once after the last camera, so the board starts a single time however many cameras
        // record.
        BoardPrepare();
        BoardStart();
        if (slots_.startedCount == 0) return 0;
        StartTimer(kRecordingTimer, 100);
        OpenWindow();
        return 1;
    }
    StartTimer(kArmTimer, 100);
    BoardPrepare();
    return 1;
}

// One pass arms every camera that is live and accepts record ready. The others are left out of the
// run and not tried again, unlike in the one-camera run, because the timer is killed after the
// pass.
void CameraPageLogic::OnRecordReadyTimerAll() {
    CKDXCameraFrame* f = Frame();
    if (!f || !f->IsBusy()) return;
    for (int i = 1; i <= cameraCount_; ++i) {
        CZvcDataFromCamera* c = host_.GetCamera(i);
        if (!c) return;  // timer 1 goes on
        if (!c->IsLive() || !c->OnRecordReady(1)) continue;
        const size_t k = static_cast<size_t>(i);
        slots_.cameraNo[k] = i;
        // Set before the mode check, so that after a mismatch StopRecordAll releases this camera
        // as well.
        slots_.armed[k] = 1;
        slots_.started[k] = slots_.ended[k] = slots_.randomDone[k] = slots_.recDoneShown[k] = 0;
        const int mode = c->GetTriggerMode();
        // The first armed camera sets the mode. A mismatch zeroes the count, which leads to
        // StopRecordAll below.
        if (slots_.armedCount > 0 && mode != triggerMode_) {
            timers_.KillTimer(kArmTimer);
            slots_.armedCount = 0;
            Message("Trigger mode error!\nCan't start recording.", MB_ICONEXCLAMATION);
            break;
        }
        triggerMode_ = mode;
        ++slots_.armedCount;
    }
    timers_.KillTimer(kArmTimer);
    if (slots_.armedCount < 1) {
        StopRecordAll();
        return;
    }
    StartTimer(kTriggerWaitTimer, 100);
    view_.SetCaption(kRecord, "Trigger In");
    if (TriggerGroupOf(triggerMode_) != TriggerGroup::kEndless) OpenWindow();
}

// One press can do both jobs in the same pass: cameras already recording get the trigger, armed
// ones are started. The starts run one after another, and each may block in WaitForRecord.
int CameraPageLogic::TriggerRecordAll() {
    const TriggerGroup group = TriggerGroupOf(triggerMode_);
    for (int i = 1; i <= cameraCount_; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (!slots_.armed[k] || slots_.ended[k]) continue;
        CZvcDataFromCamera* c = SlotCamera(i);
        if (!c) return 0;
        if (slots_.started[k]) {
            if (group != TriggerGroup::kStart) {
                if (c->TriggerIn() && group != TriggerGroup::kRandom) DrawRecording();
                CloseWindow();
            }
            continue;
        }
        // A refusal skips only this camera, while a start that never shows itself fails the whole
        // run.
        if (!c->OnRecord(1)) continue;
        if (!WaitForRecord(c)) return 0;
        BoardStart();
        if (group == TriggerGroup::kStart) {
            DrawRecording();
            CloseWindow();
        } else if (group == TriggerGroup::kRandom) {
            slots_.randomDone[k] = 1;
            DrawRecDone();
            slots_.recDoneShown[k] = 1;
            CloseWindow();
        } else {
            DrawEndless();
            OpenWindow();
        }
        StartTimer(kRecordingTimer, 100);
        slots_.started[k] = 1;
        ++slots_.startedCount;
    }
    return 1;
}

void CameraPageLogic::OnTriggerWaitTimerAll() {
    CKDXCameraFrame* f = Frame();
    if (!f || !f->IsBusy()) return;
    for (int i = 1; i <= cameraCount_; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (!slots_.armed[k]) continue;
        // Starts by a press and by an outside trigger both add to startedCount. With two armed
        // cameras the wait is over once it reaches 2.
        if (slots_.startedCount >= slots_.armedCount) {
            timers_.KillTimer(kTriggerWaitTimer);
            LabelFinishedSwitch(i);
        }
        if (slots_.started[k]) continue;
        CZvcDataFromCamera* c = SlotCamera(i);
        if (!c) return;
        const int mode = c->GetCameraMode();
        // Ends this pass only; the timer goes on and the remaining cameras are looked at on the
        // next tick.
        if (mode == -1) return;
        if (mode & kModeRecording) {
            LabelStarted(i, mode);
            StartTimer(kRecordingTimer, 100);
            slots_.started[k] = 1;
            ++slots_.startedCount;
        }
    }
}

void CameraPageLogic::OnRecordingTimerAll() {
    CKDXCameraFrame* f = Frame();
    if (!f || !f->IsBusy()) return;
    for (int i = 1; i <= cameraCount_; ++i) {
        // Tested before each camera. If the last camera in the order is the last to finish, the
        // loop is over by then and the next tick ends the run.
        if (slots_.endedCount >= slots_.armedCount) {
            timers_.KillTimer(kRecordingTimer);
            CloseWindow();
            EndRecordAll();
            return;
        }
        const size_t k = static_cast<size_t>(i);
        if (!slots_.armed[k] || slots_.ended[k]) continue;
        CZvcDataFromCamera* c = SlotCamera(i);
        if (!c) return;
        const int mode = c->GetCameraMode();
        if (mode == -1) return;
        LabelRecording(mode);
        // Clearing started and setting ended makes sure each camera adds to endedCount once only.
        if (!(mode & kModeRecording) && slots_.started[k]) {
            slots_.ended[k] = 1;
            slots_.started[k] = 0;
            ++slots_.endedCount;
        }
    }
}

// Gives the armed cameras areas of equal length around their triggers, limited by the shortest
// stretch before and after. With trigger 100 of 500 frames and trigger 50 of 300, the stretches
// are 100 and 399 against 50 and 249. The areas become 50 to 349 and 0 to 299, so both play 50
// frames before and 249 after the trigger.
void CameraPageLogic::OneAreaForAll(bool onlyValid) {
    int before = -1, after = -1;
    for (int i = 1; i <= cameraCount_; ++i) {
        if (!slots_.armed[static_cast<size_t>(i)]) continue;
        CZvcDataFromCamera* c = SlotCamera(i);
        if (!c) continue;
        const CAMERA_PARAMS p = c->GetCameraParams();
        const int t = p.TriggerFrame, rest = p.MaxFrame - p.TriggerFrame - 1;
        before = before < 0 ? t : std::min(before, t);
        after = after < 0 ? rest : std::min(after, rest);
    }
    // Still -1 when no armed camera was found, so there is nothing to align.
    if (before < 0) return;
    after = std::max(after, 0);
    for (int i = 1; i <= cameraCount_; ++i) {
        if (!slots_.armed[static_cast<size_t>(i)]) continue;
        CZvcDataFromCamera* c = SlotCamera(i);
        if (!c) continue;
        const CAMERA_PARAMS p = c->GetCameraParams();
        const int t = p.TriggerFrame;
        // Used after a canceled run, where a camera may hold no frames or a trigger beyond its
        // frames; such a camera keeps its area.
        if (onlyValid && !(p.MaxFrame >= t && p.MaxFrame > 0)) continue;
        c->SetAreaStart(t - before);
        c->SetAreaEnd(t + after);
        c->GoAnyFrame(t);
    }
}

void CameraPageLogic::EndRecordAll() {
    CKDXCameraFrame* f = Frame();
    host_.SetRecordMark(0);
    CloseWindow();
    BoardStop();
    int multiRan = 0;
    bool first = true;
    int smallest = kMaxPartitions;
    for (int i = 1; i <= cameraCount_; ++i) {
        if (!slots_.armed[static_cast<size_t>(i)]) continue;
        CZvcDataFromCamera* c = SlotCamera(i);
        if (!c) {
            if (f) f->SetBusy(0);
            return;
        }
        if (first) {
            // Read before the thread is stopped, and from the first armed camera only, so that
            // backToLive restarts it only if it ran.
            multiRan = c->IsMultiLiveThread();
            c->OnMultiLiveThread(0, -1);
            first = false;
        }
        c->AfterRecord();
        // All cameras step through partitions together, so the smallest count sets the limit:
        // cameras with 4 and 8 partitions both wrap after 4.
        smallest = std::min(smallest, PartitionCountOf(c->GetCameraParamsEx()));
    }
    ResetLabels();
    if (!f) return;

    const KdxSettings s = host_.GetSettings();
    const int autoDownload = f->GetAutoDownload();
    bool downloaded = true;
    const auto forArmed = [this](auto&& fn) {
        for (int i = 1; i <= cameraCount_; ++i)
            if (slots_.armed[static_cast<size_t>(i)])
                if (CZvcDataFromCamera* c = SlotCamera(i)) fn(i, c);
    };
    // Every armed camera live again in its next partition.
    const auto backToLive = [&] {
        host_.BringMainWindowToTop();
        forArmed([&](int n, CZvcDataFromCamera* c) {
            c->OnLive(1);
            if (smallest > 1) AdvancePartitionOf(slots_.cameraNo[static_cast<size_t>(n)], c, smallest);
        });
        if (multiRan)
            if (CZvcDataFromCamera* c = host_.GetCamera(1)) c->OnMultiLiveThread(1, -1);
    };
    if (autoDownload) {
        const int r = AutoDownloadAll();
        if (r != 1) {
            ShowDownloadResult(r, false);
            downloaded = false;
        } else {
            // Each camera takes over the window's area relative to its own trigger; without a
            // download OneAreaForAll sets a common one instead.
            forArmed([this](int, CZvcDataFromCamera* c) { MoveAreaToRecording(c); });
        }
    } else {
        OneAreaForAll(false);
    }
    if (downloaded && f->GetLoopRec()) {
        bool loop = autoDownload != 0;
        if (smallest >= 2) {
            bool atLast = false;
            // One camera at the last shared partition is enough to end the loop. With a smallest
            // count of 4 and both settings on, a camera in partition 4 stops it. Below two
            // partitions only a finished download allows looping.
            forArmed([&](int, CZvcDataFromCamera* c) { atLast = atLast || c->GetPartition() >= smallest; });
            loop = !(s.PartitionAutoIncrement && s.StopAutoIncrementAfterLast && atLast);
        }
        if (loop) {
            backToLive();
            // StartRecordAll refuses a busy frame, so this has to come before it.
            f->SetBusy(0);
            ResetLabels();
            if (!StartRecordAll()) StopRecordAll();
            EnableControls();
            return;
        }
    }
    // Reached only when the run does not loop, so looping runs are not held up by this message.
    if (autoDownload && downloaded) Message("File save completed.   ", MB_ICONINFORMATION);
    if (autoDownload) forArmed([](int, CZvcDataFromCamera* c) { c->GoStart(); });
    if (s.RecordedFunc) {
        if (s.PartitionAutoIncrement) f->SetPartitionStepFlag(1);
        ResetLabels();
        EnableControls();
        SelectMemory();
    } else {
        backToLive();
        EnableControls();
        CheckMode(kViewLive);
    }
    f->SetBusy(0);
}

// Ends a canceled or failed run. All cameras are stopped in a first pass, and the recordings are
// finished in a second one, so no camera goes on recording while another is being wrapped up.
void CameraPageLogic::StopRecordAll() {
    CKDXCameraFrame* f = Frame();
    StopRun();
    bool recorded = false, firstIdle = true;
    for (int i = 1; i <= cameraCount_; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (!slots_.armed[k]) continue;
        CZvcDataFromCamera* c = SlotCamera(i);
        if (!c) {
            EnableControls();
            ResetLabels();
            return;
        }
        // The flag marks a recording worth keeping. Cameras without it are only released from
        // recording or record ready.
        if (slots_.recDoneShown[k]) {
            c->OnRecord(0);
            recorded = true;
            continue;
        }
        if (c->IsRecord()) c->OnRecord(0);
        if (c->IsRecordReady()) c->OnRecordReady(0);
        // The live thread is shared, so it is handled once, through the first camera that has
        // nothing recorded.
        if (firstIdle) {
            firstIdle = false;
            if (c->IsMultiLiveThread()) c->OnMultiLiveThread(1, -1);
        }
    }
    for (int i = 1; i <= cameraCount_; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (slots_.armed[k] && slots_.recDoneShown[k])
            if (CZvcDataFromCamera* c = SlotCamera(i)) c->AfterRecord();
    }
    EnableControls();
    ResetLabels();
    // With nothing recorded there is nothing to save or show, and the view stays as it is.
    if (!recorded || !f) return;

    const KdxSettings s = host_.GetSettings();
    if (f->GetAutoDownload()) {
        ShowDownloadResult(AutoDownloadAll(), true);
        for (int i = 1; i <= cameraCount_; ++i)
            if (slots_.armed[static_cast<size_t>(i)])
                if (CZvcDataFromCamera* c = SlotCamera(i)) {
                    MoveAreaToRecording(c);
                    c->GoStart();
                }
    } else {
        OneAreaForAll(true);
    }
    if (s.RecordedFunc) {
        if (s.PartitionAutoIncrement) f->SetPartitionStepFlag(1);
        SelectMemory();
        return;
    }
    host_.BringMainWindowToTop();
    for (int i = 1; i <= cameraCount_; ++i)
        if (slots_.armed[static_cast<size_t>(i)])
            if (CZvcDataFromCamera* c = SlotCamera(i)) {
                c->OnLive(1);
                // With this high limit each camera wraps at its own count. From partition 4, a
                // camera with 4 partitions goes to 1 and one with 8 goes to 5, whereas
                // EndRecordAll wraps both at the smallest count.
                AdvancePartitionOf(i, c, kMaxPartitions);
            }
    EnableControls();
    CheckMode(kViewLive);
}

}  // namespace kdx::viewer
