// The Camera page's recording run of the one camera the camera window shows:
// Record arms the camera (or starts an endless recording at once), timer 1
// waits until record ready is accepted, timer 2 for the trigger, timer 3
// for the end; the end saves, loops or returns to live or camera memory.
// Also the helpers the all-camera run shares.
#include <algorithm>

#include "platform/clock.h"
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_page_logic.h"
#include "viewer/camera/partition_count.h"
#include "viewer/shell/kdx_settings.h"
#include "viewer/shell/main_frame_services.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

using namespace page_id;

namespace {
// How long a started recording may take to show itself.
constexpr uint64_t kRecordWaitMs = 3000;
// Bits of the camera mode, tested by mask because several can be set at once: 12 is recording and
// endless together. GetCameraMode can also return -1, which has every bit set, so test for -1
// before using a mask.
constexpr int kModeReady = 2, kModeRecording = 4, kModeEndless = 8;
constexpr uint32_t kTriggerEnd = 0x2000000;

// Keeps bits 24 to 27 of the trigger mode and drops the rest: 0x2000005 gives 0x2000000, which
// equals kTriggerEnd.
uint32_t TriggerCode(int mode) { return static_cast<uint32_t>(mode) & 0x0F000000u; }

bool IsOneOf(uint32_t type, std::initializer_list<uint32_t> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}
}  // namespace

// ---- Shared helpers ----

void CameraPageLogic::StartTimer(UINT id, UINT period) {
    // The callback holds this, so the timers must not fire after the page logic is gone.
    timers_.SetTimer(id, period, [this, id] { OnTimer(id); });
}

// The animation timer is left out on purpose: it belongs to the trigger-waiting window, and
// CloseWindow kills it.
void CameraPageLogic::StopRecordTimers() {
    for (UINT id : {kArmTimer, kTriggerWaitTimer, kRecordingTimer}) timers_.KillTimer(id);
}

void CameraPageLogic::ResetLabels() {
    view_.SetCaption(kRecord, "Record");
    view_.SetCaption(kCancel, "");
    view_.SetButtonPressed(kRecord, false);
    view_.SetWaitCursor(false);
}

// The pressed button and the wait cursor stay until ResetLabels takes them back, so each way out
// of a run has to reach ResetLabels.
void CameraPageLogic::DrawRecording() {
    view_.DrawButtonText(kRecord, "Recording", kRecordingColour);
    view_.SetButtonPressed(kRecord, true);
    view_.SetWaitCursor(true);
}

void CameraPageLogic::DrawEndless() { view_.DrawButtonText(kRecord, "Endless Rec", kEndlessColour); }

void CameraPageLogic::DrawRecDone() { view_.DrawButtonText(kCancel, "Rec Done", kRecDoneColour); }

// May be called on every tick: the shown flag keeps the window from being opened again. The
// setting is the copy taken when the run started, so changing it during a run has no effect until
// the next one.
void CameraPageLogic::OpenWindow() {
    if (!signalOfTriggerWaiting_ || triggerWaitingShown_) return;
    dialogs_->ShowTriggerWaiting(triggerWaitingZoomRate_);
    triggerWaitingShown_ = true;
    StartTimer(kAnimationTimer, 1000);
}

// Hiding the window stores where the user moved it.
void CameraPageLogic::CloseWindow() {
    if (!triggerWaitingShown_) return;
    dialogs_->HideTriggerWaiting();
    triggerWaitingShown_ = false;
    timers_.KillTimer(kAnimationTimer);
}

// Blocks the caller while polling every 10 ms, for at most about 3 seconds. The camera is asked
// before the clock, so one that is already recording returns true without a sleep. In an
// all-camera run the limit applies to each camera separately.
bool CameraPageLogic::WaitForRecord(CZvcDataFromCamera* camera) {
    const uint64_t start = Clock::Instance().NowMs();
    while (!camera->IsRecord()) {
        if (Clock::Instance().NowMs() - start >= kRecordWaitMs) return false;
        Clock::Instance().SleepMs(10);
    }
    return true;
}

// The analog board is optional, and the three board helpers do nothing without one. StopRun calls
// BoardStop for runs that never reached BoardStart too.
void CameraPageLogic::BoardPrepare() {
    if (CKDXAnalogBoard* board = host_.GetAnalogBoard()) board->PrepareSampling();
}

void CameraPageLogic::BoardStart() {
    if (CKDXAnalogBoard* board = host_.GetAnalogBoard()) board->StartSampling();
}

void CameraPageLogic::BoardStop() {
    if (CKDXAnalogBoard* board = host_.GetAnalogBoard()) {
        board->GetSamplingStatus();
        board->StopSampling();
        board->GetSamplingStatus();
    }
}

void CameraPageLogic::PiezoRecordingStarted() {
    if (host_.PiezoControlOn()) host_.PiezoStartTimelapseTimer();
}

void CameraPageLogic::PiezoRecordingEnded() {
    if (host_.PiezoControlOn()) host_.PiezoResetDaBoard();
}

// Result 1 is success, 2 canceled, 3 stopped; 0 and any unknown value count as a save error.
// EndRecord passes withCompleted as false and reports success itself once it knows the run does
// not loop, so a message box does not hold up a looping run.
void CameraPageLogic::ShowDownloadResult(int result, bool withCompleted) {
    const char* saveError = downloadErrorText_.empty() ? "File save error !" : downloadErrorText_.c_str();
    switch (result) {
        case 0: Message(saveError, MB_ICONEXCLAMATION); break;
        case 2: Message("File save was canceled.", MB_ICONEXCLAMATION); break;
        case 3: Message("File save was stoped.", MB_ICONEXCLAMATION); break;
        case 1:
            if (withCompleted) Message("File save completed.   ", MB_ICONINFORMATION);
            break;
        default: Message(saveError, MB_ICONEXCLAMATION); break;
    }
}

// Carries the play area set in the camera window over to the new recording, using the old area's
// trigger and the new trigger frame. If MovePlayArea finds no area, the camera keeps the one it
// has.
void CameraPageLogic::MoveAreaToRecording(CZvcDataFromCamera* camera) {
    CKDXCameraFrame* f = Frame();
    if (!f || !camera) return;
    const CAMERA_PARAMS params = camera->GetCameraParams();
    PlayAreaInput in;
    in.maxFrame = params.MaxFrame;
    in.triggerFrame = params.TriggerFrame;
    f->GetControlBarArea(&in.start, &in.end, &in.areaTrigger);
    int first = 0, last = 0;
    if (!MovePlayArea(in, &first, &last)) return;
    camera->SetAreaStart(first);
    camera->SetAreaEnd(last);
}

// Moves a camera to its next partition, back to 1 after its own last one or after wrapAt,
// whichever comes first. With 8 partitions and wrapAt 4, partition 3 goes to 4 and 4 goes to 1.
// Nothing happens when auto increment is off or the camera has a single partition.
void CameraPageLogic::AdvancePartitionOf(int cameraNo, CZvcDataFromCamera* camera, int wrapAt) {
    CKDXCameraFrame* f = Frame();
    if (!f || !host_.GetSettings().PartitionAutoIncrement) return;
    const CAMERA_PARAMS_EX ex = camera->GetCameraParamsEx();
    const int count = PartitionCountOf(ex);
    if (!ex.HavePartition || count <= 1) return;
    const int p = ex.Partition;
    const int next = (p + 1 > count || p >= wrapAt) ? 1 : p + 1;
    f->ApplyCameraParameter(cameraNo, 24, next);
}

void CameraPageLogic::SelectMemory() {
    CheckMode(kViewMemory);
    OnDisplayButton(kMemory);
}

// First label after the camera is seen recording. In the endless group the endless bit means the
// trigger is still awaited, so the window opens; without that bit the trigger has come. The random
// group draws nothing here and gets its label from LabelFinishedSwitch.
void CameraPageLogic::LabelStarted(int slot, int mode) {
    const TriggerGroup group = TriggerGroupOf(triggerMode_);
    if (group == TriggerGroup::kStart) {
        DrawRecording();
        CloseWindow();
    } else if (group == TriggerGroup::kEndless) {
        if (TriggerCode(triggerMode_) == kTriggerEnd || (mode & kModeEndless)) {
            DrawEndless();
            OpenWindow();
        } else {
            DrawRecording();
            CloseWindow();
        }
    }
    (void)slot;
}

void CameraPageLogic::LabelFinishedSwitch(int slot) {
    const size_t i = static_cast<size_t>(slot);
    switch (TriggerGroupOf(triggerMode_)) {
        case TriggerGroup::kEndless:
            DrawEndless();
            OpenWindow();
            break;
        case TriggerGroup::kRandom:
            slots_.randomDone[i] = 1;
            CloseWindow();
            break;
        case TriggerGroup::kStart:
            DrawRecording();
            CloseWindow();
            break;
    }
    DrawRecDone();
    // More than a label state: StopRecord and StopRecordAll read this flag to decide whether there
    // is a recording to finish and save or only an armed camera to release.
    slots_.recDoneShown[i] = 1;
}

// Runs on every recording tick, so the label follows the camera. With trigger code 0x1000000, mode
// 12 shows the endless label and the waiting window; when the mode drops to 4, the label turns to
// Recording and the window closes.
void CameraPageLogic::LabelRecording(int mode) {
    const uint32_t code = TriggerCode(triggerMode_);
    switch (TriggerGroupOf(triggerMode_)) {
        case TriggerGroup::kStart:
            // Once the recording bit is gone nothing is redrawn, and the last label stays until
            // the run is ended.
            if (mode & kModeRecording) {
                DrawRecording();
                DrawRecDone();
                CloseWindow();
            }
            return;
        case TriggerGroup::kRandom:
            DrawRecDone();
            CloseWindow();
            return;
        case TriggerGroup::kEndless:
            break;
    }
    if (code == kTriggerEnd) {
        DrawEndless();
        OpenWindow();
    } else if (mode & kModeEndless) {
        DrawEndless();
        // Centre and Manual show the trigger-waiting window too.
        if (code == 0x1000000 || code == 0x4000000) OpenWindow();
    } else {
        DrawRecording();
        CloseWindow();
    }
    DrawRecDone();
}

// Format 13 is checked against a list of types that support it, format 11 against a list of types
// that do not. An unlisted camera type is therefore refused for 13 and accepted for 11; other
// formats pass unchecked.
bool CameraPageLogic::CheckFormat(CZvcDataFromCamera* camera) {
    const int format = host_.GetFileFormat();
    const uint32_t type = static_cast<uint32_t>(camera->GetDeviceType());
    if (format == 13 && !IsOneOf(type, {18, 19, 20, 21, 22, 23, 33, 34, 41, 42})) {
        Message("This camera is not supporting QTIF Format.", MB_ICONEXCLAMATION);
        return false;
    }
    if (format == 11 && IsOneOf(type, {10, 11, 16, 17, 101, 267, 0x100000A, 0x100000B, 0x100010B, 0x100464E,
                                       0xFF000A, 0x1FF000A, 0xFF000B, 0x1FF000B, 0xFF000C, 0x1FF000C})) {
        Message("This camera is not supporting RAWW Format.", MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

// Returns 999 when no camera answers. An ID counts only if the command succeeded, otherwise the
// preset 0 would win over every real ID.
int CameraPageLogic::GetMinCameraId() {
    int smallest = 999;
    for (int n = 1; n <= host_.GetCameraCount(); ++n) {
        CZvcDataFromCamera* c = host_.GetCamera(n);
        if (!c) continue;
        int id = 0;
        if (c->ExtraCommand(29, reinterpret_cast<uintptr_t>(&id))) smallest = std::min(smallest, id);
    }
    return smallest;
}

// Decides whether this camera may record alone. A slave is refused outright. Types 16 and 17 in
// sync mode 3 or 4 may record only with the smallest ID: of cameras 3 and 5, camera 3 passes and
// camera 5 is refused. Other types and modes pass.
bool CameraPageLogic::CheckSync(CZvcDataFromCamera* camera) {
    const uint32_t type = static_cast<uint32_t>(camera->GetDeviceType());
    bool slave = false;
    if (IsOneOf(type, {0xFF000A, 0x1FF000A, 0xFF000B, 0x1FF000B})) slave = camera->GetExternalSyncModeEx() != 0;
    int sync = 0;
    if (type == 16 || type == 17) {
        sync = camera->GetExternalSyncMode();
        slave = slave || sync == 1 || sync == 2;
    }
    if (slave) {
        Message("This camera is 'Slave Mode', so it cannot\nstarting record alone.\nIf recording alone, it is "
                "necessary to \ndisable 'External Sync'.",
                MB_ICONEXCLAMATION);
        return false;
    }
    if ((type == 16 || type == 17) && (sync == 3 || sync == 4)) {
        int id = 0;
        camera->ExtraCommand(29, reinterpret_cast<uintptr_t>(&id));
        if (id != GetMinCameraId()) {
            Message("When two or more cameras are used in 'Others Sync Mode',\n only the camera with the smallest "
                    "ID number can record alone.",
                    MB_ICONEXCLAMATION);
            return false;
        }
    }
    return true;
}

// ---- Record and Cancel ----

void CameraPageLogic::OnRecord() {
    // The record mark gives the button its two meanings: the first press arms, a later one starts
    // or triggers. The start and trigger functions return 0 without undoing what they have set up,
    // so the matching stop function has to follow.
    const bool all = AllCameraDisplay();
    if (!host_.GetRecordMark()) {
        // A camera that does not answer is not armed: the page stays as it
        // is and nothing waits for it.
        if (RefuseLostCamera(true)) return;
        CKDXCameraFrame* f = Frame();
        // Asked before anything is armed, so Cancel can simply leave with nothing to undo.
        if (f && f->GetAutoDownload() && f->GetSaveAlert() && dialogs_->RunAutoDownloadCheck() == IDCANCEL) return;
        if (!(all ? StartRecordAll() : StartRecord())) all ? StopRecordAll() : StopRecord();
    } else {
        if (!(all ? TriggerRecordAll() : TriggerRecord())) all ? StopRecordAll() : StopRecord();
    }
    host_.UpdateFocusModeTimer(4);
}

void CameraPageLogic::OnCancelRecord() {
    // With no run active there is nothing to stop, and only the focus timer is updated.
    if (host_.GetRecordMark()) AllCameraDisplay() ? StopRecordAll() : StopRecord();
    CKDXCameraFrame* f = Frame();
    host_.UpdateFocusModeTimer(f && f->GetViewMode() != kViewMemory ? 1 : 0);
}

// ---- One camera ----

int CameraPageLogic::StartRecord() {
    CKDXCameraFrame* f = Frame();
    if (!f || f->IsBusy()) return 0;
    // Set before the checks below. From here on a return of 0 relies on the caller's StopRecord to
    // clear the mark.
    host_.SetRecordMark(1);
    EnableControls();
    const int n = f->GetCameraNo();
    slots_.cameraNo[0] = n;
    // Must be cleared before the first check can fail: a recDoneShown left from the previous run
    // would make StopRecord finish and save a recording that never began.
    slots_.started[0] = slots_.ended[0] = slots_.randomDone[0] = slots_.recDoneShown[0] = 0;
    CZvcDataFromCamera* c = n > 0 ? host_.GetCamera(n) : nullptr;
    if (!c) return 0;
    // The format matters only when the run will save by itself; without auto download any format
    // may be set.
    if (f->GetAutoDownload() && !CheckFormat(c)) return 0;
    if (!CheckSync(c)) return 0;
    if (c->IsLiveThread()) c->OnLiveThread(1, -2);

    f->SetBusy(1);
    triggerMode_ = c->GetTriggerMode();
    const KdxSettings s = host_.GetSettings();
    signalOfTriggerWaiting_ = s.SignalOfTriggerWaiting;
    triggerWaitingZoomRate_ = s.SignalOfTriggerWaitingZoomRate;

    // Direct start skips arming and the wait for a second press. The camera is made ready, the
    // board prepared, the recording started, and only then the board started. It goes straight to
    // the recording timer, with recDoneShown set so that Cancel keeps what was recorded.
    if (s.DirectStart && IsDirectStartMode(triggerMode_)) {
        DrawEndless();
        const auto fail = [c] {
            if (c->IsLiveThread()) c->OnLiveThread(1, -1);
            return 0;
        };
        if (!c->OnRecordReady(1)) return fail();
        // The stage's check does not stop a direct start.
        if (host_.PiezoControlOn()) host_.PiezoCheckSettings();
        BoardPrepare();
        if (!c->OnRecord(1)) return fail();
        BoardStart();
        if (!WaitForRecord(c)) return fail();
        StartTimer(kRecordingTimer, 100);
        slots_.started[0] = 1;
        DrawRecDone();
        slots_.recDoneShown[0] = 1;
        OpenWindow();
        return 1;
    }
    StartTimer(kArmTimer, 100);
    // A refused check leaves the arm timer running; the StopRecord that follows a return of 0
    // kills it.
    if (host_.PiezoControlOn() && !host_.PiezoCheckSettings()) return 0;
    BoardPrepare();
    return 1;
}

void CameraPageLogic::OnRecordReadyTimer() {
    CKDXCameraFrame* f = Frame();
    if (!f || !f->IsBusy()) return;
    CZvcDataFromCamera* c = SlotCamera(0);
    // A camera that is not live yet is simply looked at again on the next tick; there is no limit
    // on the number of tries.
    if (!c || !c->IsLive()) return;
    if (!c->OnRecordReady(1)) return;  // tried again on the next tick
    // Read again because the labels and the next press go by the mode in force when the camera
    // accepted record ready, not when Record was pressed.
    triggerMode_ = c->GetTriggerMode();
    timers_.KillTimer(kArmTimer);
    StartTimer(kTriggerWaitTimer, 100);
    view_.SetCaption(kRecord, "Trigger In");
    // For the endless group the window waits until the recording runs, since the trigger is
    // awaited during it and not before it.
    if (TriggerGroupOf(triggerMode_) != TriggerGroup::kEndless) OpenWindow();
}

int CameraPageLogic::TriggerRecord() {
    if (slots_.ended[0]) return 1;
    CZvcDataFromCamera* c = SlotCamera(0);
    if (!c) return 0;
    const TriggerGroup group = TriggerGroupOf(triggerMode_);
    // The camera already records, so the press is the trigger itself. In the start group the start
    // was the trigger, and a further press changes nothing.
    if (slots_.started[0]) {
        if (group == TriggerGroup::kStart) return 1;
        if (!c->TriggerIn()) return 0;
        PiezoRecordingStarted();
        CloseWindow();
        return 1;
    }
    if (!c->OnRecord(1)) return 0;
    PiezoRecordingStarted();
    BoardStart();
    if (!WaitForRecord(c)) return 0;
    if (group == TriggerGroup::kStart) {
        DrawRecording();
        CloseWindow();
    } else if (group == TriggerGroup::kRandom) {
        slots_.randomDone[0] = 1;
        DrawRecDone();
        slots_.recDoneShown[0] = 1;
        CloseWindow();
    }
    // The trigger wait timer still runs. Its next tick finds started set, kills itself and draws
    // the labels through LabelFinishedSwitch.
    StartTimer(kRecordingTimer, 100);
    slots_.started[0] = 1;
    return 1;
}

void CameraPageLogic::OnTriggerWaitTimer() {
    CKDXCameraFrame* f = Frame();
    if (!f || !f->IsBusy()) return;
    // Reached one tick after the start, whether a press or a trigger from outside caused it. Only
    // here does the run pass from the waiting timer to the recording timer.
    if (slots_.started[0]) {
        timers_.KillTimer(kTriggerWaitTimer);
        LabelFinishedSwitch(0);
        StartTimer(kRecordingTimer, 100);
        return;
    }
    CZvcDataFromCamera* c = SlotCamera(0);
    if (!c) return;
    const int mode = c->GetCameraMode();
    // No usable mode this time: -1 would pass the recording mask below and be taken for a start.
    if (mode == -1) return;
    if (mode & kModeRecording) {
        LabelStarted(0, mode);
        slots_.started[0] = 1;
    } else if (!(mode & kModeReady)) {
        StopRecord();  // the camera left record ready
    }
}

void CameraPageLogic::OnRecordingTimer() {
    CKDXCameraFrame* f = Frame();
    if (!f || !f->IsBusy()) return;
    if (slots_.ended[0]) {
        // Killed before EndRecord, which can download and show messages. Busy and ended are still
        // set meanwhile, so a further tick would run the ending a second time.
        timers_.KillTimer(kRecordingTimer);
        CloseWindow();
        EndRecord();
        return;
    }
    CZvcDataFromCamera* c = SlotCamera(0);
    if (!c) return;
    const int mode = c->GetCameraMode();
    if (mode == -1) return;
    LabelRecording(mode);
    // Without the started test, a camera that has not begun would look like one that has finished.
    // The end is only noted here; the next tick, about 100 ms later, acts on it.
    if (!(mode & kModeRecording) && slots_.started[0]) {
        slots_.ended[0] = 1;
        slots_.started[0] = 0;
    }
}

void CameraPageLogic::EndRecord() {
    CKDXCameraFrame* f = Frame();
    host_.SetRecordMark(0);
    CZvcDataFromCamera* c = SlotCamera(0);
    if (!f || !c) {
        if (f) f->SetBusy(0);
        ResetLabels();
        return;
    }
    // Noted before the recording is wrapped up, so the live thread is restarted later only if it
    // was running.
    const int liveThreadRan = c->IsLiveThread();
    CloseWindow();
    c->AfterRecord();
    BoardStop();
    PiezoRecordingEnded();
    ResetLabels();

    const KdxSettings s = host_.GetSettings();
    const int autoDownload = f->GetAutoDownload();
    bool downloaded = true;
    if (autoDownload) {
        const int r = AutoDownload();
        if (r != 1) {
            ShowDownloadResult(r, false);
            downloaded = false;
        } else {
            MoveAreaToRecording(c);
        }
    }
    const int n = slots_.cameraNo[0];
    // A failed or canceled download ends the loop, so an unsaved recording is not followed by the
    // next one.
    if (downloaded && f->GetLoopRec()) {
        const CAMERA_PARAMS_EX ex = c->GetCameraParamsEx();
        const int count = PartitionCountOf(ex), p = ex.Partition;
        // With 4 partitions and both settings on, partition 3 loops on into 4 and partition 4 ends
        // the run. A camera with a single partition loops only if its recording was downloaded.
        const bool loop = count > 1 ? !(s.PartitionAutoIncrement && s.StopAutoIncrementAfterLast && p >= count)
                                    : autoDownload != 0;
        if (loop) {
            host_.BringMainWindowToTop();
            c->OnLive(1);
            if (liveThreadRan) c->OnLiveThread(1, -1);
            // Busy must be cleared before StartRecord, which refuses a busy frame, and the
            // partition is advanced before it so that the next recording uses the new one.
            // StartRecord returns once its timers are set, so repeated loops do not nest.
            f->SetBusy(0);
            ResetLabels();
            AdvancePartitionOf(n, c, count);
            if (!StartRecord()) StopRecord();
            EnableControls();
            return;
        }
    }
    if (autoDownload && downloaded) Message("File save completed.   ", MB_ICONINFORMATION);
    if (autoDownload) c->GoStart();
    else c->GoAnyFrame(c->GetInnerTriggerFrame());
    if (s.RecordedFunc) {
        // Going to memory only flags the partition step; the live branch advances at once.
        if (s.PartitionAutoIncrement) f->SetPartitionStepFlag(1);
        EnableControls();
        SelectMemory();
    } else {
        host_.BringMainWindowToTop();
        c->OnLive(1);
        if (liveThreadRan) c->OnLiveThread(1, -1);
        host_.UpdateFocusModeTimer(1);
        AdvancePartitionOf(n, c, PartitionCountOf(c->GetCameraParamsEx()));
        EnableControls();
        CheckMode(kViewLive);
    }
    f->SetBusy(0);
}

// Shared first part of both stop functions. Timers are killed and busy is cleared before any
// camera is told to stop, so no tick can act on a run that is half taken down.
void CameraPageLogic::StopRun() {
    if (CKDXCameraFrame* f = Frame()) f->SetBusy(0);
    host_.SetRecordMark(0);
    StopRecordTimers();
    CloseWindow();
    CloseWindow();
    BoardStop();
}

// Serves both Cancel and the clean-up after a failed start, so it has to cope with every stage a
// run can be in.
void CameraPageLogic::StopRecord() {
    CKDXCameraFrame* f = Frame();
    StopRun();
    CZvcDataFromCamera* c = SlotCamera(0);
    if (!f || !c) {
        EnableControls();
        ResetLabels();
        return;
    }
    const int liveThreadRan = c->IsLiveThread();
    const bool recorded = slots_.recDoneShown[0] != 0;
    const KdxSettings s = host_.GetSettings();
    // The camera is still recording here, so it is stopped before AfterRecord. EndRecord needs no
    // such stop, because there the camera has ended by itself.
    if (recorded) {
        c->OnRecord(0);
        c->AfterRecord();
        if (f->GetAutoDownload()) {
            ShowDownloadResult(AutoDownload(), true);
            MoveAreaToRecording(c);
            c->GoStart();
        } else {
            c->GoAnyFrame(c->GetInnerTriggerFrame());
        }
    } else {
        // Only the states that are really in force are undone, since a start can fail before or
        // after record ready.
        if (c->IsRecord()) c->OnRecord(0);
        if (c->IsRecordReady()) c->OnRecordReady(0);
        if (c->IsLiveThread()) c->OnLiveThread(1, -1);
    }
    PiezoRecordingEnded();
    if (s.PartitionAutoIncrement) f->SetPartitionStepFlag(1);
    EnableControls();
    ResetLabels();
    // Without a recording there is nothing to look at in memory, so the page goes back to live
    // whatever RecordedFunc says.
    if (recorded && s.RecordedFunc) {
        SelectMemory();
        return;
    }
    host_.BringMainWindowToTop();
    c->OnLive(1);
    if (liveThreadRan) c->OnLiveThread(1, -1);
    AdvancePartitionOf(slots_.cameraNo[0], c, PartitionCountOf(c->GetCameraParamsEx()));
    EnableControls();
    CheckMode(kViewLive);
}

}  // namespace kdx::viewer
