// The Camera page's rules, without Qt: the camera list, the display
// switches, the parameter menus and dialogs, scene names, and the recording
// run of one camera or of every camera of the camera window with the
// automatic download after it. The thin page (camera_page.h) forwards its
// controls here; everything runs on the user-interface thread.
//
// The recording run is driven by the page's timers: 1 arming, 2 waiting for
// the trigger, 3 recording (100 ms each), 4 the download's label (300 ms)
// and 8 the trigger-waiting window (1000 ms).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win_types.h"
#include "viewer/camera/camera_page_dialogs.h"
#include "viewer/camera/camera_page_services.h"

namespace kdx::viewer {

// How a trigger mode ends a recording.
enum class TriggerGroup { kStart, kEndless, kRandom };
TriggerGroup TriggerGroupOf(int triggerMode);
// A trigger mode that records in a ring: Centre, End or Manual (the modes a
// direct endless start applies to).
bool IsDirectStartMode(int triggerMode);

// Where a popup opens beside its button: to the left of the cursor by half
// its width but never past the button's right edge, and never above the
// top of the screen; then moved as little as needed to lie whole within
// `screen` (the work area of the screen that holds the button), its top
// left corner winning where it is larger.
POINT PlacePopup(const RECT& button, SIZE size, POINT cursor, const RECT& screen);

// The frames of a new recording that lie where the control bar's play area
// lay around the old trigger: false when the area does not fit.
struct PlayAreaInput {
    int maxFrame = 0;      // m, frames of the recording
    int triggerFrame = 0;  // t, its trigger frame
    int start = 0, end = 0, areaTrigger = 0;  // s, e and r of the bar
};
bool MovePlayArea(const PlayAreaInput& in, int* first, int* last);

// Per-slot recording state; slot 0 is the one-camera run's.
struct CameraSlotState {
    static constexpr int kSlots = 100;
    std::array<int, kSlots> cameraNo{};
    std::array<int, kSlots> armed{};
    std::array<int, kSlots> recDoneShown{};
    std::array<int, kSlots> randomDone{};
    std::array<int, kSlots> started{};
    std::array<int, kSlots> ended{};
    int armedCount = 0;
    int startedCount = 0;
    int endedCount = 0;
    void Clear() { *this = CameraSlotState{}; }
};

class CameraPageLogic {
public:
    // Timer ids and periods.
    static constexpr UINT kArmTimer = 1, kTriggerWaitTimer = 2, kRecordingTimer = 3, kDownloadTimer = 4,
                          kAnimationTimer = 8;
    // Label colours (COLORREF).
    static constexpr uint32_t kEndlessColour = 0x009B00, kRecordingColour = 0x0000FF,
                              kDownloadingColour = 0xC80000, kRecDoneColour = 0x000000;

    CameraPageLogic(CameraPageHost& host, CameraPageView& view, TimerService& timers);
    void SetDialogs(CameraPopupDialogs* dialogs) { dialogs_ = dialogs ? dialogs : &noDialogs_; }
    void SetDownloadSaver(DownloadSaver* saver) { saver_ = saver; }
    CameraPopupDialogs& Dialogs() { return *dialogs_; }

    // ---- Page protocol ----
    void OnInitDialog();
    // A page activated again while it is active (a refresh) keeps the
    // camera window's display as it is; after a deactivation it brings back
    // the display it saved.
    void OnSetActive();
    void OnKillActive();
    // Whether the page is the sheet's active one when it is bound.
    void SetActive(bool active) { active_ = active; }
    bool IsInitialised() const { return initialised_ != 0; }

    // ---- Refresh ----
    void InitCameraList();
    void UpdateFromCamera();
    void EnableControls();

    // ---- Handlers ----
    void OnDisplayButton(int id);
    // Command-update handlers of the Snapshot, Live and Memory radios: the
    // one of the camera window's view mode is checked, whatever changed
    // the mode (all unchecked without a camera window).
    void OnUpdateDisplayButtons();
    void OnCameraChoice();
    // A parameter button (1160 ... 1153); the cursor places the
    // shutter-speed dialog that Shutter opens for device types 20 and 21.
    void OnParameterButton(int id, POINT cursor);
    void OnMoreOrUpdate(int id);
    void OnSceneNameChanged();
    void OnEditCaptions();
    void OnShowInfo();
    void OnOption();
    void OnRecOption();
    void OnShowComment();
    void OnShowTrva();
    // 1066 toggles, 1064 sets, 1065 clears.
    void OnSetupAllCameras(int id);
    // The hidden 1171, 1172 and 1173 boxes.
    void OnAutoDownloadBox(int id);
    void OnTimer(UINT id);

    // ---- Opened by the camera window's apply path; 0 without a frame ----
    int ShowManualTriggerPosDlg(POINT cursor);
    int ShowTriggerPositionDlg(POINT cursor);
    int ShowRandomTriggerDlg(POINT cursor);
    int ShowShutterSpeedDlg(POINT cursor);
    int ShowVariableRateDlg(int value);
    int ShowVariableResolutionDlg(int value);
    int ShowAutoExposureDlg(int value);
    // An area picked on the image for one of those dialogs (x1, y1, x2, y2):
    // the dialog runs again with it.
    enum PickedArea { kRateArea, kResolutionArea, kAeArea };
    void SetPickedArea(PickedArea which, const int* area);

    // ---- Recording ----
    void OnRecord();
    void OnCancelRecord();
    int StartRecord();
    int TriggerRecord();
    void OnRecordReadyTimer();
    void OnTriggerWaitTimer();
    void OnRecordingTimer();
    void EndRecord();
    void StopRecord();
    int StartRecordAll();
    int TriggerRecordAll();
    void OnRecordReadyTimerAll();
    void OnTriggerWaitTimerAll();
    void OnRecordingTimerAll();
    void EndRecordAll();
    void StopRecordAll();
    int GetMinCameraId();

    // ---- Automatic download: 1 saved, 0 error, 2 cancelled, 3 stopped ----
    int AutoDownload();
    int AutoDownloadAll();

    const CameraSlotState& Slots() const { return slots_; }
    int CurrentCamera() const { return slots_.cameraNo[0]; }
    int TriggerMode() const { return triggerMode_; }

private:
    CKDXCameraFrame* Frame() { return host_.GetCameraFrame(); }
    bool FrameReady();
    bool AllCameraDisplay();
    bool MemorySelected() const;
    void CheckMode(int mode);
    // The button a popup opens beside, with a camera window; else null.
    const RECT* PopupButton(int button, RECT& rect);
    void Message(const char* text, UINT icon);
    // The cameras known not to answer among those a command reaches: the
    // one camera shown or, with `everyCamera` (a recording of every camera,
    // the camera setup file, the memory display of every camera), every
    // camera of the window.
    std::vector<int> LostCameras(bool everyCamera);
    // Tells the user, in one message, which cameras do not answer; false
    // when `lost` is empty.
    bool TellLostCameras(const std::vector<int>& lost);
    // A command on a camera known not to answer is refused: the user is
    // told which camera does not answer and nothing is asked of it. True
    // when refused.
    bool RefuseLostCamera(bool everyCamera);
    // Recording helpers.
    void ResetLabels();
    void DrawRecording();
    void DrawEndless();
    void DrawRecDone();
    void OpenWindow();
    void CloseWindow();
    void StopRecordTimers();
    // What every stop does first: busy and recording flags cleared, timers
    // stopped, the trigger-waiting window closed, the board stopped.
    void StopRun();
    bool WaitForRecord(CZvcDataFromCamera* camera);
    void BoardPrepare();
    void BoardStart();
    void BoardStop();
    // The piezo stage's time-lapse timer when a recording starts and its
    // D/A board's reset when it ends (only while piezo control runs).
    void PiezoRecordingStarted();
    void PiezoRecordingEnded();
    // The box of a download's result; a failed save names its cause on a
    // second line where the library told one (downloadErrorText_).
    void ShowDownloadResult(int result, bool withCompleted);
    void MoveAreaToRecording(CZvcDataFromCamera* camera);
    // Selects the next partition of a camera (1 after its last, or when
    // its current one is at least `wrapAt`).
    void AdvancePartitionOf(int cameraNo, CZvcDataFromCamera* camera, int wrapAt);
    void StartTimer(UINT id, UINT period);
    // Labels when a recording was seen starting (timer 2) and on every
    // recording tick (timer 3), by trigger group and camera mode.
    void LabelStarted(int slot, int mode);
    void LabelRecording(int mode);
    void LabelFinishedSwitch(int slot);
    void SelectMemory();
    bool CheckFormat(CZvcDataFromCamera* camera);
    bool CheckSync(CZvcDataFromCamera* camera);
    void OneAreaForAll(bool onlyValid);
    CZvcDataFromCamera* SlotCamera(int slot) { return host_.GetCamera(slots_.cameraNo[static_cast<size_t>(slot)]); }
    // Download helpers.
    void BeginDownloadLabel();
    void EndDownload();
    bool DownloadRange(CZvcDataFromCamera* camera, int* first, int* last);
    int SaveOne(CZvcDataFromCamera* camera, int cameraNo, int first, int last);

    CameraPageHost& host_;
    CameraPageView& view_;
    TimerService& timers_;
    CameraPopupDialogs noDialogs_;
    CameraPopupDialogs* dialogs_ = &noDialogs_;
    DownloadSaver* saver_ = nullptr;
    // The box text of the download's first failed recording save ("File
    // save error !" and its cause), empty while none failed; set afresh by
    // each download.
    std::string downloadErrorText_;

    int initialised_ = 0;
    int cameraCount_ = 0;
    int triggerMode_ = 0;
    CameraSlotState slots_;
    int savedViewMode_ = 0;
    int savedAllCameras_ = 0;
    int signalOfTriggerWaiting_ = 0;
    int triggerWaitingZoomRate_ = 100;
    bool triggerWaitingShown_ = false;
    bool active_ = false;
};

}  // namespace kdx::viewer
